// Gradients and patterns as fill and stroke: colours at chosen pixels.

#include <string>

#include <gtest/gtest.h>

#include <engine/svg/Elements.h>
#include <engine/svg/SvgReader.h>

#include "PixelCases.h"

namespace engine::svg {
namespace {

using raster::TColor32;
using raster::TRaster32;
using testing_support::ById;
using testing_support::CaseName;
using testing_support::ExpectPixel;
using testing_support::Load;
using testing_support::PixelCase;

// Red to blue across a 100 x 20 viewport unless the case says otherwise.
const char* const kRedBlue =
    R"~(<stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/>)~";

// Returns a copy of the body with the token $RB replaced by the two red and blue stops, so the
// gradient cases can share one ramp. A body without the token comes back unchanged, which is what
// happens to the pattern cases. The result is a new string, so the caller has to keep it for as
// long as it uses a pointer into it.
std::string Expand(const char* body) {
  std::string s = body;
  // The search starts from the beginning again after each replacement, and 3 is the length of the
  // token. The loop ends because kRedBlue does not contain $RB itself; stops text that did would
  // be expanded without end.
  for (std::size_t at; (at = s.find("$RB")) != std::string::npos;) s.replace(at, 3, kRedBlue);
  return s;
}

// Expected colours are alpha, red, green, blue from the top byte down, worked out at the pixel's
// centre. For DefaultRunsLeftToRightMiddle the box runs from 20 to 80, so pixel 49 lies at (49.5 -
// 20) / 60 = 0.49: blue is 125 (7D) and red 130 (82). For the spread cases the ramp ends at 50, so
// pixel 62 lies at 62.5 / 50 = 1.25: reflect folds that to 0.75, repeat to 0.25, and pad stays
// blue. The tolerance covers rounding along a ramp; flat colours mostly get 0 or 1.
const PixelCase kCases[] = {
    {"OneStopPaintsItsColour",
     R"~(<linearGradient id="g"><stop offset="0.3" stop-color="lime"/></linearGradient><rect width="100" height="20" fill="url(#g)"/>)~",
     90, 10, 0xFF00FF00, 0},
    {"DefaultRunsLeftToRightAcrossTheBounds",
     R"~(<linearGradient id="g">$RB</linearGradient><rect x="20" width="60" height="20" fill="url(#g)"/>)~",
     20, 10, 0xFFFD0002, 3},
    {"DefaultRunsLeftToRightRightEdge",
     R"~(<linearGradient id="g">$RB</linearGradient><rect x="20" width="60" height="20" fill="url(#g)"/>)~",
     79, 10, 0xFF0200FD, 3},
    {"DefaultRunsLeftToRightMiddle",
     R"~(<linearGradient id="g">$RB</linearGradient><rect x="20" width="60" height="20" fill="url(#g)"/>)~",
     49, 10, 0xFF82007D, 3},
    // In bounding-box units 2 is twice the width: the middle is a quarter in.
    {"X2TwoIsTwiceTheWidth",
     R"~(<linearGradient id="g" x2="2">$RB</linearGradient><rect width="100" height="20" fill="url(#g)"/>)~",
     49, 10, 0xFFBF0040, 3},
    {"UserSpaceCoordinates",
     R"~(<linearGradient id="g" gradientUnits="userSpaceOnUse" x1="50" x2="60">$RB</linearGradient><rect width="100" height="20" fill="url(#g)"/>)~",
     40, 10, 0xFFFF0000, 0},
    {"UserSpaceCoordinatesEnd",
     R"~(<linearGradient id="g" gradientUnits="userSpaceOnUse" x1="50" x2="60">$RB</linearGradient><rect width="100" height="20" fill="url(#g)"/>)~",
     70, 10, 0xFF0000FF, 0},
    {"StopOffsetsNeverGoBack",
     R"~(<linearGradient id="g"><stop offset="0.8" stop-color="red"/><stop offset="0.3" stop-color="blue"/></linearGradient><rect width="100" height="20" fill="url(#g)"/>)~",
     70, 10, 0xFFFF0000, 0},
    {"StopOffsetsNeverGoBackAfter",
     R"~(<linearGradient id="g"><stop offset="0.8" stop-color="red"/><stop offset="0.3" stop-color="blue"/></linearGradient><rect width="100" height="20" fill="url(#g)"/>)~",
     85, 10, 0xFF0000FF, 0},
    {"SpreadPad",
     R"~(<linearGradient id="g" x2="0.5">$RB</linearGradient><rect width="100" height="20" fill="url(#g)"/>)~",
     62, 10, 0xFF0000FF, 0},
    {"SpreadReflect",
     R"~(<linearGradient id="g" x2="0.5" spreadMethod="reflect">$RB</linearGradient><rect width="100" height="20" fill="url(#g)"/>)~",
     62, 10, 0xFF4000BF, 4},
    {"SpreadRepeat",
     R"~(<linearGradient id="g" x2="0.5" spreadMethod="repeat">$RB</linearGradient><rect width="100" height="20" fill="url(#g)"/>)~",
     62, 10, 0xFFBF0040, 4},
    // A stop colour keeps its alpha; stop-opacity multiplies it.
    {"StopColourAlphaKept",
     R"~(<linearGradient id="g"><stop stop-color="rgba(255,0,0,0.5)" stop-opacity="1"/></linearGradient><rect width="100" height="20" fill="url(#g)"/>)~",
     50, 10, 0x80FF0000, 1},
    {"StopOpacityTimesAlpha",
     R"~(<linearGradient id="g"><stop stop-opacity="0.5" stop-color="rgba(255,0,0,0.5)"/></linearGradient><rect width="100" height="20" fill="url(#g)"/>)~",
     50, 10, 0x40FF0000, 1},
    // Stops, units and transform come through href, along a chain.
    {"InheritedThroughHref",
     R"~(<linearGradient id="a">$RB</linearGradient><linearGradient id="b" href="#a" gradientUnits="userSpaceOnUse" x1="0" x2="10"/><linearGradient id="c" xlink:href="#b"/><rect width="100" height="20" fill="url(#c)"/>)~",
     50, 10, 0xFF0000FF, 0},
    {"SpreadMethodThroughHref",
     R"~(<linearGradient id="a" spreadMethod="repeat">$RB</linearGradient><linearGradient id="b" href="#a" x2="0.5"/><rect width="100" height="20" fill="url(#b)"/>)~",
     62, 10, 0xFFBF0040, 4},
    {"HrefCycleEnds",
     R"~(<linearGradient id="a" href="#b">$RB</linearGradient><linearGradient id="b" href="#a"/><rect width="100" height="20" fill="url(#b)"/>)~",
     99, 10, 0xFF0200FD, 3},
    // Rotated about the middle of the unit square: top to bottom.
    {"GradientTransformInBoxUnits",
     R"~(<linearGradient id="g" gradientTransform="rotate(90 .5 .5)">$RB</linearGradient><rect width="100" height="20" fill="url(#g)"/>)~",
     90, 1, 0xFFEC0013, 3},
    {"GradientTransformInBoxUnitsBottom",
     R"~(<linearGradient id="g" gradientTransform="rotate(90 .5 .5)">$RB</linearGradient><rect width="100" height="20" fill="url(#g)"/>)~",
     10, 18, 0xFF1300EC, 3},
    {"RadialCentre",
     R"~(<radialGradient id="g">$RB</radialGradient><rect width="100" height="20" fill="url(#g)"/>)~",
     50, 10, 0xFFF2000D, 4},
    // The circle in box units becomes an ellipse over the whole rectangle.
    {"RadialReachesTheBoxEdge",
     R"~(<radialGradient id="g">$RB</radialGradient><rect width="100" height="20" fill="url(#g)"/>)~",
     50, 0, 0xFF0C00F3, 8},
    {"RadialUserSpaceRadius",
     R"~(<radialGradient id="g" gradientUnits="userSpaceOnUse" cx="10" cy="10" r="10">$RB</radialGradient><rect width="100" height="20" fill="url(#g)"/>)~",
     15, 10, 0xFF72008D, 4},
    {"RadialFocus",
     R"~(<radialGradient id="g" gradientUnits="userSpaceOnUse" cx="50" cy="10" r="40" fx="20" fy="10">$RB</radialGradient><rect width="100" height="20" fill="url(#g)"/>)~",
     20, 10, 0xFFFC0003, 4},
    {"GradientStroke",
     R"~(<linearGradient id="g">$RB</linearGradient><rect x="10" y="5" width="80" height="10" fill="none" stroke="url(#g)" stroke-width="4"/>)~",
     88, 10, 0xFF0000FF, 16},
    // Fill and stroke opacity multiply what a paint server paints, each on its own.
    {"FillOpacityOnAGradient",
     R"~(<linearGradient id="g"><stop stop-color="lime"/></linearGradient><rect width="100" height="20" fill="url(#g)" fill-opacity="0.5"/>)~",
     50, 10, 0x8000FF00, 1},
    {"FillOpacityLeavesTheStrokeOpaque",
     R"~(<linearGradient id="g"><stop stop-color="lime"/></linearGradient><rect x="10" y="5" width="80" height="10" fill="url(#g)" fill-opacity="0.5" stroke="blue" stroke-width="2"/>)~",
     50, 5, 0xFF0000FF, 0},
    {"StrokeOpacityOnAGradient",
     R"~(<linearGradient id="g"><stop stop-color="lime"/></linearGradient><rect x="10" y="5" width="80" height="10" fill="none" stroke="url(#g)" stroke-opacity="0.25" stroke-width="2"/>)~",
     50, 5, 0x4000FF00, 1},
    {"OpacityAndFillOpacityMultiply",
     R"~(<linearGradient id="g"><stop stop-color="lime"/></linearGradient><rect width="100" height="20" fill="url(#g)" fill-opacity="0.5" opacity="0.5"/>)~",
     50, 10, 0x4000FF00, 1},
    {"MissingServerPaintsNothing",
     R"~(<rect width="100" height="20" fill="url(#nothing)"/>)~", 50, 10, 0, 0},
    {"GradientWithoutStopsPaintsNothing",
     R"~(<linearGradient id="g"/><rect width="100" height="20" fill="url(#g)"/>)~", 50, 10, 0, 0},
};

// The fixture holds no state. It exists so that the gradient table and the pattern table,
// instantiated separately below, run through the same test body.
class PaintServerPixelTest : public testing::TestWithParam<PixelCase> {};

// Runs once for every row of both tables: expand the body, point the case at the expanded text,
// then let ExpectPixel load, draw and compare.
TEST_P(PaintServerPixelTest, Pixel) {
  // A copy, because GetParam() returns a const reference and the body pointer is replaced below.
  // The table row itself stays as written.
  PixelCase c = GetParam();
  // The expanded text needs a named string. PixelCase holds only a bare pointer, so taking c_str()
  // from the temporary that Expand returns would leave c.body dangling before ExpectPixel reads
  // it.
  const std::string body = Expand(c.body);
  c.body = body.c_str();
  // ExpectPixel appends the body and the closing tag to this start tag. The 100 x 20 viewBox lets
  // the rows give pixels in the same numbers as user units, so changing it would shift the
  // expected colours. The xlink prefix is declared for the case that uses xlink:href. An expected
  // value of 0 with tolerance 0 passes only if the pixel is fully transparent, whatever its colour
  // bytes are.
  ExpectPixel(R"~(<svg xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 100 20">)~", c);
}

// CaseName turns the row's name into the last part of the test name, as in
// Gradients/PaintServerPixelTest.Pixel/SpreadPad. GoogleTest therefore needs the names to be
// unique within a table and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Gradients, PaintServerPixelTest, testing::ValuesIn(kCases),
                         CaseName);

// Checks the offsets stored in the element, where the StopOffsetsNeverGoBack cases check the drawn
// result. An offset is first limited to 0..1 and then raised to the one before it if it is
// smaller, so the list never decreases.
TEST(GradientStopsTest, OffsetsClampAndFollowEachOther) {
  // The four offsets take one path each: below the range, ordinary, smaller than its predecessor,
  // and a percentage above the range. The document is loaded but not drawn, so it needs no
  // viewBox, and the values seen are those that loading left.
  auto r = Load(R"~(<svg><linearGradient id="g">
    <stop offset="-0.2"/><stop offset="0.8"/><stop offset="0.3"/><stop offset="150%"/>
  </linearGradient></svg>)~");
  auto* g = ById<TLinGradElement>(*r, "g");
  // An assertion rather than an expectation: with fewer stops the test must end here, since the
  // lines below index up to 3.
  ASSERT_EQ(g->stops.size(), 4u);
  // Exact comparison works here because no arithmetic blurs the values: a limited offset is the
  // limit itself, and a raised one is a copy of its predecessor.
  EXPECT_EQ(g->stops[0].offset, 0);
  EXPECT_EQ(g->stops[1].offset, 0.8);
  // Written as 0.3, but the stop before it is at 0.8, so it moves up to 0.8. Two stops at one
  // offset make a hard colour edge; in the pixel cases that edge falls at x = 80, between the red
  // pixel 70 and the blue pixel 85.
  EXPECT_EQ(g->stops[2].offset, 0.8);
  // 150% reads as 1.5 and is cut to 1, so the upper limit holds for percentages too.
  EXPECT_EQ(g->stops[3].offset, 1);
}

// Patterns: a 10 x 10 tile with a red 5 x 5 square at its top-left corner.
const PixelCase kPatternCases[] = {
    {"TileAtOrigin",
     R"~(<pattern id="p" width="10" height="10" patternUnits="userSpaceOnUse"><rect width="5" height="5" fill="red"/></pattern><rect width="100" height="20" fill="url(#p)"/>)~",
     12, 12, 0xFFFF0000, 0},
    {"TileGap",
     R"~(<pattern id="p" width="10" height="10" patternUnits="userSpaceOnUse"><rect width="5" height="5" fill="red"/></pattern><rect width="100" height="20" fill="url(#p)"/>)~",
     17, 7, 0, 0},
    // Tiles stay on the pattern's own grid, wherever the shape starts.
    {"TilesAlignToThePatternNotTheShape",
     R"~(<pattern id="p" width="10" height="10" patternUnits="userSpaceOnUse"><rect width="5" height="5" fill="red"/></pattern><rect x="3" y="3" width="90" height="15" fill="url(#p)"/>)~",
     6, 6, 0, 0},
    {"TileXMovesTheGrid",
     R"~(<pattern id="p" x="5" width="10" height="10" patternUnits="userSpaceOnUse"><rect width="5" height="5" fill="red"/></pattern><rect width="100" height="20" fill="url(#p)"/>)~",
     7, 2, 0xFFFF0000, 0},
    {"PatternTransformApplies",
     R"~(<pattern id="p" width="10" height="10" patternUnits="userSpaceOnUse" patternTransform="translate(0 5)"><rect width="5" height="5" fill="red"/></pattern><rect width="100" height="20" fill="url(#p)"/>)~",
     2, 7, 0xFFFF0000, 0},
    {"PatternTransformRotates",
     R"~(<pattern id="p" width="10" height="10" patternUnits="userSpaceOnUse" patternTransform="rotate(90)"><rect width="5" height="5" fill="red"/></pattern><rect width="100" height="20" fill="url(#p)"/>)~",
     7, 2, 0xFFFF0000, 0},
    // Bounding-box units: a quarter of a 100 x 20 shape per tile.
    {"BoxUnitsTile",
     R"~(<pattern id="p" width="0.25" height="0.5"><rect width="5" height="5" fill="red"/></pattern><rect width="100" height="20" fill="url(#p)"/>)~",
     27, 12, 0xFFFF0000, 0},
    {"ViewBoxWithoutSizeGivesTheTile",
     R"~(<pattern id="p" viewBox="0 0 10 20" patternUnits="userSpaceOnUse"><rect width="5" height="5" fill="red"/></pattern><rect width="100" height="20" fill="url(#p)"/>)~",
     12, 2, 0xFFFF0000, 0},
    {"ViewBoxScalesTheContent",
     R"~(<pattern id="p" viewBox="0 0 5 5" width="10" height="10" patternUnits="userSpaceOnUse"><rect width="2.5" height="2.5" fill="red"/></pattern><rect width="100" height="20" fill="url(#p)"/>)~",
     4, 4, 0xFFFF0000, 0},
    {"ZeroWidthPaintsNothing",
     R"~(<pattern id="p" width="0" height="10"><rect width="5" height="5" fill="red"/></pattern><rect width="100" height="20" fill="url(#p)"/>)~",
     2, 2, 0, 0},
    {"ContentThroughHref",
     R"~(<pattern id="a"><rect width="5" height="5" fill="red"/></pattern><pattern id="p" href="#a" width="10" height="10" patternUnits="userSpaceOnUse"/><rect width="100" height="20" fill="url(#p)"/>)~",
     12, 12, 0xFFFF0000, 0},
    // A pattern whose content is filled with itself ends; the rest draws.
    {"SelfReferenceEnds",
     R"~(<pattern id="p" width="10" height="10" patternUnits="userSpaceOnUse"><rect width="5" height="5" fill="url(#p)"/><rect x="5" width="5" height="5" fill="lime"/></pattern><rect width="100" height="20" fill="url(#p)"/>)~",
     7, 2, 0xFF00FF00, 0},
    // Tile content through layers of its own, inside the layer of a
    // translucent shape.
    {"TranslucentContentInATranslucentShape",
     R"~(<pattern id="p" width="10" height="10" patternUnits="userSpaceOnUse"><rect width="5" height="5" fill="red" opacity="0.5"/></pattern><rect width="100" height="20" fill="url(#p)" opacity="0.5"/>)~",
     2, 2, 0x40FF0000, 1},
    {"TranslucentContentLeavesTheGapsClear",
     R"~(<pattern id="p" width="10" height="10" patternUnits="userSpaceOnUse"><rect width="5" height="5" fill="red" opacity="0.5"/></pattern><rect width="100" height="20" fill="url(#p)" opacity="0.5"/>)~",
     7, 7, 0, 0},
    {"FillOpacityOnAPattern",
     R"~(<pattern id="p" width="10" height="10" patternUnits="userSpaceOnUse"><rect width="10" height="10" fill="red"/></pattern><rect width="100" height="20" fill="url(#p)" fill-opacity="0.5"/>)~",
     50, 10, 0x80FF0000, 1},
    {"PatternStroke",
     R"~(<pattern id="p" width="10" height="10" patternUnits="userSpaceOnUse"><rect width="10" height="10" fill="red"/></pattern><line x1="0" y1="10" x2="100" y2="10" stroke="url(#p)" stroke-width="4"/>)~",
     50, 10, 0xFFFF0000, 0},
};

// The prefix keeps these test names apart from the gradient ones. To check a row, reduce the pixel
// by the tile size: TileGap's (17, 7) becomes (7, 7), outside the 5 x 5 square, so it is clear. In
// BoxUnitsTile the tile is 0.25 * 100 = 25 by 0.5 * 20 = 10, and (27, 12) becomes (2, 2), which is
// red. In PatternTransformRotates the turn puts the square at x from -5 to 0, which repeats at 5
// to 10, so (7, 2) is red.
INSTANTIATE_TEST_SUITE_P(Patterns, PaintServerPixelTest, testing::ValuesIn(kPatternCases),
                         CaseName);

// A pattern whose content paints with the pattern itself: the reference
// that closes the cycle is cut with a warning, and the rest draws.
TEST(PatternTest, SelfReferenceIsCutWithAWarning) {
  // The left square of the tile refers back to its own pattern and the right one is plain lime.
  // The 20 x 20 rectangle shows two tiles in each direction.
  auto reader = Load(R"~(<svg viewBox="0 0 20 20"><pattern id="p" width="10" height="10" patternUnits="userSpaceOnUse">
    <rect width="5" height="5" fill="url(#p)"/><rect x="5" width="5" height="5" fill="lime"/></pattern>
    <rect width="20" height="20" fill="url(#p)"/></svg>)~");
  // Asked before anything is drawn, so the warning has to come from loading. The SelfReferenceEnds
  // pixel case draws a similar document but cannot see warnings.
  EXPECT_TRUE(reader->LoadWarnings().Contains(TSvgWarningKind::wkReferenceCycle));
  const TRaster32 img = testing_support::Render(*reader);
  // Column 17 is column 7 of the second tile, inside the lime square that spans 5 to 10. The pixel
  // thus shows both that the rest of the tile survives the cut and that the tile still repeats.
  EXPECT_EQ(img.Pixel(17, 2), 0xFF00FF00u);
}

}  // namespace
}  // namespace engine::svg
