/*
 * Checks the polygon rasterizer by the alpha values it hands to a renderer, and the fill functions
 * by the pixels they leave. Record fills paths through a renderer that stores its spans instead of
 * painting them, then copies the result into a TCoverage for the tests to query. Expected alphas
 * follow one rule: covered area times 318, truncated and capped at 255. The random polygon test
 * works out that area independently, and the comb test compares one full fill with fills of its
 * two halves. Skipped rows are checked by counting the visits to each row.
 */
#include <engine/vector/Rasterizer.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <engine/vector/Renderers.h>

namespace engine::vector {
namespace {

using raster::TRaster32;

// Records the coverage the rasterizer hands over (spans and skipped rows)
// instead of painting, so that tests see exact alpha values.
class TRecordingRenderer : public TCustomRenderer {
public:
  explicit TRecordingRenderer(bool wantsSkipped = false) : fWantsSkipped(wantsSkipped) {}

  // Sizes and zeroes the buffers for this image, so At and RowVisits may be called only after a
  // fill has begun. fSkipsSpanClip is not reset here: once false it stays false, so a test that
  // checks it needs a new renderer for each fill.
  bool BeginRender(TRaster32& image) override {
    fWidth = image.Width();
    fAlpha.assign(std::size_t(image.Width()) * image.Height(), 0);
    fRowVisits.assign(std::size_t(image.Height()), 0);
    return TCustomRenderer::BeginRender(image);
  }
  // Both ends of the span are inclusive, and alphas[0] belongs to x1, not to column 0. Values
  // overwrite what was stored, so a row delivered twice would not show in the alphas; the row
  // counter is what reveals it.
  void RenderSpan(int x1, int x2, int y, const std::uint8_t* alphas) override {
    ASSERT_LE(x1, x2);
    ASSERT_GE(x1, 0);
    ASSERT_LT(x2, ImageWidth());
    ASSERT_GE(y, 0);
    ASSERT_LT(y, ImageHeight());
    for (int x = x1; x <= x2; ++x) {
      At(x, y) = alphas[x - x1];
    }
    ++fRowVisits[std::size_t(y)];
  }
  // Skipped rows must span the whole clip width.
  void RenderSkipped(const TRect& r) override {
    // The clip's right side is exclusive, so its last column is Right - 1. A skipped rectangle
    // passes if it reaches at least that column.
    fSkipsSpanClip = fSkipsSpanClip && r.Left <= fClip.Left && r.Right >= fClip.Right - 1;
    // Bottom counts as an inclusive row here. Limiting the loop to the image keeps the index into
    // fRowVisits valid when the rectangle reaches past it.
    for (int y = std::max(r.Top, 0); y <= std::min(r.Bottom, ImageHeight() - 1); ++y) ++fRowVisits[std::size_t(y)];
  }
  void SetRenderClip(const TRect& clip) override { fClip = clip; }
  bool WantsSkipped() const override { return fWantsSkipped; }

  // Row-major index. Widening y first makes the product a std::size_t rather than an int.
  std::uint8_t& At(int x, int y) { return fAlpha[std::size_t(y) * fWidth + x]; }
  int RowVisits(int y) const { return fRowVisits[std::size_t(y)]; }
  bool SkipsSpanClip() const { return fSkipsSpanClip; }
  int CountNonZero() const {
    return int(std::count_if(fAlpha.begin(), fAlpha.end(), [](std::uint8_t a) { return a != 0; }));
  }

private:
  bool fWantsSkipped;
  int fWidth = 0;
  std::vector<std::uint8_t> fAlpha;
  std::vector<int> fRowVisits;
  TRect fClip;
  bool fSkipsSpanClip = true;
};

// The alpha values one fill produced.
struct TCoverage {
  int width = 0;
  std::vector<std::uint8_t> alpha;
  std::uint8_t At(int x, int y) const { return alpha[std::size_t(y) * width + x]; }
  int CountNonZero() const {
    return int(std::count_if(alpha.begin(), alpha.end(), [](std::uint8_t a) { return a != 0; }));
  }
};

// Fills with the whole image as clip and returns the alphas in row-major order, as TCoverage::At
// expects. Reading back needs the buffer sized by BeginRender, so this relies on Rasterize
// beginning the renderer for empty or invalid input too.
TCoverage Record(int w, int h, const TPathsD& paths, TFillRule rule) {
  TRaster32 image(w, h);
  TRecordingRenderer renderer;
  Rasterize(image, paths, image.Bounds(), renderer, rule);
  TCoverage result{w, {}};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) result.alpha.push_back(renderer.At(x, y));
  }
  return result;
}

TEST(RasterizerTest, IntegerSquareCoversExactlyItsPixels) {
  TCoverage r = Record(20, 20, {RectanglePath(0.0, 0.0, 10.0, 10.0)}, TFillRule::frNonZero);
  // The count catches coverage spilling into column 10 or row 10, which the loop below does not
  // visit: edges at 10.0 must leave those pixels untouched.
  EXPECT_EQ(r.CountNonZero(), 100);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) EXPECT_EQ(r.At(x, y), 255) << x << "," << y;
  }
}

TEST(RasterizerTest, HalfPixelSquareGivesAreaAlphas) {
  TCoverage r = Record(5, 5, {RectanglePath(0.5, 0.5, 2.5, 2.5)}, TFillRule::frNonZero);
  // Corner pixels are covered by a quarter: 0.25 * 318 = 79.5, truncated to 79. Side pixels are
  // half covered: 0.5 * 318 = 159. The centre gives 318, capped at 255.
  const std::uint8_t expected[3][3] = {{79, 159, 79}, {159, 255, 159}, {79, 159, 79}};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(r.At(x, y), expected[y][x]) << x << "," << y;
  }
  EXPECT_EQ(r.CountNonZero(), 9);
}

TEST(RasterizerTest, FullAlphaFromEightyOnePercent) {
  struct Case { double right; std::uint8_t alpha; };
  // The cap is reached between these widths: 0.8 * 318 = 254.4 gives 254, while 0.81 * 318 =
  // 257.58 gives 255.
  for (const Case c : {Case{0.8, 254}, Case{0.81, 255}, Case{0.5, 159}}) {
    TCoverage r = Record(4, 4, {RectanglePath(0.0, 0.0, c.right, 1.0)}, TFillRule::frNonZero);
    EXPECT_EQ(r.At(0, 0), c.alpha) << c.right;
    EXPECT_EQ(r.CountNonZero(), 1);
  }
}

TEST(RasterizerTest, OverlapFollowsFillRule) {
  const TPathsD squares{RectanglePath(0.0, 0.0, 6.0, 6.0), RectanglePath(3.0, 3.0, 9.0, 9.0)};
  TCoverage nonZero = Record(10, 10, squares, TFillRule::frNonZero);
  TCoverage evenOdd = Record(10, 10, squares, TFillRule::frEvenOdd);
  EXPECT_EQ(nonZero.At(4, 4), 255);
  EXPECT_EQ(evenOdd.At(4, 4), 0);
  EXPECT_EQ(evenOdd.At(1, 1), 255);
  EXPECT_EQ(evenOdd.At(7, 7), 255);
  // The squares share columns and rows 3 to 5, which is 9 pixels. Non-zero counts them once (63 in
  // all); even-odd drops them from both squares (54).
  EXPECT_EQ(nonZero.CountNonZero(), 36 + 36 - 9);
  EXPECT_EQ(evenOdd.CountNonZero(), 36 + 36 - 18);
}

TEST(RasterizerTest, OrientationSelectsPositiveOrNegative) {
  // Clockwise as seen with y pointing down: right along the top, then down. That direction winds
  // negatively, so the positive rule leaves it empty, and reversing the path swaps the two
  // results.
  const TPathD clockwise = MakePath({0, 0, 10, 0, 10, 10, 0, 10});
  const TPathD counterClockwise = ReversePath(clockwise);
  struct Case { const TPathD* path; TFillRule rule; std::uint8_t alpha; };
  const Case cases[] = {
      {&clockwise, TFillRule::frNegative, 255},        {&clockwise, TFillRule::frPositive, 0},
      {&counterClockwise, TFillRule::frPositive, 255}, {&counterClockwise, TFillRule::frNegative, 0},
      {&clockwise, TFillRule::frNonZero, 255},         {&counterClockwise, TFillRule::frEvenOdd, 255},
  };
  for (const Case& c : cases) {
    TCoverage r = Record(12, 12, {*c.path}, c.rule);
    EXPECT_EQ(r.At(5, 5), c.alpha) << int(c.rule);
  }
}

TEST(RasterizerTest, PolygonsCrossingTheSidesAreFilledToTheBorder) {
  // x0 and x1 are the first and last filled columns of row 4, both inclusive. The shapes all span
  // y = 2 to 6, so rows 1 and 7 must stay empty.
  struct Case { TPathD path; int x0, x1; };
  const Case cases[] = {
      {RectanglePath(-5.0, 2.0, 5.0, 6.0), 0, 4},
      {RectanglePath(5.0, 2.0, 15.0, 6.0), 5, 9},
      {RectanglePath(-50.0, 2.0, 50.0, 6.0), 0, 9},
      // A slanted edge lying wholly right of the image.
      {MakePath({4, 2, 100, 2, 20, 6, 4, 6}), 4, 9},
      // A slanted edge crossing the left border.
      {MakePath({-30, 2, 6, 2, 6, 6, -10, 6}), 0, 5},
  };
  for (const Case& c : cases) {
    TCoverage r = Record(10, 10, {c.path}, TFillRule::frNonZero);
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= c.x0 && x <= c.x1;
      EXPECT_EQ(r.At(x, 4), inside ? 255 : 0) << "x " << x << " of " << c.x0 << ".." << c.x1;
    }
    EXPECT_EQ(r.At(5, 1), 0);
    EXPECT_EQ(r.At(5, 7), 0);
  }
}

TEST(RasterizerTest, VerticalEdgeWithRoundingNoiseKeepsItsArea) {
  // The left edge is vertical within 1e-15 but straddles x = 3; a second
  // square keeps the working rectangle's left side at 0.
  const TPathD rect = MakePath({2.9999999999999996, 0, 8, 0, 8, 10, 3.0000000000000004, 10});
  TCoverage r = Record(10, 10, {rect, RectanglePath(0.0, 9.0, 1.0, 10.0)}, TFillRule::frNonZero);
  for (int y = 0; y < 10; ++y) {
    // The sliver left of x = 3 is far too thin to reach alpha 1, and what column 3 loses is far
    // less than the 19 percent that full alpha tolerates.
    EXPECT_EQ(r.At(2, y), 0) << y;
    for (int x = 3; x < 8; ++x) EXPECT_EQ(r.At(x, y), 255) << x << "," << y;
  }
}

TEST(RasterizerTest, DegenerateInputDrawsNothing) {
  // In order: no path at all, a path of two points, three points on one horizontal line, a square
  // beyond the 10 x 10 image, and a path with a NaN coordinate.
  const TPathsD cases[] = {
      {},
      {MakePath({1, 1, 8, 8})},
      {MakePath({1, 5, 4, 5, 8, 5})},
      {RectanglePath(20.0, 20.0, 30.0, 30.0)},
      {MakePath({1, 1, std::numeric_limits<double>::quiet_NaN(), 5, 8, 8})},
  };
  for (const TPathsD& paths : cases) {
    EXPECT_EQ(Record(10, 10, paths, TFillRule::frNonZero).CountNonZero(), 0);
  }
}

TEST(RasterizerTest, HugeCoordinatesStayFinite) {
  // Multiplying two of these coordinates would overflow a double to infinity. The square surrounds
  // the image, so all 100 pixels must still come out at full alpha.
  TCoverage r = Record(10, 10, {MakePath({-1e300, -1e300, 1e300, -1e300, 1e300, 1e300, -1e300, 1e300})},
                                TFillRule::frNonZero);
  EXPECT_EQ(r.At(5, 5), 255);
  EXPECT_EQ(r.CountNonZero(), 100);
}

TEST(RasterizerTest, SkipCapableRendererSeesEveryClipRowOnce) {
  TRaster32 image(12, 12);
  const TRect clip{1, 1, 11, 11};
  struct Case { TPathsD paths; TFillRule rule; };
  // Covers a shape inside the clip, one larger than it, one outside it, two shapes with empty rows
  // between them, and an unusable fill rule. The last must still report its rows, because a
  // renderer that clears skipped rows would otherwise leave them as they were.
  const Case cases[] = {
      {{RectanglePath(3.5, 4.5, 7.0, 6.2)}, TFillRule::frNonZero},
      {{RectanglePath(-4.0, -4.0, 30.0, 30.0)}, TFillRule::frNonZero},
      {{RectanglePath(40.0, 40.0, 50.0, 50.0)}, TFillRule::frNonZero},
      {{RectanglePath(2.0, 2.0, 4.0, 4.0), RectanglePath(2.0, 8.0, 4.0, 9.0)}, TFillRule::frEvenOdd},
      {{RectanglePath(3.0, 3.0, 6.0, 6.0)}, static_cast<TFillRule>(9)},
  };
  for (const Case& c : cases) {
    TRecordingRenderer r(true);
    Rasterize(image, c.paths, clip, r, c.rule);
    // Every clip row gets exactly one span or one skip report.
    for (int y = 1; y < 11; ++y) EXPECT_EQ(r.RowVisits(y), 1) << "row " << y;
    EXPECT_TRUE(r.SkipsSpanClip());
  }
}

TEST(RasterizerTest, InvalidFillRuleDrawsNothing) {
  // The square would cover 7 x 7 = 49 pixels under the non-zero rule, so a count of zero is due to
  // the rule value.
  TCoverage r = Record(10, 10, {RectanglePath(1.0, 1.0, 8.0, 8.0)}, static_cast<TFillRule>(4));
  EXPECT_EQ(r.CountNonZero(), 0);
}

// Exact area of a convex polygon inside the unit square at (px, py), by
// clipping against the square's four sides.
double PixelCoverage(const TPathD& polygon, int px, int py) {
  TPathD poly = polygon;
  // One step of Sutherland-Hodgman clipping: keeps the points on the inner side and adds the
  // crossing of each edge that changes sides. intersect runs only when the two ends lie on
  // different sides, so the coordinate difference it divides by is never zero. The result is built
  // in a separate path because a and b refer into poly.
  const auto clip = [&poly](auto inside, auto intersect) {
    TPathD out;
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const TPointD& a = poly[i];
      const TPointD& b = poly[(i + 1) % poly.size()];
      if (inside(a)) out.push_back(a);
      if (inside(a) != inside(b)) out.push_back(intersect(a, b));
    }
    poly = out;
  };
  const auto atX = [](double x) {
    // Captures x by value, since the returned function outlives the call to atX.
    return [x](const TPointD& a, const TPointD& b) {
      return TPointD{x, a.Y + (b.Y - a.Y) * (x - a.X) / (b.X - a.X)};
    };
  };
  const auto atY = [](double y) {
    return [y](const TPointD& a, const TPointD& b) {
      return TPointD{a.X + (b.X - a.X) * (y - a.Y) / (b.Y - a.Y), y};
    };
  };
  clip([&](const TPointD& p) { return p.X >= px; }, atX(px));
  clip([&](const TPointD& p) { return p.X <= px + 1; }, atX(px + 1));
  clip([&](const TPointD& p) { return p.Y >= py; }, atY(py));
  clip([&](const TPointD& p) { return p.Y <= py + 1; }, atY(py + 1));
  // The shoelace formula gives twice the signed area. The absolute value makes both orientations
  // equal, and a polygon clipped away entirely skips the loop and yields 0.
  double area = 0;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const TPointD& a = poly[i];
    const TPointD& b = poly[(i + 1) % poly.size()];
    area += a.X * b.Y - b.X * a.Y;
  }
  return std::abs(area) / 2;
}

TEST(RasterizerTest, MatchesExactAreaOfRandomConvexPolygons) {
  std::mt19937 rng(20261221);
  // Centres from -4 to 28 on a 24 pixel image let polygons hang over the borders. The
  // distributions may produce other numbers with another standard library, which is harmless
  // because the expected area is computed from the same polygon.
  std::uniform_real_distribution<double> centre(-4, 28), radius(1, 14), turn(0.2, 1.6);
  constexpr int kSize = 24;
  for (int round = 0; round < 40; ++round) {
    const TPointD c{centre(rng), centre(rng)};
    const double rad = radius(rng);
    TPathD polygon;
    // Points are placed on a circle in increasing angle and stop before a full turn (6.2 is less
    // than 2 pi), which keeps the polygon convex, as PixelCoverage requires.
    for (double angle = 0; angle < 6.2; angle += turn(rng)) {
      polygon.push_back({c.X + rad * std::cos(angle), c.Y + rad * std::sin(angle)});
    }
    if (polygon.size() < 3) continue;
    if (round % 2 == 1) polygon = ReversePath(polygon);
    TCoverage r = Record(kSize, kSize, {polygon}, TFillRule::frNonZero);
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const double cover = PixelCoverage(polygon, x, y);
        const int expected = std::min(255, int(cover * 318));
        // The reference sums areas in another order: a last-bit difference
        // may move a value across an integer step.
        EXPECT_NEAR(r.At(x, y), expected, 1) << "round " << round << " pixel " << x << "," << y;
      }
    }
  }
}

// The parameter is the number of teeth in the comb.
class BandedFillTest : public testing::TestWithParam<int> {};

TEST_P(BandedFillTest, MatchesFillsOfItsHalves) {
  // A comb of thin teeth spanning the full height: more fragments than one
  // pass stores, so the rows are processed in bands (with many teeth, so many
  // bands that edges jump to each band instead of being walked to it).
  constexpr int kW = 1200;
  constexpr int kH = 1000;
  const int kTeeth = GetParam();
  // The outline runs half a pixel past the top and bottom of the image. Each tooth moves on to the
  // right: with 4400 teeth the spacing is about 0.27, so the next top point at 0.37 still lies
  // beyond the 0.3 where the last tooth ended.
  TPathD comb{{0, kH + 0.5}};
  for (int i = 0; i < kTeeth; ++i) {
    const double x = i * double(kW) / kTeeth;
    comb.push_back({x + 0.1, -0.5});
    comb.push_back({x + 0.3, kH + 0.5});
  }
  TRaster32 image(kW, kH);
  TRecordingRenderer whole;
  Rasterize(image, {comb}, image.Bounds(), whole, TFillRule::frNonZero);
  TRecordingRenderer top;
  Rasterize(image, {comb}, TRect{0, 0, kW, kH / 2}, top, TFillRule::frNonZero);
  TRecordingRenderer bottom;
  Rasterize(image, {comb}, TRect{0, kH / 2, kW, kH}, bottom, TFillRule::frNonZero);
  // Counts differences above one alpha step and asserts once, instead of running an assertion for
  // each of the 1.2 million pixels.
  int mismatches = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const int part = y < kH / 2 ? top.At(x, y) : bottom.At(x, y);
      if (std::abs(part - whole.At(x, y)) > 1) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0);
  // Blank fills would agree with each other too, so this demands that over a quarter of the pixels
  // received coverage.
  EXPECT_GT(whole.CountNonZero(), kW * kH / 4);
}

INSTANTIATE_TEST_SUITE_P(Teeth, BandedFillTest, testing::Values(1200, 4400));

TEST(FillPathsTest, PaintsThroughTheImageSetting) {
  TRaster32 image(6, 6);
  FillPaths(image, {RectanglePath(1.0, 1.0, 3.0, 3.0)}, TFillRule::frNonZero, 0xFF0000FF);
  EXPECT_EQ(image.Pixel(1, 1), 0xFF0000FFu);
  EXPECT_EQ(image.Pixel(3, 3), 0u);

  // Not anti-aliased: half-covered pixels are all or nothing.
  TRaster32 aliased(6, 6);
  aliased.SetAntiAliased(false);
  TCustomRendererCache cache;
  FillPaths(aliased, {RectanglePath(0.5, 0.0, 2.4, 2.0)}, TFillRule::frNonZero, 0x80FF0000, &cache);
  EXPECT_EQ(aliased.Pixel(0, 0), 0x80FF0000u);  // coverage 0.5 -> 159
  EXPECT_EQ(aliased.Pixel(1, 0), 0x80FF0000u);
  EXPECT_EQ(aliased.Pixel(2, 0), 0u);           // coverage 0.4 -> 127

  int changes = 0;
  // The callback counts notifications: a fill that paints reports one change, and a fill with a
  // null renderer reports none.
  image.SetOnChange([&changes](TRaster32&) { ++changes; });
  FillPathsWith(image, {RectanglePath(0.0, 0.0, 2.0, 2.0)}, TFillRule::frNonZero, &cache.GetColorRenderer(0xFF00FF00));
  EXPECT_EQ(image.Pixel(0, 0), 0xFF00FF00u);
  EXPECT_EQ(changes, 1);
  FillPathsWith(image, {RectanglePath(0.0, 0.0, 2.0, 2.0)}, TFillRule::frNonZero, nullptr);
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace engine::vector
