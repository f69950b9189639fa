#pragma once

#include <string>
#include <string_view>

// Path functions of the programs. All take and return UTF-8 texts and touch the
// disk only where noted. The delimiter is "/"; a path is absolute when it starts
// with "/". Names may hold ":" on this platform, so a colon never makes a path
// absolute, and directory names compare with their exact letter case, as the
// file system does.
namespace apps {

inline constexpr char kPathDelimiter = '/';

// Empty for an empty text, otherwise `dir` ending in exactly one delimiter.
std::string WithTrailingDelimiter(std::string_view dir);

// `name` without the last extension: the text from the last "." after the last
// delimiter is removed; a name without such a "." is returned unchanged.
std::string RemoveExtension(std::string_view name);

// Empty for an empty name; otherwise RemoveExtension(name), "." and `ext` (a
// leading "." of `ext` is dropped; an empty `ext` gives the name without extension).
std::string ReplaceExtension(std::string_view name, std::string_view ext);

// `dir` when `name` is empty, `name` when `dir` is empty, otherwise
// WithTrailingDelimiter(dir) followed by `name`.
std::string JoinPath(std::string_view dir, std::string_view name);

// `name` gets "." and `ext` when it holds no "." and `ext` is not empty; the result
// is the name alone when it starts with a delimiter or `dir` is empty, otherwise
// `dir`, one delimiter and the name.
std::string BuildFileName(std::string_view dir, std::string_view name, std::string_view ext);

// True when `path` starts with the delimiter.
bool IsAbsolutePath(std::string_view path);

// Where a convert command writes: `destText` when it is an absolute path,
// otherwise `sourceDir` joined with it.
std::string DestinationDirectory(std::string_view sourceDir, std::string_view destText);

// `path` without a trailing delimiter, cut before its last delimiter; `path`
// unchanged when the only delimiter is its first character or there is none.
std::string ParentDirectory(std::string_view path);

// True when `base` is not empty and WithTrailingDelimiter(path) starts with
// WithTrailingDelimiter(base).
bool IsInsideDirectory(std::string_view base, std::string_view path);

// Empty when both name the same directory (trailing delimiters ignored); the part
// of `path` after `base` and its delimiter when `path` lies inside `base`;
// otherwise `path` unchanged.
std::string RelativeToBase(std::string_view base, std::string_view path);

// Looks at the disk. `fallback` when `path` is empty or not absolute; otherwise
// `path` when it is an existing directory, else the first of its parents that is
// one. Reaching the root, or a missing network path (two leading delimiters),
// gives `fallback`.
std::string NearestExistingDirectory(std::string_view path, std::string_view fallback);

}  // namespace apps
