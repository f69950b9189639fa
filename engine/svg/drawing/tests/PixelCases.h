#pragma once

// Table-driven pixel tests of drawn documents: a body inside an svg element,
// a pixel and the colour expected there within a tolerance.

#include <algorithm>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <engine/svg/SvgReader.h>

#include "SvgReaderTestSupport.h"

namespace engine::svg::testing_support {

struct PixelCase {
  const char* name;
  const char* body;  // inside the test's svg element
  int x, y;
  raster::TColor32 expected;
  int tolerance;  // largest channel difference allowed
};

// Largest channel difference of two straight-alpha colours; the colour of
// transparent pixels does not count.
inline int ChannelDistance(raster::TColor32 a, raster::TColor32 b) {
  if ((a >> 24) == 0 && (b >> 24) == 0) return 0;
  int d = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  }
  return d;
}

// Draws `svgStart` + the case's body + "</svg>" and checks the case's pixel.
inline void ExpectPixel(const std::string& svgStart, const PixelCase& c) {
  auto reader = Load(svgStart + c.body + "</svg>");
  const raster::TRaster32 img = Render(*reader);
  const raster::TColor32 got = img.Pixel(c.x, c.y);
  EXPECT_LE(ChannelDistance(got, c.expected), c.tolerance)
      << std::hex << "got 0x" << got << ", expected 0x" << c.expected;
}

inline std::string CaseName(const testing::TestParamInfo<PixelCase>& info) { return info.param.name; }

}  // namespace engine::svg::testing_support
