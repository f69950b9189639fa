/*
 * Validates a message catalog held in memory and looks up translations in it without copying the
 * data. Read does all the checking once: table bounds, string bounds and sort order. The lookups
 * rely on that and read words and strings unchecked, so a catalog must only come from Read. Both
 * lookups build a key and share one binary search.
 */
#include "host/i18n/MoCatalog.h"

#include <string>

namespace host::i18n {
namespace {

// Words are first read as little-endian. This value then means a little-endian file, the reversed
// one below a big-endian file.
constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kMagicSwapped = 0xde120495;
// Seven words of 4 bytes.
constexpr std::size_t kHeaderBytes = 28;
// Major revisions 0 and 1 share the tables read here; 1 only adds tables of
// system-dependent strings, which are not used.
constexpr std::uint32_t kMaxMajorRevision = 1;
constexpr char kContextGlue = '\x04';

// Builds the word from single bytes, so neither the host's byte order nor the alignment of the
// data matters. The caller guarantees four bytes at the offset.
std::uint32_t LoadWord(std::span<const std::uint8_t> data, std::size_t offset, bool swapped) noexcept {
  const std::uint8_t* p = data.data() + offset;
  if (swapped) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
  }
  return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

// Shorter than the C string comparison that sorted the table: the text up to
// its first NUL counts.
std::string_view UpToNul(std::string_view text) noexcept {
  // Without a NUL, find gives npos and substr keeps the whole text.
  return text.substr(0, text.find('\0'));
}

}  // namespace

std::optional<TMoCatalog> TMoCatalog::Read(std::span<const std::uint8_t> data) noexcept {
  if (data.size() < kHeaderBytes) return std::nullopt;
  bool swapped = false;
  const std::uint32_t magic = LoadWord(data, 0, false);
  if (magic == kMagicSwapped) {
    swapped = true;
  } else if (magic != kMagic) {
    return std::nullopt;
  }
  // The upper 16 bits hold the major revision; any minor revision is accepted.
  if ((LoadWord(data, 4, swapped) >> 16) > kMaxMajorRevision) return std::nullopt;
  const std::uint32_t count = LoadWord(data, 8, swapped);
  const std::uint32_t originals = LoadWord(data, 12, swapped);
  const std::uint32_t translations = LoadWord(data, 16, swapped);
  if (count > kMaxEntries) return std::nullopt;
  // 64-bit sums: no offset or length from the file can wrap around.
  const std::uint64_t size = data.size();
  const std::uint64_t tableBytes = std::uint64_t(count) * 8;
  if (originals % 4 != 0 || translations % 4 != 0) return std::nullopt;
  // Both tables must fit completely before the loop below reads their words. Three entries take 24
  // bytes, so a table at offset 28 needs at least 52 bytes of data.
  if (originals + tableBytes > size || translations + tableBytes > size) return std::nullopt;

  const TMoCatalog catalog(data, swapped, count, originals, translations);
  for (std::uint32_t i = 0; i < count; ++i) {
    for (const std::uint32_t table : {originals, translations}) {
      const std::uint64_t length = catalog.Word(table + std::size_t(i) * 8);
      const std::uint64_t offset = catalog.Word(table + std::size_t(i) * 8 + 4);
      if (offset + length > size) return std::nullopt;
    }
    // The binary search depends on this order. Strict comparison also refuses duplicates. Both
    // strings have passed the bounds check by now, entry i just above and its predecessor one
    // round earlier.
    if (i > 0 && !(catalog.String(originals, i - 1) < catalog.String(originals, i))) {
      return std::nullopt;
    }
  }
  return catalog;
}

std::uint32_t TMoCatalog::Word(std::size_t offset) const noexcept {
  return LoadWord(fData, offset, fSwapped);
}

// Does no bounds check of its own; the result points into the catalog's data and lives as long as
// that does.
std::string_view TMoCatalog::String(std::uint32_t table, std::uint32_t i) const noexcept {
  const std::uint32_t length = Word(table + std::size_t(i) * 8);
  const std::uint32_t offset = Word(table + std::size_t(i) * 8 + 4);
  return UpToNul(std::string_view(reinterpret_cast<const char*>(fData.data()) + offset, length));
}

std::optional<std::string_view> TMoCatalog::FindKey(std::string_view key) const noexcept {
  std::uint32_t low = 0;
  std::uint32_t high = fCount;
  while (low < high) {
    // Searches the half-open range from low to high. With 5 entries the first probe is 2, then 1
    // or 4. An empty catalog skips the loop.
    const std::uint32_t middle = low + (high - low) / 2;
    const std::string_view original = String(fOriginals, middle);
    if (original == key) {
      // An empty translation means none: the text is shown as written.
      const std::string_view translation = String(fTranslations, middle);
      if (translation.empty()) return std::nullopt;
      return translation;
    }
    if (original < key) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return std::nullopt;
}

std::optional<std::string_view> TMoCatalog::Find(std::string_view id) const noexcept {
  // The empty original is the catalog's header, not a translation.
  if (id.empty() || id.find('\0') != std::string_view::npos) return std::nullopt;
  return FindKey(id);
}

std::optional<std::string_view> TMoCatalog::Find(std::string_view context,
                                                 std::string_view id) const {
  // Stored originals are cut at their first NUL, so a key containing one could never match.
  if (id.empty() || id.find('\0') != std::string_view::npos ||
      context.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  std::string key;
  key.reserve(context.size() + 1 + id.size());
  // Context "menu" and text "Open" give a 9-byte key with byte 4 in the middle. An empty context
  // still adds that byte, so it does not find entries stored without a context.
  key.append(context).append(1, kContextGlue).append(id);
  return FindKey(key);
}

}  // namespace host::i18n
