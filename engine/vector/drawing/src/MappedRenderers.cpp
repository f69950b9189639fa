/*
 * Paints spans of gradients and tiled images whose geometry is given in a space of its own and
 * taken to the device by a matrix. SetGeometry or SetTile inverts that matrix and sets fValid,
 * which BeginRender checks before it accepts an image. The gradients also build their colour table
 * in BeginRender, so RenderSpan needs a BeginRender that returned true. A span finds the source
 * position of its first pixel centre, moves along the row by a constant step and blends the
 * colours it finds by coverage.
 */
#include <engine/vector/MappedRenderers.h>

#include <algorithm>
#include <cmath>

#include <engine/raster/RoundEven.h>

namespace engine::vector {

namespace {

using raster::AlphaOf;
using raster::TColor32;

// Colour table entries of a gradient: about one per device pixel of its
// length, never so few that the colours band visibly.
constexpr double kMinTableLength = 256;
constexpr double kMaxTableLength = 4096;
// How far inside the circle a focus on or outside it is moved.
constexpr double kFocusInside = 0.999;

bool Finite(const TMatrixD& m) noexcept {
  for (const auto& row : m.m) {
    for (const double v : row) {
      if (!std::isfinite(v)) return false;
    }
  }
  return true;
}

// The gradient position after the spread mode: 0 .. 1.
double Spread(double t, TGradientFillStyle style) noexcept {
  // Plus infinity ends at 1, minus infinity and NaN at 0, so that the table index made from the
  // result stays in range.
  if (!std::isfinite(t)) return t > 0 ? 1 : 0;
  switch (style) {
    case TGradientFillStyle::gfsRepeat: return t - std::floor(t);
    case TGradientFillStyle::gfsMirror: {
      const double r = std::fmod(std::fabs(t), 2.0);
      // Two units make one period: 1.25 runs back to 0.75, and -0.25 gives 0.25.
      return r > 1 ? 2 - r : r;
    }
    default: return std::clamp(t, 0.0, 1.0);
  }
}

std::int32_t TableLengthFor(double devicePixels) noexcept {
  if (!std::isfinite(devicePixels)) return static_cast<std::int32_t>(kMaxTableLength);
  // The extra entry gives both ends a place: 300.2 pixels need 302 entries, while 10 pixels are
  // raised to 256. Clamping comes before the cast, so a huge length cannot overflow it.
  return static_cast<std::int32_t>(std::clamp(std::ceil(devicePixels) + 1, kMinTableLength, kMaxTableLength));
}

// The table entry of gradient position t after the spread mode.
inline TColor32 TableColor(const raster::TArrayOfColor32& colors, double t,
                           TGradientFillStyle style) noexcept {
  // The table must not be empty, or size() - 1 wraps around. With 256 entries, position 0.25 falls
  // on 63.75 and takes entry 64.
  const double last = static_cast<double>(colors.size() - 1);
  return colors[static_cast<std::size_t>(raster::RoundEven(Spread(t, style) * last))];
}

// Integer tile index of a sample coordinate, wrapped into 0 .. n - 1.
inline int Wrap(double v, int n) noexcept {
  const double f = std::floor(std::clamp(v, -1e9, 1e9));
  const auto i = static_cast<std::int64_t>(f) % n;
  // The remainder keeps the sign of the dividend: for n = 4, -1 stays -1 and is moved to 3.
  return static_cast<int>(i < 0 ? i + n : i);
}

// Premultiplied (a, r, g, b) accumulated with weight w (0 .. 65536).
inline void AddWeighted(std::uint64_t acc[4], TColor32 c, std::uint32_t w) noexcept {
  acc[0] += std::uint64_t{AlphaOf(c)} * w;
  acc[1] += std::uint64_t{(c >> 16) & 0xFF} * w;
  acc[2] += std::uint64_t{(c >> 8) & 0xFF} * w;
  acc[3] += std::uint64_t{c & 0xFF} * w;
}

}  // namespace

// ---- TMappedLinearGradientRenderer -------------------------------------------------

bool TMappedLinearGradientRenderer::SetGeometry(const TPointD& start, const TPointD& end,
                                                const TMatrixD& toDevice) {
  // Cleared first, so that a failed call leaves the renderer refusing to render instead of using
  // the previous geometry.
  fValid = false;
  TMatrixD inv = toDevice;
  if (!Finite(toDevice) || !InvertMatrix(inv) || !std::isfinite(start.X) ||
      !std::isfinite(start.Y) || !std::isfinite(end.X) || !std::isfinite(end.Y)) {
    return false;
  }
  // position(q) = ((q - start) . v) / |v|^2 for q = inverse(p): affine in p.
  const double vx = end.X - start.X;
  const double vy = end.Y - start.Y;
  const double vv = vx * vx + vy * vy;
  if (vv > 0) {
    // Change of position per device pixel in x and y. A gradient from (0, 0) to (100, 0) under a
    // scale of 2 has inv[0][0] = 0.5, so fGx = 0.5 * 100 / 10000 = 0.005.
    fGx = (inv[0][0] * vx + inv[0][1] * vy) / vv;
    fGy = (inv[1][0] * vx + inv[1][1] * vy) / vv;
    fC = ((inv[2][0] - start.X) * vx + (inv[2][1] - start.Y) * vy) / vv;
  } else {
    // Start and end coincide: a constant position of 1 avoids the division by zero.
    fGx = fGy = 0;
    fC = 1;
  }
  if (!std::isfinite(fGx) || !std::isfinite(fGy) || !std::isfinite(fC)) return false;
  const double g = std::hypot(fGx, fGy);
  // 1 / g is the gradient's length in device pixels: a step of 0.005 gives 200. A constant
  // position has no length and gets the shortest table.
  fColorsCnt = TableLengthFor(g > 0 ? 1 / g : 0);
  fValid = true;
  return true;
}

bool TMappedLinearGradientRenderer::BeginRender(raster::TRaster32& image) {
  if (!fValid || fGradientColors.empty()) return false;
  if (!TCustomRenderer::BeginRender(image)) return false;
  // Built anew for each fill, so changed stops take effect. Fewer than two stops give an empty
  // table, and the fill is refused.
  fColors = BuildColorTable(fGradientColors, fColorsCnt);
  return !fColors.empty();
}

void TMappedLinearGradientRenderer::RenderSpan(int x1, int x2, int y, const std::uint8_t* alphas) {
  TColor32* dst = DstPixelAt(x1, y);
  // Later pixels add fGx * i to this value instead of summing step by step, so rounding errors do
  // not pile up along the row.
  const double t0 = PositionAt(TPointD{x1 + 0.5, y + 0.5});
  for (int i = 0; i <= x2 - x1; ++i) {
    if (alphas[i] == 0) continue;
    ApplyCoverage(dst[i], TableColor(fColors, t0 + fGx * i, fFillStyle), alphas[i]);
  }
}

// ---- TMappedRadialGradientRenderer -------------------------------------------------

bool TMappedRadialGradientRenderer::SetGeometry(const TPointD& centre, double radius,
                                                const TPointD& focus, const TMatrixD& toDevice) {
  fValid = false;
  fInverse = toDevice;
  if (!Finite(toDevice) || !InvertMatrix(fInverse) || !std::isfinite(radius) ||
      !std::isfinite(centre.X) || !std::isfinite(centre.Y) || !std::isfinite(focus.X) ||
      !std::isfinite(focus.Y)) {
    return false;
  }
  fCentre = centre;
  fRadius = std::max(radius, 0.0);
  fFocus = focus;
  const double dx = focus.X - centre.X;
  const double dy = focus.Y - centre.Y;
  const double dist = std::hypot(dx, dy);
  if (fRadius > 0 && dist >= fRadius * kFocusInside) {
    // With radius 100 and a focus 200 from the centre, k = 99.9 / 200 and the focus lands 99.9
    // from the centre in the same direction. PositionAt divides by a value that would be 0 for a
    // focus on the circle.
    const double k = fRadius * kFocusInside / dist;
    fFocus = TPointD{centre.X + dx * k, centre.Y + dy * k};
  }
  double sx = 0, sy = 0;
  ScaleOfMatrix(toDevice, sx, sy);
  // The larger of the two scales counts, so a stretched circle has enough entries along its long
  // axis.
  fColorsCnt = TableLengthFor(fRadius * std::max(sx, sy));
  fValid = true;
  return true;
}

// Returns how far q lies on the ray from the focus to the circle, 0 at the focus and 1 on the
// circle. With radius 10, centre and focus at the origin and q = (5, 0): a = 25, b = 0, c = -100,
// so the result is sqrt(2500) / 100 = 0.5.
double TMappedRadialGradientRenderer::PositionAt(const TPointD& q) const noexcept {
  if (fRadius <= 0) return 1;
  // q = focus + t * (p - focus) for the point p on the circle along the ray:
  // |e + d / t| = r with d = q - focus, e = focus - centre.
  const double dx = q.X - fFocus.X;
  const double dy = q.Y - fFocus.Y;
  const double ex = fFocus.X - fCentre.X;
  const double ey = fFocus.Y - fCentre.Y;
  const double a = dx * dx + dy * dy;
  if (a == 0) return 0;
  const double b = ex * dx + ey * dy;
  const double c = ex * ex + ey * ey - fRadius * fRadius;  // < 0: the focus is inside
  // The plus sign picks the root that is not negative, the crossing on q's side of the focus. The
  // max keeps rounding from handing sqrt a negative value.
  return (b + std::sqrt(std::max(b * b - a * c, 0.0))) / -c;
}

bool TMappedRadialGradientRenderer::BeginRender(raster::TRaster32& image) {
  if (!fValid || fGradientColors.empty()) return false;
  if (!TCustomRenderer::BeginRender(image)) return false;
  fColors = BuildColorTable(fGradientColors, fColorsCnt);
  return !fColors.empty();
}

void TMappedRadialGradientRenderer::RenderSpan(int x1, int x2, int y, const std::uint8_t* alphas) {
  TColor32* dst = DstPixelAt(x1, y);
  const TPointD start = TransformPoint(fInverse, TPointD{x1 + 0.5, y + 0.5});
  // One pixel to the right adds the first row of the inverse, because the mapping is affine.
  const double stepX = fInverse[0][0];
  const double stepY = fInverse[0][1];
  for (int i = 0; i <= x2 - x1; ++i) {
    if (alphas[i] == 0) continue;
    const TPointD q{start.X + stepX * i, start.Y + stepY * i};
    ApplyCoverage(dst[i], TableColor(fColors, PositionAt(q), fFillStyle), alphas[i]);
  }
}

// ---- TMappedImageRenderer ------------------------------------------------------------

bool TMappedImageRenderer::SetTile(raster::TRaster32 tile, const TMatrixD& toDevice) {
  fTile = std::move(tile);
  fInverse = toDevice;
  fValid = Finite(toDevice) && InvertMatrix(fInverse) && !fTile.IsEmpty();
  fPremultiplied.clear();
  if (fValid) {
    // Filtering needs premultiplied pixels, otherwise the hidden colour of transparent ones would
    // bleed into their neighbours.
    fPremultiplied.resize(std::size_t(fTile.Width()) * std::size_t(fTile.Height()));
    raster::PremultiplyPixels(fTile.PixelBase(), fPremultiplied.data(),
                              static_cast<int>(fPremultiplied.size()));
  }
  return fValid;
}

bool TMappedImageRenderer::BeginRender(raster::TRaster32& image) {
  if (!fValid) return false;
  return TCustomRenderer::BeginRender(image);
}

void TMappedImageRenderer::RenderSpan(int x1, int x2, int y, const std::uint8_t* alphas) {
  TColor32* dst = DstPixelAt(x1, y);
  const int w = fTile.Width();
  const int h = fTile.Height();
  const TColor32* tile = fPremultiplied.data();
  // Tile pixel centres sit at whole numbers after the half-pixel shift.
  const TPointD start = TransformPoint(fInverse, TPointD{x1 + 0.5, y + 0.5});
  const double stepX = fInverse[0][0];
  const double stepY = fInverse[0][1];
  for (int i = 0; i <= x2 - x1; ++i) {
    if (alphas[i] == 0) continue;
    const double sx = start.X + stepX * i - 0.5;
    const double sy = start.Y + stepY * i - 0.5;
    const double fx = sx - std::floor(sx);
    const double fy = sy - std::floor(sy);
    const int ix = Wrap(sx, w);
    const int iy = Wrap(sy, h);
    // The weights run from 0 to 256, both included: a fraction of 0.999 rounds to 256 and gives
    // the next pixel everything. The four products below sum to 65536.
    const auto wx = static_cast<std::uint32_t>(std::nearbyint(fx * 256));
    const auto wy = static_cast<std::uint32_t>(std::nearbyint(fy * 256));
    // The neighbour wraps to the opposite edge so that tiles join without a seam. In a tile one
    // pixel wide it is the pixel itself.
    const int ix2 = ix + 1 == w ? 0 : ix + 1;
    const int iy2 = iy + 1 == h ? 0 : iy + 1;
    std::uint64_t acc[4] = {0, 0, 0, 0};
    AddWeighted(acc, tile[std::size_t(iy) * w + ix], (256 - wx) * (256 - wy));
    if (wx != 0) AddWeighted(acc, tile[std::size_t(iy) * w + ix2], wx * (256 - wy));
    if (wy != 0) AddWeighted(acc, tile[std::size_t(iy2) * w + ix], (256 - wx) * wy);
    if (wx != 0 && wy != 0) AddWeighted(acc, tile[std::size_t(iy2) * w + ix2], wx * wy);
    const auto a = static_cast<std::uint32_t>((acc[0] + 32768) >> 16);
    // Besides saving work, this keeps the division by a below from dividing by zero.
    if (a == 0) continue;
    const std::uint8_t coverage = raster::MulBytes(alphas[i], fOpacity);
    // Back to straight alpha for the coverage step.
    const auto channel = [&](std::uint64_t v) {
      // A premultiplied 100 at alpha 200 becomes 100 * 255 / 200 = 127. The cap keeps a channel
      // from spilling into the next byte.
      return std::min<std::uint32_t>(255, static_cast<std::uint32_t>(((v + 32768) >> 16) * 255 / a));
    };
    const TColor32 c = (TColor32{a} << 24) | (channel(acc[1]) << 16) | (channel(acc[2]) << 8) |
                       channel(acc[3]);
    ApplyCoverage(dst[i], c, coverage);
  }
}

}  // namespace engine::vector
