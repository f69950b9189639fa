/*
 * Feeds BMP data, whole and damaged, to the loader and to the fuzz target LLVMFuzzerTestOneInput
 * as ordinary tests. Corpus files must load; their prefixes, their seeded mutations and random
 * bytes go through FuzzOne, which asserts nothing about the outcome, so those tests pass when the
 * target returns normally. The generators have fixed seeds, so a rerun draws the same numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <vector>

#include <engine/raster/ImageFormat.h>

#include <FuzzCorpus.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace engine::raster {
namespace {

using TData = test_support::TFuzzData;

std::vector<TData> Corpus() { return test_support::ReadCorpus(BMP_CORPUS_DIR); }

int Rounds(int normal) { return test_support::FuzzRounds("BMP_FUZZ_ROUNDS", normal); }

void FuzzOne(const TData& d) { LLVMFuzzerTestOneInput(d.data(), d.size()); }

TEST(BmpFuzzTest, CorpusFilesLoad) {
  InitRasterCore();
  const std::vector<TData> corpus = Corpus();
  // Without a floor on the count, an empty corpus would let the loop below pass with nothing
  // checked.
  ASSERT_GE(corpus.size(), 10u);
  for (const TData& d : corpus) {
    std::istringstream in(std::string(d.begin(), d.end()));
    TRaster32 img;
    EXPECT_TRUE(img.LoadFromStream(in));
    EXPECT_FALSE(img.IsEmpty());
    FuzzOne(d);
  }
}

TEST(BmpFuzzTest, EveryTruncationOfTheCorpus) {
  // The bound takes in both the empty input and the whole file. Each prefix is copied, so the
  // file's remaining bytes do not follow it in memory.
  for (const TData& d : Corpus())
    for (std::size_t n = 0; n <= d.size(); ++n) FuzzOne(TData(d.begin(), d.begin() + std::ptrdiff_t(n)));
}

TEST(BmpFuzzTest, SeededMutationsOfTheCorpus) {
  const std::vector<TData> corpus = Corpus();
  std::mt19937 rng(20240611);
  // Field offsets (file header + information header) worth hitting with
  // boundary values: header size, width, height, bit count, compression,
  // colours used, the masks and the pixel-data offset.
  static constexpr std::size_t kFields[] = {10, 14, 18, 22, 28, 30, 46, 54, 58, 62};
  static constexpr std::uint32_t kValues[] = {0,  1,  2,   3,   4,   5,   8,    11,   12,         15,
                                              16, 24, 32,  33,  40,  52,  108,  124,  255,        256,
                                              257, 16383, 16384, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  for (int round = 0, n = Rounds(4000); round < n; ++round) {
    TData d = corpus[rng() % corpus.size()];
    const int edits = 1 + int(rng() % 6);
    // A resize can leave no bytes, and the other edits take a remainder by d.size(), so editing
    // stops once the data is empty.
    for (int e = 0; e < edits && !d.empty(); ++e) {
      switch (rng() % 4) {
        case 0: d[rng() % d.size()] ^= std::uint8_t(1u << (rng() % 8)); break;
        case 1: d[rng() % d.size()] = std::uint8_t(rng()); break;
        case 2: {
          const std::size_t at = kFields[rng() % std::size(kFields)];
          const std::uint32_t v = kValues[rng() % std::size(kValues)];
          // Little-endian, cut off at the end of the data: 257 goes in as 1, 1, 0, 0. Four bytes
          // written at 28 also reach into the field at 30.
          for (std::size_t k = 0; k < 4 && at + k < d.size(); ++k) d[at + k] = std::uint8_t(v >> (8 * k));
          break;
        }
        default: d.resize(rng() % (d.size() + 64), std::uint8_t(rng())); break;
      }
    }
    FuzzOne(d);
  }
}

TEST(BmpFuzzTest, RandomBytesBehindValidSignatures) {
  std::mt19937 rng(7);
  for (int round = 0, n = Rounds(2000); round < n; ++round) {
    TData d(rng() % 400);
    for (auto& b : d) b = std::uint8_t(rng());
    // Inputs under four bytes have no room for the longer signature and go in as they are.
    if (d.size() >= 4) {
      if (round % 2 == 0) {
        d[0] = 'B';
        d[1] = 'M';
      } else {
        d[0] = 40;
        d[1] = d[2] = d[3] = 0;
      }
    }
    FuzzOne(d);
  }
}

}  // namespace
}  // namespace engine::raster
