// Replays the picture fuzz entry over the corpus (one PNG or JPEG of each
// kind), every truncation of it, seeded mutations of its header fields and
// random data behind the signatures.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <engine/raster/ImageFormat.h>

#include <FuzzCorpus.h>

// libFuzzer's entry point has no header, so it is declared by hand here; the definition has to be
// linked into this test program.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace engine::raster {
namespace {

using TData = test_support::TFuzzData;

std::vector<TData> Corpus() { return test_support::ReadCorpus(PICTURE_CORPUS_DIR); }

int Rounds(int normal) { return test_support::FuzzRounds("PICTURE_FUZZ_ROUNDS", normal); }

void FuzzOne(const TData& d) { LLVMFuzzerTestOneInput(d.data(), d.size()); }

// Looks at two signature bytes only. A length above 8 does not guarantee a whole IHDR, so offsets
// chosen on this answer still need a bounds check.
bool IsPng(const TData& d) { return d.size() > 8 && d[0] == 0x89 && d[1] == 'P'; }

TEST(PictureFuzzReplay, CorpusFilesLoadWithinTheBudget) {
  InitRasterCore();
  const std::vector<TData> corpus = Corpus();
  ASSERT_GE(corpus.size(), 12u);
  for (const TData& d : corpus) {
    std::istringstream in(std::string(d.begin(), d.end()));
    TRaster32 img;
    // The load is expected to use up all 192, so a corpus picture with any other pixel count,
    // larger or smaller, fails this test.
    std::int64_t budget = 16 * 12;
    EXPECT_TRUE(LoadFromStreamWithinBudget(img, in, budget));
    EXPECT_EQ(budget, 0);
    FuzzOne(d);
  }
}

TEST(PictureFuzzReplay, EveryTruncationOfTheCorpus) {
  // The range includes 0 and the full size, so the empty input and the untouched file are replayed
  // as well.
  for (const TData& d : Corpus())
    for (std::size_t n = 0; n <= d.size(); ++n) FuzzOne(TData(d.begin(), d.begin() + std::ptrdiff_t(n)));
}

// The offsets of the size fields: PNG's IHDR width and height (and its bit
// depth, colour type and interlace bytes), JPEG's frame header found by scan.
std::vector<std::size_t> SizeFields(const TData& d) {
  // Signature (8), chunk length (4) and chunk type (4) put the width at 16 and the height at 20.
  // Edits write two bytes, so 16 and 18 hit the high and low halves of the width, and 24 changes
  // bit depth and colour type together.
  if (IsPng(d)) return {16, 18, 20, 22, 24, 25, 28};
  // From the marker at i, the height is at i + 5, the width at i + 7 and the component count at i
  // + 9. The scan starts behind the two-byte start marker.
  for (std::size_t i = 2; i + 9 < d.size(); ++i)
    if (d[i] == 0xFF && (d[i + 1] == 0xC0 || d[i + 1] == 0xC2)) return {i + 5, i + 7, i + 9};
  return {};
}

TEST(PictureFuzzReplay, SeededMutationsOfTheCorpus) {
  const std::vector<TData> corpus = Corpus();
  static constexpr std::array<std::uint16_t, 10> kValues = {0, 1, 2, 3, 4, 8, 16, 255, 0x7FFF, 0xFFFF};
  std::mt19937 rng(20261221);
  for (int round = 0, n = Rounds(3000); round < n; ++round) {
    TData d = corpus[rng() % corpus.size()];
    const std::vector<std::size_t> fields = SizeFields(d);
    const int edits = 1 + int(rng() % 4);
    // A resize edit can leave no bytes at all; stopping then avoids a modulo by zero in the next
    // edit.
    for (int e = 0; e < edits && !d.empty(); ++e) {
      switch (rng() % 4) {
        case 0: d[rng() % d.size()] ^= std::uint8_t(1u << (rng() % 8)); break;
        case 1: d[rng() % d.size()] = std::uint8_t(rng()); break;
        case 2:
          if (!fields.empty()) {
            const std::size_t at = fields[rng() % fields.size()];
            const std::uint16_t v = kValues[rng() % kValues.size()];
            // The offsets were taken before the edits, and an earlier resize may have cut the data
            // short of them.
            if (at + 1 < d.size()) {
              d[at] = std::uint8_t(v >> 8);
              d[at + 1] = std::uint8_t(v);
            }
          }
          break;
        // The new length lies between 0 and the old size + 63; added bytes all get the same random
        // value.
        default: d.resize(rng() % (d.size() + 64), std::uint8_t(rng())); break;
      }
    }
    FuzzOne(d);
  }
}

TEST(PictureFuzzReplay, RandomBytesBehindTheSignatures) {
  static const TData kPng = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  static const TData kJpeg = {0xFF, 0xD8, 0xFF};
  std::mt19937 rng(13);
  for (int round = 0, n = Rounds(2000); round < n; ++round) {
    TData d = round % 2 == 0 ? kPng : kJpeg;
    for (std::size_t k = rng() % 600; k > 0; --k) d.push_back(std::uint8_t(rng()));
    FuzzOne(d);
  }
}

}  // namespace
}  // namespace engine::raster
