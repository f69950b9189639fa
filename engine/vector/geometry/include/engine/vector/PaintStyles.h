#pragma once

// The fill rules of the rasterizer and the joins and line ends of the
// stroker, in a header of their own so that code describing how to paint
// (the SVG draw data) needs neither the rasterizer nor the stroker.

#include <cstdint>

namespace engine::vector {

enum class TFillRule : std::uint8_t { frEvenOdd = 0, frNonZero = 1, frPositive = 2, frNegative = 3 };

// jsButt joins are bevels (the two offset edges connected straight).
enum class TJoinStyle : std::uint8_t { jsAuto = 0, jsSquare = 1, jsButt = 2, jsMiter = 3, jsRound = 4 };
// ecPolygon: the paths are closed polygons (no caps).
enum class TEndCap : std::uint8_t { ecPolygon = 0, ecButt = 1, ecSquare = 2, ecRound = 3 };

}  // namespace engine::vector
