// use, symbol and markers: where the copies and the markers land.

#include <string>

#include <gtest/gtest.h>

#include <engine/svg/DrawContext.h>
#include <engine/svg/Reuse.h>
#include <engine/svg/SvgReader.h>

#include "PixelCases.h"

namespace engine::svg {
namespace {

using raster::TColor32;
using raster::TRaster32;
using testing_support::CaseName;
using testing_support::ExpectPixel;
using testing_support::Load;
using testing_support::PixelCase;
using testing_support::Render;

constexpr TColor32 kRed = 0xFFFF0000;

// A marker: a red bar 10 marker units long and 2 wide, from the vertex
// along the direction it is turned to.
#define BAR(id, orient) \
  "<marker id=\"" id "\" viewBox=\"0 0 10 10\" markerWidth=\"10\" markerHeight=\"10\" refX=\"0\" refY=\"5\" " \
  "orient=\"" orient "\" markerUnits=\"strokeWidth\"><rect y=\"4\" width=\"10\" height=\"2\" fill=\"red\"/></marker>"

const PixelCase kCases[] = {
    {"UseMovesAlongTheRotatedAxes",
     R"~(<defs><rect id="r" width="4" height="4" fill="red"/></defs><g transform="rotate(90 20 20)"><use href="#r" x="10"/></g>)~",
     37, 12, kRed, 1},
    // A use of its own ancestor closes a cycle: it is cut, the rest draws.
    {"UseOfItsAncestorIsCut",
     R"~(<g id="a"><rect width="4" height="4" fill="red"/><use href="#a" x="5"/></g>)~", 7, 2, 0, 1},
    {"UseOfItsAncestorKeepsTheRest",
     R"~(<g id="a"><rect width="4" height="4" fill="red"/><use href="#a" x="5"/></g>)~", 2, 2, kRed, 1},
    {"UseOfItsAncestorStops",
     R"~(<g id="a"><rect width="4" height="4" fill="red"/><use href="#a" x="5"/></g>)~", 12, 2, 0, 1},
    {"UseOfItselfDrawsNothing", R"~(<use id="u" href="#u"/><rect x="50" width="4" height="4" fill="red"/>)~", 51, 1,
     kRed, 1},
    {"UseInheritsItsPaint",
     R"~(<defs><rect id="r" width="4" height="4"/></defs><use href="#r" fill="red" x="20" y="20"/>)~", 22, 22, kRed, 1},
    // viewBox 10 x 10 into 20 x 40: scale 2, centred vertically.
    {"SymbolScaledByTheSmallerRatio",
     R"~(<symbol id="s" viewBox="0 0 10 10"><rect width="10" height="10" fill="red"/></symbol><use href="#s" width="20" height="40"/>)~",
     10, 15, kRed, 1},
    {"SymbolScaledAbove",
     R"~(<symbol id="s" viewBox="0 0 10 10"><rect width="10" height="10" fill="red"/></symbol><use href="#s" width="20" height="40"/>)~",
     10, 5, 0, 1},
    {"SymbolScaledRight",
     R"~(<symbol id="s" viewBox="0 0 10 10"><rect width="10" height="10" fill="red"/></symbol><use href="#s" width="20" height="40"/>)~",
     21, 15, 0, 1},
    {"SymbolIsNotDrawnByItself",
     R"~(<symbol id="s"><rect width="10" height="10" fill="red"/></symbol>)~", 5, 5, 0, 1},

    // Markers: the line runs east from (15, 20) to (35, 20).
    {"EndMarkerAlongThePath",
     BAR("m", "auto") R"~(<line x1="15" y1="20" x2="35" y2="20" stroke="blue" marker-end="url(#m)"/>)~", 40, 20, kRed, 1},
    {"StartMarkerAuto",
     BAR("m", "auto") R"~(<line x1="15" y1="20" x2="35" y2="20" stroke="blue" marker-start="url(#m)"/>)~", 20, 20, kRed, 1},
    {"StartMarkerAutoNotBehind",
     BAR("m", "auto") R"~(<line x1="15" y1="20" x2="35" y2="20" stroke="blue" marker-start="url(#m)"/>)~", 10, 20, 0, 1},
    {"StartMarkerReversed",
     BAR("m", "auto-start-reverse") R"~(<line x1="15" y1="20" x2="35" y2="20" stroke="blue" marker-start="url(#m)"/>)~",
     10, 20, kRed, 1},
    {"FixedOrientDoesNotTurn",
     BAR("m", "90") R"~(<line x1="15" y1="20" x2="15" y2="5" stroke="blue" marker-start="url(#m)"/>)~", 15, 25, kRed, 1},
    {"StrokeWidthThreeMakesThemThreeTimesLarger",
     BAR("m", "auto") R"~(<line x1="15" y1="20" x2="25" y2="20" stroke="blue" stroke-width="3" marker-end="url(#m)"/>)~",
     50, 20, kRed, 1},
    {"StrokeWidthOneKeepsThemSmall",
     BAR("m", "auto") R"~(<line x1="15" y1="20" x2="25" y2="20" stroke="blue" marker-end="url(#m)"/>)~", 50, 20, 0, 1},
    {"NoOwnStrokeNoMarkers",
     BAR("m", "auto") R"~(<g stroke="blue"><line x1="15" y1="20" x2="35" y2="20" marker-end="url(#m)"/></g>)~", 40, 20, 0, 1},
    // The middle vertex of a right turn: the marker points between east and north.
    {"MidMarkerOnThreePoints",
     BAR("m", "auto") R"~(<polyline points="10,30 30,30 30,10" fill="none" stroke="blue" marker-mid="url(#m)"/>)~", 33,
     26, kRed, 1},
    {"MidMarkerNotAtTheEnds",
     BAR("m", "auto") R"~(<polyline points="10,30 30,30 30,10" fill="none" stroke="blue" marker-mid="url(#m)"/>)~", 35,
     10, 0, 1},
    {"MidMarkerNeedsThreePoints",
     BAR("m", "auto") R"~(<polyline points="10,30 30,30" fill="none" stroke="blue" marker-mid="url(#m)"/>)~", 33, 30, 0, 1},
    {"MarkersTakeTheShapesOpacity",
     BAR("m", "auto") R"~(<line x1="15" y1="20" x2="35" y2="20" stroke="blue" opacity="0.5" marker-end="url(#m)"/>)~", 40,
     20, 0x80FF0000, 1},
    {"MarkerUsingItsOwnShapeEnds",
     R"~(<marker id="m" markerWidth="10" markerHeight="10" orient="auto"><path d="M0 0h5" stroke="red" marker-end="url(#m)"/></marker><line x1="15" y1="20" x2="35" y2="20" stroke="blue" marker-end="url(#m)"/>)~",
     30, 20, 0x9F0000FF, 1},  // the stroke covers half of row 20
};

class ReusePixelTest : public testing::TestWithParam<PixelCase> {};

TEST_P(ReusePixelTest, Pixel) { ExpectPixel(R"~(<svg viewBox="0 0 60 40">)~", GetParam()); }

INSTANTIATE_TEST_SUITE_P(UseAndMarkers, ReusePixelTest, testing::ValuesIn(kCases), CaseName);

// use elements that each draw two others, many levels deep (a million
// copies), end within the drawing's budget instead of multiplying without end.
TEST(ReuseTest, DoublingUseChainsEnd) {
  std::string svg = R"~(<svg viewBox="0 0 10 10"><defs><rect id="l0" width="1" height="1"/>)~";
  for (int i = 1; i <= 20; ++i) {
    svg += "<g id=\"l" + std::to_string(i) + "\"><use href=\"#l" + std::to_string(i - 1) +
           "\"/><use href=\"#l" + std::to_string(i - 1) + "\"/></g>";
  }
  svg += R"~(</defs><use href="#l20"/></svg>)~";
  auto reader = Load(svg);
  const TRaster32 img = Render(*reader);
  EXPECT_EQ(img.Pixel(0, 0), 0xFF000000u);
}

// The same chains inside translucent groups: each group takes the bounds of
// what it holds, and those walks cost the budget too (they ran on after it
// was spent, 2^20 uses for each of the ten groups).
TEST(ReuseTest, DoublingUseChainsInTranslucentGroupsEnd) {
  std::string svg = R"~(<svg viewBox="0 0 10 10"><defs><rect id="l0" width="1" height="1"/>)~";
  for (int i = 1; i <= 20; ++i) {
    svg += "<g id=\"l" + std::to_string(i) + "\"><use href=\"#l" + std::to_string(i - 1) +
           "\"/><use href=\"#l" + std::to_string(i - 1) + "\"/></g>";
  }
  svg += "</defs>";
  for (int i = 0; i < 10; ++i) svg += R"~(<g opacity="0.99">)~";
  svg += R"~(<rect width="10" height="10" fill="red"/><use id="top" href="#l20"/><use id="one" href="#l0"/>)~";
  for (int i = 0; i < 10; ++i) svg += "</g>";
  svg += "</svg>";
  auto reader = Load(svg);
  TRaster32 img(10, 10);
  TSvgWarnings warnings;
  reader->DrawImage(img, true, &warnings);
  EXPECT_TRUE(warnings.Contains(TSvgWarningKind::wkPointBudget));

  // A use's bounds cost what drawing it costs, beside its content's; once
  // the budget is spent they are empty.
  const auto* one = testing_support::ById<TUseElement>(*reader, "one");
  const auto* top = testing_support::ById<TUseElement>(*reader, "top");
  ASSERT_TRUE(one && top);
  TDrawContext ctx(*reader, img, nullptr);
  const TDrawData& inherited = reader->RootElement()->fDrawData;
  EXPECT_FALSE(UseBounds(ctx, *one, inherited)->IsEmpty());
  EXPECT_LE(ctx.DrawPointsLeft(), kMaxDrawPoints - 256 - 4);
  ctx.SpendDrawPoints();
  EXPECT_TRUE(UseBounds(ctx, *top, inherited)->IsEmpty());
}

}  // namespace
}  // namespace engine::svg
