#pragma once

#include <cstdint>

namespace engine {

// One pixel, 0xAARRGGBB; in memory (little-endian) the bytes are B, G, R, A.
// Straight alpha unless the image says it is premultiplied. The one colour
// type of the engine: the raster core and the SVG readers both use it, so
// values pass between them without conversion.
using TColor32 = std::uint32_t;

}  // namespace engine
