#pragma once

#include <string>
#include <string_view>

// The translation lookup of the programs. Every user-visible English text is a
// lookup key; a text without a translation comes back as written. Until catalogs
// are carried, every language gives the English text.
namespace apps {

// Selects the interface language by its ISO 639-1 code ("de", "en").
void SetLanguage(std::string_view code);
// The code selected last, "en" at start.
std::string Language();

// The translation of `english` in the current language (default text domain).
std::string Translate(std::string_view english);
// The same in a named domain ("dialogs", "units").
std::string Translate(std::string_view domain, std::string_view english);

}  // namespace apps
