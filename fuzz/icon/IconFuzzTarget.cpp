// Fuzz entry for the PNG-to-icon path: arbitrary bytes are decoded as a PNG
// and, when that succeeds, turned into an icon entry in memory. Built as a
// libFuzzer target with clang and replayed by a test with any compiler.

#include <cstddef>
#include <cstdint>
#include <span>

#include <engine/raster/Png.h>

#include "apps/IconFile.h"

namespace {

// Declared sizes above this are skipped: the decoder takes what the header
// declares (up to the image size limit), which is correct but slow per input.
constexpr std::uint64_t kMaxFuzzPixels = std::uint64_t{1} << 22;
constexpr std::size_t kMaxFuzzInput = 256 * 1024;
volatile std::uint32_t gSum = 0;

std::uint64_t DeclaredPixels(const std::uint8_t* d, std::size_t size) {
  if (size < 24) return 0;
  const auto be32 = [&](std::size_t at) {
    return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) | (std::uint32_t{d[at + 2]} << 8) | d[at + 3];
  };
  return std::uint64_t{be32(16)} * be32(20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxFuzzInput || DeclaredPixels(data, size) > kMaxFuzzPixels) return 0;
  try {
    const engine::raster::TDecodedPng png = engine::raster::DecodePng(std::span(data, size));
    const apps::TIconBitmap bitmap(png);
    const std::vector<std::uint8_t> bytes = bitmap.Bytes();
    if (bytes.size() != bitmap.Size()) __builtin_trap();
    std::uint32_t sum = 0;
    for (const std::uint8_t b : bytes) sum += b;
    gSum = sum;
  } catch (const engine::EEngineError&) {
    // Undecodable data and oversized images are refused with a message.
  }
  return 0;
}
