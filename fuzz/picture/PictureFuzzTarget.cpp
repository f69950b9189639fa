// Fuzz entry for embedded pictures: arbitrary bytes are loaded by content
// within a pixel budget, the way a document's data URI is. Built as a
// libFuzzer target with clang and replayed by a test with any compiler.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include <engine/raster/ImageFormat.h>

namespace {

// Enough for every corpus picture and its mutations; larger declared sizes
// are refused before any pixel is allocated.
constexpr std::int64_t kFuzzPixelBudget = std::int64_t{1} << 22;
constexpr std::size_t kMaxFuzzInput = 256 * 1024;
volatile std::uint32_t gPixelSum = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace engine::raster;
  if (size > kMaxFuzzInput) return 0;
  InitRasterCore();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  TRaster32 img;
  std::int64_t budget = kFuzzPixelBudget;
  if (LoadFromStreamWithinBudget(img, in, budget)) {
    // Touch every pixel so that a short pixel array shows under the sanitizers.
    std::uint32_t sum = 0;
    for (const TColor32 c : img.Pixels()) sum += c;
    gPixelSum = sum;
  }
  return 0;
}
