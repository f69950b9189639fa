#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "apps/Texts.h"

// Texts the main windows show, built from translated parts.
namespace apps {

// The status bar text of a file list with `entries` files of which `selected` are
// selected: empty for an empty list, "12 matching images" with none selected,
// "3 images of 12 selected" otherwise.
std::string StatusText(std::size_t entries, std::size_t selected,
                       const TNumberFormat& format = DefaultNumberFormat());

// The first three dot-separated parts of `version` ("2.0.0" of "2.0.0.17");
// missing parts count as 0.
std::string ShortVersion(std::string_view version);

// The about box: caption, " - ", "Version", the short version and the program
// file's date in brackets, then the notice and the contact line.
std::string AboutText(std::string_view caption, std::string_view version, std::string_view date,
                      std::string_view notice, std::string_view contact);

}  // namespace apps
