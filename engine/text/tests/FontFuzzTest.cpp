// Replays the font fuzz entry over every corpus file and over seeded
// mutations of them and of an installed font, so that each input that once
// broke the reader stays a test with any compiler.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include <FuzzCorpus.h>
#include <TestFont.h>
#include <TestFonts.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using TData = test_support::TFuzzData;

void FuzzOne(const TData& d) { LLVMFuzzerTestOneInput(d.data(), d.size()); }

// Flips, overwrites, deletions and copies of runs, and big-endian words set
// to values parsers treat specially (0, counts near 0xFFFF, huge offsets).
void Mutate(TData& d, std::mt19937& rng) {
  static constexpr std::uint32_t kWords[] = {0, 1, 0xFFFF, 0x7FFF, 0x8000, 0xFFFFFFFF, 0x10000, 12};
  const int edits = 1 + int(rng() % 6);
  for (int e = 0; e < edits && d.size() > 4; ++e) {
    const std::size_t at = rng() % (d.size() - 4);
    switch (rng() % 4) {
      case 0: d[at] ^= std::uint8_t(1u << (rng() % 8)); break;
      case 1: d[at] = std::uint8_t(rng()); break;
      case 2: {
        const std::uint32_t w = kWords[rng() % std::size(kWords)];
        for (int k = 0; k < 4; ++k) d[at + std::size_t(k)] = std::uint8_t(w >> (24 - 8 * k));
        break;
      }
      default:
        d.erase(d.begin() + std::ptrdiff_t(at), d.begin() + std::ptrdiff_t(std::min(d.size(), at + 1 + rng() % 64)));
        break;
    }
  }
}

TEST(FontFuzzReplay, CorpusFiles) {
  const auto corpus = test_support::ReadCorpus(FONT_CORPUS_DIR);
  ASSERT_GE(corpus.size(), 5u);
  for (const TData& d : corpus) FuzzOne(d);
}

TEST(FontFuzzReplay, SeededMutationsOfSmallFonts) {
  const auto corpus = test_support::ReadCorpus(FONT_CORPUS_DIR);
  ASSERT_FALSE(corpus.empty());
  std::mt19937 rng(20261221);
  for (int round = 0, n = test_support::FuzzRounds("FONT_FUZZ_ROUNDS", 3000); round < n; ++round) {
    TData d = corpus[rng() % corpus.size()];
    Mutate(d, rng);
    FuzzOne(d);
  }
}

TEST(FontFuzzReplay, SeededMutationsOfAnInstalledFont) {
  ASSERT_EQ(test_support::MissingFont(test_support::kLiberationSans), "");
  std::ifstream in(test_support::kLiberationSans.file, std::ios::binary);
  const TData font{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  FuzzOne(font);
  std::mt19937 rng(4711);
  for (int round = 0, n = test_support::FuzzRounds("FONT_FUZZ_ROUNDS", 100) / 4 + 25; round < n; ++round) {
    TData d = font;
    // Edits aimed at the table directory and the tables' headers, where one
    // changed word moves or resizes a whole table.
    for (int e = 0; e < 4; ++e) d[rng() % 400] = std::uint8_t(rng());
    Mutate(d, rng);
    FuzzOne(d);
  }
}

}  // namespace
