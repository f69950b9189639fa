/*
 * Lists the files of one directory whose names fit a mask, sorted without regard to ASCII case.
 * ListSourceFiles wraps ListMatchingFiles and turns its error code into a message on `err`. A
 * directory that cannot be opened gives an empty list, so the error code is what tells it from one
 * without matches.
 */
#include "apps/FileList.h"

#include "apps/FileIO.h"
#include "apps/Texts.h"
#include "apps/Translate.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <system_error>

namespace apps {
namespace {

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool MatchesMask(std::string_view name, std::string_view mask) {
  // Greedy matching with one backtrack point: the position after the last "*".
  std::size_t n = 0, m = 0;
  std::size_t starMask = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || FoldAscii(mask[m]) == FoldAscii(name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (starMask != std::string_view::npos) {
      // Let the last "*" take one more character and try again. For "a.png.png" and "*.png" the
      // mask is used up after the first ".png"; the retries then move on until the second one ends
      // the name.
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

bool NameLess(std::string_view a, std::string_view b) {
  const std::size_t count = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < count; ++i) {
    // Compared as unsigned, so that bytes of non-ASCII characters sort after ASCII ones.
    const unsigned char ca = static_cast<unsigned char>(FoldAscii(a[i]));
    const unsigned char cb = static_cast<unsigned char>(FoldAscii(b[i]));
    if (ca != cb) return ca < cb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  // Names that differ only in case still need a fixed order: "A.png" comes before "a.png".
  return a < b;
}

std::vector<std::string> ListMatchingFiles(const std::string& dir, std::string_view mask,
                                           std::error_code* error) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(fs::path(dir), ec);
  if (error) *error = ec;
  if (ec) return names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) {
      if (error) *error = ec;
      break;
    }
    std::string name = it->path().filename().string();
    if (name.empty() || name.front() == '.' || !MatchesMask(name, mask)) continue;
    std::error_code typeError;
    // This follows symbolic links, so a link to a regular file is listed. An entry whose type
    // cannot be read is skipped.
    if (!it->is_regular_file(typeError)) continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return NameLess(a, b); });
  return names;
}

std::vector<std::string> ListSourceFiles(std::string_view program, const std::string& dir,
                                         std::string_view mask, std::ostream& err) {
  std::error_code error;
  std::vector<std::string> names = ListMatchingFiles(dir, mask, &error);
  if (error) {
    err << program << ": " << SafeFormat(Translate("%s is not a readable directory"), {EscapeControlChars(dir)})
        << ": " << SystemErrorText(error.value()) << "\n";
  }
  return names;
}

}  // namespace apps
