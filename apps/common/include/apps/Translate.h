#pragma once

#include <optional>
#include <string>
#include <string_view>

// The translation facility of the programs. Every user-visible English text is
// a lookup key in a text domain: "default" (main windows, logs), "dialogs" (the
// directory chooser and the selection dialog), "units" (messages of the shared
// helpers and the engine) and "runtime" (texts of the window toolkit). The
// catalogs are carried inside the program; a text without a translation comes
// back as written.
//
// The catalog check extracts texts with xgettext from the calls Translate(text),
// Translate("domain", text) and TextKey(text), so the text, and the domain,
// must be string literals there.
namespace apps {

inline constexpr std::string_view kDefaultDomain = "default";

// Marks a text that is kept (in a table, an error constant) and translated
// later through a variable; gives it back unchanged.
constexpr const char* TextKey(const char* english) noexcept { return english; }

// Selects the interface language by its ISO 639-1 code ("de", "en"): the first
// two characters of `code`, in lower case.
void SetLanguage(std::string_view code);
// The code selected last, "en" at start.
std::string Language();

// Adds a domain that Translate(text) searches after the default domain, for
// texts that come from shared code ("units", "runtime"); each is added once.
void AddResourceDomain(std::string_view domain);

// The translation of `english` in the current language: in the default domain,
// then in the resource domains in the order they were added.
std::string Translate(std::string_view english);
// The translation of `english` in `domain` only.
std::string Translate(std::string_view domain, std::string_view english);

// The catalog entry of `english` (in `context` when not empty) in `domain` for
// `language`; nullopt without one. For the toolkit's own texts and for checks.
std::optional<std::string_view> FindTranslation(std::string_view language,
                                                std::string_view domain,
                                                std::string_view context,
                                                std::string_view english);

}  // namespace apps
