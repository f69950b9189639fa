#pragma once

// The colour value of the SVG engine: one pixel as 0xAARRGGBB, straight alpha,
// the raster core's TColor32 (the same type, so values pass between the two
// without conversion), and the markers for colours not given. Reading values
// needs this alone, not the image buffer.

#include <cstdint>

namespace engine::svg {

using TColor32 = std::uint32_t;

// A colour that was not given. Never a real colour (alpha 0, not black).
inline constexpr TColor32 ColorUnset = 0x00010001;
// The keyword currentColor, resolved against the current colour when drawing.
inline constexpr TColor32 ColorCurrent = 0x00010002;

}  // namespace engine::svg
