// Whole documents against reference images. A case is a file
// tests/data/golden/svg/<case>.svg beside its <case>.png; a name ending in
// "@2x" is drawn scaled into twice the document size.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <GoldenImage.h>
#include <engine/svg/EngineStartup.h>
#include <engine/svg/Elements.h>
#include <engine/svg/SvgReader.h>

namespace engine::svg {
namespace {

namespace fs = std::filesystem;

// Edge coverage is computed in doubles; allow for last-bit differences
// between compilers and optimisation levels.
constexpr int kChannelTolerance = 2;

const fs::path kGoldenDir = fs::path(TEST_DATA_DIR) / "golden" / "svg";

std::vector<std::string> GoldenCases() {
  std::vector<std::string> cases;
  for (const auto& entry : fs::directory_iterator(kGoldenDir)) {
    if (entry.path().extension() == ".svg") cases.push_back(entry.path().stem().string());
  }
  std::sort(cases.begin(), cases.end());
  return cases;
}

class GoldenTest : public testing::TestWithParam<std::string> {};

TEST_P(GoldenTest, MatchesReference) {
  const std::string name = GetParam();
  InitEngine();
  TSvgReader reader;
  ASSERT_TRUE(reader.LoadFromFile((kGoldenDir / (name + ".svg")).string()));
  raster::TRaster32 img;
  const bool doubled = name.size() > 3 && name.compare(name.size() - 3, 3, "@2x") == 0;
  if (doubled) {
    const TRectWH vb = reader.RootElement()->GetViewbox();
    img.SetSize(static_cast<int>(vb.Width * 2), static_cast<int>(vb.Height * 2));
  }
  reader.DrawImage(img, doubled);
  engine::test::ExpectMatchesGolden(img, (kGoldenDir / (name + ".png")).string(), kChannelTolerance);
}

INSTANTIATE_TEST_SUITE_P(Documents, GoldenTest, testing::ValuesIn(GoldenCases()),
                         [](const auto& info) {
                           std::string n = info.param;
                           std::replace(n.begin(), n.end(), '@', '_');
                           return n;
                         });

}  // namespace
}  // namespace engine::svg
