#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// The file list of a source directory, shared by the windows and the headless
// programs so that both show and convert the same names in the same order.
namespace apps {

// True when `name` matches the wildcard `mask` ("*" any run, "?" one byte),
// ASCII letter case ignored.
bool MatchesMask(std::string_view name, std::string_view mask);

// The order of the file list: ASCII letters compared without case, ties broken
// by the exact bytes so that the order is total.
bool NameLess(std::string_view a, std::string_view b);

// Names of the files (or links to files) in `dir` that match `mask`, sorted by
// NameLess. Hidden files (leading ".") and directories are left out. An
// unreadable directory gives an empty list, and `error` (when given) says why;
// it is cleared otherwise.
std::vector<std::string> ListMatchingFiles(const std::string& dir, std::string_view mask,
                                           std::error_code* error = nullptr);

// ListMatchingFiles for a headless program: when the folder cannot be read,
// "PROGRAM: DIR is not a readable directory: REASON" goes to `err`
// (translated; the folder name with its control characters escaped).
std::vector<std::string> ListSourceFiles(std::string_view program, const std::string& dir,
                                         std::string_view mask, std::ostream& err);

}  // namespace apps
