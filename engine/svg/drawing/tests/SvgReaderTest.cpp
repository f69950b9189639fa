// The reader: loading, clearing, properties, output size and the draw walk.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <engine/Error.h>
#include <engine/svg/Elements.h>
#include <engine/svg/SvgReader.h>

#include "SvgReaderTestSupport.h"

namespace engine::svg {
namespace {

using testing_support::ById;
using testing_support::Load;
using testing_support::Render;

// The root name is matched without regard to case, so <SVG> loads, but it must match whole: <svgx>
// is refused. A refused load also drops the document held before it, which is why the reader is
// empty again after <svgx>.
TEST(SvgReaderTest, RootMustBeSvg) {
  // Tests that construct a TSvgReader themselves call InitEngine first; the others get their
  // reader from Load.
  InitEngine();
  TSvgReader reader;
  EXPECT_TRUE(reader.IsEmpty());
  EXPECT_TRUE(reader.LoadFromString("<SVG><rect id=\"r\"/></SVG>"));
  EXPECT_FALSE(reader.IsEmpty());
  EXPECT_FALSE(reader.LoadFromString("<svgx><rect/></svgx>"));
  EXPECT_TRUE(reader.IsEmpty());
  EXPECT_FALSE(reader.LoadFromString(""));
  EXPECT_FALSE(reader.LoadFromFile("/nonexistent/file.svg"));
  EXPECT_TRUE(reader.IsEmpty());
  // The char16_t overload has to work on a reader whose last loads failed, so a failure leaves it
  // reusable.
  EXPECT_TRUE(reader.LoadFromString(u"<svg><rect id=\"u\"/></svg>"));
  EXPECT_NE(reader.FindElement("u"), nullptr);
}

TEST(SvgReaderTest, LoadsFromStreamAndFile) {
  InitEngine();
  TSvgReader reader;
  std::istringstream stream("<svg width=\"5\" height=\"7\"><g id=\"s\"/></svg>");
  ASSERT_TRUE(reader.LoadFromStream(stream));
  EXPECT_NE(reader.FindElement("s"), nullptr);
  const std::string path = std::string(TEST_BINARY_DIR) + "/reader_load_test.svg";
  // The temporary ofstream is destroyed at the end of this statement, which flushes and closes the
  // file before LoadFromFile opens it.
  std::ofstream(path) << "<svg viewBox=\"0 0 3 2\"><g id=\"f\"/></svg>";
  ASSERT_TRUE(reader.LoadFromFile(path));
  // A load replaces the document rather than adding to it: the id from the stream is gone once the
  // file is in.
  EXPECT_EQ(reader.FindElement("s"), nullptr);
  EXPECT_NE(reader.FindElement("f"), nullptr);
  std::remove(path.c_str());
}

TEST(SvgReaderTest, ClearEmptiesEverything) {
  auto r = Load(R"~(<svg color="red"><rect id="a"/></svg>)~");
  // The root's color attribute becomes the reader's currentColor, in ARGB order. Clear has to put
  // it back to opaque black, or the colour would leak into the next document.
  EXPECT_EQ(r->currentColor, 0xFFFF0000u);
  r->Clear();
  EXPECT_TRUE(r->IsEmpty());
  EXPECT_EQ(r->FindElement("a"), nullptr);
  EXPECT_EQ(r->currentColor, 0xFF000000u);
}

TEST(SvgReaderTest, OverrideColors) {
  auto r = Load(R"~(<svg viewBox="0 0 10 10"><rect id="a"/></svg>)~");
  r->SetOverrideStrokeColor(0xFF0000FF);  // the root sets no stroke: ignored
  EXPECT_FALSE(r->RootElement()->DrawData().strokeColor);
  // An override of 0 counts as no override, so the root's fill stays unset.
  r->SetOverrideFillColor(0);
  EXPECT_FALSE(r->RootElement()->DrawData().fillColor);
  // Unlike the stroke, the fill override applies although the root sets no fill. The rect has no
  // width or height and still covers pixel (5, 5).
  r->SetOverrideFillColor(0xFF00FF00);
  EXPECT_EQ(Render(*r).Pixel(5, 5), 0xFF00FF00u);

  // A root stroke is replaced, and descendants inherit the replacement.
  auto s = Load(R"~(<svg viewBox="0 0 10 10" stroke="red" stroke-width="4" fill="none">
      <line x1="0" y1="5" x2="10" y2="5"/><line x1="5" y1="0" x2="5" y2="4" stroke="lime"/></svg>)~");
  // Both lines inherit the width of 4. The horizontal one covers rows 3 to 6 and takes the blue
  // override from the root; the vertical one covers columns 3 to 6 in rows 0 to 3 and keeps its
  // own lime, because an override replaces just the root's value.
  s->SetOverrideStrokeColor(0xFF0000FF);
  raster::TRaster32 img = Render(*s);
  EXPECT_EQ(img.Pixel(1, 5), 0xFF0000FFu);
  EXPECT_EQ(img.Pixel(5, 1), 0xFF00FF00u);
}

TEST(SvgReaderTest, Properties) {
  InitEngine();
  TSvgReader reader;
  // Blur quality is clamped to 0..2 instead of being rejected: 5 becomes 2 and -1 becomes 0. The
  // starting value is 1.
  EXPECT_EQ(reader.BlurQuality(), 1);
  reader.SetBlurQuality(5);
  EXPECT_EQ(reader.BlurQuality(), 2);
  reader.SetBlurQuality(-1);
  EXPECT_EQ(reader.BlurQuality(), 0);
  EXPECT_TRUE(reader.KeepAspectRatio());
  EXPECT_EQ(reader.BackgroundColor(), 0u);
  EXPECT_FALSE(reader.RecordSimpleDraw());
}

struct SizeCase {
  // Used as the test's name suffix, so it must be unique in the table and hold only letters,
  // digits or underscores.
  const char* name;
  const char* svg;
  // 0 x 0 stands for an empty image, which gives scaling nothing to fit to, so the document's own
  // size is used even with scaleToImage set.
  int imgW, imgH;  // image size before drawing
  bool scaleToImage, keepAspect;
  int outW, outH;  // image size after drawing
};

// Lengths convert at 96 pixels per inch: 210mm is 210 / 25.4 * 96 = 793.7, rounded to 794. A
// missing side follows the viewBox: a height of 2em is 32, and 32 * 40 / 20 gives width 64. With
// neither a length nor a viewBox, percentages refer to 300 x 150, so 50% is 150. Exact halves
// round to even: 10.5 to 10, 11.5 to 12. When scaling with the aspect kept, the smaller factor
// wins: 100 x 50 into 200 x 200 uses 2, not 4, and the image shrinks to 200 x 100. Where nothing
// is drawn the image keeps its size.
const SizeCase kSizeCases[] = {
    // The document's size: width and height where given as lengths, the
    // viewBox's proportions for a missing side, the viewBox where both are
    // missing or percentages.
    {"WidthAndHeightWin", R"~(<svg width="48" height="48" viewBox="0 0 24 24"/>)~", 0, 0, false, true, 48, 48},
    {"IconDeclaredSmall", R"~(<svg width="16" height="16" viewBox="0 0 512 512"/>)~", 0, 0, false, true, 16, 16},
    {"ContentWiderThanViewBox", R"~(<svg width="512" height="512" viewBox="0 0 0.516 3.096"/>)~", 0, 0, false,
     true, 512, 512},
    {"Millimetres", R"~(<svg width="210mm" height="297mm" viewBox="0 0 210 297"/>)~", 0, 0, false, true, 794,
     1123},
    {"WidthOnlyHeightFromViewBox", R"~(<svg width="100" viewBox="0 0 50 25"/>)~", 0, 0, false, true, 100, 50},
    {"HeightOnlyWidthFromViewBox", R"~(<svg height="2em" viewBox="0 0 40 20"/>)~", 0, 0, false, true, 64, 32},
    {"PercentagesTakeTheViewBox", R"~(<svg width="50%" height="100%" viewBox="0 0 24 12"/>)~", 0, 0, false, true,
     24, 12},
    {"ZeroWidthDrawsNothing", R"~(<svg width="0" height="10" viewBox="0 0 24 12"/>)~", 0, 0, false, true, 0, 0},
    {"ScaledUp", R"~(<svg width="48" height="48" viewBox="0 0 24 24"/>)~", 96, 96, true, true, 96, 96},
    {"ScaleIgnoredWhenFalse", R"~(<svg viewBox="0 0 24 24"/>)~", 96, 96, false, true, 24, 24},
    {"EmptyImageTakesViewBox", R"~(<svg viewBox="0 0 24 12"/>)~", 0, 0, true, true, 24, 12},
    {"PercentOfDefaultWidth", R"~(<svg width="50%" height="40"/>)~", 0, 0, false, true, 150, 40},
    {"DefaultHeightPercent", R"~(<svg width="10" height="100%"/>)~", 0, 0, false, true, 10, 150},
    {"KeepAspectShrinks", R"~(<svg viewBox="0 0 100 50"/>)~", 200, 200, true, true, 200, 100},
    {"Stretch", R"~(<svg viewBox="0 0 100 50"/>)~", 200, 200, true, false, 200, 200},
    {"RoundsHalfToEven", R"~(<svg viewBox="0 0 10.5 11.5"/>)~", 0, 0, false, true, 10, 12},
    {"NoSizeDrawsNothing", R"~(<svg/>)~", 7, 3, true, true, 7, 3},
    // em and ex of the font size, 16 by default.
    {"EmOfDefaultFontSize", R"~(<svg width="5em" height="2ex"/>)~", 0, 0, false, true, 80, 16},
    {"EmOfOwnFontSize", R"~(<svg width="5em" height="3em" font-size="10"/>)~", 0, 0, false, true, 50, 30},
    {"AbsoluteUnits", R"~(<svg width="1in" height="12pt"/>)~", 0, 0, false, true, 96, 16},
};

class DrawSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(DrawSizeTest, OutputSize) {
  const SizeCase& c = GetParam();
  auto r = Load(c.svg);
  r->SetKeepAspectRatio(c.keepAspect);
  raster::TRaster32 img(c.imgW, c.imgH);
  // DrawImage both reads the image's size, when scaling, and resizes it, so the same object
  // carries the input and the result.
  r->DrawImage(img, c.scaleToImage);
  EXPECT_EQ(img.Width(), c.outW);
  EXPECT_EQ(img.Height(), c.outH);
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawSizeTest, testing::ValuesIn(kSizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The root's preserveAspectRatio places its viewBox (10 x 10: red, its lower
// half blue, a lime square left of it) into the 40 x 20 document; what lies
// outside the viewBox but inside the output is drawn.
struct AspectCase {
  const char* name;
  const char* aspect;
  // The output pixel to probe, in the 40 x 20 image.
  int x, y;
  // ARGB; 0 means that nothing was painted there.
  std::uint32_t expected;
};

// meet scales by min(4, 2) = 2, giving a 20 x 20 square with 20 spare columns: it starts at column
// 0 for xMin, 10 for xMid and 20 for xMax, with the lime square directly to its left. slice scales
// by 4, giving 40 x 40 with 20 surplus rows: YMin shows the red half, YMax the blue half, and YMid
// shifts up by 10 so that red ends at row 9. none scales by 4 x 2, so blue starts at row 10.
const AspectCase kAspectCases[] = {
    {"MinMeetRed", "xMinYMin meet", 5, 5, 0xFFFF0000},     {"MinMeetRightEmpty", "xMinYMin meet", 30, 5, 0},
    {"MidMeetLimeLeft", "xMidYMid", 5, 5, 0xFF00FF00},     {"MidMeetRed", "xMidYMid", 15, 5, 0xFFFF0000},
    {"MidMeetRightEmpty", "xMidYMid meet", 35, 5, 0},      {"MaxMeetLime", "xMaxYMax meet", 15, 5, 0xFF00FF00},
    {"MaxMeetRed", "xMaxYMax meet", 25, 5, 0xFFFF0000},    {"MinSliceTopRed", "xMinYMin slice", 5, 15, 0xFFFF0000},
    {"MidSliceRed", "xMidYMid slice", 5, 5, 0xFFFF0000},   {"MidSliceBlue", "xMidYMid slice", 5, 15, 0xFF0000FF},
    {"MaxSliceBlue", "xMaxYMax slice", 5, 5, 0xFF0000FF},  {"NoneStretchesRed", "none", 35, 5, 0xFFFF0000},
    {"NoneStretchesBlue", "none", 35, 15, 0xFF0000FF},
};

class RootAspectTest : public testing::TestWithParam<AspectCase> {};

TEST_P(RootAspectTest, PlacesTheViewBox) {
  const AspectCase& c = GetParam();
  // Blue comes after red in the document and therefore paints over its lower half.
  auto r = Load(std::string(R"~(<svg width="40" height="20" viewBox="0 0 10 10" preserveAspectRatio=")~") +
                c.aspect +
                R"~("><rect width="10" height="10" fill="red"/><rect y="5" width="10" height="5" fill="blue"/>)~"
                R"~(<rect x="-10" width="10" height="10" fill="lime"/></svg>)~");
  raster::TRaster32 img;
  r->DrawImage(img, false);
  // The size is asserted before the pixel is read, so a wrong size ends the test instead of
  // probing another place.
  ASSERT_EQ(img.Width(), 40);
  ASSERT_EQ(img.Height(), 20);
  EXPECT_EQ(img.Pixel(c.x, c.y), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RootAspectTest, testing::ValuesIn(kAspectCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 24 units on 96 pixels is a scale of 4, so the rect starts at 12 * 4 = 48: pixel 47 stays empty,
// and 95 is the last one covered.
TEST(SvgReaderTest, ScaleToImageScalesTheDrawing) {
  auto r = Load(R"~(<svg viewBox="0 0 24 24"><rect x="12" y="12" width="12" height="12" fill="red"/></svg>)~");
  raster::TRaster32 img(96, 96);
  r->DrawImage(img, true);
  EXPECT_EQ(img.Pixel(47, 47), 0u);
  EXPECT_EQ(img.Pixel(48, 48), 0xFFFF0000u);
  EXPECT_EQ(img.Pixel(95, 95), 0xFFFF0000u);
}

// The viewBox origin (10, 20) maps to output pixel (0, 0). At scale 1 the 5-unit square then
// covers pixels 0 to 4.
TEST(SvgReaderTest, ViewBoxOriginTranslates) {
  auto r = Load(R"~(<svg viewBox="10 20 10 10"><rect x="10" y="20" width="5" height="5" fill="red"/></svg>)~");
  raster::TRaster32 img = Render(*r);
  EXPECT_EQ(img.Pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(img.Pixel(4, 4), 0xFFFF0000u);
  EXPECT_EQ(img.Pixel(5, 5), 0u);
}

TEST(SvgReaderTest, BackgroundColor) {
  auto r = Load(R"~(<svg viewBox="0 0 4 4"><rect width="2" height="2" fill="red"/></svg>)~");
  EXPECT_EQ(Render(*r).Pixel(3, 3), 0u);
  // The new background applies at the next draw without reloading. It lies under the shapes: the
  // red square still shows at (0, 0).
  r->SetBackgroundColor(0xFF0000FF);
  raster::TRaster32 img = Render(*r);
  EXPECT_EQ(img.Pixel(3, 3), 0xFF0000FFu);
  EXPECT_EQ(img.Pixel(0, 0), 0xFFFF0000u);
}

// Each element owns one column of a 10 x 1 image, so a wrong column names the element that was
// drawn. Children of an unknown element are drawn.
TEST(SvgReaderTest, InvisibleAndNonRenderedElementsAreSkipped) {
  auto r = Load(R"~(<svg viewBox="0 0 10 1">
      <g display="none"><rect width="1" height="1" fill="red"/></g>
      <rect x="1" width="1" height="1" fill="red" visibility="hidden"/>
      <defs><rect x="2" width="1" height="1" fill="red"/></defs>
      <symbol><rect x="3" width="1" height="1" fill="red"/></symbol>
      <clipPath><rect x="4" width="1" height="1" fill="red"/></clipPath>
      <marker><rect x="5" width="1" height="1" fill="red"/></marker>
      <mask><rect x="6" width="1" height="1" fill="red"/></mask>
      <linearGradient><rect x="7" width="1" height="1" fill="red"/></linearGradient>
      <unknown><rect x="8" width="1" height="1" fill="lime"/></unknown>
      <g visibility="hidden"><rect x="9" width="1" height="1" fill="lime" visibility="visible"/></g>
      </svg>)~");
  raster::TRaster32 img = Render(*r);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(img.Pixel(x, 0), 0u) << x;
  EXPECT_EQ(img.Pixel(8, 0), 0xFF00FF00u);
  EXPECT_EQ(img.Pixel(9, 0), 0u);  // the hidden group is not visited at all
}

TEST(SvgReaderTest, NestedSvgViewport) {
  // x, y, width and height place the viewport in the parent's user units
  // (scale 2 at this output size); its viewBox is fitted into it by
  // preserveAspectRatio; the shapes keep their own fill.
  struct Case {
    const char* attrs;
    int insideX, insideY;    // a device pixel covered by the lime square
    int outsideX, outsideY;  // one beside it
  };
  // For the first case the lime square spans user x 2 to 7 before the viewBox scale of 2 widens it
  // to 2 to 12, which is device columns 4 to 23; its rows run from 8 to 27 likewise. Each outside
  // pixel also shows that the nested svg's red fill paints no area of its own.
  const Case cases[] = {
      // 100 % of the parent by default: viewBox 10 -> 20 user units.
      {R"~(x="2" y="4")~", 23, 27, 24, 28},
      // meet in a 12 x 4 box: scale 0.4, centred horizontally (+4).
      {R"~(x="2" y="4" width="12" height="4")~", 12, 8, 11, 8},
      {R"~(x="2" y="4" width="12" height="4" preserveAspectRatio="xMinYMin")~", 4, 8, 3, 8},
      {R"~(x="2" y="4" width="12" height="4" preserveAspectRatio="xMaxYMax meet")~", 20, 8, 19, 8},
      // none stretches: 1.2 x 0.4.
      {R"~(x="2" y="4" width="12" height="4" preserveAspectRatio="none")~", 15, 8, 16, 8},
      // slice: scale 1.2, centred vertically (-4), and cut at the viewport:
      // the square's rows above device row 8 are outside it.
      {R"~(x="2" y="4" width="12" height="4" preserveAspectRatio="xMidYMid slice")~", 15, 8, 16, 8},
      {R"~(x="2" y="4" width="12" height="4" preserveAspectRatio="xMidYMid slice")~", 15, 8, 15, 7},
      // percentages of the parent viewport.
      {R"~(x="50%" width="50%" height="50%")~", 20, 0, 19, 0},
  };
  for (const Case& c : cases) {
    auto r = Load(std::string(R"~(<svg viewBox="0 0 20 20"><svg viewBox="0 0 10 10" fill="red" )~") +
                  c.attrs + R"~(><rect width="5" height="5" fill="lime"/></svg></svg>)~");
    // 40 pixels for 20 units gives the scale of 2 that the device coordinates in the table rely
    // on.
    raster::TRaster32 img(40, 40);
    r->DrawImage(img, true);
    EXPECT_EQ(img.Pixel(c.insideX, c.insideY), 0xFF00FF00u) << c.attrs;
    EXPECT_EQ(img.Pixel(c.outsideX, c.outsideY), 0u) << c.attrs;
  }
  // Without a viewBox only the position moves; a zero size shows nothing;
  // the nested element's own fill passes to its children.
  auto r = Load(R"~(<svg viewBox="0 0 20 20"><svg x="3" y="5"><rect width="1" height="1"/></svg>
      <svg width="0"><rect x="10" width="1" height="1"/></svg>
      <g fill="red"><svg y="10" fill="blue"><rect width="1" height="1"/></svg></g></svg>)~");
  // Drawn at one pixel per unit. The first rect has no fill anywhere above it and comes out black;
  // the last takes blue from the nested svg, which wins over the red of the group around it.
  raster::TRaster32 img = Render(*r);
  EXPECT_EQ(img.Pixel(3, 5), 0xFF000000u);
  EXPECT_EQ(img.Pixel(2, 5), 0u);
  EXPECT_EQ(img.Pixel(10, 0), 0u);
  EXPECT_EQ(img.Pixel(0, 10), 0xFF0000FFu);
  // A percentage size does not make the content's small numbers fractions.
  auto frac = Load(R"~(<svg viewBox="0 0 20 20"><svg width="50%" height="50%" viewBox="0 0 10 10">
      <rect x="0.5" y="0.5" width="0.5" height="0.5" fill="red"/></svg></svg>)~");
  // The nested viewport is 10 units wide for a viewBox of 10, so the scale is 1 and the square
  // covers a quarter of pixel 0; hence the test for some alpha, not an exact colour. Read as
  // fractions, 0.5 would become 5 units and the square would reach pixel (7, 7).
  raster::TRaster32 small = Render(*frac);
  EXPECT_GT(small.Pixel(0, 0) >> 24, 0u);  // partly covers pixel 0
  EXPECT_EQ(small.Pixel(7, 7), 0u);           // not at 50 % of the viewport
}

TEST(SvgReaderTest, ImageTooLargeRaisesAndReleases) {
  auto r = Load(R"~(<svg viewBox="0 0 30000 10"><rect width="1" height="1" opacity="0.5"/></svg>)~");
  // A size unlike the document's, so that an image left untouched by the failed draw can be
  // recognised.
  raster::TRaster32 img(3, 3);
  try {
    r->DrawImage(img, false);
    FAIL() << "no error";
  } catch (const engine::EEngineError& e) {
    EXPECT_STREQ(e.what(), "Raster32 error: the image is too large.");
  }
  EXPECT_EQ(img.Width(), 3);
  // The same reader must load and draw again after the exception, including a translucent shape
  // like the one in the failed drawing.
  ASSERT_TRUE(r->LoadFromString(R"~(<svg viewBox="0 0 2 2"><rect opacity="0.5" fill="red"/></svg>)~"));
  r->DrawImage(img, false);
  // Opacity 0.5 gives alpha 0x80, and the red channel stays at FF because pixels are not
  // premultiplied.
  EXPECT_EQ(img.Pixel(1, 1), 0x80FF0000u);
}

}  // namespace
}  // namespace engine::svg
