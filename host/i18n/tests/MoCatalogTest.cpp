/*
 * Checks what TMoCatalog::Read accepts and refuses, and what Find then returns. The input is
 * either a fixture file from the build folder or a byte image that BuildCatalog assembles in
 * memory. Damaged images come from a sound one by cutting it short, overwriting one word with
 * PutWord or disordering the entries, and must give no catalog at all. The offsets of the hostile
 * cases fit the four entries of kEntries, so a change to that list means recomputing them.
 */
#include "host/i18n/MoCatalog.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace host::i18n {
namespace {

using TBytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector, because the stream iterator is at its end at
// once. Callers therefore notice a missing fixture by a size check or by the failed Read.
TBytes ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Writes a catalog as msgfmt lays it out: header, the two tables, then the
// strings, each followed by a NUL. Entries are written in the order given.
TBytes BuildCatalog(const std::vector<std::pair<std::string, std::string>>& entries,
                    bool bigEndian) {
  TBytes out;
  auto word = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      // The shifts run 24, 16, 8, 0 for big-endian and 0, 8, 16, 24 for little-endian, so
      // 0x950412de starts with the byte 95 in the first case and de in the second.
      const int shift = bigEndian ? 24 - 8 * i : 8 * i;
      out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
  };
  const auto n = static_cast<std::uint32_t>(entries.size());
  const std::uint32_t originals = 28;
  // Each table entry takes two words. With four entries the translation table starts at 28 + 32 =
  // 60 and the strings at 60 + 32 = 92.
  const std::uint32_t translations = originals + 8 * n;
  word(0x950412de);
  word(0);
  word(n);
  word(originals);
  word(translations);
  // The last two header words are the size and offset of the optional hash table; a size of zero
  // says there is none.
  word(0);
  word(0);
  std::uint32_t offset = translations + 8 * n;
  for (const bool translation : {false, true}) {
    for (const auto& entry : entries) {
      const std::string& text = translation ? entry.second : entry.first;
      word(static_cast<std::uint32_t>(text.size()));
      word(offset);
      // The stored length leaves out the NUL, so the offset moves one byte further. It runs on
      // from the originals into the translations, and the loop that writes the strings must keep
      // the same order.
      offset += static_cast<std::uint32_t>(text.size()) + 1;
    }
  }
  for (const bool translation : {false, true}) {
    for (const auto& entry : entries) {
      const std::string& text = translation ? entry.second : entry.first;
      out.insert(out.end(), text.begin(), text.end());
      out.push_back(0);
    }
  }
  return out;
}

// The originals are in ascending byte order, as Read demands. The byte 04 separates a context from
// the text it belongs to.
const std::vector<std::pair<std::string, std::string>> kEntries = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"Done", "Fertig"},
    {"Error", "Fehler"},
    {std::string("QPlatformTheme\x04OK"), "OK"},
};

// Writes little-endian, so it suits images built with bigEndian false.
void PutWord(TBytes& bytes, std::size_t offset, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(MoCatalogTest, MsgfmtCatalogsInBothByteOrders) {
  for (const char* order : {"little", "big"}) {
    SCOPED_TRACE(order);
    const TBytes data = ReadFile(std::string(TEST_BINARY_DIR) + "/fixture-" + order + ".mo");
    ASSERT_GT(data.size(), 28u);
    const std::optional<TMoCatalog> catalog = TMoCatalog::Read(data);
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->Find("Done"), "Fertig");
    EXPECT_EQ(catalog->Find("%u png images were created"), "%u PNG-Bilder wurden erstellt");
    // Context and no context are separate entries.
    EXPECT_EQ(catalog->Find("QPlatformTheme", "Cancel"), "Abbrechen");
    EXPECT_EQ(catalog->Find("Cancel"), "Abbruch");
    // A context that has no entry of its own does not fall back to the entry without context.
    EXPECT_EQ(catalog->Find("QMessageBox", "Cancel"), std::nullopt);
    // A plural entry is found by its singular and gives the first form.
    EXPECT_EQ(catalog->Find("image"), "Bild");
    EXPECT_EQ(catalog->Find("Größe"), "Size");
  }
}

TEST(MoCatalogTest, MissingEntriesGiveNothing) {
  const TBytes data = ReadFile(std::string(TEST_BINARY_DIR) + "/fixture-little.mo");
  const std::optional<TMoCatalog> catalog = TMoCatalog::Read(data);
  ASSERT_TRUE(catalog);
  // Near misses of real entries: a prefix, a trailing space, another case, a plural form, and
  // "Done" followed by a NUL and one more byte, which shows that the whole length is compared.
  // "\x04" and "Cancel" are separate literals because the C would otherwise be read as a further
  // hex digit.
  const std::string ids[] = {"Untranslated", "",    "Don", "Done ", "done", "images",
                             "zzz", std::string("Done\0x", 6), "\x04" "Cancel"};
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    EXPECT_EQ(catalog->Find(id), std::nullopt);
  }
}

TEST(MoCatalogTest, BuiltCatalogsInBothByteOrders) {
  for (const bool big : {false, true}) {
    const TBytes data = BuildCatalog(kEntries, big);
    const std::optional<TMoCatalog> catalog = TMoCatalog::Read(data);
    ASSERT_TRUE(catalog) << big;
    EXPECT_EQ(catalog->Count(), 4u);
    EXPECT_EQ(catalog->Find("Error"), "Fehler");
    EXPECT_EQ(catalog->Find("QPlatformTheme", "OK"), "OK");
    EXPECT_EQ(catalog->Find("OK"), std::nullopt);
  }
  // No entries at all is still a readable catalog: both tables are empty and start at 28.
  const std::optional<TMoCatalog> empty = TMoCatalog::Read(BuildCatalog({}, false));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->Find("Done"), std::nullopt);
}

TEST(MoCatalogTest, EveryTruncationIsRefused) {
  const TBytes whole = BuildCatalog(kEntries, false);
  // The last string's NUL is not needed; every shorter cut loses catalog data.
  for (std::size_t size = 0; size + 1 < whole.size(); ++size) {
    const TBytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(TMoCatalog::Read(cut)) << size;
  }
}

struct HostileCase {
  const char* name;
  std::size_t offset;  // of the little-endian word to overwrite
  std::uint32_t value;
};

// Offsets into BuildCatalog(kEntries): header words at 0..24, the original
// table at 28 (length, offset pairs), the translation table at 60.
const HostileCase kHostileCases[] = {
    {"BadMagic", 0, 0x950412df},
    {"MajorRevision2", 4, 0x00020000},
    {"CountBeyondTables", 8, 5},
    {"HugeCount", 8, 0xffffffff},
    {"OriginalTablePastEnd", 12, 0xfffffff0},
    {"TranslationTablePastEnd", 16, 0x7ffffff8},
    {"UnalignedTable", 12, 29},
    {"StringLengthPastEnd", 28 + 8, 0x00ffffff},
    {"StringOffsetPastEnd", 28 + 12, 0xffffffff},
    {"OffsetPlusLengthWraps", 60 + 12, 0xfffffffe},
    {"TranslationPastEnd", 60 + 8, 5000},
};

class MoCatalogHostileTest : public testing::TestWithParam<HostileCase> {};

// One word is changed in an otherwise sound image, so a refusal comes from that field. In
// OffsetPlusLengthWraps the translation "Fertig" has length 6, and 0xfffffffe + 6 is 4 in 32 bits;
// a bounds check on the wrapped sum would let it pass. In CountBeyondTables the fifth original
// would be read from the translation table at 60.
TEST_P(MoCatalogHostileTest, IsRefused) {
  TBytes data = BuildCatalog(kEntries, false);
  PutWord(data, GetParam().offset, GetParam().value);
  EXPECT_FALSE(TMoCatalog::Read(data));
}

INSTANTIATE_TEST_SUITE_P(Cases, MoCatalogHostileTest, testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MoCatalogTest, UnsortedOrDuplicateOriginalsAreRefused) {
  // Binary search would miss entries of an unsorted table, so it is not read.
  auto entries = kEntries;
  std::swap(entries[1], entries[2]);
  EXPECT_FALSE(TMoCatalog::Read(BuildCatalog(entries, false)));
  entries = kEntries;
  // Two equal originals side by side are in order but not strictly ascending, and that is refused
  // too.
  entries[2].first = "Done";
  EXPECT_FALSE(TMoCatalog::Read(BuildCatalog(entries, true)));
}

TEST(MoCatalogTest, RevisionOneMinorRevisionsAreRead) {
  TBytes data = BuildCatalog(kEntries, false);
  // The upper half of the word is the major revision and the lower half the minor one, so this is
  // 1.1. It is read, while major revision 2 is refused above.
  PutWord(data, 4, 0x00010001);
  const std::optional<TMoCatalog> catalog = TMoCatalog::Read(data);
  ASSERT_TRUE(catalog);
  EXPECT_EQ(catalog->Find("Done"), "Fertig");
}

}  // namespace
}  // namespace host::i18n
