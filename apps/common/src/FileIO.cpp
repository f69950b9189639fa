#include "apps/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  int Get() const noexcept { return fFd; }
  // Closes now and reports the error that close gave (0 when none).
  int Close() noexcept {
    const int result = ::close(fFd);
    fFd = -1;
    return result == 0 ? 0 : errno;
  }

private:
  int fFd;
};

// The temporary name beside `path`: hidden, so file lists never show it, and
// unique per process and attempt.
std::string TemporaryNameFor(const std::string& path, unsigned attempt) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return dir + "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) +
         ".tmp";
}

}  // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::uint64_t maxBytes) {
  TFileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) Fail(TextKey("Cannot open file \"%s\": %s"), path, errno);
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) Fail(TextKey("Cannot read file \"%s\": %s"), path, errno);
  if (S_ISDIR(info.st_mode)) Fail(TextKey("Cannot read file \"%s\": %s"), path, EISDIR);
  if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > maxBytes) {
    FailTooLarge(path);
  }
  std::vector<std::uint8_t> data;
  if (S_ISREG(info.st_mode)) data.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t count = ::read(file.Get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      Fail(TextKey("Cannot read file \"%s\": %s"), path, errno);
    }
    if (count == 0) break;
    if (data.size() + static_cast<std::size_t>(count) > maxBytes) {
      FailTooLarge(path);
    }
    data.insert(data.end(), buffer, buffer + count);
  }
  return data;
}

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> data) {
  TAtomicFile file(path);
  if (!file.Write(data)) Fail(TextKey("Cannot write file \"%s\": %s"), path, file.LastError());
  file.Commit();
}

TAtomicFile::TAtomicFile(std::string path) : fPath(std::move(path)) {
  for (unsigned attempt = 0; attempt < 100 && fFd < 0; ++attempt) {
    fTemporary = TemporaryNameFor(fPath, attempt);
    fFd = ::open(fTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fFd < 0 && errno != EEXIST) Fail(TextKey("Cannot create file \"%s\": %s"), fPath, errno);
  }
  if (fFd < 0) Fail(TextKey("Cannot create file \"%s\": %s"), fPath, EEXIST);
}

TAtomicFile::~TAtomicFile() {
  if (fFd >= 0) {
    ::close(fFd);
    ::unlink(fTemporary.c_str());
  }
}

bool TAtomicFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) noexcept {
  if (fFd < 0) return false;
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
  TFileHandle file(fFd);
  fFd = -1;
  if (const int error = file.Close(); error != 0) {
    ::unlink(fTemporary.c_str());
    Fail(TextKey("Cannot write file \"%s\": %s"), fPath, error);
  }
  if (::rename(fTemporary.c_str(), fPath.c_str()) != 0) {
    const int error = errno;
    ::unlink(fTemporary.c_str());
    Fail(TextKey("Cannot create file \"%s\": %s"), fPath, error);
  }
}

}  // namespace apps
