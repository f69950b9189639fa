#include <engine/raster/Raster32.h>

#include "RasterInternal.h"

namespace engine::raster {

void ResampleInto(const TRaster32& img, TRaster32& target, int newWidth, int newHeight) {
  TArrayOfColor32 pixels(std::size_t(newWidth) * std::size_t(newHeight));
  for (int j = 0; j < newHeight; ++j)
    for (int i = 0; i < newWidth; ++i)
      pixels[std::size_t(j) * newWidth + i] =
          img.GetPixel(int(std::int64_t(i) * img.Width() / newWidth), int(std::int64_t(j) * img.Height() / newHeight));
  target.AssignPixelArray(std::move(pixels), newWidth, newHeight);
}

void InitRasterCore() {}

}  // namespace engine::raster
