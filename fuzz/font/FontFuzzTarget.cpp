// Fuzz entry for the TrueType reader: load arbitrary bytes as a font, then
// read every glyph outline it maps, its metrics, kerning and weight, and lay
// a string out through a font cache. Built as a libFuzzer target with clang
// and replayed by the text tests with any compiler.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include <engine/text/FontCache.h>
#include <engine/text/FontReader.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace engine::text;
  if (size > 1024 * 1024) return 0;  // bounded work per input (room for a real font)
  auto reader = std::make_shared<TFontReader>();
  if (!reader->LoadFromBytes(std::span<const std::uint8_t>(data, size))) return 0;
  TFontInfo info;
  reader->GetFontInfo(info);
  reader->GetWeight();
  const int glyphs = std::min(info.glyphCount, 512);
  for (int g = 0; g < glyphs; ++g) {
    TGlyphInfo gi;
    int nextX = 0;
    reader->GetGlyphInfoByIdx(std::uint16_t(g), nextX, gi);
  }
  TFontCache cache(reader, 24);
  cache.GetTextOutline(U"AVTiy\u00e9\u20ac\U0001F600 mW", 0, 0);
  cache.GetCharOffsets(U"Hello", 1);
  cache.YyHeight();
  return 0;
}
