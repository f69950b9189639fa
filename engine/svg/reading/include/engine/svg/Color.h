#pragma once

// The colour value of the SVG engine (the engine's one TColor32, 0xAARRGGBB,
// straight alpha) and the markers for colours not given. Reading values needs
// this alone, not the image buffer.

#include <engine/Color32.h>

namespace engine::svg {

using engine::TColor32;

// A colour that was not given. Never a real colour (alpha 0, not black).
inline constexpr TColor32 ColorUnset = 0x00010001;
// The keyword currentColor, resolved against the current colour when drawing.
inline constexpr TColor32 ColorCurrent = 0x00010002;

}  // namespace engine::svg
