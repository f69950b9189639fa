#include <engine/vector/Stroke.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include <engine/vector/Rasterizer.h>
#include <engine/vector/Renderers.h>

namespace engine::vector {
namespace {

using raster::TColor32;
using raster::TRaster32;

double DistanceToSegment(const TPointD& p, const TPointD& a, const TPointD& b) {
  const TPointD ab = b - a;
  const double len2 = DotProduct(ab, ab);
  const double t = len2 == 0 ? 0 : std::clamp(DotProduct(p - a, ab) / len2, 0.0, 1.0);
  const TPointD q = a + ab * t;
  return std::hypot(p.X - q.X, p.Y - q.Y);
}

double MaxDistance(const TPathD& path, const TPointD& from) {
  double result = 0;
  for (const TPointD& p : path) result = std::max(result, std::hypot(p.X - from.X, p.Y - from.Y));
  return result;
}

double SignedArea(const TPathD& path) {
  double sum = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const TPointD& a = path[i];
    const TPointD& b = path[(i + 1) % path.size()];
    sum += a.X * b.Y - b.X * a.Y;
  }
  return sum / 2;
}

const TPathD kLine = MakePath({0, 10, 100, 10});

TEST(OutlineOpenPathTest, ButtCapsGiveTheRectangle) {
  const TPathD outline = OutlineOpenPath(kLine, TJoinStyle::jsAuto, TEndCap::ecButt, 10, 0, 1);
  EXPECT_EQ(outline, MakePath({0, 15, 0, 5, 100, 5, 100, 15}));
}

TEST(OutlineOpenPathTest, SquareAndRoundCapsExtendByHalfTheWidth) {
  const TPathD square = OutlineOpenPath(kLine, TJoinStyle::jsAuto, TEndCap::ecSquare, 10, 0, 1);
  EXPECT_EQ(square, MakePath({-5, 15, -5, 5, 105, 5, 105, 15}));

  for (const double scale : {1.0, 4.0}) {
    const TPathD round = OutlineOpenPath(kLine, TJoinStyle::jsAuto, TEndCap::ecRound, 10, 0, scale);
    // Each cap: the start point, k - 1 rotated points and the end point, with
    // k = Ceil(pi * stepsPerRadian) from CircleStepCount(5 * scale).
    const double steps = CircleStepCount(5 * scale);
    const int k = int(std::ceil(std::numbers::pi * steps / (2 * std::numbers::pi)));
    EXPECT_EQ(round.size(), std::size_t(2 * (k + 1))) << scale;
    const TRectD bounds = PathBoundsD(round);
    EXPECT_NEAR(bounds.Left, -5, 0.5);  // the cap is a polygon: its tip may lie on a chord
    EXPECT_NEAR(bounds.Right, 105, 0.5);
    for (const TPointD& p : round) EXPECT_NEAR(DistanceToSegment(p, kLine[0], kLine[1]), 5, 1e-9);
  }
}

TEST(OutlineOpenPathTest, MiterJoinsAndTheirLimit) {
  const TPathD corner = MakePath({0, 0, 50, 0, 50, 50});
  const TPathD miter = OutlineOpenPath(corner, TJoinStyle::jsMiter, TEndCap::ecButt, 10, 4, 1);
  // The outer corner of a right angle is the sharp point (55, -5).
  EXPECT_NE(std::find(miter.begin(), miter.end(), TPointD{55, -5}), miter.end());
  // A right angle's miter is sqrt(2) times the half width: a limit of 1.5
  // keeps it, 1.4 and 1 bevel it.
  EXPECT_EQ(OutlineOpenPath(corner, TJoinStyle::jsMiter, TEndCap::ecButt, 10, 1.5, 1), miter);
  for (const double limit : {1.4, 1.0}) {
    const TPathD cut = OutlineOpenPath(corner, TJoinStyle::jsMiter, TEndCap::ecButt, 10, limit, 1);
    EXPECT_EQ(std::find(cut.begin(), cut.end(), TPointD{55, -5}), cut.end()) << limit;
    EXPECT_EQ(cut, OutlineOpenPath(corner, TJoinStyle::jsButt, TEndCap::ecButt, 10, 4, 1)) << limit;
  }

  // A turn of 170 degrees: dot + 1 is about 0.015, below 2/4^2, so the corner is bevelled.
  const double a = 170 * std::numbers::pi / 180;
  const TPathD hairpin = MakePath({0, 0, 50, 0, 50 + 50 * std::cos(a), 50 * std::sin(a)});
  const TPointD tip{50, 0};
  const TPathD limited = OutlineOpenPath(hairpin, TJoinStyle::jsMiter, TEndCap::ecButt, 10, 4, 1);
  EXPECT_LT(MaxDistance(limited, tip), 60);  // only the cap ends lie far away
  double nearTip = 0;
  for (const TPointD& p : limited) {
    const double d = std::hypot(p.X - tip.X, p.Y - tip.Y);
    if (p.X > 45) nearTip = std::max(nearTip, d);
  }
  EXPECT_LT(nearTip, 10);  // bevelled within about the half width
  const TPathD unlimited = OutlineOpenPath(hairpin, TJoinStyle::jsMiter, TEndCap::ecButt, 10, 20, 1);
  EXPECT_GT(MaxDistance(unlimited, tip) - MaxDistance(limited, tip), 0);
  bool farTip = false;
  for (const TPointD& p : unlimited) farTip = farTip || (p.X > 80);  // miter tip 5/sin(5 deg) ~ 57 out
  EXPECT_TRUE(farTip);
}

// Corners of `angle` degrees between the two segments: the miter stays while
// 1 / sin(angle / 2) is within the limit, otherwise the corner is a bevel.
struct MiterCase {
  const char* name;
  double angle, limit;
  bool keepsMiter;
};
constexpr MiterCase kMiterCases[] = {
    {"Sharp20DefaultLimit", 20, 4, false}, {"Sharp30DefaultLimit", 30, 4, true},
    {"Right90Limit1_3", 90, 1.3, false},   {"Right90Limit1_5", 90, 1.5, true},
};
class MiterLimitTest : public testing::TestWithParam<MiterCase> {};
TEST_P(MiterLimitTest, KeepsTheMiterOrBevels) {
  const MiterCase& c = GetParam();
  const double a = (180 - c.angle) * std::numbers::pi / 180;  // turn of the second segment
  const TPathD corner = MakePath({0, 0, 50, 0, 50 + 50 * std::cos(a), 50 * std::sin(a)});
  const TPathD miter = OutlineOpenPath(corner, TJoinStyle::jsMiter, TEndCap::ecButt, 10, c.limit, 1);
  const TPathD bevel = OutlineOpenPath(corner, TJoinStyle::jsButt, TEndCap::ecButt, 10, c.limit, 1);
  const double miterLength = 5 / std::sin(c.angle * std::numbers::pi / 360);
  bool hasTip = false;
  for (const TPointD& p : miter) hasTip = hasTip || std::abs(std::hypot(p.X - 50, p.Y) - miterLength) < 1e-6;
  EXPECT_EQ(hasTip, c.keepsMiter);
  if (!c.keepsMiter) {
    EXPECT_EQ(miter, bevel);
  }
}
INSTANTIATE_TEST_SUITE_P(Cases, MiterLimitTest, testing::ValuesIn(kMiterCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OutlineOpenPathTest, HairlinesSimplifyJoinsAndCaps) {
  const TPathD corner = MakePath({0, 0, 20, 0, 20, 20});
  // Half width 0.75 at scale 1: round joins become bevels, round caps square caps.
  const TPathD thin = OutlineOpenPath(corner, TJoinStyle::jsRound, TEndCap::ecRound, 1.5, 0, 1);
  const TPathD bevelSquare = OutlineOpenPath(corner, TJoinStyle::jsButt, TEndCap::ecSquare, 1.5, 0, 1);
  EXPECT_EQ(thin, bevelSquare);
  // At scale 4 the same line keeps its round shapes.
  const TPathD scaled = OutlineOpenPath(corner, TJoinStyle::jsRound, TEndCap::ecRound, 1.5, 0, 4);
  EXPECT_GT(scaled.size(), thin.size());
}

TEST(OutlineOpenPathTest, SinglePointsAndNothing) {
  // A line shorter than a tenth of a pixel shows its caps only.
  const TPathD point = MakePath({10, 10, 10.05, 10});
  const TPathD dot = OutlineOpenPath(point, TJoinStyle::jsAuto, TEndCap::ecRound, 4, 0, 1);
  ASSERT_GE(dot.size(), 4u);
  for (const TPointD& p : dot) EXPECT_NEAR(std::hypot(p.X - 10, p.Y - 10), 2, 1e-9);
  EXPECT_EQ(OutlineOpenPath(point, TJoinStyle::jsAuto, TEndCap::ecSquare, 4, 0, 1), RectanglePath(8.0, 8.0, 12.0, 12.0));
  EXPECT_TRUE(OutlineOpenPath(point, TJoinStyle::jsAuto, TEndCap::ecButt, 4, 0, 1).empty());
  EXPECT_TRUE(OutlineOpenPath(kLine, TJoinStyle::jsAuto, TEndCap::ecButt, 0, 0, 1).empty());
  EXPECT_TRUE(OutlineOpenPath({}, TJoinStyle::jsAuto, TEndCap::ecButt, 2, 0, 1).empty());
}

TEST(OutlineClosedPathTest, RingOrSinglePolygon) {
  const TPathsD ring = OutlinePaths({RectanglePath(0.0, 0.0, 100.0, 100.0)}, 10, TJoinStyle::jsMiter,
                                    TEndCap::ecPolygon, 4, 1);
  ASSERT_EQ(ring.size(), 2u);
  EXPECT_EQ(PathBoundsD(ring[0]), (TRectD{-5, -5, 105, 105}));
  // The inner ring runs backwards (its corners loop through the vertices).
  EXPECT_NEAR(SignedArea(ring[0]), 110.0 * 110, 1e-6);
  EXPECT_NEAR(SignedArea(ring[1]), -90.0 * 90 + 4 * 25, 1e-6);  // with the corner loops
  // Filled non-zero, the two polygons make a frame.
  TRaster32 image(120, 120);
  FillPaths(image, TranslatePath(ring, 10, 10), TFillRule::frNonZero, 0xFF000000);
  EXPECT_EQ(raster::AlphaOf(image.Pixel(12, 60)), 255);
  EXPECT_EQ(raster::AlphaOf(image.Pixel(60, 60)), 0);
  EXPECT_EQ(raster::AlphaOf(image.Pixel(60, 112)), 255);
  EXPECT_EQ(raster::AlphaOf(image.Pixel(6, 6)), 255);     // outer miter corner
  EXPECT_EQ(raster::AlphaOf(image.Pixel(14, 14)), 255);   // inner corner of the frame
  EXPECT_EQ(raster::AlphaOf(image.Pixel(16, 16)), 0);
  EXPECT_EQ(raster::AlphaOf(image.Pixel(4, 4)), 0);

  const TPathsD small = OutlinePaths({RectanglePath(0.0, 0.0, 8.0, 8.0)}, 10, TJoinStyle::jsMiter,
                                     TEndCap::ecPolygon, 4, 1);
  ASSERT_EQ(small.size(), 1u);
  EXPECT_EQ(PathBoundsD(small[0]), (TRectD{-5, -5, 13, 13}));
}

TEST(OutlineClosedPathTest, TwoPointPathIsAStadium) {
  const TPathsD outline = OutlinePaths({MakePath({0, 0, 20, 0})}, 4, TJoinStyle::jsRound, TEndCap::ecPolygon, 0, 1);
  ASSERT_EQ(outline.size(), 1u);
  EXPECT_GT(outline[0].size(), 8u);
  for (const TPointD& p : outline[0]) EXPECT_NEAR(DistanceToSegment(p, {0, 0}, {20, 0}), 2, 1e-9);
  const TRectD bounds = PathBoundsD(outline[0]);
  EXPECT_NEAR(bounds.Left, -2, 0.25);
  EXPECT_NEAR(bounds.Right, 22, 0.25);
}

TEST(OutlineClosedPathTest, HairlineClosedPathsUseBevels) {
  const TPathD triangle = MakePath({0, 0, 30, 0, 15, 20});
  const TPathD normals = ClosedPathNormals(triangle);
  // |delta| * scale below 1: every join is a bevel, whatever was asked.
  EXPECT_EQ(OffsetClosedPath(triangle, normals, 0.4, TJoinStyle::jsRound, 0, 1),
            OffsetClosedPath(triangle, normals, 0.4, TJoinStyle::jsButt, 0, 1));
  EXPECT_EQ(OffsetClosedPath(triangle, normals, 0.4, TJoinStyle::jsRound, 0, 1).size(), 6u);
  EXPECT_GT(OffsetClosedPath(triangle, normals, 0.4, TJoinStyle::jsRound, 0, 4).size(), 6u);
  EXPECT_TRUE(OffsetClosedPath(MakePath({1, 1}), normals, 2, TJoinStyle::jsRound, 0, 1).empty());
}

TEST(OutlineClosedPathTest, ThinOffsetsWidenToAQuarterPixelOnly) {
  const TPathD square = RectanglePath(0.0, 0.0, 10.0, 10.0);
  const TPathD normals = ClosedPathNormals(square);
  // At scale 4 an offset of 0.1 (0.4 pixels) is kept; at scale 1 it widens to 0.25.
  EXPECT_EQ(PathBoundsD(OffsetClosedPath(square, normals, 0.1, TJoinStyle::jsMiter, 4, 4)),
            (TRectD{-0.1, -0.1, 10.1, 10.1}));
  EXPECT_EQ(PathBoundsD(OffsetClosedPath(square, normals, 0.1, TJoinStyle::jsMiter, 4, 1)),
            (TRectD{-0.25, -0.25, 10.25, 10.25}));
  EXPECT_EQ(PathBoundsD(OffsetClosedPath(square, normals, 0.01, TJoinStyle::jsMiter, 4, 5)),
            (TRectD{-0.05, -0.05, 10.05, 10.05}));
}

TEST(OutlinePathsTest, NearPointsAreMeasuredInPixels) {
  // A corner 0.05 units long is 5 pixels at scale 100: it is kept, open and closed.
  const TPathD corner = MakePath({0, 0, 0.05, 0, 0.05, 0.05});
  const TPathsD open = OutlinePaths({corner}, 0.01, TJoinStyle::jsMiter, TEndCap::ecButt, 4, 100);
  ASSERT_EQ(open.size(), 1u);
  const TRectD b = PathBoundsD(open[0]);
  EXPECT_NEAR(b.Left, 0, 1e-9);
  EXPECT_NEAR(b.Top, -0.005, 1e-9);
  EXPECT_NEAR(b.Right, 0.055, 1e-9);
  EXPECT_NEAR(b.Bottom, 0.05, 1e-9);
  // Closed: a ring around the triangle, its right edge half the width out.
  const TPathsD closed = OutlinePaths({corner}, 0.01, TJoinStyle::jsButt, TEndCap::ecPolygon, 4, 100);
  ASSERT_EQ(closed.size(), 2u);
  EXPECT_NEAR(PathBoundsD(closed[0]).Right, 0.055, 1e-9);
  // At scale 1 the points are closer than a tenth of a pixel: merged into a dot.
  EXPECT_NE(PathBoundsD(OutlinePaths({corner}, 0.01, TJoinStyle::jsMiter, TEndCap::ecButt, 4, 1)[0]), b);
  // A small circle stroked at a large scale is a ring of the line's width.
  const TPathsD ring = OutlinePaths({EllipsePath(TRectD{0.2, 0.2, 0.8, 0.8}, 200.0)}, 0.05,
                                    TJoinStyle::jsMiter, TEndCap::ecPolygon, 4, 200);
  ASSERT_EQ(ring.size(), 2u);
  EXPECT_NEAR(PathBoundsD(ring[0]).Left, 0.175, 1e-3);
  EXPECT_NEAR(PathBoundsD(ring[0]).Right, 0.825, 1e-3);
}

TEST(OutlineClosedPathTest, ConcaveCornersAreRoundOnTheInnerRingToo) {
  // An L shape (clockwise); its concave vertex (40, 40) turns the other way,
  // so the negative offset carries the round join there.
  const TPathD shape = MakePath({0, 0, 100, 0, 100, 40, 40, 40, 40, 100, 0, 100});
  const TPathD normals = ClosedPathNormals(shape);
  const TPathD round = OffsetClosedPath(shape, normals, -10, TJoinStyle::jsRound, 0, 1);
  const TPathD bevel = OffsetClosedPath(shape, normals, -10, TJoinStyle::jsButt, 0, 1);
  // CircleStepCount(10) steps per turn: Ceil(pi/2 * steps / 2pi) = 4, three points between.
  EXPECT_EQ(round.size(), bevel.size() + 3);
  // The arc runs from (40, 30) to (30, 40) around the vertex.
  int onArc = 0;
  for (const TPointD& p : round) {
    if (std::abs(std::hypot(p.X - 40, p.Y - 40) - 10) < 1e-9 && p.X <= 40 + 1e-9 && p.Y <= 40 + 1e-9) ++onArc;
  }
  EXPECT_EQ(onArc, 5);
}

TEST(OutlinePathsTest, OnePerOpenPathAndDotsForSinglePoints) {
  const TPathsD open = OutlinePaths({kLine, {}, MakePath({5, 5})}, 4, TJoinStyle::jsAuto, TEndCap::ecButt, 0, 1);
  ASSERT_EQ(open.size(), 3u);
  EXPECT_EQ(open[0].size(), 4u);
  EXPECT_TRUE(open[1].empty());
  EXPECT_TRUE(open[2].empty());  // butt caps: a single point shows nothing
  EXPECT_FALSE(OutlinePaths({MakePath({5, 5})}, 4, TJoinStyle::jsAuto, TEndCap::ecRound, 0, 1)[0].empty());
  const TPathsD dot = OutlinePaths({MakePath({5, 5})}, 4, TJoinStyle::jsAuto, TEndCap::ecPolygon, 0, 1);
  ASSERT_EQ(dot.size(), 1u);
  for (const TPointD& p : dot[0]) EXPECT_NEAR(std::hypot(p.X - 5, p.Y - 5), 2, 1e-9);
  EXPECT_TRUE(OutlinePaths({}, 4, TJoinStyle::jsAuto, TEndCap::ecButt, 0, 1).empty());
}

TEST(DashPathTest, CutsAtTheBoundariesAndReportsThePhase) {
  const std::vector<double> pattern{3, 2};
  double phase = 0;
  const TPathsD dashes = DashPath(MakePath({0, 0, 10, 0}), false, pattern, &phase);
  ASSERT_EQ(dashes.size(), 3u);
  EXPECT_EQ(dashes[0], MakePath({0, 0, 3, 0}));
  EXPECT_EQ(dashes[1], MakePath({5, 0, 8, 0}));
  EXPECT_EQ(dashes[2], MakePath({10, 0, 10, 0}));
  EXPECT_DOUBLE_EQ(phase, 0);

  // Continuing over two paths: the phase carries the position.
  phase = 0;
  DashPath(MakePath({0, 0, 4, 0}), false, pattern, &phase);
  EXPECT_DOUBLE_EQ(phase, 4);
  const TPathsD next = DashPath(MakePath({0, 0, 10, 0}), false, pattern, &phase);
  EXPECT_EQ(next[0], MakePath({1, 0, 4, 0}));

  // A closed path also dashes its closing segment.
  const TPathsD closed = DashPath(RectanglePath(0.0, 0.0, 10.0, 10.0), true, std::vector<double>{15, 5}, nullptr);
  ASSERT_EQ(closed.size(), 3u);
  EXPECT_EQ(closed[1], MakePath({10, 10, 10, 10, 0, 10, 0, 5}));  // a boundary on a vertex repeats it
  EXPECT_EQ(closed[2], MakePath({0, 0, 0, 0}));
}

TEST(DashPathTest, NegativePhaseStartsInsideTheGap) {
  const std::vector<double> pattern{3, 2};
  double minusOne = -1;
  double four = 4;
  const TPathsD a = DashPath(MakePath({0, 0, 20, 0}), false, pattern, &minusOne);
  const TPathsD b = DashPath(MakePath({0, 0, 20, 0}), false, pattern, &four);
  EXPECT_EQ(a, b);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a[0], MakePath({1, 0, 4, 0}));
  EXPECT_DOUBLE_EQ(minusOne, four);
}

TEST(DashPathTest, DegenerateInputGivesNothing) {
  const std::vector<double> pattern{3, 2};
  EXPECT_TRUE(DashPath(MakePath({1, 1}), false, pattern, nullptr).empty());
  EXPECT_TRUE(DashPath(MakePath({1, 1, 1, 1, 1, 1}), false, pattern, nullptr).empty());
  EXPECT_TRUE(DashPath(kLine, false, {}, nullptr).empty());
  EXPECT_TRUE(DashPath(kLine, false, std::vector<double>{0, 0}, nullptr).empty());
  EXPECT_TRUE(DashPath(kLine, false, std::vector<double>{-3, -2}, nullptr).empty());
  double hugePhase = 1e300;
  EXPECT_FALSE(DashPath(kLine, false, pattern, &hugePhase).empty());
  // A pattern far finer than the path is cut up to a bound, not forever.
  const TPathsD fine = DashPath(MakePath({0, 0, 1e7, 0}), false, std::vector<double>{1e-3, 1e-3}, nullptr);
  EXPECT_LE(fine.size(), std::size_t(1) << 17);
}

int CountOpaque(const TRaster32& image, int y, int x0, int x1) {
  int n = 0;
  for (int x = x0; x <= x1; ++x) n += raster::AlphaOf(image.Pixel(x, y)) == 255;
  return n;
}

TEST(StrokeDashedPathTest, ZeroEntriesShowTheirCaps) {
  // "0 4" with round caps: dots every 4 pixels; with butt caps: nothing.
  const auto draw = [](TEndCap cap, TJoinStyle join) {
    std::vector<double> pattern{0, 4};
    double phase = 0;
    TRaster32 image(20, 6);
    TCustomRendererCache cache;
    StrokeDashedPath(image, MakePath({2, 3, 19, 3}), pattern, &cache, join, cap, 0xFF000000, 2, phase);
    EXPECT_NEAR(pattern[0] + pattern[1], 4, 1e-12);  // the period is kept
    EXPECT_NEAR(phase, 1, 1e-9);                     // 17 = 4 * 4 + 1
    return image;
  };
  const TRaster32 dots = draw(TEndCap::ecRound, TJoinStyle::jsAuto);
  for (int x : {2, 6, 10, 14, 18}) EXPECT_GT(raster::AlphaOf(dots.Pixel(x, 3)), 128) << x;
  for (int x : {4, 8, 12, 16}) EXPECT_EQ(raster::AlphaOf(dots.Pixel(x, 3)), 0) << x;
  const TRaster32 none = draw(TEndCap::ecButt, TJoinStyle::jsButt);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(raster::AlphaOf(none.Pixel(x, 3)), 0) << x;
}

TEST(StrokeDashedPathTest, PhaseContinuesAcrossPaths) {
  std::vector<double> pattern{4, 4};
  double phase = 0;
  TRaster32 image(16, 8);
  StrokeDashedPaths(image, {MakePath({0, 2, 6, 2}), MakePath({0, 6, 16, 6})}, pattern, nullptr,
                    TJoinStyle::jsButt, TEndCap::ecButt, 0xFF000000, 2, phase);
  EXPECT_EQ(CountOpaque(image, 2, 0, 15), 4);
  // The second path starts 2 units into the gap: dashes at [2,6) and [10,14).
  for (int x = 0; x < 16; ++x) {
    const bool dash = (x >= 2 && x < 6) || (x >= 10 && x < 14);
    EXPECT_EQ(raster::AlphaOf(image.Pixel(x, 6)), dash ? 255 : 0) << x;
  }
}

TEST(StrokePathsTest, FillsTheOutlineNonZero) {
  TRaster32 image(20, 20);
  TColorRenderer renderer(0xFF0000FF);
  // Crossing itself: non-zero fills the crossing too.
  StrokePaths(image, {MakePath({2, 10, 18, 10}), MakePath({10, 2, 10, 18})}, 4, &renderer,
              TJoinStyle::jsMiter, TEndCap::ecButt, 4);
  EXPECT_EQ(image.Pixel(10, 10), 0xFF0000FFu);
  EXPECT_EQ(image.Pixel(3, 9), 0xFF0000FFu);
  EXPECT_EQ(image.Pixel(3, 3), 0u);
  StrokePaths(image, {kLine}, 4, nullptr, TJoinStyle::jsMiter, TEndCap::ecButt, 4);

  // Widths below half a pixel are drawn half a pixel wide.
  TRaster32 thin(10, 10);
  StrokePaths(thin, {MakePath({0, 5, 10, 5})}, 0.1, &renderer, TJoinStyle::jsAuto, TEndCap::ecButt, 0);
  EXPECT_EQ(raster::AlphaOf(thin.Pixel(5, 4)), 79);  // a quarter of rows 4 and 5 each
  EXPECT_EQ(raster::AlphaOf(thin.Pixel(5, 5)), 79);
}

}  // namespace
}  // namespace engine::vector

namespace engine::vector {
namespace {

// Seeded hostile geometry through every entry point: extreme, tiny and
// non-finite coordinates and widths must neither crash nor hang.
TEST(DrawingRobustnessTest, HostileGeometry) {
  std::mt19937 rng(99);
  const double extremes[] = {0, -0.0, 1e-300, 1e-7, 0.5, 3, 47.5, -20, 1e6, -1e9, 1e12, 1e300,
                             std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
  std::uniform_real_distribution<double> normal(-10, 60);
  const auto value = [&] { return rng() % 3 == 0 ? extremes[rng() % 14] : normal(rng); };
  TRaster32 image(48, 48);
  TCustomRendererCache cache;
  TLinearGradientRenderer linear;
  TSvgRadialGradientRenderer radial;
  for (int round = 0; round < 40; ++round) {
    TPathD path;
    for (unsigned n = rng() % 7; n > 0; --n) path.push_back({value(), value()});
    const double width = value();
    const auto join = static_cast<TJoinStyle>(rng() % 5);
    const auto cap = static_cast<TEndCap>(rng() % 4);
    FillPaths(image, {path}, static_cast<TFillRule>(rng() % 4), 0xFF336699, &cache);
    StrokePaths(image, {path}, std::min(std::abs(width), 1e4), &cache.GetColorRenderer(0x80FF0000), join, cap, value());
    // Patterns finer than the pixels are covered by DashPathTest; here they
    // would only make the test slow.
    std::vector<double> pattern{value(), std::max(0.5, std::abs(value())), value()};
    double phase = value();
    StrokeDashedPath(image, path, pattern, &cache, join, cap, 0xFF00FF00, std::min(std::abs(width), 8.0), phase);
    linear.SetParameters({value(), value()}, {value(), value()}, 0xFFFF0000, 0xFF0000FF,
                         static_cast<TGradientFillStyle>(rng() % 3));
    FillPathsWith(image, {path}, TFillRule::frNonZero, &linear);
    const int l = int(rng() % 60) - 10;
    const int t = int(rng() % 60) - 10;
    radial.SetParameters(TRect{l, t, l + int(rng() % 200), t + int(rng() % 200)},
                         TPoint{int(rng() % 100) - 20, int(rng() % 100) - 20}, 0xFFFF0000, 0x000000FF,
                         static_cast<TGradientFillStyle>(rng() % 3));
    FillPathsWith(image, {path}, TFillRule::frEvenOdd, &radial);
    Rasterize(image, {path}, TRect{l, t, l + 30, t + 30}, cache.MaskRenderer(), TFillRule::frNonZero);
  }
  SUCCEED();
}

}  // namespace
}  // namespace engine::vector
