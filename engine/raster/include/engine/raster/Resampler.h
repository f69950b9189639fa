#pragma once

// Resampling: the registry of sampling functions, the weighted colour
// accumulator they share, area-averaging reduction, nearest-pixel resizing and
// the general affine image transform.
//
// Coordinates given to a resampler are in source pixel-index space: (0, 0) is
// the centre of the top-left pixel; below -0.5 or above size - 0.5 is outside.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <engine/raster/Raster32.h>
#include <engine/vector/Matrix.h>

namespace engine::raster {

using engine::vector::TMatrixD;

using TResamplerFunction = TColor32 (*)(const TRaster32& img, double x, double y);

struct TResamplerObj {
  std::int32_t id = 0;
  std::string name;
  TResamplerFunction func = nullptr;
};

// Registers func; its id is its position in the registry + 1.
int AddResampler(TResamplerFunction func, const std::string& name);
// The function registered under id, or null.
TResamplerFunction FindResampler(int id) noexcept;
// The id registered under name (exact match), or 0.
int GetResamplerId(std::string_view name) noexcept;

// The four built-in samplers, registered by InitRasterCore in this order:
// "NearestNeighbor" (1), "Bilinear" (2, the default), "HermiteBicubic" (3),
// "WeightedBilinear" (4).
TColor32 NearestNeighbor(const TRaster32& img, double x, double y) noexcept;
TColor32 Bilinear(const TRaster32& img, double x, double y) noexcept;
TColor32 HermiteBicubic(const TRaster32& img, double x, double y) noexcept;
TColor32 WeightedBilinear(const TRaster32& img, double x, double y) noexcept;

// Ids of the built-in samplers (0 before InitRasterCore).
int NearestNeighborResampler() noexcept;
int BilinearResampler() noexcept;
int HermiteBicubicResampler() noexcept;
int WeightedBilinearResampler() noexcept;

// Round((sin(i*pi/256 - pi/2) + 1) / 2 * 255): a smooth 0..255 ramp.
const std::array<std::uint8_t, 256>& SmoothStepTable() noexcept;

// Alpha-weighted colour average. Weights are small integers; a fully
// transparent contribution only adds to the total weight.
class TWeightedColorSum {
public:
  void Reset() noexcept { *this = TWeightedColorSum{}; }
  void AddWeight(std::int64_t w) noexcept { fWeight += w; }
  void Add(TColor32 color, std::int64_t w) noexcept {
    fWeight += w;
    const std::int64_t a = color >> 24;
    if (a == 0) return;
    const std::int64_t aw = a * w;
    fAlphaTot += aw;
    fRedTot += aw * ((color >> 16) & 0xFF);
    fGreenTot += aw * ((color >> 8) & 0xFF);
    fBlueTot += aw * (color & 0xFF);
  }
  // 0 when the alpha total is <= 0 or the weight < 1.
  TColor32 GetColor() const noexcept;
  std::int64_t Weight() const noexcept { return fWeight; }

private:
  // The total weight is 64-bit: a whole large image reduced to one pixel
  // exceeds 32 bits.
  std::int64_t fWeight = 0;
  std::int64_t fAlphaTot = 0;
  std::int64_t fRedTot = 0;
  std::int64_t fGreenTot = 0;
  std::int64_t fBlueTot = 0;
};

// target := img reduced by area averaging to max(1, Round(width*sx)) x
// max(1, Round(height*sy)).
void AreaDownsample(const TRaster32& img, TRaster32& target, double sx, double sy);
// The same to an explicit size.
void AreaDownsampleTo(const TRaster32& img, TRaster32& target, int newWidth, int newHeight);
// target pixel (i, j) := img pixel (i*W div newWidth, j*H div newHeight).
void NearestPixelResize(const TRaster32& img, TRaster32& target, int newWidth, int newHeight);
// target := img transformed by matrix through target's resampler; offset
// receives the integer position of target's top-left corner in the
// transformed space. A result side above the size limit raises the size error.
void TransformImage(const TRaster32& img, TRaster32& target, const TMatrixD& matrix, TPoint& offset);

}  // namespace engine::raster
