#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace apps {

// A file that could not be opened, read or written; the message names the file
// and the system's reason.
class EFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The whole content of `path`. Raises EFileError when it cannot be opened or read,
// or when it is larger than `maxBytes`.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::uint64_t maxBytes);

// Writes `data` to a new temporary file beside `path` and renames it to `path`,
// so that `path` holds either its old content or all of `data`. Raises EFileError.
void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> data);

// A file written piece by piece under a hidden temporary name beside `path`
// and renamed to `path` by Commit, so that `path` holds either its old content
// or the whole new one. Without a successful Commit the temporary file is
// removed when the object goes.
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
  std::string fPath;
  std::string fTemporary;
  int fFd = -1;
  std::uint64_t fSize = 0;
  int fError = 0;
};

}  // namespace apps
