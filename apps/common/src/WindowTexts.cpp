/*
 * Composes the status line, the shortened version number and the about text, passing their fixed
 * words through Translate.
 */
#include "apps/WindowTexts.h"

#include "apps/Translate.h"

namespace apps {

std::string StatusText(std::size_t entries, std::size_t selected, const TNumberFormat& format) {
  if (entries == 0) return {};
  const auto count = [](std::size_t n) { return static_cast<std::int64_t>(n); };
  if (selected == 0) {
    return CountText(count(entries), Translate("matching image"), Translate("matching images"),
                     format);
  }
  // With 3 of 12 entries selected, the English parts join to "3 images of 12 selected"; the blank
  // before the total comes from the second text.
  return CountText(count(selected), Translate("image of"), Translate("images of"), format) +
         SafeFormat(Translate(" %u selected"), {static_cast<std::uint64_t>(entries)});
}

std::string ShortVersion(std::string_view version) {
  std::string result;
  for (int part = 0; part < 3; ++part) {
    const std::size_t dot = version.find('.');
    std::string_view piece = version.substr(0, dot);
    version = dot == std::string_view::npos ? std::string_view() : version.substr(dot + 1);
    if (piece.empty()) piece = "0";
    if (part > 0) result += '.';
    result += piece;
  }
  return result;
}

std::string AboutText(std::string_view caption, std::string_view version, std::string_view date,
                      std::string_view notice, std::string_view contact) {
  std::string text(caption);
  text += " - " + Translate("Version") + ' ' + ShortVersion(version) + " (" + std::string(date) +
          ")";
  if (!notice.empty()) text += "\n" + std::string(notice);
  if (!contact.empty()) text += "\n" + std::string(contact);
  return text;
}

}  // namespace apps
