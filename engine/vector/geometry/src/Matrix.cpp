/*
 * Builds, combines, inverts and applies 3x3 matrices that act on row vectors, so translation sits
 * in row 2. The Append functions build one elementary matrix and multiply it onto the right of m,
 * so its effect follows whatever m already does. Elementary matrices set just the entries that
 * differ from a default TMatrixD, which relies on that default being the identity. The ApplyMatrix
 * overloads change points, paths or rectangles in place, and leave them untouched when m[2][2] is
 * not 1.
 */
#include <engine/vector/Matrix.h>

#include <algorithm>
#include <cmath>

#include <engine/Error.h>

namespace engine::vector {

namespace {

// Below this magnitude of the determinant a matrix counts as singular.
constexpr double kSingularDeterminant = 1e-5;
// Scale factors within this of 1, and translations and skew angles below it,
// change nothing.
constexpr double kMatrixEpsilon = 0.001;

}  // namespace

bool IsIdentity(const TMatrixD& m) noexcept { return m == IdentityMatrix; }

TMatrixD MatrixProduct(const TMatrixD& m1, const TMatrixD& m2) noexcept {
  // The result is built apart from the operands, so callers may assign it over m1 or m2.
  TMatrixD r;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j)
      r[i][j] = m1[i][0] * m2[0][j] + m1[i][1] * m2[1][j] + m1[i][2] * m2[2][j];
  return r;
}

void MultiplyMatrices(TMatrixD& m1, const TMatrixD& m2) noexcept { m1 = MatrixProduct(m1, m2); }

// The mirror of MultiplyMatrices: m1 takes effect before m2, and the second argument receives the
// result.
void PrependMatrix(const TMatrixD& m1, TMatrixD& m2) noexcept { m2 = MatrixProduct(m1, m2); }

void ScaleMatrixBy(TMatrixD& m, double s) noexcept {
  for (auto& row : m.m)
    for (double& v : row) v *= s;
}

void AppendScale(TMatrixD& m, double sx, double sy) {
  // A zero factor would flatten the plane and leave m without an inverse, so it is rejected before
  // m is touched.
  if (sx == 0 || sy == 0) throw EEngineError("Invalid matrix scaling factor (0)");
  if (std::fabs(sx - 1) < kMatrixEpsilon && std::fabs(sy - 1) < kMatrixEpsilon) return;
  TMatrixD s;
  s[0][0] = sx;
  s[1][1] = sy;
  MultiplyMatrices(m, s);
}

void AppendScale(TMatrixD& m, double s) {
  // Zero is ignored here, whereas the two-factor form throws for it.
  if (s == 0 || s == 1) return;
  AppendScale(m, s, s);
}

void AppendTranslation(TMatrixD& m, double dx, double dy) noexcept {
  if (std::fabs(dx) < kMatrixEpsilon && std::fabs(dy) < kMatrixEpsilon) return;
  TMatrixD t;
  t[2][0] = dx;
  t[2][1] = dy;
  MultiplyMatrices(m, t);
}

namespace {

TMatrixD RotationMatrix(double angle) noexcept {
  TMatrixD r;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  r[0][0] = c;
  r[0][1] = s;
  r[1][0] = -s;
  r[1][1] = c;
  return r;
}

}  // namespace

void AppendRotation(TMatrixD& m, double angle) noexcept {
  // Angles that snap to 0 leave m unchanged, free of rounding noise from a needless product.
  NormalizeAngle(angle, kRotationAngleTolerance);
  if (angle == 0) return;
  MultiplyMatrices(m, RotationMatrix(angle));
}

void AppendRotation(TMatrixD& m, const TPointD& centre, double angle) noexcept {
  if (centre == NullPointD) {
    AppendRotation(m, angle);
    return;
  }
  NormalizeAngle(angle, kRotationAngleTolerance);
  if (angle == 0) return;
  TMatrixD toOrigin;
  toOrigin[2][0] = -centre.X;
  toOrigin[2][1] = -centre.Y;
  TMatrixD back;
  back[2][0] = centre.X;
  back[2][1] = centre.Y;
  // The order matters: move centre to the origin, turn, move back. With centre (1,1) and a quarter
  // turn, (2,1) goes to (1,0), then (0,1), then (1,2).
  MultiplyMatrices(m, toOrigin);
  MultiplyMatrices(m, RotationMatrix(angle));
  MultiplyMatrices(m, back);
}

void AppendSkew(TMatrixD& m, double angleX, double angleY) noexcept {
  if (std::fabs(angleX) < kMatrixEpsilon && std::fabs(angleY) < kMatrixEpsilon) return;
  TMatrixD k;
  // x gains y * tan(angleX) and y gains x * tan(angleY), so angleX = pi/4 moves (0,1) to about
  // (1,1).
  k[1][0] = std::tan(angleX);
  k[0][1] = std::tan(angleY);
  MultiplyMatrices(m, k);
}

bool InvertMatrix(TMatrixD& m) noexcept {
  // The entries are copied first because the inverse, the adjugate divided by det, overwrites m
  // while they are still needed. On failure m keeps its old values.
  const double m00 = m[0][0], m01 = m[0][1], m02 = m[0][2];
  const double m10 = m[1][0], m11 = m[1][1], m12 = m[1][2];
  const double m20 = m[2][0], m21 = m[2][1], m22 = m[2][2];
  const double det = m00 * (m11 * m22 - m21 * m12) - m01 * (m22 * m10 - m12 * m20) +
                     m02 * (m21 * m10 - m11 * m20);
  // A non-finite determinant (NaN or infinite entries) counts as singular too.
  if (!(std::fabs(det) > kSingularDeterminant) || !std::isfinite(det)) return false;
  const double inv = 1 / det;
  m[0][0] = (m11 * m22 - m12 * m21) * inv;
  m[0][1] = (m02 * m21 - m01 * m22) * inv;
  m[0][2] = (m01 * m12 - m02 * m11) * inv;
  m[1][0] = (m12 * m20 - m10 * m22) * inv;
  m[1][1] = (m00 * m22 - m02 * m20) * inv;
  m[1][2] = (m02 * m10 - m00 * m12) * inv;
  m[2][0] = (m10 * m21 - m11 * m20) * inv;
  m[2][1] = (m01 * m20 - m00 * m21) * inv;
  m[2][2] = (m00 * m11 - m01 * m10) * inv;
  return true;
}

void ScaleOfMatrix(const TMatrixD& m, double& sx, double& sy) noexcept {
  // sx is the length of the transformed x unit vector. sy is the area factor divided by sx, so a
  // rotation does not disturb it: rows (0,2) and (-3,0) give 2 and 6 / 2 = 3.
  sx = std::sqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1]);
  sy = sx == 0 ? 0 : std::fabs(m[0][0] * m[1][1] - m[1][0] * m[0][1]) / sx;
}

double AverageScaleOfMatrix(const TMatrixD& m) noexcept {
  double sx, sy;
  ScaleOfMatrix(m, sx, sy);
  return (sx + sy) / 2;
}

void ApplyMatrix(const TMatrixD& m, TPointD& pt) noexcept {
  if (m[2][2] != 1 || IsIdentity(m)) return;
  pt = TransformPoint(m, pt);
}

void ApplyMatrix(const TMatrixD& m, TPathD& path) noexcept {
  if (path.empty() || m[2][2] != 1 || IsIdentity(m)) return;
  const double m00 = m[0][0], m01 = m[0][1], m10 = m[1][0], m11 = m[1][1];
  const double m20 = m[2][0], m21 = m[2][1];
  for (TPointD& pt : path) {
    // Both coordinates are saved because pt.X is overwritten before pt.Y is computed from it.
    const double x = pt.X;
    const double y = pt.Y;
    pt.X = x * m00 + y * m10 + m20;
    pt.Y = x * m01 + y * m11 + m21;
  }
}

void ApplyMatrix(const TMatrixD& m, TPathsD& paths) noexcept {
  if (m[2][2] != 1 || IsIdentity(m)) return;
  for (TPathD& path : paths) ApplyMatrix(m, path);
}

namespace {

// Bounds of the rectangle's four corners under m.
TRectD TransformedCornerBounds(const TMatrixD& m, const TRectD& r) noexcept {
  // An affine map turns the rectangle into a parallelogram, whose extremes lie at its corners, so
  // four points are enough.
  TPointD corners[4] = {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
  if (!IsIdentity(m))
    for (TPointD& pt : corners) pt = TransformPoint(m, pt);
  return PathBoundsD(corners);
}

}  // namespace

void ApplyMatrix(const TMatrixD& m, TRect& rect) noexcept {
  if (m[2][2] != 1) return;
  rect = RectDToRect(TransformedCornerBounds(m, RectD(rect)));
}

void ApplyMatrix(const TMatrixD& m, TRectD& rect) noexcept {
  if (m[2][2] != 1) return;
  rect = TransformedCornerBounds(m, rect);
}

}  // namespace engine::vector
