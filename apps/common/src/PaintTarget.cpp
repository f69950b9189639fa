#include "apps/PaintTarget.h"

#include <algorithm>

namespace apps {

PaintTarget::PaintTarget(int width, int height)
    : fWidth(std::max(width, 0)), fHeight(std::max(height, 0)) {
  fPixels.assign(static_cast<std::size_t>(fWidth) * static_cast<std::size_t>(fHeight), 0u);
}

std::span<std::uint32_t> PaintTarget::Row(int y) noexcept {
  return std::span<std::uint32_t>(fPixels).subspan(static_cast<std::size_t>(y) * fWidth, fWidth);
}

std::span<const std::uint32_t> PaintTarget::Row(int y) const noexcept {
  return std::span<const std::uint32_t>(fPixels).subspan(static_cast<std::size_t>(y) * fWidth,
                                                         fWidth);
}

}  // namespace apps
