// Replays the PNG-to-icon fuzz entry over the corpus (one PNG of each kind),
// every truncation of it and seeded mutations whose chunk checksums are
// repaired, so that damaged headers and image data reach the decoder and the
// icon bitmap instead of stopping at the checksum.

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <span>

#include <engine/raster/Png.h>

#include "apps/IconFile.h"

#include <FuzzCorpus.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using TData = test_support::TFuzzData;

std::vector<TData> Corpus() { return test_support::ReadCorpus(ICON_CORPUS_DIR); }

void FuzzOne(const TData& d) { LLVMFuzzerTestOneInput(d.data(), d.size()); }

std::uint32_t Be32(const TData& d, std::size_t at) {
  return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) | (std::uint32_t{d[at + 2]} << 8) | d[at + 3];
}

// Recomputes the checksum of every whole chunk.
void RepairChecksums(TData& d) {
  std::size_t at = 8;
  while (at + 12 <= d.size()) {
    const std::uint64_t length = Be32(d, at);
    if (at + 12 + length > d.size()) break;
    const std::uint32_t crc = std::uint32_t(crc32(0, &d[at + 4], uInt(length + 4)));
    for (int k = 0; k < 4; ++k) d[at + 8 + length + k] = std::uint8_t(crc >> (24 - 8 * k));
    at += 12 + length;
  }
}

TEST(IconFuzzReplay, CorpusFilesBecomeIconEntries) {
  const std::vector<TData> corpus = Corpus();
  ASSERT_GE(corpus.size(), 15u);
  for (const TData& d : corpus) {
    const engine::raster::TDecodedPng png = engine::raster::DecodePng(d);
    const apps::TIconBitmap bitmap(png);
    EXPECT_EQ(bitmap.Bytes().size(), bitmap.Size());
    FuzzOne(d);
  }
}

TEST(IconFuzzReplay, EveryTruncationOfTheCorpus) {
  for (const TData& d : Corpus())
    for (std::size_t n = 0; n <= d.size(); ++n) FuzzOne(TData(d.begin(), d.begin() + std::ptrdiff_t(n)));
}

TEST(IconFuzzReplay, SeededMutationsWithRepairedChecksums) {
  const std::vector<TData> corpus = Corpus();
  std::mt19937 rng(20241221);
  // IHDR fields: width, height, bit depth, colour type, interlace.
  static constexpr std::size_t kFields[] = {16, 20, 24, 25, 28};
  static constexpr std::uint32_t kValues[] = {0, 1, 2, 3, 4, 6, 7, 8, 16, 255, 256, 20000, 20001, 0x7FFFFFFF, 0xFFFFFFFF};
  for (int round = 0, n = test_support::FuzzRounds("ICON_FUZZ_ROUNDS", 3000); round < n; ++round) {
    TData d = corpus[rng() % corpus.size()];
    const int edits = 1 + int(rng() % 4);
    for (int e = 0; e < edits && d.size() > 29; ++e) {
      switch (rng() % 4) {
        case 0: d[8 + rng() % (d.size() - 8)] ^= std::uint8_t(1u << (rng() % 8)); break;
        case 1: d[8 + rng() % (d.size() - 8)] = std::uint8_t(rng()); break;
        case 2: {
          const std::size_t at = kFields[rng() % std::size(kFields)];
          const std::uint32_t v = kValues[rng() % std::size(kValues)];
          if (at >= 24) d[at] = std::uint8_t(v);
          else for (int k = 0; k < 4; ++k) d[at + k] = std::uint8_t(v >> (24 - 8 * k));
          break;
        }
        default: d.resize(8 + rng() % (d.size() + 32), std::uint8_t(rng())); break;
      }
    }
    RepairChecksums(d);
    FuzzOne(d);
  }
}

}  // namespace
