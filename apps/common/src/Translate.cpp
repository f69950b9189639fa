/*
 * Looks up English texts in the embedded catalogs for one process-wide language. Each lookup ends
 * in FindTranslation, which scans a list of catalogs read on first use, and Translate returns the
 * English text when no entry is found. SetLanguage and AddResourceDomain change state that later
 * lookups share, so texts fetched earlier keep their old wording.
 */
#include "apps/Translate.h"

#include <algorithm>
#include <vector>

#include <host/i18n/EmbeddedCatalogs.h>
#include <host/i18n/MoCatalog.h>

namespace apps {
namespace {

// Language and Domain are views, so the embedded strings behind them must outlive the static list.
struct TCatalogEntry {
  std::string_view Language;
  std::string_view Domain;
  host::i18n::TMoCatalog Catalog;
};

// The carried catalogs, read once. One that fails the reader's checks is left
// out, so its texts show in English.
const std::vector<TCatalogEntry>& Catalogs() {
  static const std::vector<TCatalogEntry> catalogs = [] {
    std::vector<TCatalogEntry> result;
    for (const host::i18n::TEmbeddedCatalog& embedded : host::i18n::EmbeddedCatalogs()) {
      if (std::optional<host::i18n::TMoCatalog> catalog = host::i18n::TMoCatalog::Read(embedded.Data)) {
        result.push_back({embedded.Language, embedded.Domain, *catalog});
      }
    }
    return result;
  }();
  return catalogs;
}

std::string& CurrentLanguage() {
  static std::string code = "en";
  return code;
}

std::vector<std::string>& ResourceDomains() {
  static std::vector<std::string> domains;
  return domains;
}

std::optional<std::string_view> Find(std::string_view domain, std::string_view english) {
  return FindTranslation(CurrentLanguage(), domain, {}, english);
}

}  // namespace

void SetLanguage(std::string_view code) {
  // Only the first two characters count, so "DE-at" becomes "de".
  std::string result(code.substr(0, 2));
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  CurrentLanguage() = result;
}

std::string Language() { return CurrentLanguage(); }

void AddResourceDomain(std::string_view domain) {
  std::vector<std::string>& domains = ResourceDomains();
  // Registration order is search order in Translate, so the first resource domain holding a text
  // wins.
  if (std::find(domains.begin(), domains.end(), domain) == domains.end()) {
    domains.emplace_back(domain);
  }
}

std::string Translate(std::string_view english) {
  if (const auto found = Find(kDefaultDomain, english)) return std::string(*found);
  for (const std::string& domain : ResourceDomains()) {
    if (const auto found = Find(domain, english)) return std::string(*found);
  }
  return std::string(english);
}

// A named domain is searched alone, without falling back to the default or resource domains.
std::string Translate(std::string_view domain, std::string_view english) {
  if (const auto found = Find(domain, english)) return std::string(*found);
  return std::string(english);
}

std::optional<std::string_view> FindTranslation(std::string_view language,
                                                std::string_view domain,
                                                std::string_view context,
                                                std::string_view english) {
  for (const TCatalogEntry& entry : Catalogs()) {
    if (entry.Language != language || entry.Domain != domain) continue;
    // The first catalog for the language and domain decides, even when it lacks the text.
    return context.empty() ? entry.Catalog.Find(english) : entry.Catalog.Find(context, english);
  }
  return std::nullopt;
}

}  // namespace apps
