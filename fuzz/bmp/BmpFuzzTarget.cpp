// Fuzz entry for the BMP reader: load arbitrary bytes, then save what was
// loaded. Built as a libFuzzer target with clang and replayed by the raster
// tests with any compiler.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include <engine/Error.h>
#include <engine/raster/ImageFormat.h>

namespace {

// Declared pixel counts above this are skipped: the reader allocates the
// declared size (up to 16383 x 16383) before it looks at the data, which is
// correct but makes each such input slow.
constexpr std::int64_t kMaxFuzzPixels = 1 << 22;

std::uint32_t U32At(const std::uint8_t* d, std::size_t size, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t k = 0; k < 4; ++k) v |= std::uint32_t(at + k < size ? d[at + k] : 0) << (8 * k);
  return v;
}

bool DeclaresHugeImage(const std::uint8_t* d, std::size_t size) {
  const std::size_t info = size >= 2 && d[0] == 'B' && d[1] == 'M' ? 14 : 0;
  std::int64_t w, h;
  if (U32At(d, size, info) == 12) {
    w = U32At(d, size, info + 4) & 0xFFFF;
    h = U32At(d, size, info + 6) & 0xFFFF;
  } else {
    w = std::int32_t(U32At(d, size, info + 4));
    h = std::int32_t(U32At(d, size, info + 8));
  }
  w = w < 0 ? 0 : w;
  h = h < 0 ? -h : h;
  return w * h > kMaxFuzzPixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace engine::raster;
  if (size > 64 * 1024 || DeclaresHugeImage(data, size)) return 0;  // bounded work per input
  InitRasterCore();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  TRaster32 img;
  try {
    if (img.LoadFromStream(in) && !img.IsEmpty()) {
      std::ostringstream out;
      img.SaveToStream(out, "bmp");
    }
  } catch (const engine::EEngineError&) {
    // The size error is a valid outcome for a hostile header.
  }
  return 0;
}
