#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The message catalogs compiled from po/ at build time and carried inside every
// program file: one per language and text domain.
namespace host::i18n {

struct TEmbeddedCatalog {
  std::string_view Language;  // ISO 639-1 code, "de"
  std::string_view Domain;    // "default", "dialogs", "units", "runtime"
  std::span<const std::uint8_t> Data;  // the .mo file as msgfmt wrote it
};

std::span<const TEmbeddedCatalog> EmbeddedCatalogs() noexcept;

}  // namespace host::i18n
