/*
 * Works on paths as plain text, except where the search for an existing directory asks the file
 * system. Trailing delimiters are reduced to one before directories are joined or compared, so
 * "/a", "/a/" and "/a//" count as the same place. Links and ".." are not resolved. An empty
 * directory means that none was given, and a join then returns the name alone.
 */
#include "apps/Paths.h"

#include <filesystem>
#include <system_error>

namespace apps {
namespace {

std::string_view WithoutTrailingDelimiters(std::string_view path) {
  while (!path.empty() && path.back() == kPathDelimiter) path.remove_suffix(1);
  return path;
}

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(std::filesystem::path(path), ec);
}

}  // namespace

std::string WithTrailingDelimiter(std::string_view dir) {
  if (dir.empty()) return {};
  // The root survives: "/" is stripped to nothing and gets its delimiter back.
  std::string result(WithoutTrailingDelimiters(dir));
  result += kPathDelimiter;
  return result;
}

std::string RemoveExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::string(name);
  const std::size_t slash = name.rfind(kPathDelimiter);
  // A dot before the last delimiter belongs to a directory, so "a.b/c" comes back whole.
  if (slash != std::string_view::npos && slash > dot) return std::string(name);
  return std::string(name.substr(0, dot));
}

std::string ReplaceExtension(std::string_view name, std::string_view ext) {
  if (name.empty()) return {};
  std::string result = RemoveExtension(name);
  if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
  if (!ext.empty()) {
    result += '.';
    result += ext;
  }
  return result;
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  if (name.empty()) return std::string(dir);
  if (dir.empty()) return std::string(name);
  return WithTrailingDelimiter(dir) + std::string(name);
}

std::string BuildFileName(std::string_view dir, std::string_view name, std::string_view ext) {
  std::string file(name);
  // A dot anywhere in name, even in its directory part, keeps ext from being added.
  if (file.find('.') == std::string::npos && !ext.empty()) {
    file += '.';
    file += ext;
  }
  if (dir.empty() || (!file.empty() && file.front() == kPathDelimiter)) return file;
  return WithTrailingDelimiter(dir) + file;
}

bool IsAbsolutePath(std::string_view path) {
  return !path.empty() && path.front() == kPathDelimiter;
}

std::string DestinationDirectory(std::string_view sourceDir, std::string_view destText) {
  return IsAbsolutePath(destText) ? std::string(destText) : JoinPath(sourceDir, destText);
}

std::string ParentDirectory(std::string_view path) {
  const std::string_view trimmed = WithoutTrailingDelimiters(path);
  const std::size_t slash = trimmed.rfind(kPathDelimiter);
  // A path directly below the root is its own parent: "/usr" gives "/usr", while "/a/b/" gives
  // "/a". NearestExistingDirectory ends its climb on this.
  if (slash == std::string_view::npos || slash == 0) return std::string(path);
  return std::string(trimmed.substr(0, slash));
}

bool IsInsideDirectory(std::string_view base, std::string_view path) {
  if (base.empty()) return false;
  // The delimiters keep "/a/bc" from counting as inside "/a/b"; a directory counts as inside
  // itself.
  return WithTrailingDelimiter(path).starts_with(WithTrailingDelimiter(base));
}

std::string RelativeToBase(std::string_view base, std::string_view path) {
  if (WithTrailingDelimiter(base) == WithTrailingDelimiter(path)) return {};
  if (!IsInsideDirectory(base, path)) return std::string(path);
  // For "/a/b" and "/a/b/c/d" the five characters of "/a/b/" go and "c/d" stays.
  return std::string(path.substr(WithTrailingDelimiter(base).size()));
}

std::string NearestExistingDirectory(std::string_view path, std::string_view fallback) {
  if (!IsAbsolutePath(path)) return std::string(fallback);
  std::string current(path);
  if (IsDirectory(current)) return current;
  if (path.size() > 1 && path[1] == kPathDelimiter) return std::string(fallback);
  for (;;) {
    std::string parent = ParentDirectory(current);
    if (parent == current) return std::string(fallback);
    if (IsDirectory(parent)) return parent;
    current = std::move(parent);
  }
}

}  // namespace apps
