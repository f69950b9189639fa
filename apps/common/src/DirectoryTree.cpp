#include "apps/DirectoryTree.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace apps {
namespace {

namespace fs = std::filesystem;

// Deeper trees than this are left standing (counted as one failure) rather than
// exhausting the stack.
constexpr int kMaxDeleteDepth = 512;

void DeleteTree(const fs::path& dir, int depth, TDeleteCounts& counts) {
  std::error_code ec;
  if (depth > kMaxDeleteDepth) {
    ++counts.Failures;
    return;
  }
  // The owner needs write and search permission to empty a directory.
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
  std::vector<fs::path> subdirs, files;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    const fs::file_status status = it->symlink_status(typeError);
    (fs::is_directory(status) ? subdirs : files).push_back(it->path());
  }
  if (ec) {
    ++counts.Failures;
    return;
  }
  for (const fs::path& sub : subdirs) DeleteTree(sub, depth + 1, counts);
  bool allFilesGone = true;
  for (const fs::path& file : files) {
    std::error_code removeError;
    if (!fs::is_symlink(fs::symlink_status(file, removeError))) {
      fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, removeError);
    }
    if (fs::remove(file, removeError)) {
      ++counts.Files;
    } else {
      ++counts.Failures;
      allFilesGone = false;
    }
  }
  if (!allFilesGone) return;
  std::error_code removeError;
  if (fs::remove(dir, removeError)) ++counts.Directories;
  else ++counts.Failures;
}

}  // namespace

TDeleteCounts DeleteDirectoryTree(const std::string& path) {
  TDeleteCounts counts;
  std::error_code ec;
  const fs::path dir(path);
  const fs::file_status status = fs::symlink_status(dir, ec);
  if (!fs::exists(status)) return counts;
  if (!fs::is_directory(status)) {
    ++counts.Failures;  // a file or a link to a directory: not a tree to delete
    return counts;
  }
  DeleteTree(dir, 0, counts);
  return counts;
}

}  // namespace apps
