/*
 * Checks the geometry functions from angles and points up through rectangles, paths and shapes to
 * flattened curves. Curve output is judged in two ways: against a dense sampling of the true
 * curve, measured in both directions, and point for point against a plain recursive subdivision.
 * Results that are copied or snapped are compared exactly, while those that pass through
 * trigonometry mostly get a small tolerance. Several tests pass a container as both source and
 * target, or feed in NaN and huge values, to pin down behaviour at the limits. The tests share no
 * mutable state, so they can run in any order.
 */
#include <engine/vector/Geometry.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <engine/Error.h>

namespace engine::vector {
namespace {

constexpr double kPi = std::numbers::pi;

// Distance from pt to the polyline through samples.
double DistanceToPolyline(const TPointD& pt, const TPathD& samples) {
  // With fewer than two samples the loop never runs and the result stays infinite, so a degenerate
  // polyline fails a tolerance check instead of passing it.
  double best = INFINITY;
  for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
    const TPointD a = samples[i], b = samples[i + 1];
    const TPointD ab = b - a;
    const double len2 = DotProduct(ab, ab);
    // t is the position of the foot of the perpendicular along the segment. A zero-length segment
    // uses its start point, which avoids 0 / 0, and the clamp below keeps the foot between the two
    // ends.
    double t = len2 > 0 ? DotProduct(pt - a, ab) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const TPointD q = a + ab * t;
    best = std::min(best, std::hypot(pt.X - q.X, pt.Y - q.Y));
  }
  return best;
}

// Evaluates the Bernstein form at 2001 parameters. Dividing the integer i by 2000.0 makes t
// exactly 0 and 1 at the ends, which a running sum of steps would not guarantee.
TPathD SampleCubic(TPointD a, TPointD b, TPointD c, TPointD d) {
  TPathD out;
  for (int i = 0; i <= 2000; ++i) {
    const double t = i / 2000.0, u = 1 - t;
    out.push_back(a * (u * u * u) + b * (3 * u * u * t) + c * (3 * u * t * t) + d * (t * t * t));
  }
  return out;
}

// The quadratic counterpart of SampleCubic, with the same spacing in t.
TPathD SampleQuad(TPointD a, TPointD b, TPointD c) {
  TPathD out;
  for (int i = 0; i <= 2000; ++i) {
    const double t = i / 2000.0, u = 1 - t;
    out.push_back(a * (u * u) + b * (2 * u * t) + c * (t * t));
  }
  return out;
}

// Largest distance of any point of path from the sampled curve (the 2000-piece
// sampling itself is off the true curve by up to ~2e-5 for curves of size 100).
double MaxDeviation(const TPathD& path, const TPathD& curve) {
  // An empty path yields 0 and would pass any upper limit, so the tests also check end points or
  // point counts.
  double worst = 0;
  for (const TPointD& pt : path) worst = std::max(worst, DistanceToPolyline(pt, curve));
  return worst;
}

// Largest distance of the curve from the flattened polyline (chord error).
double ChordError(const TPathD& path, const TPathD& curve) { return MaxDeviation(curve, path); }

// ---- Angles ------------------------------------------------------------------

struct AngleCase {
  // Becomes the test name suffix, so it must be unique within the suite and hold just letters,
  // digits or underscores.
  const char* name;
  double angle, tolerance, expected;
};
// The expected results lie in (-pi, pi]. The tolerance pi / 360 is about 0.0087 and pi / 1440
// about 0.0022, which is why 0.004 snaps to 0 with the first and stays as it is with the second.
// -3.14 lies within 0.0016 of -pi and comes out as +pi.
const AngleCase kAngleCases[] = {
    {"WrapsAboveTwoPi", 7, kPi / 360, 7 - 2 * kPi},
    {"SnapsToHalfPi", 1.5699, kPi / 360, kPi / 2},
    {"SnapsToNegativeHalfPi", -1.5699, kPi / 360, -kPi / 2},
    {"NearMinusPiBecomesPlusPi", -3.14, kPi / 360, kPi},
    {"NearZeroBecomesZero", 0.004, kPi / 360, 0},
    {"FullTurnBecomesZero", 2 * kPi + 0.001, kPi / 360, 0},
    {"ArcToleranceIsTighter", 0.004, kPi / 1440, 0.004},
    {"ThreeHalvesPiWrapsNegative", 3 * kPi / 2, kPi / 1440, -kPi / 2},
    {"OrdinaryAngleStays", 2.0, kPi / 360, 2.0},
};
class NormalizeAngleTest : public testing::TestWithParam<AngleCase> {};
TEST_P(NormalizeAngleTest, WrapsAndSnaps) {
  // NormalizeAngle works in place, so the constant parameter needs a copy.
  double a = GetParam().angle;
  NormalizeAngle(a, GetParam().tolerance);
  EXPECT_DOUBLE_EQ(a, GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, NormalizeAngleTest, testing::ValuesIn(kAngleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// EXPECT_DOUBLE_EQ above accepts a few units in the last place. Here the snapped value must equal
// the constant exactly, so that callers can compare against it with ==.
TEST(NormalizeAngle, SnapsExactly) {
  double a = 1.5699;
  NormalizeAngle(a, kPi / 360);
  EXPECT_EQ(a, kPi / 2);
  a = -3.14;
  NormalizeAngle(a, kPi / 360);
  EXPECT_EQ(a, kPi);
}

// ---- Points ------------------------------------------------------------------

TEST(Points, LineAngleOfAxisDirections) {
  EXPECT_DOUBLE_EQ(LineAngle({0, 0}, {0, 5}), kPi / 2);
  EXPECT_DOUBLE_EQ(LineAngle({0, 0}, {0, -5}), -kPi / 2);
  // Coincident points have no direction and are given -pi/2, the same as a line towards negative
  // Y.
  EXPECT_DOUBLE_EQ(LineAngle({0, 0}, {0, 0}), -kPi / 2);
  EXPECT_DOUBLE_EQ(LineAngle({0, 0}, {-3, 0}), kPi);
  EXPECT_DOUBLE_EQ(LineAngle({0, 0}, {3, 0}), 0);
  EXPECT_DOUBLE_EQ(LineAngle({0, 0}, {1, 1}), kPi / 4);
}

TEST(Points, UnitNormalAndVectors) {
  // The odd starting value shows that a failed call leaves its output argument alone.
  TPointD n{7, 7};
  EXPECT_FALSE(UnitNormal({0, 0}, {0.02, 0.02}, n));  // squared distance 0.0008
  EXPECT_EQ(n, (TPointD{7, 7}));
  ASSERT_TRUE(UnitNormal({0, 0}, {10, 0}, n));
  EXPECT_DOUBLE_EQ(n.X, 0);
  // The normal of a direction (dx, dy) is (dy, -dx) over its length, so (10, 0) gives (0, -1).
  EXPECT_DOUBLE_EQ(n.Y, -1);

  EXPECT_EQ(UnitVector({1, 1}, {1, 1}), NullPointD);
  const TPointD u = UnitVector({0, 0}, {3, 4});
  EXPECT_DOUBLE_EQ(u.X, 0.6);
  EXPECT_DOUBLE_EQ(u.Y, 0.8);

  TPointD v;
  // The return value is true when the vector is too short to use, the opposite sense to
  // UnitNormal, and here the output is set to the null point.
  EXPECT_TRUE(NormalizedVector({0.0005, 0}, v));  // no usable direction
  EXPECT_EQ(v, NullPointD);
  EXPECT_FALSE(NormalizedVector({0, 2}, v));
  EXPECT_EQ(v, (TPointD{0, 1}));
  // Opposite unit vectors cancel out, so there is no average direction to normalize.
  EXPECT_EQ(AverageUnitVector({1, 0}, {-1, 0}), NullPointD);
}

TEST(Points, LineIntersection) {
  // Line b rises 2 over 4, so at x = 2 it has y = 1 + 2 * 0.5 = 2.
  const TPointD p = LineIntersection({2, -5}, {2, 5}, {0, 1}, {4, 3});  // vertical a
  EXPECT_DOUBLE_EQ(p.X, 2);
  EXPECT_DOUBLE_EQ(p.Y, 2);
  const TPointD q = LineIntersection({0, 0}, {4, 4}, {0, 4}, {4, 0});
  EXPECT_DOUBLE_EQ(q.X, 2);
  EXPECT_DOUBLE_EQ(q.Y, 2);
  // Parallel lines, two vertical ones and then two of slope 1, have no single crossing and yield
  // the invalid point.
  EXPECT_EQ(LineIntersection({0, 0}, {0, 1}, {2, 0}, {2, 1}), InvalidPointD);
  EXPECT_EQ(LineIntersection({0, 0}, {1, 1}, {0, 1}, {1, 2}), InvalidPointD);
}

TEST(Points, RotatePointTurnsTowardsY) {
  TPointD p{2, 1};
  // The offset from the centre is (1, 0). A quarter turn makes it (0, 1), so the point lands on
  // (1, 2).
  RotatePoint(p, {1, 1}, kPi / 2);
  EXPECT_NEAR(p.X, 1, 1e-12);
  EXPECT_NEAR(p.Y, 2, 1e-12);
  EXPECT_FALSE(IsValidValue(InvalidPointD));
  EXPECT_FALSE(IsValidValue(kInvalidInt));
  // The remainder keeps the sign of the dividend: -7 = -2 * 3 - 1.
  EXPECT_DOUBLE_EQ(FloatMod(-7, 3), -1);
}

// ---- Rectangles ----------------------------------------------------------------

TEST(Rects, RecordOperations) {
  // The right and bottom edges lie before the left and top ones. Until Normalize swaps them, the
  // rectangle counts as empty and its width is 0 instead of -10. Normalize reports whether it
  // changed anything.
  TRectD r{10, 20, 0, 0};
  EXPECT_TRUE(r.IsEmpty());
  EXPECT_EQ(r.Width(), 0);
  EXPECT_TRUE(r.Normalize());
  EXPECT_EQ(r, (TRectD{0, 0, 10, 20}));
  EXPECT_FALSE(r.Normalize());
  EXPECT_TRUE(r.Contains(TPointD{0, 0}));
  EXPECT_FALSE(r.Contains(TPointD{10, 5}));  // half-open
  EXPECT_FALSE(r.Contains(TPoint{5, 20}));

  const TRectWH wh{1, 2, 3, 4};
  // The far corner is (1 + 3, 2 + 4) = (4, 6), and this type includes it, unlike the half-open
  // TRectD above.
  EXPECT_TRUE(wh.Contains(TPointD{4, 6}));  // closed
  EXPECT_EQ(wh.RectD(), (TRectD{1, 2, 4, 6}));
  EXPECT_TRUE(wh.IsValid());
  EXPECT_FALSE((TRectWH{InvalidD, 0, 1, 1}).IsValid());
  EXPECT_TRUE((TRectWH{0, 0, 0, 1}).IsEmpty());
  // The span 0.5 to 1.5 is rounded outward to 0 to 2.
  EXPECT_EQ((TRectWH{0.5, 0.5, 1, 1}).Rect(), (TRect{0, 0, 2, 2}));
}

TEST(Rects, UnionIgnoresEmptyOperand) {
  // Were the empty operand counted, the union would stretch to the origin. A rectangle is empty as
  // soon as one side is zero, as in the third check, where the height is 6 but the width 0.
  EXPECT_EQ(UnionRect(TRectD{0, 0, 0, 0}, TRectD{1, 1, 2, 2}), (TRectD{1, 1, 2, 2}));
  EXPECT_EQ(UnionRect(TRectD{5, 5, 6, 6}, TRectD{1, 1, 2, 2}), (TRectD{1, 1, 6, 6}));
  EXPECT_EQ(UnionRect(TRect{0, 0, 1, 1}, TRect{3, 3, 3, 9}), (TRect{0, 0, 1, 1}));
  EXPECT_EQ(InflateRect(TRectD{0, 0, 1, 1}, 1, 2), (TRectD{-1, -2, 2, 3}));
}

TEST(Rects, RectDToRectRoundsOutwardIgnoringNoise) {
  EXPECT_EQ(RectDToRect({0.5, 0.5, 9.5, 9.5}), (TRect{0, 0, 10, 10}));
  // Plain floor and ceil would give 0 and 4 here. Noise of this size must not grow the rectangle
  // by a whole unit.
  EXPECT_EQ(RectDToRect({1 - 1e-13, 1 - 1e-13, 3 + 1e-13, 3 + 1e-13}), (TRect{1, 1, 3, 3}));
  EXPECT_EQ(RectDToRect({-1.5, -0.2, 0, 0}), (TRect{-2, -1, 0, 0}));
  // Out-of-range and NaN values clamp instead of overflowing.
  const TRect huge = RectDToRect({-1e300, NAN, 1e300, 1e20});
  EXPECT_EQ(huge.Left, std::numeric_limits<std::int32_t>::min());
  // NaN has no nearest integer and is turned into 0.
  EXPECT_EQ(huge.Top, 0);
  EXPECT_EQ(huge.Right, std::numeric_limits<std::int32_t>::max());
}

// ---- Paths ------------------------------------------------------------------------

TEST(Paths, ConcatAndJoinDropSharedPoints) {
  TPathD p = MakePath({0, 0, 1, 0});
  // The second path starts where the first one ends, so (1,0) is stored once.
  ConcatPath(p, MakePath({1, 0, 2, 0}));
  EXPECT_EQ(p, MakePath({0, 0, 1, 0, 2, 0}));
  // The path ends at (2,0) and starts at (0,0), so no point is shared and 3 + 3 = 6 remain. The
  // source grows while it is being read, which must not invalidate the input.
  ConcatPath(p, p);  // aliasing input
  EXPECT_EQ(p.size(), 6u);

  const TPathsD list = {MakePath({0, 0, 1, 0}), {}, MakePath({1, 0, 2, 0}),
                        MakePath({2, 0, 3, 3})};
  // The empty entry does not count as "the path before", so (1,0) stays twice.
  EXPECT_EQ(JoinPathList(list), MakePath({0, 0, 1, 0, 1, 0, 2, 0, 3, 3}));
}

TEST(Paths, AppendHelpers) {
  TPathsD paths;
  // An empty path is not added, so the next call brings the size to 1. AppendPathsToArray below
  // does keep an empty entry.
  AppendPath(paths, TPathD{});
  AppendPath(paths, MakePath({1, 1}));
  EXPECT_EQ(paths.size(), 1u);
  AppendPaths(paths, paths);
  EXPECT_EQ(paths.size(), 2u);
  TArrayOfPathsD array;
  AppendPathsToArray(array, {});
  EXPECT_EQ(array.size(), 1u);
  EXPECT_EQ(PrependPoint({9, 9}, MakePath({1, 1})), MakePath({9, 9, 1, 1}));
  EXPECT_EQ(ReversePath(MakePath({1, 1, 2, 2})), MakePath({2, 2, 1, 1}));
}

TEST(Paths, TransformsLeaveInputAlone) {
  const TPathD p = MakePath({1, 2, 3, 4});
  EXPECT_EQ(TranslatePath(p, 1, -1), MakePath({2, 1, 4, 3}));
  EXPECT_EQ(ScalePath(p, 2, 3), MakePath({2, 6, 6, 12}));
  // A zero factor gives an empty result, not a path collapsed onto a line.
  EXPECT_TRUE(ScalePath(p, 0, 1).empty());
  EXPECT_TRUE(ScalePath(TPathsD{p}, 1, 0).empty());
  EXPECT_EQ(ScalePath(p, 1), p);
  EXPECT_EQ(p, MakePath({1, 2, 3, 4}));

  // Paths rotated about the middle of their bounds when no centre is given.
  const TPathsD sq = {RectanglePath(0, 0, 10, 10)};
  // The centre becomes (5, 5). The first corner has the offset (-5, -5), which a quarter turn
  // makes (5, -5), so it lands on (10, 0).
  const TPathsD rotated = RotatePath(sq, InvalidPointD, kPi / 2);
  EXPECT_NEAR(rotated[0][0].X, 10, 1e-12);
  EXPECT_NEAR(rotated[0][0].Y, 0, 1e-12);
  EXPECT_EQ(RotatePath(sq, NullPointD, 0.004), sq);  // snaps to 0
  // An invalid angle leaves the paths as they are.
  EXPECT_EQ(RotatePath(sq, NullPointD, InvalidD), sq);
}

struct NearCase {
  const char* name;
  TPathD path;
  bool closed;
  TPathD expected;
};
class RemoveNearPointsTest : public testing::TestWithParam<NearCase> {};
// The minimum distance is 1.0 throughout. A point exactly that far away is kept, and a closed path
// also compares its last point with its first.
TEST_P(RemoveNearPointsTest, KeepsSpacedPoints) {
  EXPECT_EQ(RemoveNearPoints(GetParam().path, GetParam().closed, 1.0), GetParam().expected);
}
// In the first case (0.5,0) and (2.5,0) each lie 0.5 from the point kept before them and drop out.
// In the closed case (0.5,0.5) is far from (5,5) but about 0.71 from the start, so it goes too. A
// closed path left with a single point comes back empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveNearPointsTest,
    testing::Values(
        NearCase{"OpenKeepsFirst", MakePath({0, 0, 0.5, 0, 2, 0, 2.5, 0}), false,
                 MakePath({0, 0, 2, 0})},
        NearCase{"ExactMinDistIsKept", MakePath({0, 0, 1, 0}), false, MakePath({0, 0, 1, 0})},
        NearCase{"ClosedDropsLastNearFirst", MakePath({0, 0, 5, 0, 5, 5, 0.5, 0.5}), true,
                 MakePath({0, 0, 5, 0, 5, 5})},
        NearCase{"ClosedAllNearFirstIsEmpty", MakePath({0, 0, 0.3, 0, 0.5, 0.2}), true, {}},
        NearCase{"ClosedSinglePointIsEmpty", MakePath({3, 3}), true, {}},
        NearCase{"Empty", {}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Bounds, PathBoundsRoundingAndEmptyInput) {
  EXPECT_EQ(PathBoundsD(TPathsD{{}, {}}), NullRectD);
  EXPECT_EQ(PathBoundsD(TPathD{}), NullRectD);
  EXPECT_EQ(PathBounds(MakePath({0.5, 0.5, 9.5, 9.5})), (TRect{0, 0, 10, 10}));
  // The extremes sit within 1e-13 of whole numbers, on either side, so this covers noise in both
  // rounding directions for a single path and for a list.
  const TPathD noisy = MakePath({1 - 1e-13, 1 + 1e-13, 3 + 1e-13, 3 - 1e-13, 2, 2});
  EXPECT_EQ(PathBounds(noisy), (TRect{1, 1, 3, 3}));
  EXPECT_EQ(PathBounds(TPathsD{noisy}), (TRect{1, 1, 3, 3}));
  EXPECT_EQ(PathBoundsD(TPathsD{MakePath({-1, 2}), MakePath({4, -3})}), (TRectD{-1, -3, 4, 2}));

  // Entries with empty bounds (here a single point) are left out of the union.
  const TArrayOfPathsD array = {{MakePath({100, 100})}, {RectanglePath(0, 0, 2, 2)}, {}};
  EXPECT_EQ(PathBoundsD(array), (TRectD{0, 0, 2, 2}));
  EXPECT_EQ(PathBoundsD(TArrayOfPathsD{{}}), NullRectD);
}

TEST(Bounds, SimpleRectangleOfPaths) {
  TRect r{};
  // The bounds are rounded outward: 0.5 and 1.5 go down to 0 and 1, 9.2 and 8.7 go up to 10 and 9.
  ASSERT_TRUE(SimpleRectangleOfPaths({RectanglePath(0.5, 1.5, 9.2, 8.7)}, r));
  EXPECT_EQ(r, (TRect{0, 1, 10, 9}));
  ASSERT_TRUE(SimpleRectangleOfPaths({MakePath({0, 0, 0, 5, 5, 5, 5, 0})}, r));  // other turn
  EXPECT_EQ(r, (TRect{0, 0, 5, 5}));
  // The rejected inputs are a diamond, a quadrilateral with one corner off the axis, two paths
  // instead of one, and a rectangle that repeats its first point at the end.
  EXPECT_FALSE(SimpleRectangleOfPaths({MakePath({5, 0, 10, 5, 5, 10, 0, 5})}, r));
  EXPECT_FALSE(SimpleRectangleOfPaths({MakePath({0, 0, 5, 0, 5, 5, 0, 6})}, r));
  EXPECT_FALSE(SimpleRectangleOfPaths({RectanglePath(0, 0, 1, 1), RectanglePath(0, 0, 1, 1)}, r));
  EXPECT_FALSE(SimpleRectangleOfPaths({MakePath({0, 0, 1, 0, 1, 1, 0, 1, 0, 0})}, r));
}

TEST(Normals, SegmentUnitVectorsSkipRepeatedPoints) {
  // A, B, B, C, A, A: the repeated B shares B's vector, the trailing copies
  // of A share the vector of C (the last distinct point).
  const TPathD path = MakePath({0, 0, 10, 0, 10, 0, 10, 10, 0, 0, 0, 0});
  // Entry i points from point i towards the next distinct one, so the result has as many entries
  // as the path.
  const TPathD v = SegmentUnitVectors(path);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[0], (TPointD{1, 0}));
  EXPECT_EQ(v[1], (TPointD{0, 1}));
  EXPECT_EQ(v[2], (TPointD{0, 1}));
  EXPECT_NEAR(v[3].X, -std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(v[3].Y, -std::sqrt(0.5), 1e-12);
  EXPECT_EQ(v[4], v[3]);
  EXPECT_EQ(v[5], v[3]);
  // With no two distinct points there is no direction at all, and both entries are null vectors.
  EXPECT_EQ(SegmentUnitVectors(MakePath({1, 1, 1, 1})), TPathD(2, NullPointD));
}

TEST(Normals, ClosedPathNormalsInheritFromEarlierSegment) {
  // Segment 0 has zero length and takes the last valid normal (closing segment).
  const TPathD path = MakePath({0, 0, 0, 0, 10, 0, 10, 10});
  // Normal i belongs to the segment from point i to the next, wrapping at the end. The closing
  // segment runs from (10,10) to (0,0), which gives (-0.71, 0.71) by the (dy, -dx) rule.
  const TPathD n = ClosedPathNormals(path);
  ASSERT_EQ(n.size(), 4u);
  EXPECT_EQ(n[1], (TPointD{0, -1}));
  EXPECT_EQ(n[2], (TPointD{1, 0}));
  EXPECT_NEAR(n[3].X, -std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(n[3].Y, std::sqrt(0.5), 1e-12);
  EXPECT_EQ(n[0], n[3]);

  // The segment from (10,0) to (10,0.01) is too short for a reliable direction.
  const TPathD m = ClosedPathNormals(MakePath({0, 0, 10, 0, 10, 0.01, 10, 10}));
  EXPECT_EQ(m[1], m[0]);  // short segment takes the previous normal
}

// ---- Shapes ----------------------------------------------------------------------

struct EllipseCase {
  const char* name;
  TRectD rect;
  double scale;
  std::size_t count;
};
// The point count grows with the square root of the scale: four times the scale doubles 63 to 126.
// It never falls below 4 for the tiny ellipse and stops at 65536 for the huge one, which bounds
// memory use.
const EllipseCase kEllipseCases[] = {
    {"Diameter100", {0, 0, 100, 100}, 1, 63},   {"Diameter100Scale4", {0, 0, 100, 100}, 4, 126},
    {"Tiny", {0, 0, 0.2, 0.2}, 1, 4},           {"ZeroScaleCountsAsOne", {0, 0, 100, 100}, 0, 63},
    {"EmptyRect", {0, 0, 0, 100}, 1, 0},        {"Huge", {0, 0, 1e15, 1e15}, 1, 65536},
};
class EllipsePathTest : public testing::TestWithParam<EllipseCase> {};
TEST_P(EllipsePathTest, PointCount) {
  EXPECT_EQ(EllipsePath(GetParam().rect, GetParam().scale).size(), GetParam().count);
}
INSTANTIATE_TEST_SUITE_P(Cases, EllipsePathTest, testing::ValuesIn(kEllipseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Shapes, EllipsePointsLieOnTheEllipse) {
  const TRectD rect{10, 20, 50, 40};  // rx 20, ry 10, centre (30, 30)
  // An integer second argument picks the overload that takes a number of steps, whereas a double
  // is read as a scale.
  const TPathD p = EllipsePath(rect, 40);
  ASSERT_EQ(p.size(), 40u);
  EXPECT_EQ(p[0], (TPointD{50, 30}));
  for (const TPointD& pt : p) {
    const double dx = (pt.X - 30) / 20, dy = (pt.Y - 30) / 10;
    EXPECT_NEAR(dx * dx + dy * dy, 1, 1e-12);
  }
  // Point 10 of 40 is a quarter of the way round.
  EXPECT_NEAR(p[10].X, 30, 1e-12);  // a quarter turn is at the bottom (y down)
  EXPECT_NEAR(p[10].Y, 40, 1e-12);
  EXPECT_EQ(EllipsePath(TRectD{0, 0, 100, 100}, 3).size(), 63u);  // steps < 4: size rule
}

TEST(Shapes, RoundedRectPath) {
  // Radii this small have no visible effect and give the plain rectangle, without the repeated
  // closing point that rounded results carry.
  EXPECT_EQ(RoundedRectPath({0, 0, 10, 10}, {0.5, 0.5}), RectanglePath(0, 0, 10, 10));
  EXPECT_TRUE(RoundedRectPath({0, 0, 0, 10}, {2, 2}).empty());

  // Radii beyond half the sides: the corners meet in the middle of the sides.
  const TPathD p = RoundedRectPath({0, 0, 20, 10}, {50, 50});
  // The radii are cut to half the sides, (10, 5), so the path starts at Left + 10, the middle of
  // the top side.
  EXPECT_EQ(p.front(), (TPointD{10, 0}));
  EXPECT_EQ(p.back(), p.front());
  // Neighbouring corner arcs now share their end points. Each shared point must appear once,
  // because a repeated one would form a zero-length segment.
  for (std::size_t i = 1; i < p.size(); ++i) EXPECT_NE(p[i], p[i - 1]) << i;
  EXPECT_EQ(std::count(p.begin(), p.end(), TPointD{20, 5}), 1);
  EXPECT_EQ(std::count(p.begin(), p.end(), TPointD{10, 10}), 1);
  EXPECT_EQ(PathBoundsD(p), (TRectD{0, 0, 20, 10}));

  const TPathD q = RoundedRectPath({0, 0, 100, 50}, {10, 5});
  EXPECT_EQ(q.front(), (TPointD{10, 0}));
  EXPECT_EQ(q[1], (TPointD{90, 0}));  // straight top side
  EXPECT_EQ(q.back(), q.front());
}

TEST(Shapes, ArcRunsInThePositiveDirection) {
  const TRectD rect{0, 0, 100, 100};
  // With y pointing down, 3 * pi / 2 is the top and pi / 2 the bottom. Going in the positive
  // direction passes through angle 0, the right side.
  const TPathD arc = ArcPath(rect, 3 * kPi / 2, kPi / 2, 1);
  // Half of the ellipse's points: Round(pi * sqrt(400) / 2) = 31 steps, or
  // 63 / 2 as EllipsePath gives the whole circle.
  ASSERT_EQ(arc.size(), 32u);
  EXPECT_NEAR(arc.front().X, 50, 1e-9);
  EXPECT_NEAR(arc.front().Y, 0, 1e-9);
  for (const TPointD& p : arc) {
    EXPECT_NEAR(std::hypot(p.X - 50, p.Y - 50), 50, 1e-9);
    EXPECT_GE(p.X, 50 - 1e-9);  // through the right side
  }
  // A whole turn gets as many points as the ellipse itself.
  EXPECT_EQ(ArcPath(rect, 0.001, 0, 1).size(), EllipsePath(rect, 1.0).size() + 1);
  EXPECT_NEAR(arc.back().X, 50, 1e-9);
  EXPECT_NEAR(arc.back().Y, 100, 1e-9);

  // Equal angles mean no arc, not a full turn.
  EXPECT_TRUE(ArcPath(rect, 1, 1, 1).empty());
  EXPECT_TRUE(ArcPath({0, 0, 0, 0}, 0, 1, 1).empty());
  EXPECT_EQ(ArcPath({0, 0, 1, 1}, 0, 0.1, 1).size(), 3u);  // at least two steps
}

// Ends a hair either side of a snapping angle: the long way round is the whole
// ellipse, the short way the chord (not a run of copies of one point).
TEST(Shapes, ArcWithBothEndsSnappedTogether) {
  // The radius of 1000 turns the angle offset of 0.0001 into a distance of 0.1, large enough to
  // tell the two ends apart.
  const TRectD rect{-1000, -2000, 1000, 0};
  const double e = 0.0001;
  const TPathD full = ArcPath(rect, kPi / 2 + e, kPi / 2 - e, 1);
  ASSERT_GT(full.size(), 50u);
  // Half way along the long route the angle is 3 * pi / 2, the top of the ellipse at y = -2000.
  EXPECT_NEAR(full[full.size() / 2].Y, -2000, 1);  // through the far side
  const TPathD chord = ArcPath(rect, kPi / 2 - e, kPi / 2 + e, 1);
  ASSERT_EQ(chord.size(), 2u);
  EXPECT_NEAR(chord[0].X, 1000 * std::cos(kPi / 2 - e), 1e-9);
  EXPECT_NEAR(chord[1].X, 1000 * std::cos(kPi / 2 + e), 1e-9);
}

TEST(Shapes, EllipseUtilities) {
  const TRectD rect{0, 0, 40, 20};  // centre (20, 10)
  // Without snapping, x would be 20 + 20 * cos(1.5699), about 20.02, and the check below would
  // fail.
  const TPointD p = PointOnEllipse(rect, 1.5699);  // snaps to pi/2
  EXPECT_NEAR(p.X, 20, 1e-12);
  EXPECT_DOUBLE_EQ(p.Y, 20);
  const TPointD q = PointOnEllipse(rect, 0.7);
  // EllipseParamAngle must undo PointOnEllipse. The radii differ, so the parameter is not the
  // geometric angle seen from the centre.
  EXPECT_DOUBLE_EQ(EllipseParamAngle(rect, q), 0.7);

  // A point of the rotated ellipse is its own closest point.
  TPointD onRotated = PointOnEllipse(rect, 1.2);
  // Turning a point of the upright ellipse about its midpoint puts it on the ellipse rotated by
  // the same angle, which gives a known answer without solving for it.
  RotatePoint(onRotated, rect.MidPoint(), 0.5);
  const TPointD closest = ClosestPointOnRotatedEllipse(rect, onRotated, 0.5);
  EXPECT_NEAR(closest.X, onRotated.X, 1e-9);
  EXPECT_NEAR(closest.Y, onRotated.Y, 1e-9);
  EXPECT_NEAR(RotatedEllipseParamAngle(rect, onRotated, 0.5), 1.2, 1e-12);
  EXPECT_EQ(RotatedEllipseParamAngle({0, 0, 0, 0}, {1, 1}, 0.5), 0);

  // A flat ellipse (zero height) still gives finite points.
  const TRectD flat{0, 5, 10, 5};
  // The points lie on the flat ellipse's unrotated line, off it and at its centre. Zero height
  // invites a division by zero, so the check is for finite results, not exact positions.
  for (const TPointD pt : {TPointD{2, 5}, TPointD{2, 7}, TPointD{5, 5}}) {
    const TPointD p = ClosestPointOnRotatedEllipse(flat, pt, 0.3);
    EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y)) << pt.X << "," << pt.Y;
  }
}

// ---- Curves ----------------------------------------------------------------------

TEST(Curves, CubicStaysWithinTolerance) {
  const TPointD a{0, 0}, b{0, 100}, c{100, 100}, d{100, 0};
  const TPathD flat = FlattenCubicBezier(a, b, c, d, 0.25);
  EXPECT_EQ(flat.front(), a);
  EXPECT_EQ(flat.back(), d);
  EXPECT_GT(flat.size(), 8u);
  const TPathD curve = SampleCubic(a, b, c, d);
  // The two measures complement each other. A single straight chord would also have its points on
  // the curve, and ChordError is what detects that too few points were produced.
  EXPECT_LT(MaxDeviation(flat, curve), 1e-4);  // vertices on the curve, up to the sampling error
  EXPECT_LT(ChordError(flat, curve), 0.25);
  // A coarser tolerance gives fewer points; tolerance <= 0 means 0.25.
  EXPECT_LT(FlattenCubicBezier(a, b, c, d, 4).size(), flat.size());
  EXPECT_EQ(FlattenCubicBezier(a, b, c, d, 0), flat);
}

TEST(Curves, DegenerateSegmentsAddOnlyTheEndPoint) {
  // Each control point lies within 0.001 of its own end point, so the segment counts as straight.
  EXPECT_EQ(FlattenCubicBezier({0, 0}, {0.0005, 0}, {10, 10}, {10, 10.0009}),
            MakePath({0, 0, 10, 10.0009}));
  EXPECT_EQ(FlattenQuadBezier({0, 0}, {0, 0}, {10, 10}), MakePath({0, 0, 10, 10}));
  EXPECT_EQ(FlattenQuadBezier({0, 0}, {10, 10}, {10, 10}), MakePath({0, 0, 10, 10}));
  const TPathD multi = FlattenCubicBezier(MakePath({0, 0, 0, 0, 5, 5, 5, 5}));
  EXPECT_EQ(multi, MakePath({0, 0, 5, 5}));
}

TEST(Curves, QuadStaysWithinTolerance) {
  const TPointD a{0, 0}, b{50, 100}, c{100, 0};
  const TPathD flat = FlattenQuadBezier(a, b, c, 0.25);
  const TPathD curve = SampleQuad(a, b, c);
  EXPECT_EQ(flat.back(), c);
  EXPECT_LT(MaxDeviation(flat, curve), 1e-4);
  EXPECT_LT(ChordError(flat, curve), 0.25);
}

TEST(Curves, MultiSegmentFormsJoinSegments) {
  const TPathD pts = MakePath({0, 0, 0, 50, 50, 50, 50, 0, 50, -50, 100, -50, 100, 0});
  const TPathD joined = FlattenCubicBezier(pts);
  // The segments share pts[3]. ConcatPath drops the second copy, just as the joined form must.
  TPathD expected = FlattenCubicBezier(pts[0], pts[1], pts[2], pts[3]);
  ConcatPath(expected, FlattenCubicBezier(pts[3], pts[4], pts[5], pts[6]));
  EXPECT_EQ(joined, expected);
  // This form takes the start point on its own, leaving three points per segment in the span.
  EXPECT_EQ(FlattenCubicBezier(pts[0], std::span(pts).subspan(1)), joined);

  const TPathD q = MakePath({0, 0, 5, 10, 10, 0, 15, -10, 20, 0});
  TPathD qExpected = FlattenQuadBezier(q[0], q[1], q[2]);
  ConcatPath(qExpected, FlattenQuadBezier(q[2], q[3], q[4]));
  EXPECT_EQ(FlattenQuadBezier(q), qExpected);
  EXPECT_TRUE(FlattenCubicBezier(TPathD{}).empty());
  EXPECT_TRUE(FlattenQuadBezier(TPathD{}).empty());
}

TEST(Curves, WrongControlPointCountsRaise) {
  // A cubic list needs 1 + 3n points and a quadratic one 1 + 2n. Five is wrong for the first and
  // four for the second. When the start is passed separately it counts as well, so four further
  // points make five.
  const TPathD five(5, TPointD{1, 1});
  const TPathD four(4, TPointD{1, 1});
  // A call that throws nothing is recorded as a failure without ending the test, so the remaining
  // calls are still checked.
  const auto raises = [](auto&& f, const char* message) {
    try {
      f();
      ADD_FAILURE() << "no error for: " << message;
    } catch (const EEngineError& e) {
      EXPECT_STREQ(e.what(), message);
    }
  };
  const char* cubic = "Invalid number of control points for a CBezier";
  const char* quad = "Invalid number of control points for a QBezier";
  raises([&] { (void)FlattenCubicBezier(five); }, cubic);
  raises([&] { (void)FlattenCubicBezier(TPathD(1)); }, cubic);
  raises([&] { (void)FlattenCubicBezier({0, 0}, four); }, cubic);
  raises([&] { (void)FlattenQuadBezier(four); }, quad);
  raises([&] { (void)FlattenQuadBezier(TPathD(1)); }, quad);
  raises([&] { (void)FlattenQuadBezier({0, 0}, TPathD(3)); }, quad);
}

TEST(Curves, CubicSplineReflectsControlPoint) {
  // Second segment: (10,0), reflect((10,10) about (10,0)) = (10,-10), (20,-10), (20,0).
  const TPathD pts = MakePath({0, 0, 0, 10, 10, 10, 10, 0, 20, -10, 20, 0, 99, 99});
  // The result should hold both segments, split below at their common point. End points are
  // emitted unchanged, so an exact search finds (10,0).
  const TPathD flat = FlattenCubicSpline(pts, 0.25);
  EXPECT_EQ(flat.front(), (TPointD{0, 0}));
  EXPECT_EQ(flat.back(), (TPointD{20, 0}));  // trailing odd point ignored
  const auto mid = std::find(flat.begin(), flat.end(), TPointD{10, 0});
  ASSERT_NE(mid, flat.end());
  const TPathD first(flat.begin(), mid + 1), second(mid, flat.end());
  EXPECT_LT(MaxDeviation(first, SampleCubic({0, 0}, {0, 10}, {10, 10}, {10, 0})), 1e-4);
  EXPECT_LT(MaxDeviation(second, SampleCubic({10, 0}, {10, -10}, {20, -10}, {20, 0})), 1e-4);
  // Three points cannot form a first segment. The spline form then returns an empty path, where
  // the Bezier form raises an error.
  EXPECT_TRUE(FlattenCubicSpline(MakePath({0, 0, 1, 1, 2, 2})).empty());

  // The form with a previous control point: reflect((0,-10) about (0,0)) = (0,10).
  EXPECT_EQ(FlattenCubicSpline({0, -10}, {0, 0}, MakePath({10, 10, 10, 0})),
            FlattenCubicSpline(MakePath({0, 0, 0, 10, 10, 10, 10, 0})));
}

TEST(Curves, QuadSplineReflectsControlPoint) {
  // The second segment has no control point of its own. Reflecting (5,10) about (10,0) gives
  // (15,-10), which the sampled curve below uses.
  const TPathD pts = MakePath({0, 0, 5, 10, 10, 0, 20, 0});
  const TPathD flat = FlattenQuadSpline(pts, 0.25);
  EXPECT_EQ(flat.back(), (TPointD{20, 0}));
  const auto mid = std::find(flat.begin(), flat.end(), TPointD{10, 0});
  ASSERT_NE(mid, flat.end());
  const TPathD second(mid, flat.end());
  EXPECT_LT(MaxDeviation(second, SampleQuad({10, 0}, {15, -10}, {20, 0})), 1e-4);
  // A bare chord would have two points, so this makes sure the second piece really curves.
  EXPECT_GT(second.size(), 3u);
  EXPECT_TRUE(FlattenQuadSpline(MakePath({0, 0, 1, 1})).empty());
  // Reflecting (-5,-10) about the start (0,0) gives (5,10), the control point written out in the
  // other form.
  EXPECT_EQ(FlattenQuadSpline({-5, -10}, {0, 0}, MakePath({10, 0, 20, 0})),
            FlattenQuadSpline(MakePath({0, 0, 5, 10, 10, 0, 20, 0})));
}

TEST(Curves, HostileCoordinatesStayBounded) {
  // Coordinates this large never become flat enough, so the depth limit of 10 ends the
  // subdivision: 2^10 = 1024 pieces plus the start point make 1025.
  const TPathD huge = FlattenCubicBezier({0, 0}, {1e30, 1e30}, {-1e30, 1e30}, {1, 0});
  EXPECT_LE(huge.size(), 1025u);
  EXPECT_EQ(huge.back(), (TPointD{1, 0}));
  // Comparisons with NaN are false, so a flatness test alone could subdivide to the limit. The
  // expected result is just the two end points.
  EXPECT_EQ(FlattenCubicBezier({0, 0}, {NAN, 1}, {2, 2}, {3, 3}).size(), 2u);
  EXPECT_LE(FlattenQuadBezier({0, 0}, {1e30, 1e30}, {1, 0}).size(), 1025u);
  EXPECT_LE(FlattenCubicSpline(MakePath({0, 0, 1e30, 1e30, -1e30, 1e30, 1, 0})).size(), 1025u);
}

// A long zigzag of smooth quadratics reflects its control point ever further
// out, so that every piece subdivides to the depth limit: the list stops
// refining at about a million points and still ends at every end point.
TEST(Curves, LongSmoothRunsStayBounded) {
  TPathD pts = MakePath({5, 5, 0, 0});
  // Each reflection adds 18 to the size of the control point or keeps it: from (0,0) it goes to
  // (18,18), (-18,-18), (36,36) and so on.
  for (int i = 0; i < 4000; ++i) pts.push_back(i % 2 == 0 ? TPointD{9, 9} : TPointD{0, 0});
  const TPathD flat = FlattenQuadSpline(pts, 0.01);
  // The limit of 2^20 points may be exceeded by the end points still to be written, at most one
  // per input point. The lower bound below shows that refinement did not stop early.
  EXPECT_LE(flat.size(), (std::size_t{1} << 20) + pts.size());
  EXPECT_GT(flat.size(), std::size_t{1} << 19);
  EXPECT_EQ(flat.back(), pts.back());
  TPathD quads{{0, 0}};
  for (int i = 0; i < 4000; ++i) {
    // Control points 1e9 away drive each piece to the depth limit, so without a cap on the total,
    // 4000 pieces of 1024 points would exceed four million.
    quads.push_back({1e9, 1e9 * (i % 2 == 0 ? 1 : -1)});
    quads.push_back({double(i % 2), 0});
  }
  EXPECT_LE(FlattenQuadBezier(quads, 0.25).size(), (std::size_t{1} << 20) + quads.size());
}

// The plain recursive subdivision the flattener must reproduce point for point.
void ReferenceCubic(TPathD& out, TPointD a, TPointD b, TPointD c, TPointD d, double tol,
                    int depth) {
  // A piece is flat when the second differences of its control points are below tol in both
  // coordinates. These shrink with each halving, so the recursion normally ends well before the
  // depth limit.
  const bool flat = std::fabs(a.X + c.X - 2 * b.X) < tol && std::fabs(b.X + d.X - 2 * c.X) < tol &&
                    std::fabs(a.Y + c.Y - 2 * b.Y) < tol && std::fabs(b.Y + d.Y - 2 * c.Y) < tol;
  // Only the end point is written. The caller supplies the very first point, and no joint between
  // pieces is stored twice.
  if (flat || depth >= 10) {
    out.push_back(d);
    return;
  }
  // The comparison with the flattener is exact, so the midpoints must be rounded in the same way.
  // Rewriting this as p + (q - p) / 2 could change the last bits.
  const auto mid = [](TPointD p, TPointD q) { return TPointD{(p.X + q.X) / 2, (p.Y + q.Y) / 2}; };
  const TPointD ab = mid(a, b), bc = mid(b, c), cd = mid(c, d);
  const TPointD abc = mid(ab, bc), bcd = mid(bc, cd), m = mid(abc, bcd);
  // The left half goes first, so points come out in order along the curve.
  ReferenceCubic(out, a, ab, abc, m, tol, depth + 1);
  ReferenceCubic(out, m, bcd, cd, d, tol, depth + 1);
}

TEST(Curves, CubicMatchesRecursiveReference) {
  // The fixed seed repeats the same cases from run to run. Braced initializers draw their values
  // from left to right, which keeps the assignment of numbers to coordinates fixed, and the case
  // number printed on failure identifies the input.
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> coord(-500, 500);
  std::uniform_real_distribution<double> tolerance(0.01, 2);
  for (int i = 0; i < 500; ++i) {
    const TPointD a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)};
    const TPointD c{coord(rng), coord(rng)}, d{coord(rng), coord(rng)};
    const double tol = tolerance(rng);
    // ReferenceCubic appends end points only, so the list has to begin with a.
    TPathD expected{a};
    ReferenceCubic(expected, a, b, c, d, tol, 0);
    ASSERT_EQ(FlattenCubicBezier(a, b, c, d, tol), expected) << "case " << i;
  }
}

TEST(Curves, AppendFormsMatchMultiSegmentForm) {
  const TPathD pts = MakePath({0, 0, 0, 50, 50, 50, 50, 0, 50, 0, 100, 0, 100, 0});
  // The append form also leaves out the start of its segment, so the first point is put in by
  // hand. The second segment has its control points on its end points and adds just (100,0).
  TPathD built{pts[0]};
  AppendCubicBezier(built, pts[0], pts[1], pts[2], pts[3]);
  AppendCubicBezier(built, pts[3], pts[4], pts[5], pts[6]);
  EXPECT_EQ(built, FlattenCubicBezier(pts));
}

}  // namespace
}  // namespace engine::vector
