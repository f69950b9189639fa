#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace apps {

// A file that could not be opened, read or written; the message names the file
// and the system's reason.
class EFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The whole content of `path`. The file is opened without blocking and checked
// once open, so a FIFO, a device or a folder (even one swapped in after a
// listing) is refused instead of stalling the program. Raises EFileError when
// it cannot be opened or read, is not a regular file, or is larger than
// `maxBytes`.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::uint64_t maxBytes);

// Up to `bytes` bytes from the start of `path`, opened as ReadWholeFile does;
// empty when it cannot be read or is not a regular file.
std::string ReadFileStart(const std::string& path, std::size_t bytes) noexcept;

// The system's reason for `error` (an errno value) in the interface language.
std::string SystemErrorText(int error);

// Longest file name (one path component) the file systems take, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The hidden temporary name under which the file `name` is written by process
// `pid`, attempt `attempt`: "." + name + "." + pid + "-" + attempt + ".tmp",
// with `name` cut (at a character boundary) so that the whole stays within
// kMaxFileNameBytes whenever `name` itself does. The cut depends on `name`
// alone, so every process derives the same stem for one output name.
std::string TemporaryFileName(std::string_view name, long pid, unsigned attempt);

// Whether `entry` is a temporary name of TemporaryFileName(name, ...) exactly;
// `pid` gets the process id written in it.
bool IsTemporaryFileNameOf(std::string_view entry, std::string_view name, long& pid);

// A file written piece by piece under a hidden temporary name beside `path`
// and renamed to `path` only by Commit, so that `path` holds either its old
// content or the whole new one. Without a successful Commit the temporary
// file is removed when the object goes, and also when the program is
// interrupted (InstallInterruptCleanup). Creating it first removes temporary
// files of `path` that killed runs left behind (exact name pattern, process
// no longer running). A replaced file's permission bits are kept.
class TAtomicFile {
public:
  // Creates the temporary file; raises EFileError.
  explicit TAtomicFile(std::string path);
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  // Appends `data`; false when it was not written completely (LastError says why).
  bool Write(std::span<const std::uint8_t> data) noexcept;
  // Writes `data` at `offset`; false when it was not written completely.
  bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) noexcept;
  // The system's error of the last failed write, 0 when none failed.
  int LastError() const noexcept { return fError; }
  // Closes the file and renames it to `path`; raises EFileError (and removes
  // the temporary file) when that fails.
  void Commit();

private:
  // Closes and removes the temporary file, and lets go of the folder.
  void Release() noexcept;
  [[noreturn]] void Discard(const char* what, int error);

  std::string fPath;
  std::string fTemporary;  // name inside the folder
  int fDirFd = -1;
  int fFd = -1;
  int fSlot = -1;  // entry of the interrupt cleanup table
  std::uint64_t fSize = 0;
  int fError = 0;
};

// Writes `data` through a TAtomicFile. Raises EFileError.
void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> data);

// Makes SIGINT and SIGTERM remove the temporary files being written and end the
// program with the status 128 + signal number. Called once by each program's
// main function.
void InstallInterruptCleanup();

// The output files of one convert run, so that a later file of the run never
// silently replaces what an earlier one wrote (two names differing only in
// letter case, or in their extension, give one output name; a folder that
// ignores case or a link gives one file).
class TRunOutputs {
public:
  // The source that wrote `path` earlier in this run (the same path, or the
  // same file on disk), or nullopt.
  std::optional<std::string> WrittenBy(const std::string& path) const;
  // Records that `source` has written `path`.
  void Add(const std::string& path, const std::string& source);

  // The message for `source`, whose output (shown as `shownOutput`) `earlier`
  // wrote already: "a.SVG would overwrite png/a.png, written from a.svg in
  // this run" (translated; control characters of the names escaped).
  static std::string WouldOverwriteText(std::string_view source, std::string_view shownOutput,
                                        std::string_view earlier);

private:
  std::map<std::string, std::string> fByPath;
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> fByFile;  // (device, inode)
};

}  // namespace apps
