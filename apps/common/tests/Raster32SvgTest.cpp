#include "apps/Raster32Svg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <engine/Error.h>
#include <engine/svg/EngineStartup.h>

#include "apps/FileIO.h"
#include "apps/PaintTarget.h"

namespace apps {
namespace {

const std::string kData = std::string(TEST_DATA_DIR) + "/apps/";

class Raster32SvgTest : public testing::Test {
protected:
  static void SetUpTestSuite() { engine::svg::InitEngine(); }
  TRaster32SVG fSvg;
};

TEST_F(Raster32SvgTest, SizeComesFromWidthAndHeightThenViewBoxThenDefaults) {
  fSvg.SetSource(R"(<svg width="48" viewBox="0 0 24 12"/>)");
  EXPECT_FLOAT_EQ(fSvg.GetWidth(), 48);
  EXPECT_FLOAT_EQ(fSvg.GetHeight(), 24);
  fSvg.SetSource(R"(<svg width="100%" viewBox="0 0 24 12"/>)");
  EXPECT_FLOAT_EQ(fSvg.GetWidth(), 24);
  EXPECT_FLOAT_EQ(fSvg.GetHeight(), 12);
  fSvg.SetSource("<svg/>");
  EXPECT_FLOAT_EQ(fSvg.GetWidth(), 300);
  EXPECT_FLOAT_EQ(fSvg.GetHeight(), 150);
}

TEST_F(Raster32SvgTest, NonSvgRootRaisesAndLeavesItEmpty) {
  fSvg.LoadFromFile(kData + "logo.svg");
  ASSERT_FALSE(fSvg.IsEmpty());
  try {
    fSvg.LoadFromFile(kData + "bad.svg");
    FAIL() << "no exception";
  } catch (const ESVGException& error) {
    EXPECT_STREQ(error.what(), "Error parsing SVG with Raster32 Library");
  }
  EXPECT_TRUE(fSvg.IsEmpty());
}

TEST_F(Raster32SvgTest, UnopenableFileKeepsThePreviousDocument) {
  fSvg.LoadFromFile(kData + "logo.svg");
  EXPECT_THROW(fSvg.LoadFromFile(kData + "gone.svg"), EFileError);
  EXPECT_FALSE(fSvg.IsEmpty());
  EXPECT_FLOAT_EQ(fSvg.GetWidth(), 48);
}

TEST_F(Raster32SvgTest, SourceIsTheFileTextAndStreamsRoundTrip) {
  fSvg.LoadFromFile(kData + "logo.svg");
  std::ifstream in(kData + "logo.svg", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(fSvg.GetSource(), text);
  std::ostringstream saved;
  fSvg.SaveToStream(saved);
  EXPECT_EQ(saved.str(), text);

  // The document is read from the stream's position; the source is all of it.
  std::istringstream stream("<!-- skipped -->" + text);
  stream.seekg(16);
  TRaster32SVG other;
  other.LoadFromStream(stream);
  EXPECT_FLOAT_EQ(other.GetWidth(), 48);
  EXPECT_EQ(other.GetSource(), "<!-- skipped -->" + text);
}

TEST_F(Raster32SvgTest, KeepAspectCentresAndLeavesTheRestUntouched) {
  fSvg.LoadFromFile(kData + "logo.svg");
  constexpr std::uint32_t kUntouched = 0x40102030;
  PaintTarget target(200, 100);
  for (auto& pixel : target.Pixels()) pixel = kUntouched;
  fSvg.PaintTo(target, TRectF{0, 0, 200, 100}, true);
  for (int y : {0, 50, 99}) {
    const auto row = target.Row(y);
    EXPECT_EQ(row[0], kUntouched);
    EXPECT_EQ(row[49], kUntouched);
    EXPECT_EQ(row[50], 0xFFFF0000u);
    EXPECT_EQ(row[149], 0xFFFF0000u);
    EXPECT_EQ(row[150], kUntouched);
    EXPECT_EQ(row[199], kUntouched);
  }
}

TEST_F(Raster32SvgTest, TranslucentPixelsArriveOnZeroTargetPremultiplied) {
  fSvg.LoadFromFile(kData + "half-red.svg");
  PaintTarget target(4, 4);
  fSvg.PaintTo(target, TRectF{0, 0, 4, 4}, true);
  // Straight (255, 0, 0) at alpha 128 premultiplies to red 128.
  EXPECT_EQ(target.Row(1)[1], 0x80800000u);
}

TEST_F(Raster32SvgTest, DegenerateAndOversizedRectangles) {
  fSvg.LoadFromFile(kData + "logo.svg");
  PaintTarget target(4, 4);
  fSvg.PaintTo(target, TRectF{0, 0, 0, 4}, true);
  for (auto pixel : target.Pixels()) EXPECT_EQ(pixel, 0u);
  try {
    fSvg.PaintTo(target, TRectF{0, 0, 20001, 4}, true);
    FAIL() << "no exception";
  } catch (const engine::EEngineError& error) {
    EXPECT_STREQ(error.what(), "Raster32 error: the image is too large.");
  }
}

TEST_F(Raster32SvgTest, FixedColourGreyAndOpacityRecolourThePicture) {
  fSvg.LoadFromFile(kData + "logo.svg");
  PaintTarget target(2, 2);
  fSvg.SetFixedColor(0x00FF0000);  // TColor blue
  fSvg.PaintTo(target, TRectF{0, 0, 2, 2}, false);
  EXPECT_EQ(target.Pixels()[0], 0xFF0000FFu);

  fSvg.SetGrayScale(true);
  EXPECT_EQ(fSvg.GetFixedColor(), kColorDefault);
  target = PaintTarget(2, 2);
  fSvg.PaintTo(target, TRectF{0, 0, 2, 2}, false);
  const std::uint32_t grey = target.Pixels()[0];
  EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF);
  EXPECT_EQ(grey & 0xFF, (grey >> 16) & 0xFF);

  fSvg.SetGrayScale(false);
  fSvg.SetOpacity(0.5f);
  target = PaintTarget(2, 2);
  fSvg.PaintTo(target, TRectF{0, 0, 2, 2}, false);
  EXPECT_EQ(target.Pixels()[0], 0x80800000u);  // alpha 128, red premultiplied

  fSvg.SetOpacity(1);
  fSvg.SetApplyFixedColorToRootOnly(true);
  fSvg.SetFixedColor(0x0000FF00);  // green, through the root's default fill
  fSvg.SetSource(R"(<svg viewBox="0 0 2 2"><rect width="2" height="2"/></svg>)");
  target = PaintTarget(2, 2);
  fSvg.PaintTo(target, TRectF{0, 0, 2, 2}, false);
  EXPECT_EQ(target.Pixels()[0], 0xFF00FF00u);
}

TEST_F(Raster32SvgTest, ClearHoldsAnEmptyDocumentAndFactoryMakesAdapters) {
  fSvg.Clear();
  EXPECT_FALSE(fSvg.IsEmpty());
  EXPECT_NE(fSvg.GetSource().find("<svg"), std::string::npos);
  const std::shared_ptr<ISVG> made = SvgFactory().NewSvg();
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->IsEmpty());
}

// Several targets painted at once from several threads: each holds what
// PaintTo gives it, the warnings of the load and of every painting come once,
// and a target that cannot be painted fails alone.
TEST_F(Raster32SvgTest, PaintingSeveralTargetsAtOnceGivesPaintToPixels) {
  fSvg.SetSource(R"~(<svg width="40" height="20"><g id="g"><use href="#g"/></g>)~"
                 R"~(<circle cx="10" cy="10" r="8" fill="#3080c0" opacity=".6"/>)~"
                 R"~(<rect x="20" y="4" width="18" height="12" fill="url(#p)"/>)~"
                 R"~(<pattern id="p" width="4" height="4" patternUnits="userSpaceOnUse">)~"
                 R"~(<rect width="2" height="2"/></pattern></svg>)~");
  fSvg.SetOpacity(0.75f);
  const std::vector<int> sides = {16, 256, 20001, 48, 7, 0, 128};
  std::vector<PaintTarget> targets;
  for (const int side : sides) targets.emplace_back(side, side == 20001 ? 1 : side);
  std::vector<int> painted(sides.size(), 0);
  const std::vector<std::exception_ptr> errors =
      fSvg.PaintEach(targets, true, 4, [&](std::size_t i) { ++painted[i]; });
  ASSERT_EQ(errors.size(), sides.size());
  for (std::size_t i = 0; i < sides.size(); ++i) {
    SCOPED_TRACE(sides[i]);
    if (sides[i] == 20001) {
      ASSERT_TRUE(errors[i]);
      EXPECT_THROW(std::rethrow_exception(errors[i]), engine::EEngineError);
      EXPECT_EQ(painted[i], 0);
      continue;
    }
    EXPECT_FALSE(errors[i]);
    EXPECT_EQ(painted[i], 1);
    PaintTarget alone(sides[i], sides[i]);
    fSvg.PaintTo(alone, TRectF{0, 0, static_cast<float>(sides[i]), static_cast<float>(sides[i])}, true);
    EXPECT_TRUE(std::equal(alone.Pixels().begin(), alone.Pixels().end(), targets[i].Pixels().begin(),
                           targets[i].Pixels().end()));
  }
  EXPECT_EQ(fSvg.WarningTexts(), std::vector<std::string>{"reference cycle cut: href \"g\""});
  fSvg.SetOpacity(1);
}

}  // namespace
}  // namespace apps
