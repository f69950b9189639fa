#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// Reading GNU message catalogs (.mo files) held in memory.
//
// Layout: a header of 32-bit words (magic 0x950412de in the writer's byte
// order, revision, entry count N, offset of the original-text table, offset of
// the translation table, hash table size and offset), then two tables of N
// (length, offset) pairs. The originals are sorted by byte value, so a lookup
// is a binary search. An entry with a context is stored as context, byte 4,
// text; a plural entry stores its forms one after another, separated by NUL.
namespace host::i18n {

class TMoCatalog {
public:
  // Entry count above which a catalog is refused; ours hold a few hundred.
  static constexpr std::uint32_t kMaxEntries = 1u << 20;

  // Checks the whole catalog: header, both tables, every string inside `data`,
  // originals in strictly ascending order. nullopt for anything else. `data`
  // is not copied and must outlive the catalog.
  [[nodiscard]] static std::optional<TMoCatalog> Read(std::span<const std::uint8_t> data) noexcept;

  // The translation of `id`, or of `id` in `context`; nullopt when the catalog
  // has none. For a plural entry the singular's translation.
  [[nodiscard]] std::optional<std::string_view> Find(std::string_view id) const noexcept;
  [[nodiscard]] std::optional<std::string_view> Find(std::string_view context,
                                                     std::string_view id) const;

  // Number of entries, the header entry (empty original) included.
  std::uint32_t Count() const noexcept { return fCount; }

private:
  TMoCatalog(std::span<const std::uint8_t> data, bool swapped, std::uint32_t count,
             std::uint32_t originals, std::uint32_t translations) noexcept
      : fData(data), fSwapped(swapped), fCount(count), fOriginals(originals),
        fTranslations(translations) {}

  std::uint32_t Word(std::size_t offset) const noexcept;
  // String i of the table at `table`, cut at its first NUL; checked by Read.
  std::string_view String(std::uint32_t table, std::uint32_t i) const noexcept;
  std::optional<std::string_view> FindKey(std::string_view key) const noexcept;

  std::span<const std::uint8_t> fData;
  bool fSwapped = false;
  std::uint32_t fCount = 0;
  std::uint32_t fOriginals = 0;
  std::uint32_t fTranslations = 0;
};

}  // namespace host::i18n
