/*
 * Checks the renderers that turn coverage into pixels: plain and aliased colours, the mask, linear
 * and radial gradients and image tiles, along with the index and colour table helpers behind them.
 * Some tests call BeginRender and then RenderSpan directly, to choose the coverage of each pixel;
 * others paint through the rasterizer, often with PaintAll, which gives full coverage. Blended
 * results are compared with BlendOver applied to a colour whose alpha WithCoverage has scaled. A
 * renderer with nothing to paint must return false from BeginRender.
 */
#include <engine/vector/Renderers.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <engine/vector/Rasterizer.h>

namespace engine::vector {
namespace {

using raster::TColor32;
using raster::TRaster32;

// Colours hold alpha in the top byte, then red, green and blue.
constexpr TColor32 kRed = 0xFFFF0000;
constexpr TColor32 kGreen = 0xFF00FF00;
constexpr TColor32 kBlue = 0xFF0000FF;

TRaster32 Filled(int w, int h, TColor32 color) {
  TRaster32 image(w, h);
  image.Clear(color);
  return image;
}

// The reference for partial coverage: the colour's alpha is multiplied by the coverage and its
// other channels stay as they are. Building a TColor32 before the shift keeps the shift unsigned.
TColor32 WithCoverage(TColor32 c, std::uint8_t coverage) {
  return (c & 0xFFFFFF) | (TColor32{raster::MulBytes(raster::AlphaOf(c), coverage)} << 24);
}

TEST(ColorRendererTest, TransparentColourCannotBegin) {
  TRaster32 image(4, 1);
  TColorRenderer none(0x00FF0000);
  EXPECT_FALSE(none.BeginRender(image));
  TAliasedColorRenderer aliasedNone(0x00FF0000);
  EXPECT_FALSE(aliasedNone.BeginRender(image));
  // The same colour through the fill function: the refused renderer must leave the image
  // untouched.
  FillPaths(image, {RectanglePath(0.0, 0.0, 4.0, 1.0)}, TFillRule::frNonZero, 0x00FF0000);
  EXPECT_TRUE(image.IsBlank());
}

TEST(ColorRendererTest, BlendsThroughCoverageAndReusesRuns) {
  // Backgrounds change within a run of equal coverage: each pixel still gets
  // its own blend.
  TRaster32 image(8, 1);
  const TColor32 before[8] = {kGreen, kGreen, kGreen, kRed, kRed, 0, kGreen, kGreen};
  for (int x = 0; x < 8; ++x) image.SetPixel(x, 0, before[x]);
  // The four pixels with coverage 128 (x = 1 to 4) lie over green, green, red and red. A blend
  // remembered from x = 2 must therefore not be reused at x = 3.
  const std::uint8_t alphas[8] = {1, 128, 128, 128, 128, 255, 0, 2};
  TColorRenderer renderer(0xFF0000FF);
  ASSERT_TRUE(renderer.BeginRender(image));
  renderer.RenderSpan(0, 7, 0, alphas);
  EXPECT_EQ(image.Pixel(0, 0), kGreen);  // coverage below 2
  for (int x = 1; x < 5; ++x) {
    EXPECT_EQ(image.Pixel(x, 0), raster::BlendOver(before[x], WithCoverage(kBlue, 128))) << x;
  }
  EXPECT_EQ(image.Pixel(5, 0), kBlue);
  EXPECT_EQ(image.Pixel(6, 0), kGreen);
  // Coverage 2 is the lowest that paints; pixel 0, with coverage 1, stayed green.
  EXPECT_EQ(image.Pixel(7, 0), raster::BlendOver(kGreen, WithCoverage(kBlue, 2)));

  // A half-transparent colour at full coverage blends, it does not replace.
  TColorRenderer half(0x800000FF);
  ASSERT_TRUE(half.BeginRender(image));
  const std::uint8_t full[2] = {255, 255};
  // Pixel 6 had coverage 0 in the span above, so its background is still plain green. The two
  // alphas belong to pixels 6 and 7, as the array starts at the span's first pixel.
  half.RenderSpan(6, 7, 0, full);
  EXPECT_EQ(image.Pixel(6, 0), raster::BlendOver(kGreen, 0x800000FF));
}

TEST(ColorRendererTest, RunReuseMatchesPlainBlending) {
  // Seeded runs of equal coverage over runs of equal backgrounds.
  std::mt19937 rng(5);
  const TColor32 backgrounds[] = {0, kGreen, 0x80FF0000, 0x01020304, 0xFFFFFFFF};
  const std::uint8_t coverages[] = {0, 1, 2, 77, 128, 254, 255};
  // An opaque colour, a half-transparent one, and one with alpha 1, whose alpha scaled by coverage
  // is at most 1.
  for (const TColor32 color : {0xFF204060u, 0x90204060u, 0x01FFFFFFu}) {
    std::vector<TColor32> before;
    std::vector<std::uint8_t> alphas;
    // Background runs and coverage runs have independent lengths of 1 to 6, so their borders fall
    // at different places. The backgrounds may pass 400 by a few pixels; the coverage loop stops
    // at exactly the same length, since one span covers them both.
    while (before.size() < 400) {
      const TColor32 bg = backgrounds[rng() % 5];
      for (unsigned n = rng() % 6 + 1; n > 0; --n) before.push_back(bg);
    }
    while (alphas.size() < before.size()) {
      const std::uint8_t c = coverages[rng() % 7];
      for (unsigned n = rng() % 6 + 1; n > 0 && alphas.size() < before.size(); --n) alphas.push_back(c);
    }
    TRaster32 image(int(before.size()), 1);
    std::copy(before.begin(), before.end(), image.Pixels().begin());
    TColorRenderer renderer(color);
    ASSERT_TRUE(renderer.BeginRender(image));
    renderer.RenderSpan(0, image.Width() - 1, 0, alphas.data());
    for (std::size_t i = 0; i < before.size(); ++i) {
      const TColor32 expected =
          alphas[i] < 2 ? before[i] : raster::BlendOver(before[i], WithCoverage(color, alphas[i]));
      ASSERT_EQ(image.Pixel(int(i), 0), expected) << i;
    }
  }
}

TEST(AliasedColorRendererTest, ReplacesFromHalfCoverage) {
  TRaster32 image = Filled(3, 1, kGreen);
  TAliasedColorRenderer renderer(0x80FF0000);
  ASSERT_TRUE(renderer.BeginRender(image));
  // The threshold lies between 127 and 128. From there on the colour is written with its own
  // alpha, whatever the coverage: the green is replaced, not blended.
  const std::uint8_t alphas[3] = {128, 127, 255};
  renderer.RenderSpan(0, 2, 0, alphas);
  EXPECT_EQ(image.Pixel(0, 0), 0x80FF0000u);
  EXPECT_EQ(image.Pixel(1, 0), kGreen);
  EXPECT_EQ(image.Pixel(2, 0), 0x80FF0000u);
}

TEST(MaskRendererTest, ReducesInsideAndClearsTheRestOfItsClip) {
  TRaster32 image = Filled(8, 3, 0xC0102030);
  TMaskRenderer mask;
  ASSERT_TRUE(mask.BeginRender(image));
  mask.SetRenderClip({1, 0, 7, 2});
  // Alphas for x = 2 to 5: keep, halve, clear, keep. Pixels 1 and 6 lie in the clip but outside
  // the span, so they are cleared, while 0 and 7 lie outside the clip and keep their colour.
  const std::uint8_t alphas[4] = {255, 128, 0, 255};
  mask.RenderSpan(2, 5, 0, alphas);
  const TColor32 halved = (0xC0102030 & 0xFFFFFF) | (TColor32{raster::MulBytes(0xC0, 128)} << 24);
  const TColor32 row0[8] = {0xC0102030, 0, 0xC0102030, halved, 0, 0xC0102030, 0, 0xC0102030};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(image.Pixel(x, 0), row0[x]) << x;

  // Spans outside the clip, on either side, clear only the clip part of the row.
  TRaster32 other = Filled(8, 1, kRed);
  ASSERT_TRUE(mask.BeginRender(other));
  mask.SetRenderClip({3, 0, 6, 1});
  mask.RenderSpan(0, 1, 0, alphas);
  mask.RenderSpan(7, 7, 0, alphas);
  const TColor32 expected[8] = {kRed, kRed, kRed, 0, 0, 0, kRed, kRed};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(other.Pixel(x, 0), expected[x]) << x;

  // Skipped rectangles are limited to the clip; the clip to the image.
  ASSERT_TRUE(mask.BeginRender(image));
  mask.SetRenderClip({-5, 1, 3, 99});
  // The image is 8 x 3, so the left side moves from -5 to 0 and the bottom from 99 to 3. The huge
  // skipped rectangle below may then clear columns 0 to 2 only.
  EXPECT_EQ(mask.ClipRect(), (TRect{0, 1, 3, 3}));
  mask.RenderSkipped({-10, -10, 100, 100});
  for (int x = 0; x < 8; ++x) EXPECT_EQ(image.Pixel(x, 2), x < 3 ? 0u : 0xC0102030u) << x;
}

TEST(MaskRendererTest, ShapeOutsideTheImageClearsTheClip) {
  TRaster32 image = Filled(6, 6, kRed);
  TMaskRenderer mask;
  // The shape misses the clip, so no pixel in it has coverage. The clearing depends on the
  // rasterizer reporting those rows as skipped, which it does for renderers whose WantsSkipped is
  // true.
  Rasterize(image, {RectanglePath(20.0, 20.0, 30.0, 30.0)}, {1, 1, 5, 5}, mask, TFillRule::frNonZero);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      const bool inClip = x >= 1 && x < 5 && y >= 1 && y < 5;
      EXPECT_EQ(image.Pixel(x, y), inClip ? 0u : kRed) << x << "," << y;
    }
  }
  // A shape inside keeps its pixels and clears around them.
  TRaster32 second = Filled(6, 6, kRed);
  // The mask renderer from the first fill is used again on another image with another clip, so
  // nothing may carry over from the earlier one.
  Rasterize(second, {RectanglePath(2.0, 2.0, 4.0, 4.0)}, second.Bounds(), mask, TFillRule::frNonZero);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      const bool inside = x >= 2 && x < 4 && y >= 2 && y < 4;
      EXPECT_EQ(second.Pixel(x, y), inside ? kRed : 0u) << x << "," << y;
    }
  }
}

TEST(IndexMappingTest, MapsOntoTheTable) {
  struct Case { std::int32_t i, clamp, mirror, repeat; };
  // n = 4
  const Case cases[] = {{-5, 0, 2, 3}, {-1, 0, 1, 3}, {0, 0, 0, 0}, {3, 3, 3, 3},
                        {4, 3, 3, 0}, {5, 3, 2, 1}, {8, 3, 0, 0}, {11, 3, 3, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(ClampIndex(c.i, 4), c.clamp) << c.i;
    EXPECT_EQ(MirrorIndex(c.i, 4), c.mirror) << c.i;
    EXPECT_EQ(RepeatIndex(c.i, 4), c.repeat) << c.i;
  }
  struct FracCase { double f; std::int32_t clamp, mirror, repeat; };
  // n = 11
  const FracCase fracs[] = {{-0.25, 0, 0, 7}, {0, 0, 0, 0},    {0.25, 2, 2, 2},
                            {0.5, 5, 5, 5},   {1.25, 10, 7, 2}, {2.5, 10, 5, 5},
                            {NAN, 10, 10, 10}, {1e300, 10, 10, 10}};
  for (const FracCase& c : fracs) {
    EXPECT_EQ(ClampFraction(11, c.f), c.clamp) << c.f;
    EXPECT_EQ(MirrorFraction(11, c.f), c.mirror) << c.f;
    EXPECT_EQ(RepeatFraction(11, c.f), c.repeat) << c.f;
  }
}

TEST(ColorStopsTest, BlendColorsByMask) {
  // The mask is the weight of the second colour: 0 gives the first, 255 the second, and 128 leaves
  // 0x7F of red and 0x80 of blue.
  EXPECT_EQ(BlendColorsByMask(kRed, kBlue, 0), kRed);
  EXPECT_EQ(BlendColorsByMask(kRed, kBlue, 255), kBlue);
  EXPECT_EQ(BlendColorsByMask(kRed, kBlue, 128), 0xFF7F0080u);
  // A transparent end only fades the other one.
  EXPECT_EQ(BlendColorsByMask(kRed, 0x000000FF, 64), 0xBFFF0000u);
  EXPECT_EQ(BlendColorsByMask(0x00000000, 0x800000FF, 128), 0x400000FFu);
}

TEST(ColorStopsTest, BuildColorTable) {
  // Fewer than two stops or a size of zero gives an empty table, and a size of one gives the first
  // colour.
  EXPECT_TRUE(BuildColorTable({{0, kRed}}, 10).empty());
  EXPECT_TRUE(BuildColorTable({{0, kRed}, {1, kBlue}}, 0).empty());
  EXPECT_EQ(BuildColorTable({{0, kRed}, {1, kBlue}}, 1), (raster::TArrayOfColor32{kRed}));
  const raster::TArrayOfColor32 two = BuildColorTable({{0, kRed}, {1, kBlue}}, 3);
  EXPECT_EQ(two, (raster::TArrayOfColor32{kRed, 0xFF7F0080, kBlue}));
  // Three stops with a hard edge (a zero-length segment) at 0.5.
  const raster::TArrayOfColor32 hard =
      BuildColorTable({{0, kRed}, {0.5, kRed}, {0.5, kBlue}, {1, kBlue}}, 5);
  // The five entries stand at 0, 0.25, 0.5, 0.75 and 1. The one exactly on the edge takes the
  // colour of the earlier stop, red.
  EXPECT_EQ(hard, (raster::TArrayOfColor32{kRed, kRed, kRed, kBlue, kBlue}));
}

TEST(ColorStopsTest, InsertAndReverse) {
  TLinearGradientRenderer r;
  r.InsertColorStop(0.5, kGreen);  // no stops yet: nothing
  EXPECT_TRUE(r.GradientColors().empty());
  r.SetParameters(kRed, kBlue, TGradientFillStyle::gfsClamp);
  // Offsets at or beyond an end recolour the end stop instead of adding one: 1.5 changes the last
  // colour and 0 the first. Offsets between the ends are sorted in, and a repeated offset goes
  // after its equal, which makes hard edges possible. Two end stops and three inserted ones make
  // the five expected.
  r.InsertColorStop(1.5, kGreen);
  EXPECT_EQ(r.GradientColors().back().color, kGreen);
  r.InsertColorStop(0, 0xFF111111);
  EXPECT_EQ(r.GradientColors().front().color, 0xFF111111u);
  r.InsertColorStop(0.4, 0xFF222222);
  r.InsertColorStop(0.4, 0xFF333333);
  r.InsertColorStop(0.2, 0xFF444444);
  const std::vector<std::pair<double, TColor32>> expected = {
      {0, 0xFF111111}, {0.2, 0xFF444444}, {0.4, 0xFF222222}, {0.4, 0xFF333333}, {1, kGreen}};
  ASSERT_EQ(r.GradientColors().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_DOUBLE_EQ(r.GradientColors()[i].offset, expected[i].first) << i;
    EXPECT_EQ(r.GradientColors()[i].color, expected[i].second) << i;
  }
  TArrayOfGradientColor stops = {{0, kRed}, {0.3, kGreen}, {1, kBlue}};
  // Reversing turns the order round and replaces each offset by 1 minus itself, so the middle stop
  // moves from 0.3 to 0.7.
  ReverseColorStops(stops);
  EXPECT_EQ(stops[0].color, kBlue);
  EXPECT_DOUBLE_EQ(stops[1].offset, 0.7);
  EXPECT_DOUBLE_EQ(stops[2].offset, 1);
  r.Clear();
  EXPECT_TRUE(r.GradientColors().empty());
}

// Paints a whole image through a renderer at full coverage.
TRaster32 PaintAll(TCustomRenderer& renderer, int w, int h) {
  TRaster32 image(w, h);
  // The rectangle's sides fall on pixel borders, so each pixel has full coverage. The image starts
  // transparent, so the result shows the renderer's own colours.
  FillPathsWith(image, {RectanglePath(0.0, 0.0, double(w), double(h))}, TFillRule::frNonZero, &renderer);
  return image;
}

TEST(LinearGradientTest, TableAndSpreadModes) {
  struct Case { TGradientFillStyle style; TColor32 at100; };
  for (const Case c : {Case{TGradientFillStyle::gfsClamp, kBlue}, Case{TGradientFillStyle::gfsRepeat, kRed},
                       Case{TGradientFillStyle::gfsMirror, kBlue}}) {
    TLinearGradientRenderer r;
    r.SetParameters({0, 0}, {100, 0}, kRed, kBlue, c.style);
    const TRaster32 image = PaintAll(r, 110, 2);
    // A length of 100 pixels gives 100 table entries, read by x: pixel 99 takes the last one.
    // Pixel 100 is the first beyond the table, where clamping stays blue and repeating returns to
    // red. Mirroring shows entry 99 again, so pixel 101 matches pixel 98.
    EXPECT_EQ(r.ColorsCount(), 100);
    EXPECT_EQ(image.Pixel(0, 1), kRed);
    EXPECT_EQ(image.Pixel(99, 1), kBlue);
    EXPECT_EQ(image.Pixel(100, 0), c.at100) << int(c.style);
    if (c.style == TGradientFillStyle::gfsMirror) {
      EXPECT_EQ(image.Pixel(101, 0), image.Pixel(98, 0));
    }
  }
}

TEST(LinearGradientTest, BackwardsEqualsReversedStops) {
  TLinearGradientRenderer backwards;
  backwards.SetParameters({100, 10}, {0, 40}, kRed, kBlue, TGradientFillStyle::gfsClamp);
  backwards.InsertColorStop(0.3, kGreen);
  TLinearGradientRenderer forwards;
  // The same line from its other end, with the colours swapped and the middle stop at 1 - 0.3 =
  // 0.7. Both renderers must paint identical pixels.
  forwards.SetParameters({0, 40}, {100, 10}, kBlue, kRed, TGradientFillStyle::gfsClamp);
  forwards.InsertColorStop(0.7, kGreen);
  const TRaster32 a = PaintAll(backwards, 120, 50);
  const TRaster32 b = PaintAll(forwards, 120, 50);
  EXPECT_TRUE(std::equal(a.Pixels().begin(), a.Pixels().end(), b.Pixels().begin()));
  // Rendering again keeps the stops as they were.
  const TRaster32 again = PaintAll(backwards, 120, 50);
  EXPECT_TRUE(std::equal(a.Pixels().begin(), a.Pixels().end(), again.Pixels().begin()));
}

TEST(LinearGradientTest, VerticalUsesColumnOffsets) {
  TLinearGradientRenderer r;
  r.SetParameters({0, 0}, {0, 50}, kRed, kBlue, TGradientFillStyle::gfsClamp);
  const TRaster32 image = PaintAll(r, 4, 60);
  EXPECT_TRUE(r.IsVertical());
  EXPECT_EQ(image.Pixel(2, 0), kRed);
  EXPECT_EQ(image.Pixel(3, 49), r.Colors()[49]);
  // Row 55 lies past the 50 pixel gradient, so clamping holds it at the last entry, 49.
  EXPECT_EQ(image.Pixel(3, 55), r.Colors()[49]);
  EXPECT_EQ(image.Pixel(0, 25), r.Colors()[25]);
  TLinearGradientRenderer point;
  point.SetParameters({5, 5}, {5, 5}, kRed, kBlue, TGradientFillStyle::gfsClamp);
  TRaster32 target(4, 4);
  // A gradient whose two points coincide has no direction, so it refuses to begin.
  EXPECT_FALSE(point.BeginRender(target));
}

TEST(RadialGradientTest, FocusAtCentreGivesDistanceOverRadius) {
  TSvgRadialGradientRenderer r;
  r.SetParameters(TRect{0, 0, 100, 100}, TPoint{50, 50}, kRed, kBlue, TGradientFillStyle::gfsClamp);
  const TRaster32 image = PaintAll(r, 100, 100);
  ASSERT_EQ(r.ColorsCount(), 143);  // Ceil(hypot(100, 100)) + 1
  const TColor32* colors = r.Colors().data();
  EXPECT_EQ(image.Pixel(50, 50), kRed);
  // Distances are measured from whole pixel coordinates, with no half pixel added: (75, 50) lies
  // 25 from the focus, and 25 / 50 = 0.5.
  EXPECT_EQ(image.Pixel(75, 50), colors[71]);  // f = 0.5 -> Round(0.5 * 142)
  EXPECT_EQ(image.Pixel(50, 75), colors[71]);  // on the vertical through the focus
  EXPECT_EQ(image.Pixel(50, 10), colors[ClampFraction(143, 0.8)]);
  EXPECT_EQ(image.Pixel(2, 2), kBlue);  // outside the ellipse
  // The distance is hypot(10, 30) = 31.62, so f is about 0.632, and 0.632 * 142 = 89.8 rounds to
  // 90.
  EXPECT_EQ(image.Pixel(60, 80), colors[90]);  // f = sqrt(1000) / 50
}

TEST(RadialGradientTest, OffCentreFocus) {
  TSvgRadialGradientRenderer r;
  r.SetParameters(TRect{0, 0, 100, 60}, TPoint{30, 30}, kRed, kBlue, TGradientFillStyle::gfsClamp);
  const TRaster32 image = PaintAll(r, 100, 60);
  ASSERT_EQ(r.ColorsCount(), 118);  // Ceil(hypot(60, 100)) + 1
  EXPECT_EQ(image.Pixel(30, 30), kRed);                // at the focus
  // On the ray through (75, 30) the ellipse is reached at x = 100: f = 45 / 70.
  EXPECT_EQ(image.Pixel(75, 30), r.Colors()[75]);
}

TEST(GradientTest, PartialCoverageBlendsOverTheBackground) {
  TRaster32 image = Filled(4, 1, kGreen);
  TLinearGradientRenderer r;
  // Over four pixels the table has one entry for each x, and its alpha falls from 0xFF to 0x80.
  // The blend must therefore use both the entry's alpha and the coverage.
  r.SetParameters({0, 0}, {4, 0}, 0xFFFF0000, 0x800000FF, TGradientFillStyle::gfsClamp);
  ASSERT_TRUE(r.BeginRender(image));
  const std::uint8_t alphas[4] = {100, 0, 255, 200};
  r.RenderSpan(0, 3, 0, alphas);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(image.Pixel(x, 0), raster::BlendOver(kGreen, WithCoverage(r.Colors()[std::size_t(x)], alphas[x]))) << x;
  }
}

TEST(RadialGradientTest, EmptyEllipseCannotBegin) {
  TSvgRadialGradientRenderer r;
  // Left and right are both 10, so the ellipse has no width to divide by.
  r.SetParameters(TRect{10, 10, 10, 40}, TPoint{10, 20}, kRed, kBlue, TGradientFillStyle::gfsRepeat);
  TRaster32 image(8, 8);
  EXPECT_FALSE(r.BeginRender(image));
}

TEST(ImageRendererTest, TileStyles) {
  TRaster32 brush(2, 2);
  // Four distinct opaque colours, so each painted pixel tells which brush pixel it came from.
  const TColor32 b00 = 0xFF000001, b10 = 0xFF000002, b01 = 0xFF000003, b11 = 0xFF000004;
  brush.SetPixel(0, 0, b00);
  brush.SetPixel(1, 0, b10);
  brush.SetPixel(0, 1, b01);
  brush.SetPixel(1, 1, b11);
  TImageRenderer repeat(TTileFillStyle::tfsRepeat, brush);
  const TRaster32 image = PaintAll(repeat, 5, 5);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(image.Pixel(x, y), brush.Pixel(x % 2, y % 2)) << x << "," << y;
  }
  // Offset moves the tiling origin; mirror styles reflect every other tile.
  TRaster32 wide(3, 1);
  for (int x = 0; x < 3; ++x) wide.SetPixel(x, 0, 0xFF000010u + TColor32(x));
  TImageRenderer mirror(TTileFillStyle::tfsMirrorHorz, wide);
  // With the origin at x = 1, image column 0 reads brush index -1, which mirrors to 1. Columns 1
  // to 3 show the tile as it is, and columns 4 to 6 show it reversed.
  mirror.SetOffset({1, 0});
  const TRaster32 m = PaintAll(mirror, 8, 1);
  const int columns[8] = {1, 0, 1, 2, 2, 1, 0, 0};  // brush column of x - 1 mirrored
  for (int x = 0; x < 8; ++x) EXPECT_EQ(m.Pixel(x, 0), wide.Pixel(columns[x], 0)) << x;
  TImageRenderer rotated(TTileFillStyle::tfsRotate180, brush);
  const TRaster32 rot = PaintAll(rotated, 4, 4);
  // Tile (1, 1) is reflected along both axes, so its first pixel shows the brush's last one and
  // its last pixel the first.
  EXPECT_EQ(rot.Pixel(2, 2), b11);
  EXPECT_EQ(rot.Pixel(3, 3), b00);
  TImageRenderer empty(TTileFillStyle::tfsRepeat);
  TRaster32 target(2, 2);
  // No brush image was given, so there is nothing to tile.
  EXPECT_FALSE(empty.BeginRender(target));
}

TEST(RendererCacheTest, HandsOutItsRenderers) {
  TCustomRendererCache cache;
  TColorRenderer& r = cache.GetColorRenderer(0x80FF0000);
  // The cache hands out its own renderer, not a copy, so the reference is valid only as long as
  // the cache lives.
  EXPECT_EQ(&r, &cache.ColorRenderer());
  // The packed colour is split: Color holds the lower 24 bits and Alpha the top byte. Setting it
  // leaves the cache's aliased renderer at colour 0.
  EXPECT_EQ(r.Color(), 0xFF0000u);
  EXPECT_EQ(r.Alpha(), 0x80);
  EXPECT_EQ(cache.AliasedColorRenderer().Color(), 0u);
  EXPECT_TRUE(cache.MaskRenderer().WantsSkipped());
}

}  // namespace
}  // namespace engine::vector
