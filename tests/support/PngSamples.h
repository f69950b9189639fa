#pragma once

// Test PNG files of any kind, written with libpng: every colour type and bit
// depth, palettes, transparency chunks and interlacing.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace test_support {

struct TPngSample {
  int Width = 1;
  int Height = 1;
  int ColorType = 6;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
  int BitDepth = 8;
  bool Interlaced = false;
  // Width * Height * channels samples, rows top first, each in 0..2^BitDepth-1
  // (palette images: one index per pixel).
  std::vector<std::uint16_t> Samples;
  std::vector<std::array<std::uint8_t, 3>> Palette;  // RGB entries
  std::vector<std::uint8_t> TransparencyAlpha;        // palette images
  // Grey images: one value; RGB images: three.
  std::vector<std::uint16_t> TransparentColor;
};

// The channels per pixel of a colour type.
int ChannelsOf(int colorType);

// A sample of that size and kind with every sample 0.
TPngSample PngSample(int width, int height, int colorType, int bitDepth);

// The PNG file of `sample`.
std::vector<std::uint8_t> MakePng(const TPngSample& sample);

}  // namespace test_support
