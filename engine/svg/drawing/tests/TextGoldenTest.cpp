// Text documents against reference images: tests/data/golden/text/<case>.svg
// beside <case>.png, drawn with the fonts of the tests' own fontconfig
// configuration (Liberation and DejaVu).

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <GoldenImage.h>
#include <TestFonts.h>
#include <engine/svg/EngineStartup.h>
#include <engine/svg/SvgReader.h>

namespace engine::svg {
namespace {

namespace fs = std::filesystem;

const fs::path kTextGoldenDir = fs::path(TEST_DATA_DIR) / "golden" / "text";

// Another release of the same fonts moves a glyph's edge by a fraction of a
// pixel here and there: anti-aliased edge pixels may differ by any amount,
// as long as they are few. A wrong font, size or position changes far more.
constexpr int kChannelTolerance = 2;
constexpr double kMaxDifferingShare = 0.02;

std::vector<std::string> TextCases() {
  std::vector<std::string> cases;
  for (const auto& entry : fs::directory_iterator(kTextGoldenDir))
    if (entry.path().extension() == ".svg") cases.push_back(entry.path().stem().string());
  std::sort(cases.begin(), cases.end());
  return cases;
}

class TextGoldenTest : public testing::TestWithParam<std::string> {};

TEST_P(TextGoldenTest, MatchesReference) {
  ASSERT_EQ(test_support::MissingFont(test_support::kLiberationSans), "");
  ASSERT_EQ(test_support::MissingFont(test_support::kLiberationSerif), "");
  const fs::path svg = kTextGoldenDir / (GetParam() + ".svg");
  const fs::path png = kTextGoldenDir / (GetParam() + ".png");
  InitEngine();
  TSvgReader reader;
  ASSERT_TRUE(reader.LoadFromFile(svg.string()));
  raster::TRaster32 img;
  reader.DrawImage(img, false);
  const char* update = std::getenv("UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    ASSERT_TRUE(engine::test::WritePng(png.string(), img));
    return;
  }
  raster::TRaster32 expected;
  std::string error;
  ASSERT_TRUE(engine::test::ReadPng(png.string(), expected, &error)) << error;
  const raster::TRaster32 actual = engine::test::StraightAlphaCopy(img);
  ASSERT_EQ(actual.Width(), expected.Width());
  ASSERT_EQ(actual.Height(), expected.Height());
  std::size_t differing = 0;
  for (int y = 0; y < actual.Height(); ++y)
    for (int x = 0; x < actual.Width(); ++x) {
      const raster::TColor32 a = actual.Pixel(x, y), e = expected.Pixel(x, y);
      for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int(a >> shift & 0xFF) - int(e >> shift & 0xFF)) > kChannelTolerance) {
          ++differing;
          break;
        }
    }
  const double share = double(differing) / (double(actual.Width()) * actual.Height());
  if (share > kMaxDifferingShare) {
    const fs::path failed = fs::path(TEST_BINARY_DIR) / (GetParam() + ".actual.png");
    engine::test::WritePng(failed.string(), img);
    FAIL() << differing << " pixels differ (" << share * 100 << " %); the picture is in " << failed;
  }
}

INSTANTIATE_TEST_SUITE_P(Documents, TextGoldenTest, testing::ValuesIn(TextCases()),
                         [](const auto& info) {
                           std::string n = info.param;
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

}  // namespace
}  // namespace engine::svg
