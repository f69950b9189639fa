// Loads and draws a generated document of 50000 shapes (rects, circles,
// ellipses, paths with curves and arcs, polylines, lines), some stroked,
// dashed or drawn through the opacity layer, inside nested groups with
// transforms. Drawing is measured at 1x (1000 x 1000) and 4x (4000 x 4000).

#include <random>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include <engine/raster/Raster32.h>
#include <engine/svg/EngineStartup.h>
#include <engine/svg/SvgReader.h>

namespace {

// With 100 shapes to a group this makes 500 groups, and 6250 shapes of each of the eight kinds.
constexpr int kShapeCount = 50000;
constexpr int kDocSize = 1000;

// Builds the text on the first call and keeps it in a static, so both benchmarks share one
// document. Callers should fetch it before their timed loop, or the generation would be measured
// too.
const std::string& Document() {
  static const std::string doc = [] {
    // The fixed seed makes runs comparable. mt19937's sequence is set by the standard, and the
    // plain remainder in coord keeps it that way, whereas the library's distributions may differ
    // between implementations. coord(40) yields 0 to 39.
    std::mt19937 rng(12345);
    auto coord = [&](int max) { return static_cast<int>(rng() % max); };
    std::ostringstream s;
    s << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " << kDocSize << ' ' << kDocSize
      << "\">\n<style>.s { stroke: #203040; stroke-width: 1.5 }</style>\n";
    int shapes = 0;
    while (shapes < kShapeCount) {
      // std::hex stays in force on the stream, so std::dec has to follow, or the shape coordinates
      // would come out in hexadecimal.
      s << "<g transform=\"translate(" << coord(40) << ' ' << coord(40) << ") rotate(" << coord(20)
        << ")\" fill=\"#" << std::hex << (rng() & 0xFFFFFF) << std::dec << "\">\n";
      for (int i = 0; i < 100 && shapes < kShapeCount; ++i, ++shapes) {
        // At most 959, which leaves room for the shape's own extent: the polyline reaches x + 30 =
        // 989 before the group's transform moves it.
        const int x = coord(kDocSize - 40);
        const int y = coord(kDocSize - 40);
        // Goes by the running total, not the place in the group: shape 100 opens the second group
        // with 100 % 8 = 4, a path with an arc.
        switch (shapes % 8) {
          case 0: s << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"20\" height=\"12\"/>"; break;
          case 1: s << "<circle class=\"s\" cx=\"" << x << "\" cy=\"" << y << "\" r=\"9\"/>"; break;
          case 2: s << "<ellipse cx=\"" << x << "\" cy=\"" << y << "\" rx=\"14\" ry=\"6\" opacity=\"0.6\"/>"; break;
          case 3:
            s << "<path d=\"M" << x << ' ' << y << " c10 -20 30 -20 30 0 s-20 20 -30 0 z\" class=\"s\"/>";
            break;
          case 4:
            s << "<path d=\"M" << x << ' ' << y << " a12 8 30 1 1 20 10 q-10 10 -20 0 z\" fill-rule=\"evenodd\"/>";
            break;
          case 5:
            s << "<polyline points=\"" << x << ',' << y << ' ' << x + 10 << ',' << y + 20 << ' ' << x + 20
              << ',' << y << ' ' << x + 30 << ',' << y + 20 << "\" fill=\"none\" stroke=\"navy\" stroke-width=\"2\""
              << " stroke-linejoin=\"round\"/>";
            break;
          case 6:
            s << "<line x1=\"" << x << "\" y1=\"" << y << "\" x2=\"" << x + 30 << "\" y2=\"" << y + 15
              << "\" stroke=\"black\" stroke-dasharray=\"4 2\" stroke-width=\"2\"/>";
            break;
          default:
            s << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"16\" height=\"16\" rx=\"4\" "
              << "fill-opacity=\"0.5\" stroke=\"red\"/>";
            break;
        }
        s << '\n';
      }
      s << "</g>\n";
    }
    s << "</svg>\n";
    return s.str();
  }();
  return doc;
}

void BM_LoadDocument(benchmark::State& state) {
  engine::svg::InitEngine();
  const std::string& doc = Document();
  engine::svg::TSvgReader reader;
  // One reader serves all passes, so from the second on it loads over an already loaded document.
  for (auto _ : state) {
    benchmark::DoNotOptimize(reader.LoadFromString(doc));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
  state.counters["shapes"] = kShapeCount;
}
BENCHMARK(BM_LoadDocument)->Unit(benchmark::kMillisecond);

void BM_DrawDocument(benchmark::State& state) {
  engine::svg::InitEngine();
  engine::svg::TSvgReader reader;
  // Stops before the loop, so a failed load shows as an error instead of a very fast drawing time.
  if (!reader.LoadFromString(Document())) {
    state.SkipWithError("document did not load");
    return;
  }
  const int side = kDocSize * static_cast<int>(state.range(0));
  engine::raster::TRaster32 img;
  for (auto _ : state) {
    img.SetSize(side, side);
    reader.DrawImage(img, true);
    benchmark::DoNotOptimize(img.PixelBase());
  }
  // kIsRate divides the total by the elapsed time: 10 passes in 2 seconds give 500000 / 2 = 250000
  // shapes/s.
  state.counters["shapes/s"] =
      benchmark::Counter(static_cast<double>(kShapeCount) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawDocument)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
