// Laying out and drawing 10000 glyphs: 100 lines of 100 characters in
// Liberation Sans ("Arial"), the document benchmarks/text/compare-text.sh
// also gives rsvg-convert. Layout is measured with a fresh layout each time
// (so the glyph cache is built each time), drawing as a whole document.

#include <benchmark/benchmark.h>

#include <string>

#include <engine/raster/Raster32.h>
#include <engine/svg/EngineStartup.h>
#include <engine/svg/Elements.h>
#include <engine/svg/SvgReader.h>
#include <engine/svg/TextLayout.h>

namespace {

using namespace engine::svg;

std::string TextDocument() {
  const std::string line =
      "The quick brown fox jumps over the lazy dog, AVATAR WAVE 0123456789; pack my box with five dozen";
  std::string doc = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="1200" font-family="Arial" font-size="11">)";
  for (int i = 0; i < 100; ++i)
    doc += "<text x=\"4\" y=\"" + std::to_string(12 + i * 12) + "\">" + line.substr(0, 100) + "</text>";
  return doc + "</svg>";
}

void BM_LayOut10000Glyphs(benchmark::State& state) {
  InitEngine();
  TSvgReader reader;
  reader.LoadFromString(TextDocument());
  std::size_t runs = 0;
  for (auto _ : state) {
    TTextLayout layout;
    for (const auto& child : reader.RootElement()->fChilds)
      if (const auto* text = dynamic_cast<const TTextElement*>(child.get()))
        runs += layout.LayOut(*text, reader.RootElement()->fDrawData).size();
  }
  benchmark::DoNotOptimize(runs);
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_LayOut10000Glyphs)->Unit(benchmark::kMillisecond);

void BM_Draw10000Glyphs(benchmark::State& state) {
  InitEngine();
  TSvgReader reader;
  reader.LoadFromString(TextDocument());
  for (auto _ : state) {
    engine::raster::TRaster32 img;
    reader.DrawImage(img, false);
    benchmark::DoNotOptimize(img.PixelBase());
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Draw10000Glyphs)->Unit(benchmark::kMillisecond);

}  // namespace
