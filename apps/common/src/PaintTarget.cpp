/*
 * Owns a block of 32-bit pixels stored row after row, transparent at first, whose length is kept
 * equal to width times height. The array can be moved out, which leaves an empty target, and later
 * moved back in together with its size. Row views rely on that equality and do not check y, which
 * must lie in 0 to height - 1.
 */
#include "apps/PaintTarget.h"

#include <algorithm>

namespace apps {

PaintTarget::PaintTarget(int width, int height)
    : fWidth(std::max(width, 0)), fHeight(std::max(height, 0)) {
  fPixels = engine::raster::TransparentPixels(static_cast<std::size_t>(fWidth) * static_cast<std::size_t>(fHeight));
}

std::span<std::uint32_t> PaintTarget::Row(int y) noexcept {
  return std::span<std::uint32_t>(fPixels).subspan(static_cast<std::size_t>(y) * fWidth, fWidth);
}

std::span<const std::uint32_t> PaintTarget::Row(int y) const noexcept {
  return std::span<const std::uint32_t>(fPixels).subspan(static_cast<std::size_t>(y) * fWidth,
                                                         fWidth);
}

engine::raster::TArrayOfColor32 PaintTarget::ReleasePixels() noexcept {
  engine::raster::TArrayOfColor32 pixels = std::move(fPixels);
  fPixels = {};
  fWidth = 0;
  fHeight = 0;
  return pixels;
}

bool PaintTarget::AdoptPixels(engine::raster::TArrayOfColor32&& pixels, int width, int height) noexcept {
  // A refused array stays with the caller, since the move comes after this check.
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return false;
  }
  fPixels = std::move(pixels);
  fWidth = width;
  fHeight = height;
  return true;
}

}  // namespace apps
