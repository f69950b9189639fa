#include "apps/FileIO.h"

#include "apps/Texts.h"
#include "apps/Translate.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include "apps/Texts.h"
#include "apps/Translate.h"

namespace apps {
namespace {

// The system's reason in the interface language: the common causes have
// catalog entries (their English is the C library's); others stay as it words them.
std::string Reason(int error) {
  struct TReason {
    int Code;
    const char* Text;
  };
  static constexpr TReason kReasons[] = {
      {ENOENT, TextKey("No such file or directory")},
      {EACCES, TextKey("Permission denied")},
      {EPERM, TextKey("Operation not permitted")},
      {ENOTDIR, TextKey("Not a directory")},
      {EISDIR, TextKey("Is a directory")},
      {EEXIST, TextKey("File exists")},
      {ENOSPC, TextKey("No space left on device")},
      {EDQUOT, TextKey("Disk quota exceeded")},
      {EROFS, TextKey("Read-only file system")},
      {ENAMETOOLONG, TextKey("File name too long")},
      {ELOOP, TextKey("Too many levels of symbolic links")},
      {EMFILE, TextKey("Too many open files")},
      {EIO, TextKey("Input/output error")},
      {EFBIG, TextKey("File too large")},
      {ENOMEM, TextKey("Cannot allocate memory")},
      {ETXTBSY, TextKey("Text file busy")},
      {EBUSY, TextKey("Device or resource busy")},
  };
  for (const TReason& reason : kReasons) {
    if (reason.Code == error) return Translate("units", reason.Text);
  }
  return std::strerror(error);
}

// `what` is a format with the path and the reason, for example
// "Cannot open file \"%s\": %s".
[[noreturn]] void Fail(const char* what, const std::string& path, int error) {
  throw EFileError(SafeFormat(Translate("units", what), {path, Reason(error)}));
}

// The same with a reason of this program's own (translated).
[[noreturn]] void FailBecause(const char* what, const std::string& path, const char* reason) {
  throw EFileError(SafeFormat(Translate("units", what), {path, Translate("units", reason)}));
}

[[noreturn]] void FailTooLarge(const std::string& path) {
  throw EFileError(SafeFormat(Translate("units", "The file \"%s\" is too large."), {path}));
}

// Closes the descriptor on every path out of a function.
class TFileHandle {
public:
  explicit TFileHandle(int fd) noexcept : fFd(fd) {}
  ~TFileHandle() {
    if (fFd >= 0) ::close(fFd);
  }
  TFileHandle(TFileHandle&& other) noexcept : fFd(std::exchange(other.fFd, -1)) {}
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  int Get() const noexcept { return fFd; }

private:
  int fFd;
};

// ---- Interrupt cleanup -------------------------------------------------------
// Temporary files being written, for the signal handler: a fixed table it can
// read without locks or allocation. A slot is claimed (2), filled, then armed
// (1); the handler only touches armed slots. Claiming is atomic, so threads
// writing files at once never share a slot.
struct TCleanupSlot {
  std::atomic<int> armed{0};
  int dirFd = -1;
  char name[kMaxFileNameBytes + 1] = {};
};
constexpr std::size_t kCleanupSlots = 8;
std::array<TCleanupSlot, kCleanupSlots> gCleanup;

int ArmCleanup(int dirFd, const std::string& name) {
  if (name.size() > kMaxFileNameBytes) return -1;
  for (std::size_t i = 0; i < gCleanup.size(); ++i) {
    TCleanupSlot& slot = gCleanup[i];
    int unclaimed = 0;
    if (!slot.armed.compare_exchange_strong(unclaimed, 2)) continue;
    slot.dirFd = dirFd;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.armed.store(1);
    return static_cast<int>(i);
  }
  return -1;
}

void DisarmCleanup(int slot) noexcept {
  if (slot >= 0) gCleanup[static_cast<std::size_t>(slot)].armed.store(0);
}

extern "C" void RemoveTemporariesAndExit(int signal) {
  for (TCleanupSlot& slot : gCleanup) {
    if (slot.armed.load() == 1) ::unlinkat(slot.dirFd, slot.name, 0);
  }
  ::_exit(128 + signal);
}

// ---- Temporary names -----------------------------------------------------------
// Room the temporary name adds around the output name: "." before it and
// "." + pid (up to 10 digits) + "-" + attempt (up to 3) + ".tmp" after it.
constexpr std::size_t kTemporaryNameRoom = 1 + 1 + 10 + 1 + 3 + 4;
constexpr unsigned kMaxAttempts = 100;

std::string_view TemporaryStem(std::string_view name) {
  constexpr std::size_t kMaxStem = kMaxFileNameBytes - kTemporaryNameRoom;
  if (name.size() <= kMaxStem) return name;
  std::size_t cut = kMaxStem;
  // Not inside a UTF-8 sequence: back off over continuation bytes.
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

// A decimal number without leading zeros, as std::to_string writes it.
bool ReadDecimal(std::string_view text, long& value) {
  if (text.empty() || text.size() > 10 || (text.size() > 1 && text.front() == '0')) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// ---- Stale temporary files -------------------------------------------------------
// Names in a folder that look like temporary files, read once and kept while the
// folder stays unchanged except by this program's own writes, so that a run
// writing thousands of files does not read the folder once per file. Guarded
// by gFolderMutex.
struct TFolderTemporaries {
  struct timespec mtime {};
  std::vector<std::string> names;
};
std::map<std::pair<std::uint64_t, std::uint64_t>, TFolderTemporaries> gFolderTemporaries;
std::mutex gFolderMutex;

std::pair<std::uint64_t, std::uint64_t> FileId(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

TFolderTemporaries* FolderTemporaries(int dirFd) {
  struct stat info {};
  if (::fstat(dirFd, &info) != 0) return nullptr;
  TFolderTemporaries& entry = gFolderTemporaries[FileId(info)];
  if (SameTime(entry.mtime, info.st_mtim) && entry.mtime.tv_sec != 0) return &entry;
  entry.names.clear();
  entry.mtime = info.st_mtim;
  const int readFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (readFd < 0) return &entry;
  DIR* dir = ::fdopendir(readFd);
  if (!dir) {
    ::close(readFd);
    return &entry;
  }
  while (const dirent* item = ::readdir(dir)) {
    const std::string_view name(item->d_name);
    if (name.size() > 5 && name.front() == '.' && name.ends_with(".tmp")) entry.names.emplace_back(name);
  }
  ::closedir(dir);
  return &entry;
}

// Notes the folder's time after this program changed it, so that its list
// stays valid. With gFolderMutex held.
void NoteOwnChangeLocked(int dirFd) {
  struct stat info {};
  if (::fstat(dirFd, &info) != 0) return;
  const auto found = gFolderTemporaries.find(FileId(info));
  if (found != gFolderTemporaries.end()) found->second.mtime = info.st_mtim;
}

// Removes the temporary files of `name` whose writers are gone: a process id
// that is no longer running (kill gives ESRCH). Files of running processes,
// this one included, are left alone.
void RemoveStaleTemporaries(int dirFd, std::string_view name) {
  const std::lock_guard lock(gFolderMutex);
  TFolderTemporaries* folder = FolderTemporaries(dirFd);
  if (!folder) return;
  const long self = static_cast<long>(::getpid());
  bool removed = false;
  std::erase_if(folder->names, [&](const std::string& entry) {
    long pid = 0;
    if (!IsTemporaryFileNameOf(entry, name, pid)) return false;
    if (pid != self && pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      removed = ::unlinkat(dirFd, entry.c_str(), 0) == 0 || removed;
    }
    return true;  // looked at once per listing
  });
  if (removed) NoteOwnChangeLocked(dirFd);
}

void NoteOwnChange(int dirFd) {
  const std::lock_guard lock(gFolderMutex);
  NoteOwnChangeLocked(dirFd);
}

// The folder part of `path` ("." when there is none) and the name.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

namespace {

// Opens `path` for reading without blocking (opening a FIFO without a writer
// would wait forever) and checks that it is a regular file.
TFileHandle OpenRegularFile(const std::string& path, struct stat& info) {
  TFileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.Get() < 0) Fail(TextKey("Cannot open file \"%s\": %s"), path, errno);
  if (::fstat(file.Get(), &info) != 0) Fail(TextKey("Cannot read file \"%s\": %s"), path, errno);
  if (S_ISDIR(info.st_mode)) Fail(TextKey("Cannot read file \"%s\": %s"), path, EISDIR);
  if (!S_ISREG(info.st_mode)) FailBecause(TextKey("Cannot read file \"%s\": %s"), path, TextKey("not a regular file"));
  return file;
}

}  // namespace

std::string ReadFileStart(const std::string& path, std::size_t bytes) noexcept {
  std::string text;
  try {
    struct stat info {};
    const TFileHandle file = OpenRegularFile(path, info);
    text.resize(bytes);
    std::size_t got = 0;
    while (got < bytes) {
      const ssize_t count = ::read(file.Get(), text.data() + got, bytes - got);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) break;
      got += static_cast<std::size_t>(count);
    }
    text.resize(got);
  } catch (...) {
    text.clear();
  }
  return text;
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::uint64_t maxBytes) {
  struct stat info {};
  const TFileHandle file = OpenRegularFile(path, info);
  if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
    FailTooLarge(path);
  }
  std::vector<std::uint8_t> data;
  data.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t count = ::read(file.Get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      Fail(TextKey("Cannot read file \"%s\": %s"), path, errno);
    }
    if (count == 0) break;
    // A file that grows while it is read is still cut off at the limit.
    if (data.size() + static_cast<std::size_t>(count) > maxBytes) {
      FailTooLarge(path);
    }
    data.insert(data.end(), buffer, buffer + count);
  }
  return data;
}

std::string SystemErrorText(int error) { return Reason(error); }

std::string TemporaryFileName(std::string_view name, long pid, unsigned attempt) {
  std::string result = ".";
  result += TemporaryStem(name);
  result += '.';
  result += std::to_string(pid);
  result += '-';
  result += std::to_string(attempt);
  result += ".tmp";
  return result;
}

bool IsTemporaryFileNameOf(std::string_view entry, std::string_view name, long& pid) {
  const std::string_view stem = TemporaryStem(name);
  if (entry.size() < stem.size() + 2 || entry.front() != '.' || entry.substr(1, stem.size()) != stem ||
      entry[stem.size() + 1] != '.' || !entry.ends_with(".tmp")) {
    return false;
  }
  std::string_view rest = entry.substr(stem.size() + 2);
  rest.remove_suffix(4);
  const std::size_t dash = rest.find('-');
  long attempt = 0;
  return dash != std::string_view::npos && ReadDecimal(rest.substr(0, dash), pid) && pid > 0 &&
         ReadDecimal(rest.substr(dash + 1), attempt) && attempt < static_cast<long>(kMaxAttempts);
}

TAtomicFile::TAtomicFile(std::string path) : fPath(std::move(path)) {
  const auto [dir, name] = SplitPath(fPath);
  if (name.empty()) Fail(TextKey("Cannot create file \"%s\": %s"), fPath, EISDIR);
  if (name.size() > kMaxFileNameBytes) Fail(TextKey("Cannot create file \"%s\": %s"), fPath, ENAMETOOLONG);
  fDirFd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fDirFd < 0) Fail(TextKey("Cannot create file \"%s\": %s"), fPath, errno);
  try {
    RemoveStaleTemporaries(fDirFd, name);
  } catch (...) {
    Release();
    throw;
  }

  // The replaced file's permission bits; a new file gets the usual 0666 less umask.
  struct stat old {};
  const bool keepMode = ::fstatat(fDirFd, name.c_str(), &old, 0) == 0 && S_ISREG(old.st_mode);

  const long pid = static_cast<long>(::getpid());
  int error = EEXIST;
  for (unsigned attempt = 0; attempt < kMaxAttempts && fFd < 0 && error == EEXIST; ++attempt) {
    const std::string candidate = TemporaryFileName(name, pid, attempt);
    // Armed before the file exists, so that no interrupt leaves it behind.
    fSlot = ArmCleanup(fDirFd, candidate);
    fFd = ::openat(fDirFd, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fFd >= 0) {
      fTemporary = candidate;
    } else {
      error = errno;
      DisarmCleanup(fSlot);
      fSlot = -1;
    }
  }
  if (fFd < 0) Discard(TextKey("Cannot create file \"%s\": %s"), error);
  if (keepMode && ::fchmod(fFd, old.st_mode & 0777) != 0) Discard(TextKey("Cannot create file \"%s\": %s"), errno);
}

TAtomicFile::~TAtomicFile() { Release(); }

void TAtomicFile::Release() noexcept {
  if (fFd >= 0) ::close(fFd);
  fFd = -1;
  if (!fTemporary.empty()) ::unlinkat(fDirFd, fTemporary.c_str(), 0);
  fTemporary.clear();
  DisarmCleanup(fSlot);
  fSlot = -1;
  if (fDirFd >= 0) {
    NoteOwnChange(fDirFd);
    ::close(fDirFd);
  }
  fDirFd = -1;
}

void TAtomicFile::Discard(const char* what, int error) {
  Release();
  Fail(what, fPath, error);
}

bool TAtomicFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) noexcept {
  if (fFd < 0) {
    fError = EBADF;
    return false;
  }
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t count = ::pwrite(fFd, data.data() + done, data.size() - done,
                                   static_cast<off_t>(offset + done));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      fError = count < 0 ? errno : EIO;
      return false;
    }
    done += static_cast<std::size_t>(count);
  }
  fSize = std::max<std::uint64_t>(fSize, offset + data.size());
  return true;
}

bool TAtomicFile::Write(std::span<const std::uint8_t> data) noexcept { return WriteAt(fSize, data); }

void TAtomicFile::Commit() {
  if (fFd < 0) Fail(TextKey("Cannot write file \"%s\": %s"), fPath, EBADF);
  const int result = ::close(fFd);
  fFd = -1;
  if (result != 0) Discard(TextKey("Cannot write file \"%s\": %s"), errno);
  const std::string name = SplitPath(fPath).second;
  if (::renameat(fDirFd, fTemporary.c_str(), fDirFd, name.c_str()) != 0) {
    Discard(TextKey("Cannot create file \"%s\": %s"), errno);
  }
  fTemporary.clear();
}

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> data) {
  TAtomicFile file(path);
  if (!file.Write(data)) Fail(TextKey("Cannot write file \"%s\": %s"), path, file.LastError());
  file.Commit();
}

void InstallInterruptCleanup() {
  struct sigaction action {};
  action.sa_handler = RemoveTemporariesAndExit;
  sigemptyset(&action.sa_mask);
  // Either signal arriving while the other is handled waits for the exit.
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  for (const int signal : {SIGINT, SIGTERM}) {
    struct sigaction previous {};
    // A signal the caller's parent set to be ignored (nohup, background jobs) stays ignored.
    if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

std::optional<std::string> TRunOutputs::WrittenBy(const std::string& path) const {
  if (const auto found = fByPath.find(path); found != fByPath.end()) return found->second;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (const auto found = fByFile.find(FileId(info)); found != fByFile.end()) return found->second;
  }
  return std::nullopt;
}

void TRunOutputs::Add(const std::string& path, const std::string& source) {
  fByPath.emplace(path, source);
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) fByFile.emplace(FileId(info), source);
}

std::string TRunOutputs::WouldOverwriteText(std::string_view source, std::string_view shownOutput,
                                            std::string_view earlier) {
  return SafeFormat(Translate("%s would overwrite %s, written from %s in this run"),
                    {EscapeControlChars(source), EscapeControlChars(shownOutput), EscapeControlChars(earlier)});
}

}  // namespace apps
