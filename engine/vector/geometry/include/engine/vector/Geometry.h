#pragma once

// Double-precision points, rectangles and polylines, the shape builders,
// curve flattening and the small point, rectangle and path utilities.
//
// Coordinates are pixel units, x grows to the right and y downwards. Angles
// are radians; a positive angle turns from the x axis towards the y axis
// (clockwise on screen). Paths are plain arrays: whether a path is closed is
// not stored, each operation says how it treats the last-to-first segment.
// Operations return new arrays and leave their inputs alone unless they take
// the array by non-const reference.

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <span>
#include <vector>

namespace engine::vector {

// Integer point and rectangle (32-bit signed).
struct TPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;

  constexpr std::int32_t Width() const noexcept { return Right - Left; }
  constexpr std::int32_t Height() const noexcept { return Bottom - Top; }
  // True unless Right > Left and Bottom > Top.
  constexpr bool IsEmpty() const noexcept { return !(Right > Left && Bottom > Top); }
  friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

struct TPointD {
  double X = 0;
  double Y = 0;
  // Exact comparison of both coordinates (the same as PointsEqual).
  friend constexpr bool operator==(const TPointD&, const TPointD&) = default;
};

constexpr TPointD operator+(TPointD a, TPointD b) noexcept { return {a.X + b.X, a.Y + b.Y}; }
constexpr TPointD operator-(TPointD a, TPointD b) noexcept { return {a.X - b.X, a.Y - b.Y}; }
constexpr TPointD operator*(TPointD a, double s) noexcept { return {a.X * s, a.Y * s}; }
constexpr TPointD operator*(double s, TPointD a) noexcept { return {a.X * s, a.Y * s}; }

struct TRectD {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;

  constexpr TPointD TopLeft() const noexcept { return {Left, Top}; }
  constexpr TPointD BottomRight() const noexcept { return {Right, Bottom}; }
  // True unless Right > Left and Bottom > Top.
  constexpr bool IsEmpty() const noexcept { return !(Right > Left && Bottom > Top); }
  constexpr double Width() const noexcept { return Right > Left ? Right - Left : 0.0; }
  constexpr double Height() const noexcept { return Bottom > Top ? Bottom - Top : 0.0; }
  constexpr TPointD MidPoint() const noexcept { return {(Left + Right) / 2, (Top + Bottom) / 2}; }
  // Swaps reversed edges; returns whether anything was swapped.
  bool Normalize() noexcept;
  // Half-open: Left <= x < Right and Top <= y < Bottom.
  bool Contains(const TPoint& pt) const noexcept;
  bool Contains(const TPointD& pt) const noexcept;
  friend constexpr bool operator==(const TRectD&, const TRectD&) = default;
};

struct TRectWH {
  double Left = 0;
  double Top = 0;
  double Width = 0;
  double Height = 0;

  constexpr double Right() const noexcept { return Left + Width; }
  constexpr double Bottom() const noexcept { return Top + Height; }
  // Width <= 0 or Height <= 0.
  constexpr bool IsEmpty() const noexcept { return Width <= 0 || Height <= 0; }
  // Left and Top are not InvalidD, Width >= 0 and Height >= 0.
  bool IsValid() const noexcept;
  // Closed: Left <= x <= Left + Width, the same for y.
  bool Contains(const TPoint& pt) const noexcept;
  bool Contains(const TPointD& pt) const noexcept;
  constexpr TPointD MidPoint() const noexcept { return {Left + Width / 2, Top + Height / 2}; }
  TRectD RectD() const noexcept;
  // RectD rounded outwards (RectDToRect).
  TRect Rect() const noexcept;
  friend constexpr bool operator==(const TRectWH&, const TRectWH&) = default;
};

using TPathD = std::vector<TPointD>;
using TPathsD = std::vector<TPathD>;
using TArrayOfPathsD = std::vector<TPathsD>;
using TArrayOfDouble = std::vector<double>;

// ---- Constants --------------------------------------------------------------

// A double that stands for "no value".
inline constexpr double InvalidD = -std::numeric_limits<double>::infinity();
inline constexpr TPointD NullPointD{0, 0};
inline constexpr TPointD InvalidPointD{InvalidD, InvalidD};
inline constexpr TRectD NullRectD{0, 0, 0, 0};
// The "no value" of integer fields.
inline constexpr std::int32_t kInvalidInt = -2147483647;
// Default tolerance of curve flattening (a tolerance <= 0 means this one).
inline constexpr double kDefaultFlattenTolerance = 0.25;
// NormalizeAngle tolerances used by rotations (half a degree) and by arcs.
inline constexpr double kRotationAngleTolerance = std::numbers::pi / 360;
inline constexpr double kArcAngleTolerance = std::numbers::pi / 1440;

// ---- Values, angles and points ---------------------------------------------

constexpr bool IsValidValue(double v) noexcept { return v != InvalidD; }
constexpr bool IsValidValue(std::int32_t v) noexcept { return v != kInvalidInt; }
constexpr bool IsValidValue(const TPointD& pt) noexcept {
  return IsValidValue(pt.X) && IsValidValue(pt.Y);
}

// a - b * Trunc(a / b).
double FloatMod(double a, double b) noexcept;

// Brings angle into (-pi, pi] and snaps it to 0, +pi or +-pi/2 when it lies
// within tolerance of them.
void NormalizeAngle(double& angle, double tolerance = kRotationAngleTolerance) noexcept;

void SinCosOf(double angle, double& sinA, double& cosA) noexcept;

constexpr bool PointsEqual(const TPointD& a, const TPointD& b) noexcept {
  return a.X == b.X && a.Y == b.Y;
}
// Squared distance below distSqrd.
constexpr bool PointsNear(const TPointD& a, const TPointD& b, double distSqrd) noexcept {
  const double dx = a.X - b.X;
  const double dy = a.Y - b.Y;
  return dx * dx + dy * dy < distSqrd;
}
constexpr double CrossProduct(const TPointD& u, const TPointD& w) noexcept {
  return u.X * w.Y - w.X * u.Y;
}
constexpr double DotProduct(const TPointD& u, const TPointD& w) noexcept {
  return u.X * w.X + u.Y * w.Y;
}
constexpr double Average(double a, double b) noexcept { return (a + b) / 2; }

// (b - a) / |b - a|; (0, 0) when a equals b.
TPointD UnitVector(const TPointD& a, const TPointD& b) noexcept;
// False when a and b are nearer than sqrt(0.001); else n = (dy, -dx) / |b - a|.
bool UnitNormal(const TPointD& a, const TPointD& b, TPointD& n) noexcept;
// Returns true (and u = NullPointD) when |v| < 0.001, i.e. when v has no
// usable direction; otherwise u = v / |v| and false.
bool NormalizedVector(const TPointD& v, TPointD& u) noexcept;
// NormalizedVector(u + w).
TPointD AverageUnitVector(const TPointD& u, const TPointD& w) noexcept;
// Angle of the line a -> b in (-pi, pi].
double LineAngle(const TPointD& a, const TPointD& b) noexcept;
// pivot + (pivot - pt).
constexpr TPointD ReflectPoint(const TPointD& pt, const TPointD& pivot) noexcept {
  return {pivot.X + (pivot.X - pt.X), pivot.Y + (pivot.Y - pt.Y)};
}
// Intersection of the infinite lines a1-a2 and b1-b2; InvalidPointD for
// parallel lines (equal slopes, or both vertical).
TPointD LineIntersection(const TPointD& a1, const TPointD& a2,
                         const TPointD& b1, const TPointD& b2) noexcept;
// Rotates pt about centre by angle (nothing for angle 0).
void RotatePoint(TPointD& pt, const TPointD& centre, double angle) noexcept;
void RotatePoint(TPointD& pt, const TPointD& centre, double sinA, double cosA) noexcept;

// ---- Rectangles --------------------------------------------------------------

constexpr TRect Rect(std::int32_t left, std::int32_t top, std::int32_t right,
                     std::int32_t bottom) noexcept {
  return {left, top, right, bottom};
}
// Rounded outwards (RectDToRect).
TRect Rect(const TRectD& r) noexcept;
TRect Rect(const TRectWH& r) noexcept;
constexpr TRectD RectD(double left, double top, double right, double bottom) noexcept {
  return {left, top, right, bottom};
}
constexpr TRectD RectD(const TRect& r) noexcept {
  return {double(r.Left), double(r.Top), double(r.Right), double(r.Bottom)};
}
constexpr TRectD RectD(const TRectWH& r) noexcept {
  return {r.Left, r.Top, r.Left + r.Width, r.Top + r.Height};
}

// Floor(Left + 1e-12), Floor(Top + 1e-12), Ceil(Right - 1e-12), Ceil(Bottom - 1e-12):
// outward rounding that ignores floating-point noise.
TRect RectDToRect(const TRectD& r) noexcept;

[[nodiscard]] TRect OffsetRect(const TRect& r, std::int32_t dx, std::int32_t dy) noexcept;
[[nodiscard]] TRectD OffsetRect(const TRectD& r, double dx, double dy) noexcept;
// Left - dx, Top - dy, Right + dx, Bottom + dy.
[[nodiscard]] TRectD InflateRect(const TRectD& r, double dx, double dy) noexcept;
// All four values multiplied by s.
[[nodiscard]] TRectD ScaleRect(const TRectD& r, double s) noexcept;
// An empty operand is ignored (the other is returned).
[[nodiscard]] TRect UnionRect(const TRect& a, const TRect& b) noexcept;
[[nodiscard]] TRectD UnionRect(const TRectD& a, const TRectD& b) noexcept;

// ---- Paths -------------------------------------------------------------------

// A path of one point.
TPathD SinglePointPath(const TPointD& pt);
// A path from coordinate pairs x0, y0, x1, y1, ... (a trailing odd value is ignored).
TPathD MakePath(std::initializer_list<double> coords);
TPathD MakePath(std::span<const double> coords);

void AppendPoint(TPathD& path, const TPointD& pt);
// New path: pt followed by path.
TPathD PrependPoint(const TPointD& pt, std::span<const TPointD> path);
// Adds path as a new entry when it is not empty.
void AppendPath(TPathsD& paths, const TPathD& path);
void AppendPath(TPathsD& paths, TPathD&& path);
// Adds copies of every path of more.
void AppendPaths(TPathsD& paths, const TPathsD& more);
// Adds paths as a new entry (an empty entry for empty paths).
void AppendPathsToArray(TArrayOfPathsD& array, const TPathsD& paths);
// Appends more; when path is not empty and its last point equals more's
// first, that point is stored once.
void ConcatPath(TPathD& path, std::span<const TPointD> more);
// One path of all points in order; the first point of a later path is dropped
// when it equals the last point of the (non-empty) path before it.
TPathD JoinPathList(const TPathsD& paths);
TPathsD CopyPaths(const TPathsD& paths);
TPathD ReversePath(std::span<const TPointD> path);
TPathsD ReversePath(const TPathsD& paths);
TPathD TranslatePath(std::span<const TPointD> path, double dx, double dy);
TPathsD TranslatePath(const TPathsD& paths, double dx, double dy);
// Empty when sx or sy is 0; a copy when both are 1; else scaled about the origin.
TPathD ScalePath(std::span<const TPointD> path, double sx, double sy);
TPathD ScalePath(std::span<const TPointD> path, double s);
TPathsD ScalePath(const TPathsD& paths, double sx, double sy);
TPathsD ScalePath(const TPathsD& paths, double s);
// A copy for angle 0, else every point rotated about centre.
TPathD RotatePath(std::span<const TPointD> path, const TPointD& centre, double angle);
// A copy when angle is invalid or normalizes to 0 (half-degree tolerance);
// centre InvalidPointD means the middle of PathBoundsD(paths).
TPathsD RotatePath(const TPathsD& paths, const TPointD& centre, double angle);
// Drops points nearer than minDist to the last kept one. For a closed path the
// last kept point is also dropped when near the first, and a closed path
// that keeps only its first point becomes empty.
TPathD RemoveNearPoints(std::span<const TPointD> path, bool isClosed, double minDist);
// Per path; paths that become empty are left out.
TPathsD RemoveNearPoints(const TPathsD& paths, bool isClosed, double minDist);

// Bounds; NullRectD when there are no points.
TRectD PathBoundsD(std::span<const TPointD> path) noexcept;
TRectD PathBoundsD(const TPathsD& paths) noexcept;
// Union over the entries whose bounds are not empty.
TRectD PathBoundsD(const TArrayOfPathsD& array) noexcept;
// RectDToRect(PathBoundsD(...)).
TRect PathBounds(std::span<const TPointD> path) noexcept;
TRect PathBounds(const TPathsD& paths) noexcept;

// True only for one path of four points whose edges alternate exactly
// horizontal and vertical; rect then holds its integer bounds (Trunc of the
// minima, Ceil of the maxima).
bool SimpleRectangleOfPaths(const TPathsD& paths, TRect& rect) noexcept;

// Direction of the closed polygon at every point: unit vector from point i to
// the next point that differs from it.
TPathD SegmentUnitVectors(std::span<const TPointD> path);
// UnitNormal(point i, point i + 1), the first point following the last; short
// segments take the normal of the segment before them.
TPathD ClosedPathNormals(std::span<const TPointD> path);

// ---- Shapes ------------------------------------------------------------------

// (Left, Top), (Right, Top), (Right, Bottom), (Left, Bottom).
TPathD RectanglePath(const TRect& r);
TPathD RectanglePath(const TRectD& r);
TPathD RectanglePath(double left, double top, double right, double bottom);

// 4 when x < 0.55, else pi * sqrt(2x); callers round it.
double CircleStepCount(double x) noexcept;

// Polygon of the ellipse inscribed in rect; the closing segment is implicit.
// Points: Round(CircleStepCount((Width + Height) * scale)); scale <= 0 counts as 1.
TPathD EllipsePath(const TRectD& rect, double scale = 1.0);
// Exactly steps points; steps < 4 falls back to the size rule at scale 1.
// (Note: an integer argument selects this form, a double the scale form.)
TPathD EllipsePath(const TRectD& rect, int steps);

// Rectangle with elliptic corners of radii radius.X, radius.Y (each clamped to
// half the side); the last point equals the first. scale is the factor from
// these units to device pixels: corners flatten to the default tolerance in
// pixels and stay square only while both radii are below one pixel.
TPathD RoundedRectPath(const TRectD& rect, const TPointD& radius, double scale = 1.0);

// Open arc of the ellipse in rect from startAngle to endAngle, always in the
// positive direction; scale <= 0 means 4.
TPathD ArcPath(const TRectD& rect, double startAngle, double endAngle, double scale);

// Ellipse utilities: rect is the unrotated ellipse.
TPointD PointOnEllipse(const TRectD& rect, double angle) noexcept;
double EllipseParamAngle(const TRectD& rect, const TPointD& pt) noexcept;
double RotatedEllipseParamAngle(const TRectD& rect, const TPointD& pt, double rotation) noexcept;
TPointD ClosestPointOnRotatedEllipse(const TRectD& rect, const TPointD& pt,
                                     double rotation) noexcept;

// ---- Curves ------------------------------------------------------------------
// Each returns a new path that starts with the curve's first point.
// A tolerance <= 0 means kDefaultFlattenTolerance.

TPathD FlattenQuadBezier(const TPointD& p1, const TPointD& p2, const TPointD& p3,
                         double tolerance = kDefaultFlattenTolerance);
// Joined segments sharing end points: an odd count >= 3 of points; empty gives
// empty; any other count raises EEngineError.
TPathD FlattenQuadBezier(std::span<const TPointD> points,
                         double tolerance = kDefaultFlattenTolerance);
TPathD FlattenQuadBezier(const TPointD& firstPt, std::span<const TPointD> points,
                         double tolerance = kDefaultFlattenTolerance);

TPathD FlattenCubicBezier(const TPointD& p1, const TPointD& p2, const TPointD& p3,
                          const TPointD& p4, double tolerance = kDefaultFlattenTolerance);
// Joined segments: 3n + 1 points (n >= 1); empty gives empty; any other count
// raises EEngineError.
TPathD FlattenCubicBezier(std::span<const TPointD> points,
                          double tolerance = kDefaultFlattenTolerance);
TPathD FlattenCubicBezier(const TPointD& firstPt, std::span<const TPointD> points,
                          double tolerance = kDefaultFlattenTolerance);

// Smooth cubic continuation: a first segment of four points, then pairs whose
// first control point is the reflection of the previous second one.
TPathD FlattenCubicSpline(std::span<const TPointD> points,
                          double tolerance = kDefaultFlattenTolerance);
TPathD FlattenCubicSpline(const TPointD& prevCtrlPt, const TPointD& startPt,
                          std::span<const TPointD> points,
                          double tolerance = kDefaultFlattenTolerance);
// Smooth quadratic continuation: a first segment of three points, then one
// end point per segment with the reflected control point.
TPathD FlattenQuadSpline(std::span<const TPointD> points,
                         double tolerance = kDefaultFlattenTolerance);
TPathD FlattenQuadSpline(const TPointD& prevCtrlPt, const TPointD& startPt,
                         std::span<const TPointD> points,
                         double tolerance = kDefaultFlattenTolerance);

// Appending forms for builders that grow one path: one segment of the
// multi-segment forms. The flattened points after p1 (normally path's last
// point already) are appended with ConcatPath; a segment whose points are all
// equal (cubic: p1 == p2 and p3 == p4) appends only its end point.
void AppendQuadBezier(TPathD& path, const TPointD& p1, const TPointD& p2, const TPointD& p3,
                      double tolerance = kDefaultFlattenTolerance);
void AppendCubicBezier(TPathD& path, const TPointD& p1, const TPointD& p2, const TPointD& p3,
                       const TPointD& p4, double tolerance = kDefaultFlattenTolerance);

}  // namespace engine::vector
