// Replays the SVG fuzz entry over every corpus file and over seeded
// mutations of them, so that each input that once broke the engine stays a
// test with any compiler.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string_view>
#include <vector>

#include <engine/raster/Raster32.h>
#include <engine/svg/EngineStartup.h>
#include <engine/svg/SvgReader.h>

#include <FuzzCorpus.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using TData = test_support::TFuzzData;

std::vector<TData> Corpus() { return test_support::ReadCorpus(SVG_CORPUS_DIR); }

int Rounds(int normal) { return test_support::FuzzRounds("SVG_FUZZ_ROUNDS", normal); }

void FuzzOne(const TData& d) { LLVMFuzzerTestOneInput(d.data(), d.size()); }

TEST(SvgFuzzReplay, CorpusFiles) {
  const std::vector<TData> corpus = Corpus();
  ASSERT_GE(corpus.size(), 30u);
  for (const TData& d : corpus) FuzzOne(d);
}

// Byte edits plus splices of markup and values the readers treat specially.
TEST(SvgFuzzReplay, SeededMutations) {
  static constexpr std::array<std::string_view, 24> kTokens = {
      "<", ">", "/>", "</g>", "<g>", "<svg>", "\"", "'", "&", ";", "&#x", "<!ENTITY e \"&e;\">",
      "1e308", "-1e308", "NaN", "0", "-", "e", "A 1 1 0 1 1 ", "transform=\"scale(0)\"",
      "stroke-dasharray=\"0.0001\"", "url(#a)", "<![CDATA[", "viewBox=\"0 0 1e-300 1\""};
  const std::vector<TData> corpus = Corpus();
  ASSERT_FALSE(corpus.empty());
  std::mt19937 rng(20261221);
  for (int round = 0, n = Rounds(2000); round < n; ++round) {
    TData d = corpus[rng() % corpus.size()];
    const int edits = 1 + int(rng() % 4);
    for (int e = 0; e < edits && !d.empty(); ++e) {
      const std::size_t at = rng() % d.size();
      switch (rng() % 5) {
        case 0: d[at] ^= std::uint8_t(1u << (rng() % 8)); break;
        case 1: d[at] = std::uint8_t(rng()); break;
        case 2: d.erase(d.begin() + std::ptrdiff_t(at),
                        d.begin() + std::ptrdiff_t(std::min(d.size(), at + 1 + rng() % 32)));
          break;
        case 3: {
          const std::string_view t = kTokens[rng() % kTokens.size()];
          d.insert(d.begin() + std::ptrdiff_t(at), t.begin(), t.end());
          break;
        }
        default: {  // copy a run of the input elsewhere (nesting, repeats)
          const std::size_t from = rng() % d.size();
          const std::size_t len = std::min<std::size_t>(d.size() - from, 1 + rng() % 256);
          const TData run(d.begin() + std::ptrdiff_t(from), d.begin() + std::ptrdiff_t(from + len));
          d.insert(d.begin() + std::ptrdiff_t(at), run.begin(), run.end());
          break;
        }
      }
    }
    if (d.size() > 64 * 1024) d.resize(64 * 1024);
    FuzzOne(d);
  }
}

// Hundreds of circles a billion units wide flatten to 65536 points each: the
// drawing stops taking shapes once its point budget is spent, so the first
// circles are painted and a shape after the budget is not.
TEST(SvgHostileDocuments, ShapesBeyondThePointBudgetAreNotDrawn) {
  engine::svg::InitEngine();
  const std::size_t circles = engine::svg::kMaxDrawPoints / 65536 + 2;
  std::string doc = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 8">)";
  for (std::size_t i = 0; i < circles; ++i) doc += R"(<circle cx="4" cy="4" r="1e9" fill="#FF0000"/>)";
  doc += R"(<rect width="8" height="8" fill="#0000FF"/></svg>)";
  engine::svg::TSvgReader reader;
  ASSERT_TRUE(reader.LoadFromString(std::string_view(doc)));
  engine::raster::TRaster32 img(8, 8);
  engine::svg::TSvgWarnings warnings;
  reader.DrawImage(img, true, &warnings);
  EXPECT_TRUE(warnings.Contains(engine::svg::TSvgWarningKind::wkPointBudget));
  EXPECT_EQ(img.Pixel(4, 4), 0xFFFF0000u);
}

// A dash pattern a tenth of a pixel long along lines a billion units long
// would cut each into the dash generator's maximum of pieces: the pieces
// count against the point budget, so the dashed stroke is left out at once
// while an ordinary dashed line before it is drawn.
TEST(SvgHostileDocuments, DashesBeyondThePointBudgetAreNotDrawn) {
  engine::svg::InitEngine();
  std::string doc = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 8">)"
                    R"(<path d="M0 1 H8" stroke="#FF0000" stroke-width="2" stroke-dasharray="4"/>)";
  for (int i = 0; i < 200; ++i) doc += R"(<path d="M0 6 L1e9 6" stroke="#0000FF" stroke-dasharray="0.1"/>)";
  doc += "</svg>";
  engine::svg::TSvgReader reader;
  ASSERT_TRUE(reader.LoadFromString(std::string_view(doc)));
  engine::raster::TRaster32 img(8, 8);
  engine::svg::TSvgWarnings warnings;
  reader.DrawImage(img, true, &warnings);
  EXPECT_TRUE(warnings.Contains(engine::svg::TSvgWarningKind::wkPointBudget));
  EXPECT_EQ(img.Pixel(1, 1), 0xFFFF0000u);  // first dash of the short line
  EXPECT_EQ(img.Pixel(5, 1), 0u);           // its first gap
  EXPECT_EQ(img.Pixel(1, 6), 0u);
}

}  // namespace
