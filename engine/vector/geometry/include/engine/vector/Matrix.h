#pragma once

// 3 x 3 affine matrices in the row-vector convention: a point (x, y) maps to
//   x' = x * m[0][0] + y * m[1][0] + m[2][0]
//   y' = x * m[0][1] + y * m[1][1] + m[2][1]
// Translation lives in row 2; the third column is (0, 0, 1) for every matrix
// the engine builds. A product m1 x m2 applies m1 first and m2 second.

#include <array>
#include <cstddef>

#include <engine/vector/Geometry.h>

namespace engine::vector {

struct TMatrixD {
  // m[row][column]; a default-constructed matrix is the identity.
  std::array<std::array<double, 3>, 3> m{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

  constexpr std::array<double, 3>& operator[](std::size_t row) noexcept { return m[row]; }
  constexpr const std::array<double, 3>& operator[](std::size_t row) const noexcept {
    return m[row];
  }
  friend constexpr bool operator==(const TMatrixD&, const TMatrixD&) = default;
};

inline constexpr TMatrixD IdentityMatrix{};

// The matrix of the six values a, b, c, d, e, f as SVG writes them:
// m00 = a, m01 = b, m10 = c, m11 = d, m20 = e, m21 = f.
constexpr TMatrixD MakeMatrix(double a, double b, double c, double d, double e,
                              double f) noexcept {
  return TMatrixD{{{{a, b, 0}, {c, d, 0}, {e, f, 1}}}};
}

// Exact comparison of all nine entries with IdentityMatrix.
bool IsIdentity(const TMatrixD& m) noexcept;
// m1 := m1 x m2 (m2 acts after the old m1).
void MultiplyMatrices(TMatrixD& m1, const TMatrixD& m2) noexcept;
// m2 := m1 x m2 (m1 acts before the old m2).
void PrependMatrix(const TMatrixD& m1, TMatrixD& m2) noexcept;
// The product m1 x m2 as a new matrix.
TMatrixD MatrixProduct(const TMatrixD& m1, const TMatrixD& m2) noexcept;
// Every entry multiplied by s.
void ScaleMatrixBy(TMatrixD& m, double s) noexcept;

// Raises EEngineError "Invalid matrix scaling factor (0)" when sx or sy is 0
// (m unchanged); nothing when both are within 0.001 of 1; else m := m x S.
void AppendScale(TMatrixD& m, double sx, double sy);
// Nothing when s is 0 or 1; otherwise AppendScale(m, s, s).
void AppendScale(TMatrixD& m, double s);
// Nothing when |dx| < 0.001 and |dy| < 0.001; otherwise m := m x T.
void AppendTranslation(TMatrixD& m, double dx, double dy) noexcept;
// Rotation about the origin; the angle is normalized with half-degree snapping
// and nothing changes when it becomes 0. Positive turns x towards y.
void AppendRotation(TMatrixD& m, double angle) noexcept;
// Rotation about centre (NullPointD exactly means the origin).
void AppendRotation(TMatrixD& m, const TPointD& centre, double angle) noexcept;
// x' = x + y * tan(angleX), y' = x * tan(angleY) + y; nothing when both
// angles are below 0.001 in magnitude.
void AppendSkew(TMatrixD& m, double angleX, double angleY) noexcept;
// False (m unchanged) when |det| <= 1e-5; else m becomes its inverse.
bool InvertMatrix(TMatrixD& m) noexcept;

// sx = |row 0|; sy = |det of the 2 x 2 part| / sx (0 when sx is 0).
void ScaleOfMatrix(const TMatrixD& m, double& sx, double& sy) noexcept;
double AverageScaleOfMatrix(const TMatrixD& m) noexcept;

// The image of pt under m (always computed).
constexpr TPointD TransformPoint(const TMatrixD& m, const TPointD& pt) noexcept {
  return {pt.X * m[0][0] + pt.Y * m[1][0] + m[2][0], pt.X * m[0][1] + pt.Y * m[1][1] + m[2][1]};
}

// In place. Nothing happens when IsIdentity(m) or m[2][2] != 1.
void ApplyMatrix(const TMatrixD& m, TPointD& pt) noexcept;
void ApplyMatrix(const TMatrixD& m, TPathD& path) noexcept;
void ApplyMatrix(const TMatrixD& m, TPathsD& paths) noexcept;
// The transformed corners' bounds: PathBounds (outward rounding) for TRect,
// PathBoundsD for TRectD.
void ApplyMatrix(const TMatrixD& m, TRect& rect) noexcept;
void ApplyMatrix(const TMatrixD& m, TRectD& rect) noexcept;

}  // namespace engine::vector
