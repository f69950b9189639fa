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
#include "HeapCounter.h"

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

// Documents painted whole into a transparent target, which is drawn into in
// place (a picture smaller than the target, its aspect kept, in the front of
// the target's buffer and then moved into place): each picture is also
// painted onto a target holding one pixel in a corner the picture leaves
// transparent (so it is composited from an image of its own) and must come
// out the same everywhere else.
struct TInPlaceCase {
  const char* name;
  const char* svg;
  float opacity;
  int width = 40;
  int height = 30;
  // A margin pixel next to the picture that its content would reach unclipped.
  int marginX = -1;
  int marginY = -1;
};
const TInPlaceCase kInPlaceCases[] = {
    {"translucent", R"(<svg width="40" height="30"><circle cx="15" cy="15" r="12" fill="#3080c0" opacity=".6"/></svg>)", 1},
    {"opaque with edges", R"(<svg width="40" height="30"><rect x="2.5" y="2" width="30" height="20" fill="#c04010"/></svg>)", 1},
    // Every pixel alpha 254 or 255 except the corner: copied unpremultiplied.
    {"alpha 254", R"(<svg width="40" height="30"><rect width="39" height="30" fill="#ff8000" fill-opacity=".998"/><rect x="39" width="1" height="29" fill="#ff8000"/></svg>)", 1},
    {"adapter opacity", R"(<svg width="40" height="30"><rect width="20" height="20" fill="#20a040"/></svg>)", 0.5f},
    // Margins left and right, and above and below; what lies beyond the
    // viewBox (the rectangles reach past it) stays out of the margins.
    {"narrower", R"(<svg width="40" height="30"><rect x="-5" y="3" width="50" height="20" fill="#3080c0" opacity=".7"/></svg>)", 1, 57, 30, 7, 15},
    {"lower", R"(<svg width="40" height="30"><rect x="3" y="-5" width="30" height="40" fill="#c04010"/></svg>)", 1, 40, 47, 20, 7},
    {"both margins rounded", R"(<svg width="40" height="30" viewBox="0 0 40 30"><circle cx="20" cy="15" r="16" fill="#20a040"/></svg>)", 1, 41, 61, 20, 14},
    // Margins of many memory pages, handed back rather than cleared.
    {"pages of margin", R"(<svg width="40" height="30"><rect x="-5" y="2" width="50" height="26" fill="#3080c0"/></svg>)", 1, 100, 750, 20, 336},
};

TEST_F(Raster32SvgTest, PaintingInPlaceGivesTheComposedPixels) {
  for (const TInPlaceCase& c : kInPlaceCases) {
    SCOPED_TRACE(c.name);
    fSvg.SetSource(c.svg);
    fSvg.SetOpacity(c.opacity);
    const TRectF rect{0, 0, static_cast<float>(c.width), static_cast<float>(c.height)};
    PaintTarget inPlace(c.width, c.height);
    fSvg.PaintTo(inPlace, rect, true);
    const int x = c.width - 1, y = c.height - 1;
    PaintTarget composed(c.width, c.height);
    composed.Row(y)[x] = 0x80402010;
    fSvg.PaintTo(composed, rect, true);
    ASSERT_EQ(inPlace.Width(), c.width);
    ASSERT_EQ(inPlace.Height(), c.height);
    EXPECT_EQ(composed.Row(y)[x], 0x80402010u);
    composed.Row(y)[x] = inPlace.Row(y)[x];
    EXPECT_TRUE(std::equal(inPlace.Pixels().begin(), inPlace.Pixels().end(), composed.Pixels().begin()));
    // Something was drawn, and the margins (where there are any) are clear.
    EXPECT_TRUE(std::any_of(inPlace.Pixels().begin(), inPlace.Pixels().end(), [](std::uint32_t p) { return p != 0; }));
    if (c.marginX >= 0) {
      EXPECT_EQ(inPlace.Row(c.marginY)[c.marginX], 0u);
      EXPECT_EQ(inPlace.Row(c.height - 1 - c.marginY)[c.width - 1 - c.marginX], 0u);
    }
  }
  fSvg.SetOpacity(1);
}

TEST_F(Raster32SvgTest, PaintingHoldsNoSecondPictureAndKeepsNoneAfterwards) {
  // Pictures draw into the target, a smaller one (the aspect kept) too.
  struct TCase {
    const char* name;
    const char* svg;
  };
  const TCase cases[] = {
      {"empty", R"(<svg width="800" height="600"/>)"},
      {"opaque", R"(<svg width="800" height="600"><rect width="100%" height="100%" fill="red"/></svg>)"},
      {"small translucent", R"(<svg width="800" height="600"><rect width="10" height="10" opacity=".5"/></svg>)"},
      {"aspect kept", R"(<svg width="400" height="600"><rect width="10" height="10"/></svg>)"},
  };
  const std::size_t targetBytes = std::size_t{800} * 600 * 4;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    fSvg.SetSource(c.svg);
    PaintTarget target(800, 600);
    // The first painting fills the document's caches (shape geometry).
    fSvg.PaintTo(target, TRectF{0, 0, 800, 600}, true);
    target = PaintTarget(800, 600);
    const std::size_t before = test_heap::LiveBytes();
    const std::size_t peak = test_heap::PeakGrowth([&] { fSvg.PaintTo(target, TRectF{0, 0, 800, 600}, true); });
    EXPECT_LT(peak, targetBytes / 16);
    EXPECT_LE(test_heap::LiveBytes(), before + 4096);
    EXPECT_EQ(target.Pixels().size(), 800u * 600u);
  }
}

TEST_F(Raster32SvgTest, AnUnusableRootSizeIsSaid) {
  // Negative, infinite and NaN sides draw nothing; a zero side asks for nothing.
  struct TCase {
    const char* svg;
    bool warned;
  };
  const TCase cases[] = {
      {R"(<svg width="-10" height="20"/>)", true},
      {R"(<svg viewBox="0 0 10 10" width="-4"/>)", true},
      {R"(<svg viewBox="0 0 1e999 10"/>)", true},
      {R"(<svg viewBox="0 0 1e999 1e999" width="5"/>)", true},  // height 5 * inf / inf
      {R"(<svg width="0" height="20"/>)", false},
      {R"(<svg width="10" height="20"/>)", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.svg);
    fSvg.SetSource(c.svg);
    PaintTarget target(8, 8);
    // As the programs paint: the rectangle of the reported size, or 1 x 1.
    fSvg.PaintTo(target, TRectF{0, 0, 8, 8}, true);
    EXPECT_EQ(fSvg.Warnings().Contains(engine::svg::TSvgWarningKind::wkDocumentSize), c.warned);
    PaintTarget none;
    fSvg.PaintTo(none, TRectF{0, 0, 0, 0}, true);
    EXPECT_EQ(fSvg.Warnings().Contains(engine::svg::TSvgWarningKind::wkDocumentSize), c.warned);
  }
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
