/*
 * Builds and measures paths of double points: rectangles, ellipses, arcs, and curves flattened to
 * line segments, with helpers for angles, bounds, joining, scaling and rotation. Curves go from
 * the public Flatten and Append functions through the list helpers, which check counts and chain
 * segments, down to recursive halving that emits end points in curve order. Those emitters leave
 * out a segment's start, so callers must have placed it beforehand. Ellipses and arcs advance one
 * sine and cosine pair by a fixed rotation. Nothing is shared between calls except constants, and
 * rounding to integer rectangles goes through RectDToRect or ToInt32.
 */
#include <engine/vector/Geometry.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <engine/Error.h>

namespace engine::vector {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;

// Curve subdivision stops at this depth (at most 2^10 pieces per segment).
// Legitimate curves need about log4(size / tolerance) levels, 9 for a curve
// twice the largest raster; the limit keeps hostile coordinates (1e30) from
// producing billions of points.
constexpr int kMaxFlattenDepth = 10;

// One multi-segment curve list flattens to at most about this many points:
// past it the remaining pieces are added as chords (their end points only).
// Real curve lists stay far below (1024 pieces of 1025 points each); hostile
// ones (a long run of smooth segments whose reflected control points drift
// ever further out) would otherwise cost a thousand points per input byte.
constexpr std::size_t kMaxFlattenedListPoints = std::size_t{1} << 20;

// Ellipse and arc polygons never get more points than this; the chord error at
// the limit is about 1 px for a radius of 1e9.
constexpr double kMaxCircleSteps = 65536;

constexpr const char* kQuadCountError = "Invalid number of control points for a QBezier";
constexpr const char* kCubicCountError = "Invalid number of control points for a CBezier";

// Tested before a segment is added, not during it, so a list can pass the limit by the points of
// one last subdivided segment before it falls back to chords.
bool ListFull(const TPathD& path) noexcept { return path.size() >= kMaxFlattenedListPoints; }

constexpr TPointD Mid(const TPointD& a, const TPointD& b) noexcept {
  return {(a.X + b.X) / 2, (a.Y + b.Y) / 2};
}

// Floor/Ceil results stored in 32-bit fields: clamped, NaN becomes 0.
std::int32_t ToInt32(double v) noexcept {
  // NaN is the one value that differs from itself. It has to leave here because the range tests
  // below are false for NaN and the cast would then be undefined.
  if (!(v == v)) return 0;
  if (v <= double(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (v >= double(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

// Round half to even of a step count, limited to [0, kMaxCircleSteps].
int RoundSteps(double steps) noexcept {
  // Written as a negated comparison so that NaN gives 0 along with negative counts.
  if (!(steps >= 0)) return 0;
  // Limiting before the conversion keeps a huge or infinite count from overflowing int.
  if (steps > kMaxCircleSteps) steps = kMaxCircleSteps;
  // nearbyint follows the current rounding mode, by default half to even: 4.5 gives 4 and 5.5
  // gives 6.
  return static_cast<int>(std::nearbyint(steps));
}

// Zero, negative and NaN tolerances all fail the comparison and select the default, so the
// subdivision code can divide by and compare with a positive value.
double EffectiveTolerance(double tolerance) noexcept {
  return tolerance > 0 ? tolerance : kDefaultFlattenTolerance;
}

// ---- Quadratic subdivision: split while the second difference reaches tol.

void QuadRecurse(TPathD& out, const TPointD& a, const TPointD& b, const TPointD& c, double tol,
                 int depth) {
  // The second difference a - 2b + c shrinks to a quarter with each halving. For (0,0), (2,4),
  // (4,0) it is 0 + 8 = 8; with a tolerance of 0.5 it goes 8, 2, 0.5, 0.125 and stops at depth 3
  // with 8 pieces. A NaN sum fails the test and ends the recursion at once.
  if (depth < kMaxFlattenDepth &&
      std::fabs(a.X + c.X - 2 * b.X) + std::fabs(a.Y + c.Y - 2 * b.Y) >= tol) {
    const TPointD ab = Mid(a, b);
    const TPointD bc = Mid(b, c);
    const TPointD m = Mid(ab, bc);
    // The first half must be finished before the second, since each leaf pushes just its end point
    // and the order of the pushes is the order along the curve.
    QuadRecurse(out, a, ab, m, tol, depth + 1);
    QuadRecurse(out, m, bc, c, tol, depth + 1);
  } else {
    out.push_back(c);
  }
}

// Adds the points of one quadratic after p1.
void QuadPoints(TPathD& out, const TPointD& p1, const TPointD& p2, const TPointD& p3,
                double tol) {
  // A control point lying on either end makes the curve a straight line, so its end point is
  // enough.
  if (p2 == p1 || p2 == p3)
    out.push_back(p3);
  else
    QuadRecurse(out, p1, p2, p3, tol, 0);
}

// ---- Cubic subdivision.

bool AllFinite(const TPointD& a, const TPointD& b, const TPointD& c, const TPointD& d) noexcept {
  // One sum tests all eight coordinates, because an infinity or NaN in any term carries through to
  // the total. Finite coordinates so large that their sum overflows are reported as not finite
  // too.
  return std::isfinite(a.X + b.X + c.X + d.X + a.Y + b.Y + c.Y + d.Y);
}

// Flat when each second difference is below tol. Depth-first subdivision
// that keeps working on the first half and stacks the second, so the points
// come out in curve order without a call per piece.
void CubicRecurse(TPathD& out, const TPointD& a0, const TPointD& b0, const TPointD& c0,
                  const TPointD& d0, double tol, int depth0) {
  // A second half waiting for its turn. Its start is not stored because it equals the end of the
  // piece finished just before it is popped.
  struct TPiece {
    TPointD b, c, d;
    int depth;
  };
  // Depths on the stack rise strictly from bottom to top and none exceeds kMaxFlattenDepth, so
  // with a starting depth of 0 at most 10 entries are in use at a time.
  TPiece stack[kMaxFlattenDepth + 1];
  int top = 0;
  TPointD a = a0, b = b0, c = c0, d = d0;
  int depth = depth0;
  for (;;) {
    // Each of the four differences is tested separately. NaN would fail these tests and drive the
    // loop to full depth, which is why CubicPoints checks AllFinite before coming here.
    const bool flat = std::fabs(a.X + c.X - 2 * b.X) < tol && std::fabs(b.X + d.X - 2 * c.X) < tol &&
                      std::fabs(a.Y + c.Y - 2 * b.Y) < tol && std::fabs(b.Y + d.Y - 2 * c.Y) < tol;
    if (flat || depth >= kMaxFlattenDepth) {
      out.push_back(d);
      // An empty stack means the piece just emitted ended at d0, the end of the whole curve.
      if (top == 0) return;
      // The stacked second half starts where this piece ended.
      a = d;
      --top;
      b = stack[top].b;
      c = stack[top].c;
      d = stack[top].d;
      depth = stack[top].depth;
      continue;
    }
    // Halving by repeated midpoints: a, ab, abc, m control the first half and m, bcd, cd, d the
    // second. Both trace the same curve as the original four points.
    const TPointD ab = Mid(a, b);
    const TPointD bc = Mid(b, c);
    const TPointD cd = Mid(c, d);
    const TPointD abc = Mid(ab, bc);
    const TPointD bcd = Mid(bc, cd);
    const TPointD m = Mid(abc, bcd);
    // Raised before the push so that the stacked half and the half worked on next carry the same
    // depth.
    ++depth;
    stack[top++] = {bcd, cd, d, depth};
    // The stack entry above has already copied bcd, cd and d, so b, c and d can now be overwritten
    // with the first half; a stays as it is.
    b = ab;
    c = abc;
    d = m;
  }
}

// Spline segments: flat when the sum of the second differences is below tol.
void CubicSumRecurse(TPathD& out, const TPointD& a, const TPointD& b, const TPointD& c,
                     const TPointD& d, double tol, int depth) {
  // Stricter than CubicRecurse for the same tolerance: four differences of 0.3 against 0.5 count
  // as flat there, but add up to 1.2 here and cause a split.
  const double sum = std::fabs(a.X + c.X - 2 * b.X) + std::fabs(b.X + d.X - 2 * c.X) +
                     std::fabs(a.Y + c.Y - 2 * b.Y) + std::fabs(b.Y + d.Y - 2 * c.Y);
  // The negated comparison makes a NaN sum count as flat, so the recursion ends with the end
  // point.
  if (!(sum >= tol) || depth >= kMaxFlattenDepth) {
    out.push_back(d);
    return;
  }
  const TPointD ab = Mid(a, b);
  const TPointD bc = Mid(b, c);
  const TPointD cd = Mid(c, d);
  const TPointD abc = Mid(ab, bc);
  const TPointD bcd = Mid(bc, cd);
  const TPointD m = Mid(abc, bcd);
  CubicSumRecurse(out, a, ab, abc, m, tol, depth + 1);
  CubicSumRecurse(out, m, bcd, cd, d, tol, depth + 1);
}

// Expected point count of a flattened cubic: the pieces needed grow with the
// square root of the largest second difference over the tolerance.
std::size_t CubicPointEstimate(const TPointD& a, const TPointD& b, const TPointD& c,
                               const TPointD& d, double tol) noexcept {
  // Halving doubles the pieces and cuts the second differences to about a quarter, hence the
  // square root. A difference of 32 with tolerance 0.5 gives sqrt(64) = 8, so room for 11 points
  // is reserved. The value sizes a reservation and has no effect on the curve itself.
  const double sd = std::max({std::fabs(a.X + c.X - 2 * b.X), std::fabs(b.X + d.X - 2 * c.X),
                              std::fabs(a.Y + c.Y - 2 * b.Y), std::fabs(b.Y + d.Y - 2 * c.Y)});
  const double n = std::sqrt(sd / tol);
  // Catches NaN and infinity as well as large counts before the cast, and answers with the maximum
  // of 1024 pieces plus the start point.
  if (!(n < double(1 << kMaxFlattenDepth))) return (1u << kMaxFlattenDepth) + 1;
  return std::size_t(n) + 3;
}

// The two axes are compared separately, so the accepted region is a square and not a circle. NaN
// coordinates are not near anything.
bool Near3(const TPointD& a, const TPointD& b) noexcept {
  return std::fabs(a.X - b.X) < 0.001 && std::fabs(a.Y - b.Y) < 0.001;
}

// Adds the points of one cubic after p1.
void CubicPoints(TPathD& out, const TPointD& p1, const TPointD& p2, const TPointD& p3,
                 const TPointD& p4, double tol) {
  // With both control points practically on their own ends the curve follows its chord.
  // Coordinates that are not finite cannot be subdivided sensibly, so they also yield just the end
  // point.
  if ((Near3(p1, p2) && Near3(p3, p4)) || !AllFinite(p1, p2, p3, p4))
    out.push_back(p4);
  else
    CubicRecurse(out, p1, p2, p3, p4, tol, 0);
}

// Appends the points of a flattened segment after its first point the way
// ConcatPath would: the first appended point is dropped when it equals the
// path's last point. `emit` adds the points after the segment's start.
template <typename Emit>
void ConcatSegment(TPathD& path, Emit&& emit) {
  // An index is kept instead of a reference or iterator, because emit may make the vector
  // reallocate.
  const std::size_t before = path.size();
  emit(path);
  // At most one point is dropped, and only if the path had points before and emit added some.
  // Later duplicates inside the segment remain.
  if (before > 0 && path.size() > before && path[before] == path[before - 1])
    path.erase(path.begin() + std::ptrdiff_t(before));
}

// The multi-segment forms take the curve's first point (and for the splines
// its second) apart from the remaining points, so that the forms that put
// points in front need not copy the list.

TPathD FlattenQuadList(const TPointD& p0, std::span<const TPointD> rest, double tolerance) {
  const std::size_t n = rest.size() + 1;
  // Consecutive segments share an end point, so valid totals are 3, 5, 7 and so on: one start plus
  // two points per segment. The count includes p0, which is not part of rest.
  if (n < 3 || n % 2 == 0) throw EEngineError(kQuadCountError);
  const double tol = EffectiveTolerance(tolerance);
  TPathD result;
  result.reserve(n * 4);
  result.push_back(p0);
  TPointD a = p0;
  for (std::size_t i = 0; i + 1 < rest.size(); i += 2) {
    const TPointD& b = rest[i];
    const TPointD& c = rest[i + 1];
    // A segment collapsed to one point is pushed directly, so its point stays in the result as a
    // repeat; ConcatSegment would have dropped it.
    if ((a == b && b == c) || ListFull(result))
      result.push_back(c);
    else
      ConcatSegment(result, [&](TPathD& out) { QuadPoints(out, a, b, c, tol); });
    // The result's last point now equals c, and the next segment starts from it.
    a = c;
  }
  return result;
}

TPathD FlattenCubicList(const TPointD& p0, std::span<const TPointD> rest, double tolerance) {
  const std::size_t n = rest.size() + 1;
  // One start plus three points per segment: 4, 7, 10 and so on are accepted.
  if (n < 4 || (n - 1) % 3 != 0) throw EEngineError(kCubicCountError);
  const double tol = EffectiveTolerance(tolerance);
  TPathD result;
  result.reserve(n * 4);
  result.push_back(p0);
  TPointD a = p0;
  for (std::size_t i = 0; i + 2 < rest.size(); i += 3) {
    const TPointD& b = rest[i];
    const TPointD& c = rest[i + 1];
    const TPointD& d = rest[i + 2];
    // As in the quadratic list, pushing d directly keeps it even when it equals a, which
    // ConcatSegment would drop. Once the list is full, the rest of the segments add one point
    // each.
    if ((a == b && c == d) || ListFull(result))
      result.push_back(d);
    else
      ConcatSegment(result, [&](TPathD& out) { CubicPoints(out, a, b, c, d, tol); });
    a = d;
  }
  return result;
}

// Pushes straight into the path without ConcatSegment, so an end point equal to the previous point
// is kept. Input that is not finite contributes its end point alone.
void CubicSplineSegment(TPathD& out, const TPointD& a, const TPointD& b, const TPointD& c,
                        const TPointD& d, double tol) {
  if (AllFinite(a, b, c, d))
    CubicSumRecurse(out, a, b, c, d, tol, 0);
  else
    out.push_back(d);
}

// p0, p1, rest[0], rest[1] form the first segment; every further pair of
// rest ends a segment with the reflected control point.
TPathD FlattenCubicSplineList(const TPointD& p0, const TPointD& p1, std::span<const TPointD> rest,
                              double tolerance) {
  TPathD result;
  // Too few points give an empty path here, whereas the Bezier lists raise an error. A single
  // point left over after the last full pair is ignored by the loop below.
  if (rest.size() < 2) return result;
  const double tol = EffectiveTolerance(tolerance);
  result.reserve(rest.size() * 8 + 8);
  result.push_back(p0);
  TPointD c = rest[0];
  TPointD d = rest[1];
  CubicSplineSegment(result, p0, p1, c, d, tol);
  for (std::size_t i = 2; i + 1 < rest.size(); i += 2) {
    // The end and second control point of the previous segment have to be read before c and d are
    // replaced, as the reflection uses both.
    const TPointD a = d;
    const TPointD b = ReflectPoint(c, a);
    c = rest[i];
    d = rest[i + 1];
    if (ListFull(result))
      result.push_back(d);
    else
      CubicSplineSegment(result, a, b, c, d, tol);
  }
  return result;
}

// p0, p1, rest[0] form the first segment; every further point of rest ends a
// segment with the reflected control point. Segments subdivide as
// FlattenQuadBezier does, including its shortcut for a straight segment.
TPathD FlattenQuadSplineList(const TPointD& p0, const TPointD& p1, std::span<const TPointD> rest,
                             double tolerance) {
  TPathD result;
  if (rest.empty()) return result;
  const double tol = EffectiveTolerance(tolerance);
  result.reserve(rest.size() * 8 + 8);
  result.push_back(p0);
  TPointD b = p1;
  TPointD c = rest[0];
  QuadPoints(result, p0, b, c, tol);
  for (std::size_t i = 1; i < rest.size(); ++i) {
    const TPointD a = c;
    // The reflected point becomes the base of the next reflection, so each control point depends
    // on all the earlier ones in the run. It must be computed while b still holds the previous
    // control point.
    b = ReflectPoint(b, a);
    c = rest[i];
    if (ListFull(result))
      result.push_back(c);
    else
      QuadPoints(result, a, b, c, tol);
  }
  return result;
}

// Points of an ellipse by incremental rotation, starting at angle 0.
TPathD EllipsePoints(const TRectD& rect, int steps) {
  TPathD result;
  if (steps <= 0) return result;
  const TPointD c = rect.MidPoint();
  const double rx = rect.Width() / 2;
  const double ry = rect.Height() / 2;
  double sinD, cosD;
  // Sine and cosine are evaluated once for the step angle; the loop then reaches each further
  // point by multiplication alone. The start point is not repeated at the end, so 4 steps give
  // exactly 4 points.
  SinCosOf(kTwoPi / steps, sinD, cosD);
  result.resize(std::size_t(steps));
  result[0] = {c.X + rx, c.Y};
  double cosK = cosD;
  double sinK = sinD;
  for (int k = 1; k < steps; ++k) {
    result[std::size_t(k)] = {c.X + rx * cosK, c.Y + ry * sinK};
    // The new cosine is held apart because the sine on the next line still needs the old one.
    const double nextCos = cosD * cosK - sinD * sinK;
    sinK = cosD * sinK + sinD * cosK;
    cosK = nextCos;
  }
  return result;
}

}  // namespace

// ---- Records -------------------------------------------------------------------

bool TRectD::Normalize() noexcept {
  // The two axes are handled independently, and the result tells whether anything was exchanged.
  // Edges that are NaN compare false and stay where they are.
  bool swapped = false;
  if (Left > Right) {
    std::swap(Left, Right);
    swapped = true;
  }
  if (Top > Bottom) {
    std::swap(Top, Bottom);
    swapped = true;
  }
  return swapped;
}

// Left and top edges belong to the rectangle, right and bottom do not, so a point on the border
// shared by two adjacent rectangles lies in just one of them.
bool TRectD::Contains(const TPoint& pt) const noexcept {
  return Left <= pt.X && pt.X < Right && Top <= pt.Y && pt.Y < Bottom;
}

bool TRectD::Contains(const TPointD& pt) const noexcept {
  return Left <= pt.X && pt.X < Right && Top <= pt.Y && pt.Y < Bottom;
}

// Zero sizes are valid, negative ones are not, and a NaN size fails its comparison.
bool TRectWH::IsValid() const noexcept {
  return IsValidValue(Left) && IsValidValue(Top) && Width >= 0 && Height >= 0;
}

// All four edges count as inside, unlike TRectD::Contains, so a rectangle of zero size still
// contains its own corner.
bool TRectWH::Contains(const TPoint& pt) const noexcept {
  return Left <= pt.X && pt.X <= Left + Width && Top <= pt.Y && pt.Y <= Top + Height;
}

bool TRectWH::Contains(const TPointD& pt) const noexcept {
  return Left <= pt.X && pt.X <= Left + Width && Top <= pt.Y && pt.Y <= Top + Height;
}

// The qualified name is needed because inside the class RectD would find this member and not the
// free function.
TRectD TRectWH::RectD() const noexcept { return engine::vector::RectD(*this); }

TRect TRectWH::Rect() const noexcept { return RectDToRect(engine::vector::RectD(*this)); }

// ---- Values, angles and points ---------------------------------------------------

double FloatMod(double a, double b) noexcept { return a - b * std::trunc(a / b); }

// The result lies in -pi to pi. FloatMod first leaves less than one turn with the sign of the
// input, then one turn is added or subtracted: 3pi/2 becomes -pi/2. Values within the tolerance of
// 0, a quarter turn or a half turn become exactly that angle, and -pi becomes +pi so that a half
// turn has a single form.
void NormalizeAngle(double& angle, double tolerance) noexcept {
  double a = FloatMod(angle, kTwoPi);
  if (a < -kPi)
    a += kTwoPi;
  else if (a > kPi)
    a -= kTwoPi;
  const double absA = std::fabs(a);
  if (absA < tolerance)
    a = 0;
  else if (absA > kPi - tolerance)
    a = kPi;
  else if (absA >= kPi / 2 - tolerance && absA <= kPi / 2 + tolerance)
    a = a < 0 ? -kPi / 2 : kPi / 2;
  angle = a;
}

void SinCosOf(double angle, double& sinA, double& cosA) noexcept {
  sinA = std::sin(angle);
  cosA = std::cos(angle);
}

// Only coinciding points give the null vector; however short, any other distance is normalized.
// Compare UnitNormal, which refuses short edges.
TPointD UnitVector(const TPointD& a, const TPointD& b) noexcept {
  const double dx = b.X - a.X;
  const double dy = b.Y - a.Y;
  if (dx == 0 && dy == 0) return NullPointD;
  const double inv = 1 / std::hypot(dx, dy);
  return {dx * inv, dy * inv};
}

// The limit applies to the squared length, so edges shorter than about 0.032 are refused, as are
// NaN coordinates, and n is then left untouched. The direction (1, 0) has the normal (0, -1).
bool UnitNormal(const TPointD& a, const TPointD& b, TPointD& n) noexcept {
  const double dx = b.X - a.X;
  const double dy = b.Y - a.Y;
  if (!(dx * dx + dy * dy >= 0.001)) return false;
  const double inv = 1 / std::hypot(dx, dy);
  n = {dy * inv, -dx * inv};
  return true;
}

// The return value reports the failure case: true means the vector was shorter than 0.001 and u
// was set to null. That is the reverse of UnitNormal.
bool NormalizedVector(const TPointD& v, TPointD& u) noexcept {
  const double h = std::hypot(v.X, v.Y);
  if (h < 0.001) {
    u = NullPointD;
    return true;
  }
  u = {v.X / h, v.Y / h};
  return false;
}

TPointD AverageUnitVector(const TPointD& u, const TPointD& w) noexcept {
  TPointD result;
  // For unit vectors the sum points along their bisector. Opposite vectors cancel and give the
  // null vector; the returned flag can be ignored because result is set either way.
  NormalizedVector(u + w, result);
  return result;
}

double LineAngle(const TPointD& a, const TPointD& b) noexcept {
  const double dx = b.X - a.X;
  const double dy = b.Y - a.Y;
  // Coinciding points also arrive here, and since dy is 0 they get -pi/2.
  if (dx == 0) return dy <= 0 ? -kPi / 2 : kPi / 2;
  if (dy != 0) return std::atan2(dy, dx);
  return dx < 0 ? kPi : 0;
}

// Treats both pairs as infinite lines, so the result may lie outside the given segments. Vertical
// lines are split off first because their slope would divide by zero; a pair of equal points
// counts as vertical.
TPointD LineIntersection(const TPointD& a1, const TPointD& a2, const TPointD& b1,
                         const TPointD& b2) noexcept {
  const bool aVertical = a2.X == a1.X;
  const bool bVertical = b2.X == b1.X;
  if (aVertical && bVertical) return InvalidPointD;
  if (aVertical) {
    const double m2 = (b2.Y - b1.Y) / (b2.X - b1.X);
    return {a1.X, b1.Y + m2 * (a1.X - b1.X)};
  }
  if (bVertical) {
    const double m1 = (a2.Y - a1.Y) / (a2.X - a1.X);
    return {b1.X, a1.Y + m1 * (b1.X - a1.X)};
  }
  const double m1 = (a2.Y - a1.Y) / (a2.X - a1.X);
  const double m2 = (b2.Y - b1.Y) / (b2.X - b1.X);
  // Coinciding lines have equal slopes too and are reported as having no intersection. The
  // comparison is exact, so nearly parallel lines return a point that may be very far away.
  if (m1 == m2) return InvalidPointD;
  const double c1 = a1.Y - m1 * a1.X;
  const double c2 = b1.Y - m2 * b1.X;
  // Equates m1 * x + c1 with m2 * x + c2. For y = x and y = 4 - x this gives (4 - 0) / (1 + 1) =
  // 2, and so the point (2, 2).
  const double x = (c2 - c1) / (m1 - m2);
  return {x, m1 * x + c1};
}

// Takes the sine and cosine ready made so that loops over many points compute them once. A quarter
// turn about the origin moves (1, 0) to (0, 1).
void RotatePoint(TPointD& pt, const TPointD& centre, double sinA, double cosA) noexcept {
  const double dx = pt.X - centre.X;
  const double dy = pt.Y - centre.Y;
  pt = {centre.X + dx * cosA - dy * sinA, centre.Y + dx * sinA + dy * cosA};
}

void RotatePoint(TPointD& pt, const TPointD& centre, double angle) noexcept {
  if (angle == 0) return;
  double sinA, cosA;
  SinCosOf(angle, sinA, cosA);
  RotatePoint(pt, centre, sinA, cosA);
}

// ---- Rectangles -------------------------------------------------------------------

TRect Rect(const TRectD& r) noexcept { return RectDToRect(r); }

TRect Rect(const TRectWH& r) noexcept { return RectDToRect(RectD(r)); }

// Rounds outward, but the small offset absorbs arithmetic noise: a left edge of 2.9999999999999
// becomes 3 and not 2, and a right edge of 5.0000000000001 becomes 5 and not 6.
TRect RectDToRect(const TRectD& r) noexcept {
  return {ToInt32(std::floor(r.Left + 1e-12)), ToInt32(std::floor(r.Top + 1e-12)),
          ToInt32(std::ceil(r.Right - 1e-12)), ToInt32(std::ceil(r.Bottom - 1e-12))};
}

TRect OffsetRect(const TRect& r, std::int32_t dx, std::int32_t dy) noexcept {
  return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

TRectD OffsetRect(const TRectD& r, double dx, double dy) noexcept {
  return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

// Negative amounts shrink the rectangle. The edges are not reordered if they cross.
TRectD InflateRect(const TRectD& r, double dx, double dy) noexcept {
  return {r.Left - dx, r.Top - dy, r.Right + dx, r.Bottom + dy};
}

TRectD ScaleRect(const TRectD& r, double s) noexcept {
  return {r.Left * s, r.Top * s, r.Right * s, r.Bottom * s};
}

// An empty operand is left out entirely, so joining with a null rectangle does not stretch the
// result to the origin. When both are empty, b is returned.
TRect UnionRect(const TRect& a, const TRect& b) noexcept {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}

TRectD UnionRect(const TRectD& a, const TRectD& b) noexcept {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}

// ---- Paths -------------------------------------------------------------------------

TPathD SinglePointPath(const TPointD& pt) { return TPathD{pt}; }

TPathD MakePath(std::initializer_list<double> coords) {
  return MakePath(std::span<const double>(coords.begin(), coords.size()));
}

TPathD MakePath(std::span<const double> coords) {
  TPathD result;
  result.reserve(coords.size() / 2);
  // The bound stops before an incomplete pair, so a trailing odd coordinate is ignored.
  for (std::size_t i = 0; i + 1 < coords.size(); i += 2) result.push_back({coords[i], coords[i + 1]});
  return result;
}

void AppendPoint(TPathD& path, const TPointD& pt) { path.push_back(pt); }

TPathD PrependPoint(const TPointD& pt, std::span<const TPointD> path) {
  TPathD result;
  result.reserve(path.size() + 1);
  result.push_back(pt);
  result.insert(result.end(), path.begin(), path.end());
  return result;
}

// Empty paths are skipped; RemoveNearPoints for path lists depends on this to drop paths that
// vanish.
void AppendPath(TPathsD& paths, const TPathD& path) {
  if (!path.empty()) paths.push_back(path);
}

void AppendPath(TPathsD& paths, TPathD&& path) {
  if (!path.empty()) paths.push_back(std::move(path));
}

void AppendPaths(TPathsD& paths, const TPathsD& more) {
  // Inserting a vector's own range into itself is not allowed, because growing it invalidates the
  // source iterators. Doubling a list therefore needs a copy.
  if (&paths == &more) {
    const TPathsD copy = more;
    paths.insert(paths.end(), copy.begin(), copy.end());
  } else {
    paths.insert(paths.end(), more.begin(), more.end());
  }
}

void AppendPathsToArray(TArrayOfPathsD& array, const TPathsD& paths) { array.push_back(paths); }

void ConcatPath(TPathD& path, std::span<const TPointD> more) {
  if (more.empty()) return;
  const TPointD* data = path.data();
  // The span may view part of path itself, whose storage can move during the insert. The copy
  // lives elsewhere, so the nested call takes the normal route.
  if (more.data() >= data && more.data() < data + path.size()) {
    const TPathD copy(more.begin(), more.end());
    ConcatPath(path, copy);
    return;
  }
  // A shared joining point is stored once: A, B followed by B, C gives A, B, C. Further repeats at
  // the start of more are kept.
  const std::size_t skip = (!path.empty() && path.back() == more.front()) ? 1 : 0;
  path.insert(path.end(), more.begin() + std::ptrdiff_t(skip), more.end());
}

TPathD JoinPathList(const TPathsD& paths) {
  std::size_t total = 0;
  for (const TPathD& p : paths) total += p.size();
  TPathD result;
  result.reserve(total);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const TPathD& p = paths[i];
    if (p.empty()) continue;
    std::size_t skip = 0;
    // The comparison is with the direct predecessor in the list and needs it to be non-empty; if
    // it is empty, the first point is kept.
    if (i > 0 && !paths[i - 1].empty() && paths[i - 1].back() == p.front()) skip = 1;
    result.insert(result.end(), p.begin() + std::ptrdiff_t(skip), p.end());
  }
  return result;
}

TPathsD CopyPaths(const TPathsD& paths) { return paths; }

TPathD ReversePath(std::span<const TPointD> path) { return TPathD(path.rbegin(), path.rend()); }

TPathsD ReversePath(const TPathsD& paths) {
  TPathsD result;
  result.reserve(paths.size());
  for (const TPathD& p : paths) result.push_back(ReversePath(p));
  return result;
}

TPathD TranslatePath(std::span<const TPointD> path, double dx, double dy) {
  TPathD result(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) result[i] = {path[i].X + dx, path[i].Y + dy};
  return result;
}

TPathsD TranslatePath(const TPathsD& paths, double dx, double dy) {
  TPathsD result;
  result.reserve(paths.size());
  for (const TPathD& p : paths) result.push_back(TranslatePath(p, dx, dy));
  return result;
}

TPathD ScalePath(std::span<const TPointD> path, double sx, double sy) {
  // A zero factor gives an empty path rather than one collapsed onto an axis.
  if (sx == 0 || sy == 0) return {};
  if (sx == 1 && sy == 1) return TPathD(path.begin(), path.end());
  TPathD result(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) result[i] = {path[i].X * sx, path[i].Y * sy};
  return result;
}

TPathD ScalePath(std::span<const TPointD> path, double s) { return ScalePath(path, s, s); }

TPathsD ScalePath(const TPathsD& paths, double sx, double sy) {
  // Returns an empty list here, where passing the paths on would produce a list of empty paths.
  if (sx == 0 || sy == 0) return {};
  TPathsD result;
  result.reserve(paths.size());
  for (const TPathD& p : paths) result.push_back(ScalePath(p, sx, sy));
  return result;
}

TPathsD ScalePath(const TPathsD& paths, double s) { return ScalePath(paths, s, s); }

// Uses the angle as given, without the normalizing and snapping that the overload for path lists
// applies.
TPathD RotatePath(std::span<const TPointD> path, const TPointD& centre, double angle) {
  TPathD result(path.begin(), path.end());
  if (angle == 0) return result;
  double sinA, cosA;
  SinCosOf(angle, sinA, cosA);
  for (TPointD& pt : result) RotatePoint(pt, centre, sinA, cosA);
  return result;
}

TPathsD RotatePath(const TPathsD& paths, const TPointD& centre, double angle) {
  if (!IsValidValue(angle)) return paths;
  NormalizeAngle(angle, kRotationAngleTolerance);
  if (angle == 0) return paths;
  // A centre that is not valid selects the middle of the bounds of all paths together, so they
  // turn as one group and keep their relative positions.
  const TPointD c = IsValidValue(centre) ? centre : PathBoundsD(paths).MidPoint();
  double sinA, cosA;
  SinCosOf(angle, sinA, cosA);
  TPathsD result = paths;
  for (TPathD& p : result)
    for (TPointD& pt : p) RotatePoint(pt, c, sinA, cosA);
  return result;
}

TPathD RemoveNearPoints(std::span<const TPointD> path, bool isClosed, double minDist) {
  TPathD result;
  if (path.empty()) return result;
  const double minDistSqrd = minDist * minDist;
  result.reserve(path.size());
  result.push_back(path[0]);
  // Each point is measured against the last one kept, not its neighbour in the input, so a series
  // of small steps does not vanish. With a minimum of 1 and x values 0, 0.6, 1.2 the middle point
  // goes and 1.2 stays.
  for (std::size_t i = 1; i < path.size(); ++i)
    if (!PointsNear(path[i], result.back(), minDistSqrd)) result.push_back(path[i]);
  // In a closed path the last point is also a neighbour of the first. One point alone cannot form
  // a closed path, so it is removed as well.
  if (isClosed) {
    if (result.size() > 1 && PointsNear(result.back(), result.front(), minDistSqrd))
      result.pop_back();
    if (result.size() == 1) result.clear();
  }
  return result;
}

TPathsD RemoveNearPoints(const TPathsD& paths, bool isClosed, double minDist) {
  TPathsD result;
  result.reserve(paths.size());
  for (const TPathD& p : paths) AppendPath(result, RemoveNearPoints(p, isClosed, minDist));
  return result;
}

TRectD PathBoundsD(std::span<const TPointD> path) noexcept {
  if (path.empty()) return NullRectD;
  TRectD r{path[0].X, path[0].Y, path[0].X, path[0].Y};
  for (const TPointD& pt : path.subspan(1)) {
    if (pt.X < r.Left) r.Left = pt.X;
    if (pt.X > r.Right) r.Right = pt.X;
    if (pt.Y < r.Top) r.Top = pt.Y;
    if (pt.Y > r.Bottom) r.Bottom = pt.Y;
  }
  return r;
}

TRectD PathBoundsD(const TPathsD& paths) noexcept {
  constexpr double kMax = std::numeric_limits<double>::max();
  // Starts inverted so that the first ordinary point sets all four edges. If there was no point
  // the edges are still inverted, which the test after the loops detects.
  TRectD r{kMax, kMax, -kMax, -kMax};
  for (const TPathD& path : paths)
    for (const TPointD& pt : path) {
      if (pt.X < r.Left) r.Left = pt.X;
      if (pt.X > r.Right) r.Right = pt.X;
      if (pt.Y < r.Top) r.Top = pt.Y;
      if (pt.Y > r.Bottom) r.Bottom = pt.Y;
    }
  if (r.Right < r.Left) return NullRectD;
  return r;
}

TRectD PathBoundsD(const TArrayOfPathsD& array) noexcept {
  TRectD result = NullRectD;
  for (const TPathsD& paths : array) {
    const TRectD r = PathBoundsD(paths);
    // Groups whose bounds are empty are skipped, so they neither stretch nor move the result.
    if (!r.IsEmpty()) result = UnionRect(result, r);
  }
  return result;
}

TRect PathBounds(std::span<const TPointD> path) noexcept { return RectDToRect(PathBoundsD(path)); }

TRect PathBounds(const TPathsD& paths) noexcept { return RectDToRect(PathBoundsD(paths)); }

// Accepts exactly one path of four points whose edges alternate between horizontal and vertical,
// compared without tolerance. Either winding and any starting corner will do. On false, rect is
// not written.
bool SimpleRectangleOfPaths(const TPathsD& paths, TRect& rect) noexcept {
  if (paths.size() != 1 || paths[0].size() != 4) return false;
  const TPathD& p = paths[0];
  if (p[0].X == p[3].X) {
    // closing edge vertical: horizontal, vertical, horizontal follow
    if (p[0].Y != p[1].Y || p[1].X != p[2].X || p[2].Y != p[3].Y) return false;
  } else if (p[0].Y == p[3].Y) {
    if (p[0].X != p[1].X || p[1].Y != p[2].Y || p[2].X != p[3].X) return false;
  } else {
    return false;
  }
  double left = std::trunc(p[0].X), top = std::trunc(p[0].Y);
  double right = std::ceil(p[0].X), bottom = std::ceil(p[0].Y);
  for (std::size_t i = 1; i < 4; ++i) {
    left = std::min(left, std::trunc(p[i].X));
    top = std::min(top, std::trunc(p[i].Y));
    right = std::max(right, std::ceil(p[i].X));
    bottom = std::max(bottom, std::ceil(p[i].Y));
  }
  rect = {ToInt32(left), ToInt32(top), ToInt32(right), ToInt32(bottom)};
  return true;
}

TPathD SegmentUnitVectors(std::span<const TPointD> path) {
  const std::size_t n = path.size();
  TPathD result(n);
  if (n == 0) return result;
  // Last point that differs from the first; the points after it equal the
  // first and share its vector.
  std::size_t last = n - 1;
  while (last > 0 && path[last] == path[0]) --last;
  // All points coincide, so there is no direction to give and the entries keep their default
  // value.
  if (last == 0) return result;
  // The last distinct point closes the path, so its vector leads back to the first point.
  result[last] = UnitVector(path[last], path[0]);
  // Runs backwards because a repeated point borrows the vector of its successor, which must
  // already be set. For A, A, B entry 2 is B to A, entry 1 is A to B, and entry 0 copies entry 1.
  for (std::size_t i = last; i-- > 0;)
    result[i] = path[i] == path[i + 1] ? result[i + 1] : UnitVector(path[i], path[i + 1]);
  for (std::size_t i = last + 1; i < n; ++i) result[i] = result[last];
  return result;
}

TPathD ClosedPathNormals(std::span<const TPointD> path) {
  const std::size_t n = path.size();
  TPathD result(n);
  if (n == 0) return result;
  // The value n means that no edge long enough for a normal has been found yet.
  std::size_t firstValid = n;
  for (std::size_t i = 0; i < n; ++i) {
    const TPointD& next = i + 1 < n ? path[i + 1] : path[0];
    TPointD normal;
    if (UnitNormal(path[i], next, normal)) {
      result[i] = normal;
      if (firstValid == n) firstValid = i;
    } else if (firstValid != n) {
      // An edge too short for a normal takes over that of the edge before it, which is set because
      // a valid one came earlier.
      result[i] = result[i - 1];
    }
  }
  // Short edges at the start have their predecessor at the end of the closed path. Entry n - 1 is
  // filled by now, since a valid edge was found and later gaps were closed in the loop.
  if (firstValid != n)
    for (std::size_t i = 0; i < firstValid; ++i) result[i] = result[n - 1];
  return result;
}

// ---- Shapes -------------------------------------------------------------------------

TPathD RectanglePath(const TRect& r) {
  return RectanglePath(double(r.Left), double(r.Top), double(r.Right), double(r.Bottom));
}

TPathD RectanglePath(const TRectD& r) { return RectanglePath(r.Left, r.Top, r.Right, r.Bottom); }

TPathD RectanglePath(double left, double top, double right, double bottom) {
  return TPathD{{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

// For a circle of radius r at scale 1, callers pass width plus height, 4r, so the count is pi *
// sqrt(8r) and the chord error stays near 1/16 of a unit. A radius of 50 gives pi * 20 = 62.8,
// which RoundSteps turns into 63.
double CircleStepCount(double x) noexcept {
  if (x < 0.55) return 4;
  return kPi * std::sqrt(2 * x);
}

TPathD EllipsePath(const TRectD& rect, double scale) {
  if (rect.IsEmpty()) return {};
  if (scale <= 0) scale = 1;
  return EllipsePoints(rect, RoundSteps(CircleStepCount((rect.Width() + rect.Height()) * scale)));
}

TPathD EllipsePath(const TRectD& rect, int steps) {
  if (rect.IsEmpty()) return {};
  // Fewer than 4 steps, including 0 and negative values, requests the automatic count; larger
  // requests are limited before memory is sized from them.
  if (steps < 4)
    steps = RoundSteps(CircleStepCount(rect.Width() + rect.Height()));
  else if (steps > int(kMaxCircleSteps))
    steps = int(kMaxCircleSteps);
  return EllipsePoints(rect, steps);
}

TPathD RoundedRectPath(const TRectD& rect, const TPointD& radius, double scale) {
  if (rect.IsEmpty()) return {};
  // The scale divides the tolerance below, so zero, negative, NaN and infinite values are replaced
  // by 1.
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
  // Each radius is limited to half its side, so opposite corners can meet but not overlap.
  const double rx = std::min(rect.Width() / 2, radius.X);
  const double ry = std::min(rect.Height() / 2, radius.Y);
  // Corners smaller than one unit after scaling on both axes are dropped in favour of the
  // four-point rectangle.
  if (rx * scale < 1 && ry * scale < 1) return RectanglePath(rect);
  constexpr double k = 0.55228475;
  const double l = rect.Left, t = rect.Top, r = rect.Right, b = rect.Bottom;
  // Dividing by the scale keeps the flattening error at the default tolerance once the path has
  // been enlarged by that scale.
  const double tol = kDefaultFlattenTolerance / scale;
  TPathD result;
  result.reserve(64);
  result.push_back({l + rx, t});
  // CubicPoints leaves out its start, so p1 is added first; that point also ends the straight
  // side. When the radii use up the whole side, p1 equals the last point and ConcatSegment drops
  // it.
  const auto corner = [&](TPointD p1, TPointD p2, TPointD p3, TPointD p4) {
    ConcatSegment(result, [&](TPathD& out) {
      out.push_back(p1);
      CubicPoints(out, p1, p2, p3, p4, tol);
    });
  };
  // The corners follow in the order top right, bottom right, bottom left, top left. The last curve
  // ends at the starting point, so the path finishes with its first point repeated.
  corner({r - rx, t}, {r - rx + rx * k, t}, {r, t + ry - ry * k}, {r, t + ry});
  corner({r, b - ry}, {r, b - ry + ry * k}, {r - rx + rx * k, b}, {r - rx, b});
  corner({l + rx, b}, {l + rx - rx * k, b}, {l, b - ry + ry * k}, {l, b - ry});
  corner({l, t + ry}, {l, t + ry - ry * k}, {l + rx - rx * k, t}, {l + rx, t});
  return result;
}

// The arc runs in the direction of increasing angle from start to end: from pi/2 to 0 the
// difference is -pi/2, and adding a turn makes the sweep 3pi/2. Equal angles or an empty rectangle
// give an empty path, and a scale of 0 or less becomes 4, where EllipsePath uses 1.
TPathD ArcPath(const TRectD& rect, double startAngle, double endAngle, double scale) {
  if (startAngle == endAngle || rect.IsEmpty()) return {};
  if (scale <= 0) scale = 4;
  // Kept because normalizing overwrites the parameters, and the case of a zero sweep has to be
  // decided from the unsnapped angles.
  const double rawStart = startAngle;
  const double rawEnd = endAngle;
  NormalizeAngle(startAngle, kArcAngleTolerance);
  NormalizeAngle(endAngle, kArcAngleTolerance);
  double sweep = endAngle - startAngle;
  if (endAngle < startAngle) sweep += kTwoPi;
  if (sweep == 0) {
    // Both ends snapped to the same angle: the arc is nearly the whole
    // ellipse or nearly nothing, as the angles before snapping tell. (It
    // used to be a run of identical points, so that a large arc of a big
    // radius vanished.) Nearly nothing is the chord between the ends.
    const double raw = FloatMod(FloatMod(rawEnd - rawStart, kTwoPi) + kTwoPi, kTwoPi);
    if (!(raw > kPi)) {
      const TPointD c = rect.MidPoint();
      return {{c.X + rect.Width() / 2 * std::cos(rawStart), c.Y + rect.Height() / 2 * std::sin(rawStart)},
              {c.X + rect.Width() / 2 * std::cos(rawEnd), c.Y + rect.Height() / 2 * std::sin(rawEnd)}};
    }
    sweep = kTwoPi;
  }
  // As many points per turn as the whole ellipse gets (EllipsePath), so that
  // a long arc is as smooth as a circle of its size.
  const int steps = std::max(
      RoundSteps(CircleStepCount((rect.Width() + rect.Height()) * scale) * sweep / kTwoPi), 2);
  const TPointD c = rect.MidPoint();
  const double rx = rect.Width() / 2;
  const double ry = rect.Height() / 2;
  double sinD, cosD, sinK, cosK;
  SinCosOf(sweep / steps, sinD, cosD);
  SinCosOf(startAngle, sinK, cosK);
  // Both ends belong to the arc, hence one point more than steps. A quarter of a 100 x 100 ellipse
  // at scale 1 takes 62.8 / 4 = 15.7, rounded to 16 steps and 17 points.
  TPathD result(std::size_t(steps) + 1);
  for (int k = 0; k <= steps; ++k) {
    result[std::size_t(k)] = {c.X + rx * cosK, c.Y + ry * sinK};
    const double nextCos = cosD * cosK - sinD * sinK;
    sinK = cosD * sinK + sinD * cosK;
    cosK = nextCos;
  }
  return result;
}

// The angle is the ellipse's parameter, not the direction seen from the centre. On a 200 x 100
// ellipse pi/4 gives the offset (70.7, 35.4), which lies at about 26.6 degrees.
TPointD PointOnEllipse(const TRectD& rect, double angle) noexcept {
  NormalizeAngle(angle, kRotationAngleTolerance);
  double sinA, cosA;
  SinCosOf(angle, sinA, cosA);
  const TPointD c = rect.MidPoint();
  return {c.X + cosA * rect.Width() / 2, c.Y + sinA * rect.Height() / 2};
}

// The inverse of PointOnEllipse for points on the ellipse: scaling dy by width over height undoes
// the flattening. The offset (70.7, 35.4) in a 200 x 100 ellipse gives atan2(70.7, 70.7) = pi/4.
double EllipseParamAngle(const TRectD& rect, const TPointD& pt) noexcept {
  const TPointD c = rect.MidPoint();
  const double dx = pt.X - c.X;
  const double dy = pt.Y - c.Y;
  // atan2(dy * w / h, dx), with its limits where that is 0 / 0 or y / 0 (a
  // flat ellipse), so that degenerate ellipses give no NaN.
  if (dy == 0) return std::atan2(dy, dx);
  if (rect.Height() == 0) return dy > 0 ? kPi / 2 : -kPi / 2;
  return std::atan2(dy * rect.Width() / rect.Height(), dx);
}

double RotatedEllipseParamAngle(const TRectD& rect, const TPointD& pt, double rotation) noexcept {
  if (rect.IsEmpty()) return 0;
  TPointD p = pt;
  // Turning the point back by the rotation brings it into the frame where the ellipse is aligned
  // with the axes, so the unrotated formula applies.
  RotatePoint(p, rect.MidPoint(), -rotation);
  return EllipseParamAngle(rect, p);
}

// Works in the ellipse's own frame and turns the result back. The point found is where the ray
// from the centre through pt meets the ellipse; for pt at the centre the parameter is 0, which is
// the end of the horizontal axis.
TPointD ClosestPointOnRotatedEllipse(const TRectD& rect, const TPointD& pt,
                                     double rotation) noexcept {
  const TPointD c = rect.MidPoint();
  TPointD p = pt;
  RotatePoint(p, c, -rotation);
  TPointD result = PointOnEllipse(rect, EllipseParamAngle(rect, p));
  RotatePoint(result, c, rotation);
  return result;
}

// ---- Curves ---------------------------------------------------------------------------

TPathD FlattenQuadBezier(const TPointD& p1, const TPointD& p2, const TPointD& p3,
                         double tolerance) {
  TPathD result;
  result.reserve(16);
  result.push_back(p1);
  QuadPoints(result, p1, p2, p3, EffectiveTolerance(tolerance));
  return result;
}

TPathD FlattenQuadBezier(std::span<const TPointD> points, double tolerance) {
  // An empty list gives an empty path; other invalid counts raise the error in FlattenQuadList.
  if (points.empty()) return {};
  return FlattenQuadList(points[0], points.subspan(1), tolerance);
}

TPathD FlattenQuadBezier(const TPointD& firstPt, std::span<const TPointD> points,
                         double tolerance) {
  // Here an empty list is an error, because firstPt alone makes a count of 1.
  return FlattenQuadList(firstPt, points, tolerance);
}

TPathD FlattenCubicBezier(const TPointD& p1, const TPointD& p2, const TPointD& p3,
                          const TPointD& p4, double tolerance) {
  const double tol = EffectiveTolerance(tolerance);
  TPathD result;
  result.reserve(CubicPointEstimate(p1, p2, p3, p4, tol));
  result.push_back(p1);
  CubicPoints(result, p1, p2, p3, p4, tol);
  return result;
}

TPathD FlattenCubicBezier(std::span<const TPointD> points, double tolerance) {
  if (points.empty()) return {};
  return FlattenCubicList(points[0], points.subspan(1), tolerance);
}

TPathD FlattenCubicBezier(const TPointD& firstPt, std::span<const TPointD> points,
                          double tolerance) {
  return FlattenCubicList(firstPt, points, tolerance);
}

TPathD FlattenCubicSpline(std::span<const TPointD> points, double tolerance) {
  if (points.size() < 4) return {};
  return FlattenCubicSplineList(points[0], points[1], points.subspan(2), tolerance);
}

TPathD FlattenCubicSpline(const TPointD& prevCtrlPt, const TPointD& startPt,
                          std::span<const TPointD> points, double tolerance) {
  // The previous control point affects only the reflected one; the result begins at startPt. Fewer
  // than two further points give an empty path.
  return FlattenCubicSplineList(startPt, ReflectPoint(prevCtrlPt, startPt), points, tolerance);
}

TPathD FlattenQuadSpline(std::span<const TPointD> points, double tolerance) {
  if (points.size() < 3) return {};
  return FlattenQuadSplineList(points[0], points[1], points.subspan(2), tolerance);
}

TPathD FlattenQuadSpline(const TPointD& prevCtrlPt, const TPointD& startPt,
                         std::span<const TPointD> points, double tolerance) {
  return FlattenQuadSplineList(startPt, ReflectPoint(prevCtrlPt, startPt), points, tolerance);
}

void AppendQuadBezier(TPathD& path, const TPointD& p1, const TPointD& p2, const TPointD& p3,
                      double tolerance) {
  // When all three points coincide the point is added even if the path already ends there, which
  // ConcatSegment would prevent.
  if (p1 == p2 && p2 == p3) {
    path.push_back(p3);
    return;
  }
  const double tol = EffectiveTolerance(tolerance);
  // p1 is not added, so the path should already end there for the curve to join up.
  ConcatSegment(path, [&](TPathD& out) { QuadPoints(out, p1, p2, p3, tol); });
}

void AppendCubicBezier(TPathD& path, const TPointD& p1, const TPointD& p2, const TPointD& p3,
                       const TPointD& p4, double tolerance) {
  // A straight segment given by doubled ends adds p4 unconditionally, so a segment of zero length
  // still leaves a point in the path.
  if (p1 == p2 && p3 == p4) {
    path.push_back(p4);
    return;
  }
  const double tol = EffectiveTolerance(tolerance);
  ConcatSegment(path, [&](TPathD& out) { CubicPoints(out, p1, p2, p3, p4, tol); });
}

}  // namespace engine::vector
