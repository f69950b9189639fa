#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <engine/raster/Raster32.h>

namespace apps {

// The surface a document is painted into: width x height pixels, rows top to
// bottom, each pixel 0xAARRGGBB (bytes blue, green, red, alpha in memory) with
// the colour channels premultiplied by alpha. A new target is all zero
// (transparent black), and takes memory only where it is painted on.
class PaintTarget {
public:
  PaintTarget() = default;
  // Sides below 0 count as 0.
  PaintTarget(int width, int height);

  int Width() const noexcept { return fWidth; }
  int Height() const noexcept { return fHeight; }
  // True when either side is 0.
  bool IsEmpty() const noexcept { return fPixels.empty(); }
  std::span<std::uint32_t> Pixels() noexcept { return fPixels; }
  std::span<const std::uint32_t> Pixels() const noexcept { return fPixels; }
  std::span<std::uint32_t> Row(int y) noexcept;
  std::span<const std::uint32_t> Row(int y) const noexcept;

  // Hands the pixel array over by move, so that a painter can draw straight
  // into it (the target is then 0 x 0), and takes one back: AdoptPixels needs
  // exactly width x height pixels, else it leaves the target unchanged and
  // returns false.
  engine::raster::TArrayOfColor32 ReleasePixels() noexcept;
  bool AdoptPixels(engine::raster::TArrayOfColor32&& pixels, int width, int height) noexcept;

private:
  int fWidth = 0;
  int fHeight = 0;
  engine::raster::TArrayOfColor32 fPixels;
};

}  // namespace apps
