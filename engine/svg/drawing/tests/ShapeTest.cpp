// Shape painting: exact pixels where the painting rules fix them.

#include <string>

#include <gtest/gtest.h>

#include <engine/Error.h>
#include <engine/svg/DrawContext.h>
#include <engine/svg/Drawing.h>
#include <engine/svg/Elements.h>
#include <engine/svg/SvgReader.h>

#include "SvgReaderTestSupport.h"

namespace engine::svg {
namespace {

using raster::TRaster32;
using testing_support::ById;
using testing_support::Load;
using testing_support::Render;

TRaster32 RenderDoc(std::string_view svg) {
  auto r = Load(svg);
  return Render(*r);
}

bool SamePixels(const TRaster32& a, const TRaster32& b) {
  return a.Width() == b.Width() && a.Height() == b.Height() &&
         std::equal(a.Pixels().begin(), a.Pixels().end(), b.Pixels().begin());
}

TEST(ShapeTest, RectWithoutSizeFillsTheViewport) {
  const TRaster32 img = RenderDoc(R"~(<svg viewBox="0 0 5 4"><rect/></svg>)~");
  ASSERT_EQ(img.Width(), 5);
  for (const auto px : img.Pixels()) EXPECT_EQ(px, 0xFF000000u);
}

struct PixelCase {
  const char* name;
  const char* body;  // inside <svg viewBox="0 0 4 4">
  int x, y;
  std::uint32_t expected;
};

const PixelCase kPixelCases[] = {
    {"FillOpacityIntoColorAlpha", R"~(<rect fill="red" fill-opacity="0.5"/>)~", 1, 1, 0x80FF0000},
    // The colour's own alpha is kept and scaled by the opacity.
    {"ColorAlphaKeptUnderFillOpacityOne", R"~(<rect fill="rgba(255,0,0,0.5)" fill-opacity="1"/>)~", 1, 1,
     0x80FF0000},
    {"ColorAlphaTimesFillOpacity", R"~(<rect fill="#ff000080" fill-opacity="0.5"/>)~", 1, 1, 0x40FF0000},
    {"StrokeColorAlphaKept", R"~(<rect fill="none" stroke="rgba(0,0,255,0.25)" stroke-width="4"/>)~", 0, 0,
     0x400000FF},
    {"TransparentColorDrawsNothing", R"~(<rect fill="rgba(255,0,0,0)"/>)~", 1, 1, 0},
    {"RgbaAlphaOneIsOpaque", R"~(<rect fill="rgba(255,0,0,1)"/>)~", 1, 1, 0xFFFF0000},
    {"OpacityThroughTheLayer", R"~(<rect fill="red" opacity="0.5"/>)~", 1, 1, 0x80FF0000},
    // The group's opacity applies to its layer: a child's opacity 1 does not cancel it.
    {"ChildOpacityKeepsGroupOpacity", R"~(<g opacity="0.3"><rect fill="red" opacity="1"/></g>)~", 1, 1,
     0x4DFF0000},
    {"CurrentColor", R"~(<g color="lime"><rect fill="currentColor"/></g>)~", 1, 1, 0xFF00FF00},
    // The colour holds for the element's subtree only: neither a later
    // sibling group nor the last colour of the document leaks backwards.
    {"CurrentColorBeforeALaterColor",
     R"~(<rect width="2" fill="currentColor"/><g color="red"><rect x="2" fill="currentColor"/></g>)~", 0, 1,
     0xFF000000},
    {"CurrentColorAfterASiblingGroup",
     R"~(<g color="red"><rect x="2" fill="currentColor"/></g><rect width="2" fill="currentColor"/>)~", 0, 1,
     0xFF000000},
    // An inherited fill of currentColor takes the colour of the shape itself.
    {"InheritedCurrentColorFillResolvesPerShape",
     R"~(<g color="red" fill="currentColor"><rect width="2" color="lime"/><rect x="2"/></g>)~", 0, 1,
     0xFF00FF00},
    {"InheritedCurrentColorFillOfTheGroup",
     R"~(<g color="red" fill="currentColor"><rect width="2" color="lime"/><rect x="2"/></g>)~", 3, 1,
     0xFFFF0000},
    {"CurrentColorOfAnAncestor",
     R"~(<g color="lime"><g color="red"><rect x="2"/></g><rect width="2" stroke="none" fill="currentColor"/></g>)~",
     0, 1, 0xFF00FF00},
    {"FillNoneDrawsNothing", R"~(<rect fill="none"/>)~", 1, 1, 0},
    {"FillOpacityZero", R"~(<rect fill="red" fill-opacity="0"/>)~", 1, 1, 0},
    {"UnknownPaintServerLeavesFillUndrawn", R"~(<rect fill="url(#nothing)"/>)~", 1, 1, 0},
    {"EvenOddHole",
     R"~(<path fill-rule="evenodd" d="M0 0H4V4H0Z M1 1H3V3H1Z"/>)~", 1, 1, 0},
    {"EvenOddOutside", R"~(<path fill-rule="evenodd" d="M0 0H4V4H0Z M1 1H3V3H1Z"/>)~", 0, 0,
     0xFF000000},
    {"NonZeroInheritedFromGroup", R"~(<g fill-rule="nonzero"><path d="M0 0H4V4H0Z M1 1H3V3H1Z"/></g>)~",
     1, 1, 0xFF000000},
    {"StrokeWidthZero", R"~(<rect x="1" y="1" width="2" height="2" fill="none" stroke="red"
        stroke-width="0"/>)~", 1, 1, 0},
    {"StrokeNone", R"~(<rect x="1" y="1" width="2" height="2" fill="none" stroke="none"/>)~", 1, 1, 0},
    {"StrokeTransparentOverInherited", R"~(<g stroke="red" stroke-width="4"><rect x="1" y="1" width="2"
        height="2" fill="none" stroke="transparent"/></g>)~", 0, 0, 0},
    {"DashArrayNoneOverridesInherited", R"~(<g stroke-dasharray="1 1"><line x1="0" y1="2" x2="4" y2="2"
        stroke="blue" stroke-width="2" stroke-dasharray="none"/></g>)~", 1, 1, 0xFF0000FF},
    {"InheritedDashArray", R"~(<g stroke-dasharray="1 1"><line x1="0" y1="2" x2="4" y2="2"
        stroke="blue" stroke-width="2"/></g>)~", 1, 1, 0},
    {"NoStrokeAttribute", R"~(<rect x="1" y="1" width="2" height="2" fill="none"/>)~", 1, 1, 0},
    {"DefaultStrokeWidthIsOne",
     R"~(<line x1="0" y1="1.5" x2="4" y2="1.5" stroke="blue"/>)~", 1, 1, 0xFF0000FF},
    {"StrokeOpacity", R"~(<line x1="0" y1="2" x2="4" y2="2" stroke="blue" stroke-width="2"
        stroke-opacity="0.5"/>)~", 1, 1, 0x800000FF},
    {"CircleRadius", R"~(<circle cx="2" cy="2" r="2" fill="red"/>)~", 2, 2, 0xFFFF0000},
    {"CircleWithoutRadius", R"~(<circle cx="2" cy="2" fill="red"/>)~", 2, 2, 0},
    {"EllipseNeedsBothRadii", R"~(<ellipse cx="2" cy="2" rx="2" fill="red"/>)~", 2, 2, 0},
    {"RoundedRectCentre", R"~(<rect width="4" height="4" rx="2" fill="red"/>)~", 2, 2, 0xFFFF0000},
    {"PolylineFillsItsArea", R"~(<polyline points="0 0 4 0 4 4 0 4" fill="red"/>)~", 2, 2, 0xFFFF0000},
    // Zero-length sub-paths show their caps only, open or closed.
    {"ZeroLengthRoundCap", R"~(<path d="M2 2 l0 0" stroke="red" stroke-width="4" stroke-linecap="round"/>)~",
     1, 1, 0xFFFF0000},
    {"ZeroLengthClosedRoundCap", R"~(<path d="M2 2z" stroke="red" stroke-width="4" stroke-linecap="round"/>)~",
     1, 1, 0xFFFF0000},
    {"ZeroLengthSquareCap", R"~(<path d="M2 2h0" stroke="red" stroke-width="4" stroke-linecap="square"/>)~",
     0, 0, 0xFFFF0000},
    {"ZeroLengthButtCap", R"~(<line x1="2" y1="2" x2="2" y2="2" stroke="red" stroke-width="2"/>)~", 1, 1, 0},
    {"SinglePointPolylineDrawsNothing", R"~(<polyline points="2 2" stroke="red" stroke-width="4"
        stroke-linecap="round"/>)~", 2, 2, 0},
    {"ZeroLengthClosedButtCap", R"~(<path d="M2 2z" stroke="red" stroke-width="2"/>)~", 1, 1, 0},
    {"TransformedRect", R"~(<rect width="1" height="1" transform="translate(2 2)" fill="red"/>)~", 2, 2,
     0xFFFF0000},
    // A style rule with a selector the reader does not support is skipped alone.
    {"UnsupportedSelectorSkipsOneRuleClass",
     R"~(<style>svg rect { fill: red } .x { fill: lime }</style><rect width="2" class="x"/><rect x="2"/>)~",
     0, 1, 0xFF00FF00},
    {"UnsupportedSelectorSkipsOneRulePlain",
     R"~(<style>svg rect { fill: red } .x { fill: lime }</style><rect width="2" class="x"/><rect x="2"/>)~",
     3, 1, 0xFF000000},
    {"MediaBlockSkippedNextRuleApplies",
     R"~(<style>@media screen { rect { fill: red } } rect { fill: blue }</style><rect/>)~", 1, 1, 0xFF0000FF},
};

class ShapePixelTest : public testing::TestWithParam<PixelCase> {};

TEST_P(ShapePixelTest, Pixel) {
  const PixelCase& c = GetParam();
  const TRaster32 img =
      RenderDoc(std::string(R"~(<svg viewBox="0 0 4 4">)~") + c.body + "</svg>");
  EXPECT_EQ(img.Pixel(c.x, c.y), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShapePixelTest, testing::ValuesIn(kPixelCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShapeTest, GroupOpacityAppliesToTheGroupOnce) {
  // The children are drawn opaque into the group's layer, which is then
  // composited at 0.5: the overlap is no darker than either child.
  const TRaster32 img = RenderDoc(R"~(<svg viewBox="0 0 6 2"><g opacity="0.5" fill="red">
      <rect width="4" height="2"/><rect x="2" width="4" height="2"/></g></svg>)~");
  for (int x = 0; x < 6; ++x) EXPECT_EQ(img.Pixel(x, 1), 0x80FF0000u) << x;
}

TEST(ShapeTest, OpacityLayerCoversTheStroke) {
  // The layer rectangle grows by half the stroke width beyond the geometry.
  const TRaster32 img = RenderDoc(R"~(<svg viewBox="0 0 8 8"><rect x="2" y="2" width="4" height="4"
      fill="none" stroke="red" stroke-width="2" opacity="0.5"/></svg>)~");
  EXPECT_EQ(img.Pixel(1, 3), 0x80FF0000u);
  EXPECT_EQ(img.Pixel(4, 4), 0u);
  EXPECT_EQ(img.Pixel(0, 3), 0u);
  // Also with the default width: the outer half pixel of the stroke is kept.
  const TRaster32 thin = RenderDoc(R"~(<svg viewBox="0 0 8 8"><rect x="2" y="2" width="4" height="4"
      fill="none" stroke="red" opacity="0.5"/></svg>)~");
  EXPECT_GT(thin.Pixel(1, 3) >> 24, 0u);
}

TEST(ShapeTest, RoundedCornersFollowTheDrawingScale) {
  // A corner radius below one user unit is still 8 pixels at scale 10, and
  // is drawn again when the same document is drawn at another scale.
  auto r = Load(R"~(<svg viewBox="0 0 4 4"><rect width="4" height="4" rx="0.8" fill="red"/></svg>)~");
  TRaster32 img(40, 40);
  r->DrawImage(img, true);
  EXPECT_EQ(img.Pixel(0, 0), 0u);
  EXPECT_EQ(img.Pixel(1, 1), 0u);
  EXPECT_EQ(img.Pixel(3, 3) >> 24, 0xFFu);
  // The arc at 45 degrees: the pixel just inside it is nearly covered, the
  // one just outside nearly empty (a coarse polygon would miss either).
  EXPECT_GT(img.Pixel(2, 2) >> 24, 0x80u);
  EXPECT_LT(img.Pixel(1, 2) >> 24, 0x80u);
  img.SetSize(80, 80);
  r->DrawImage(img, true);
  EXPECT_EQ(img.Pixel(2, 2), 0u);
  EXPECT_EQ(img.Pixel(6, 6) >> 24, 0xFFu);
}

// Bounds of a shape (taken by every group with effects around it) cost the
// point budget like drawing, so that nested groups cannot repeat the walk
// without end; past the budget they are empty and the drawing warns.
TEST(ShapeTest, ShapeBoundsAreChargedToThePointBudget) {
  auto reader = Load(R"(<svg viewBox="0 0 40 40"><polygon id="p" points="4,4 30,4 30,30"/></svg>)");
  const auto* shape = ById<TShapeElement>(*reader, "p");
  ASSERT_NE(shape, nullptr);
  const TDrawData& inherited = reader->RootElement()->fDrawData;
  TRaster32 target(40, 40);
  TSvgWarnings warnings;
  TDrawContext ctx(*reader, target, &warnings);
  const std::optional<TRectD> bounds = ShapeDeviceBounds(ctx, *shape, inherited);
  ASSERT_TRUE(bounds.has_value());
  EXPECT_FALSE(bounds->IsEmpty());
  const std::size_t cost = kMaxDrawPoints - ctx.DrawPointsLeft();
  EXPECT_GT(cost, 3u);  // the three points and the walk
  EXPECT_FALSE(warnings.Contains(TSvgWarningKind::wkPointBudget));

  TDrawContext tight(*reader, target, &warnings);
  tight.TakeDrawPoints(kMaxDrawPoints - cost + 1);
  EXPECT_FALSE(ShapeDeviceBounds(tight, *shape, inherited)->IsEmpty());
  EXPECT_EQ(tight.DrawPointsLeft(), 0u);
  EXPECT_TRUE(ShapeDeviceBounds(tight, *shape, inherited)->IsEmpty());
  EXPECT_TRUE(warnings.Contains(TSvgWarningKind::wkPointBudget));
}

TEST(ShapeTest, SwitchDrawsOnlyItsFirstVisibleShape) {
  const TRaster32 img = RenderDoc(R"~(<svg viewBox="0 0 3 1"><switch>
      <rect width="1" fill="red" visibility="hidden"/><unknown/>
      <rect x="1" width="1" fill="lime"/><rect x="2" width="1" fill="blue"/></switch></svg>)~");
  EXPECT_EQ(img.Pixel(0, 0), 0u);
  EXPECT_EQ(img.Pixel(1, 0), 0xFF00FF00u);
  EXPECT_EQ(img.Pixel(2, 0), 0u);
}

TEST(ShapeTest, OddDashArrayRepeats) {
  const char* kLine = R"~(<svg viewBox="0 0 40 4"><line x1="0" y1="2" x2="40" y2="2" stroke="black"
      stroke-width="2" stroke-dasharray="%s"/></svg>)~";
  auto doc = [&](const char* dashes) {
    std::string s = kLine;
    s.replace(s.find("%s"), 2, dashes);
    return RenderDoc(s);
  };
  const TRaster32 single = doc("5");
  EXPECT_TRUE(SamePixels(single, doc("5 5")));
  EXPECT_FALSE(SamePixels(single, doc("5 3")));
  EXPECT_EQ(single.Pixel(2, 2), 0xFF000000u);
  EXPECT_EQ(single.Pixel(7, 2), 0u);
  EXPECT_EQ(single.Pixel(12, 2), 0xFF000000u);
  // Zero-length dashes with round caps are dots one period apart, on closed
  // paths (caps from the round join) too.
  {
    auto r = Load(R"~(<svg viewBox="0 0 40 8"><line x1="2" y1="2" x2="40" y2="2" stroke="black"
        stroke-width="2" stroke-linecap="round" stroke-dasharray="0 4"/><rect x="2" y="6" width="36"
        height="10" fill="none" stroke="black" stroke-width="2" stroke-linejoin="round"
        stroke-dasharray="0 4"/></svg>)~");
    const TRaster32 img = Render(*r);
    for (int x : {2, 6, 10, 30, 34}) {
      EXPECT_GT(img.Pixel(x, 2) >> 24, 0x80u) << x;
      EXPECT_GT(img.Pixel(x, 6) >> 24, 0x80u) << x;
      EXPECT_EQ(img.Pixel(x + 2, 2) >> 24, 0u) << x;
      EXPECT_EQ(img.Pixel(x + 2, 6) >> 24, 0u) << x;
    }
  }
  // A pattern of zero length strokes solid, and so does a negative entry.
  EXPECT_EQ(doc("0 0").Pixel(7, 2), 0xFF000000u);
  EXPECT_EQ(doc("-5 5").Pixel(7, 2), 0xFF000000u);
  EXPECT_EQ(doc("5 -1").Pixel(7, 2), 0xFF000000u);
}

TEST(ShapeTest, ClosedPathsAreDashedToo) {
  const TRaster32 img = RenderDoc(R"~(<svg viewBox="0 0 20 20"><rect x="2" y="2" width="16"
      height="16" fill="none" stroke="black" stroke-width="2" stroke-dasharray="4 4"/></svg>)~");
  EXPECT_EQ(img.Pixel(4, 2), 0xFF000000u);  // first dash along the top edge
  EXPECT_EQ(img.Pixel(8, 2), 0u);           // then a gap
  EXPECT_EQ(img.Pixel(12, 2), 0xFF000000u);
}

TEST(ShapeTest, NonAffineMatrixStopsTheDrawing) {
  auto r = Load(R"~(<svg viewBox="0 0 4 4"><rect id="a" width="2" fill="red" opacity="0.5"/>
      <rect id="b" x="2" width="2" fill="lime"/></svg>)~");
  ById(*r, "b")->DrawData().matrix[2][2] = 2;
  TRaster32 img;
  try {
    r->DrawImage(img, false);
    FAIL() << "no error";
  } catch (const engine::EEngineError& e) {
    EXPECT_STREQ(e.what(), "Invalid matrix found when drawing element");
  }
  EXPECT_EQ(img.UpdateCount(), 0);  // the update bracket was closed
  EXPECT_EQ(img.Pixel(0, 0), 0x80FF0000u);
  // The scratch layer of the failed drawing is gone: a larger drawing gets
  // a layer of its own size.
  ById(*r, "b")->DrawData().matrix[2][2] = 1;
  img.SetSize(40, 40);
  r->DrawImage(img, true);
  EXPECT_EQ(img.Pixel(15, 35), 0x80FF0000u);
  EXPECT_EQ(img.Pixel(35, 35), 0xFF00FF00u);
}

TEST(ShapeTest, MergeKeepsOwnValuesAndInheritsTheRest) {
  auto r = Load(R"~(<svg><g id="g" fill="red" stroke-width="3" opacity="0.5" transform="scale(2)"
      font-size="10"><rect id="r" fill-opacity="0.25" transform="translate(1 0)"/></g></svg>)~");
  TDrawData d;
  MergeDrawData(d, *ById(*r, "g"));
  MergeDrawData(d, *ById(*r, "r"));
  EXPECT_EQ(d.fillColor, 0xFFFF0000u);
  EXPECT_DOUBLE_EQ(*d.fillOpacity, 0.25);
  EXPECT_DOUBLE_EQ(d.strokeWidth->rawVal, 3);
  EXPECT_EQ(d.opacity, 128);
  EXPECT_DOUBLE_EQ(*d.fontInfo.size, 10);
  // The element's transform acts first, then the inherited one.
  EXPECT_EQ(engine::vector::TransformPoint(d.matrix, {0, 0}), (TPointD{2, 0}));
}

// Absurd numbers must neither crash nor exhaust memory or time.
const char* const kHostileBodies[] = {
    R"~(<rect x="-1e300" width="1e308" height="1e308"/>)~",
    R"~(<rect width="1e999" height="10"/>)~",
    R"~(<circle cx="10" cy="10" r="1e15" stroke="red"/>)~",
    R"~(<ellipse cx="10" cy="10" rx="1e12" ry="1e12"/>)~",
    R"~(<path d="M0 0 C1e15 0 0 1e15 10 10 A1e12 1e12 0 1 1 10 10"/>)~",
    R"~(<polyline points="0 0 10 10 20 0" stroke="red" stroke-width="1e15" stroke-linejoin="round"/>)~",
    R"~(<line x2="50" y2="50" stroke="red" stroke-dasharray="1e-9"/>)~",
    R"~(<line x2="50" y2="50" stroke="red" stroke-dasharray="1e300" stroke-dashoffset="-1e300"/>)~",
    R"~(<circle r="20" cx="25" cy="25" stroke="blue" stroke-dasharray="0.001 0.001"/>)~",
    R"~(<rect width="10" height="10" transform="scale(1e300) rotate(1e300)"/>)~",
    R"~(<rect width="10" height="10" transform="matrix(1e999 0 0 1 0 0)"/>)~",
    R"~(<rect width="10" height="10" rx="1e15" stroke="red" stroke-width="1e300" opacity="0.5"/>)~",
    R"~(<svg viewBox="0 0 1e-300 1e-300"><rect width="10" height="10"/></svg>)~",
    R"~(<g font-size="1e300"><rect width="1em" height="10" stroke-width="1em" stroke="red"/></g>)~",
};

TEST(ShapeTest, HostileNumbersDrawWithoutFailing) {
  for (const char* body : kHostileBodies) {
    auto r = Load(std::string(R"~(<svg viewBox="0 0 50 50">)~") + body + "</svg>");
    TRaster32 img(100, 100);
    EXPECT_NO_THROW(r->DrawImage(img, true)) << body;
    EXPECT_EQ(img.Width(), 100) << body;
  }
}

}  // namespace
}  // namespace engine::svg
