#pragma once
// Rounding without a library call, for the pixel loops.

namespace engine::raster {

// Round half to even, the same as std::nearbyint (and std::lrint) in the
// default rounding mode, without a library call, for |v| < 2^51: adding
// 1.5 * 2^52 leaves no fraction bits, so the addition itself rounds.
inline double RoundEven(double v) noexcept {
  constexpr double kShift = 6755399441055744.0;
  return (v + kShift) - kShift;
}

}  // namespace engine::raster
