// Fuzz entry for the SVG engine's load-and-draw path: load arbitrary bytes as
// a document, draw it scaled into a 64 x 64 image and, when its own size is
// small, once more at that size. Built as a libFuzzer target with clang and
// replayed over the corpus by svg_fuzz_replay with any compiler.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include <engine/Error.h>
#include <engine/raster/Raster32.h>
#include <engine/svg/Elements.h>
#include <engine/svg/EngineStartup.h>
#include <engine/svg/SvgReader.h>

namespace {

constexpr std::size_t kMaxFuzzInput = 64 * 1024;  // bounded work per input
constexpr int kFuzzSide = 64;
// The unscaled drawing allocates the document's own size; larger documents
// are drawn scaled only, so that one input stays fast.
constexpr double kMaxUnscaledSide = 128;

void DrawOnce(engine::svg::TSvgReader& reader, bool scaleToImage) {
  engine::raster::TRaster32 img;
  if (scaleToImage) img.SetSize(kFuzzSide, kFuzzSide);
  try {
    reader.DrawImage(img, scaleToImage);
  } catch (const engine::EEngineError&) {
    // A non-affine matrix or a too-large image is a valid outcome.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace engine::svg;
  if (size > kMaxFuzzInput) return 0;
  static const bool initialised = (InitEngine(), true);
  (void)initialised;

  TSvgReader reader;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    if (!reader.LoadFromStream(in) || reader.IsEmpty()) return 0;
  } catch (const engine::EEngineError&) {
    return 0;  // a transform with a zero scaling factor raises while loading
  }
  DrawOnce(reader, true);
  const TRectWH vb = reader.RootElement()->GetViewbox();
  if (vb.Width > 0 && vb.Height > 0 && vb.Width <= kMaxUnscaledSide && vb.Height <= kMaxUnscaledSide)
    DrawOnce(reader, false);
  return 0;
}
