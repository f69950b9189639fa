#include "apps/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace apps {
namespace {

std::string Reason(int error) { return std::strerror(error); }

[[noreturn]] void Fail(const char* what, const std::string& path, int error) {
  throw EFileError(std::string(what) + " \"" + path + "\": " + Reason(error));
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
  if (file.Get() < 0) Fail("Cannot open file", path, errno);
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) Fail("Cannot read file", path, errno);
  if (S_ISDIR(info.st_mode)) Fail("Cannot read file", path, EISDIR);
  if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > maxBytes) {
    throw EFileError("The file \"" + path + "\" is too large.");
  }
  std::vector<std::uint8_t> data;
  if (S_ISREG(info.st_mode)) data.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t count = ::read(file.Get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot read file", path, errno);
    }
    if (count == 0) break;
    if (data.size() + static_cast<std::size_t>(count) > maxBytes) {
      throw EFileError("The file \"" + path + "\" is too large.");
    }
    data.insert(data.end(), buffer, buffer + count);
  }
  return data;
}

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> data) {
  TAtomicFile file(path);
  if (!file.Write(data)) Fail("Cannot write file", path, file.LastError());
  file.Commit();
}

TAtomicFile::TAtomicFile(std::string path) : fPath(std::move(path)) {
  for (unsigned attempt = 0; attempt < 100 && fFd < 0; ++attempt) {
    fTemporary = TemporaryNameFor(fPath, attempt);
    fFd = ::open(fTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fFd < 0 && errno != EEXIST) Fail("Cannot create file", fPath, errno);
  }
  if (fFd < 0) Fail("Cannot create file", fPath, EEXIST);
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
    Fail("Cannot write file", fPath, error);
  }
  if (::rename(fTemporary.c_str(), fPath.c_str()) != 0) {
    const int error = errno;
    ::unlink(fTemporary.c_str());
    Fail("Cannot create file", fPath, error);
  }
}

}  // namespace apps
