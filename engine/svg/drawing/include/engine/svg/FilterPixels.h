#pragma once

// The pixel work of the filter primitives. Each function reads and writes
// whole work images of one size (the filter region), straight alpha; a
// destination may be one of its sources. Functions given images of unequal
// sizes do nothing.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <engine/raster/Raster32.h>
#include <engine/svg/Elements.h>

namespace engine::svg {

using engine::raster::TColor32;

// Radii of the `passes` box blurs whose succession approximates a Gaussian of
// deviation stdDev (the widths are odd, the first passes one narrower).
std::vector<int> BoxBlurRadii(double stdDev, int passes);

// Blurs `rect` of `img` (clipped to it) by repeats + 1 box blurs in each
// direction, together close to a Gaussian of deviation stdDev. Lines are
// blurred with running sums, so the cost is independent of the deviation.
// Pixels beyond the rectangle's edges count as copies of the edge pixels.
// Nothing happens for a rectangle narrower or lower than 2 pixels or a
// deviation of 0 or less.
void BoxGaussianBlur(TRaster32& img, TRect rect, double stdDev, int repeats);
// The same blur one pixel and one channel at a time on one thread: the
// reference of BoxGaussianBlur's vector passes (the pixels are identical).
void BoxGaussianBlurPlain(TRaster32& img, TRect rect, double stdDev, int repeats);

// dst := src through a 4 x 5 colour matrix (rows R, G, B, A; columns R, G,
// B, A and a constant scaled by 255). Coefficients keep their sign; results
// are rounded and clamped to 0..255. Fewer than 20 values: nothing.
void ColorMatrix(const TRaster32& src, TRaster32& dst, std::span<const double> values);

// 256-entry lookup table of a transfer function, nullopt for the identity
// (and gamma, which is not applied) and for tables without enough values.
// Table entries step * (n - 1) + 1 .. 255 (discrete: step * n .. 255), which
// the segment loops do not reach when 256 is not a multiple of the segment
// count, take the function's last value.
using TTransferTable = std::array<std::uint8_t, 256>;
std::optional<TTransferTable> BuildTransferTable(TFuncType type, std::span<const double> tableValues, double slope,
                                                 double intercept);
// dst := src with each channel (R, G, B, A) looked up in its table when it has one.
void ComponentTransfer(const TRaster32& src, TRaster32& dst, const std::array<std::optional<TTransferTable>, 4>& rgba);

// dst := in1 `op` in2, the compositing operators on premultiplied colours;
// arithmetic: k1*i1*i2 + k2*i1 + k3*i2 + k4 per channel (alpha too),
// clamped; a k given as ValueUnset counts as 0.
void Composite(const TRaster32& in1, const TRaster32& in2, TRaster32& dst, TCompositeOp op,
               const std::array<double, 4>& k);

// Blends src onto dst (source-over).
void BlendOnto(const TRaster32& src, TRaster32& dst);

// Fills rec of dst (clipped to it) with color, replacing the pixels.
void Flood(TRaster32& dst, TRect rec, TColor32 color);

// dst := src moved by (dx, dy) pixels; what moves in is transparent.
void OffsetImage(const TRaster32& src, TRaster32& dst, int dx, int dy);

// dst := src with every colour replaced by `color`'s RGB (alpha kept)
// and the alpha reduced by `color`'s alpha.
void ShadowColor(const TRaster32& src, TRaster32& dst, TColor32 color);

// dst := a copy of src: the SourceAlpha form when alphaOnly (every colour
// black, alpha kept).
void CopyImage(const TRaster32& src, TRaster32& dst, bool alphaOnly = false);

}  // namespace engine::svg
