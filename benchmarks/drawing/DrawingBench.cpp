// Rasterizer, renderer and stroker throughput on a 2048 x 2048 image.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include <benchmark/benchmark.h>

#include <engine/vector/Rasterizer.h>
#include <engine/vector/Renderers.h>
#include <engine/vector/Stroke.h>

namespace {

using engine::raster::TRaster32;
using namespace engine::vector;

// Side of the square image in pixels. The star's centre and the walk's start are written as 1024,
// half of this value, so changing the size means changing them too.
constexpr int kSize = 2048;

// A star of `vertices` points alternating between two radii around the image centre.
TPathD Star(int vertices) {
  TPathD star;
  star.reserve(std::size_t(vertices));
  for (int i = 0; i < vertices; ++i) {
    // Even vertices lie on the outer radius. With 10000 vertices, indices 0, 2500, 5000 and 7500
    // are all even, so the tips reach from 24 to 2024 on both axes: a 2000 x 2000 box inside the
    // image.
    const double r = i % 2 == 0 ? 1000.0 : 600.0;
    const double a = 2 * std::numbers::pi * i / vertices;
    star.push_back({1024 + r * std::cos(a), 1024 + r * std::sin(a)});
  }
  return star;
}

// A random walk of `points` points across the image.
TPathD Polyline(int points) {
  // The fixed seed gives the same walk on each call, so the outline and stroke benchmarks work on
  // identical input.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> step(-40, 40);
  TPathD line;
  TPointD p{1024, 1024};
  for (int i = 0; i < points; ++i) {
    // Clamping keeps the points at least 20 pixels from the border, so a stroke of width 5 is not
    // cut off by the image.
    p = {std::clamp(p.X + step(rng), 20.0, kSize - 20.0), std::clamp(p.Y + step(rng), 20.0, kSize - 20.0)};
    line.push_back(p);
  }
  return line;
}

// Takes the pixels and edges of one iteration and scales them by the iteration count; kIsRate then
// divides by the elapsed time. Passing 0 leaves that counter out of the report. It is called after
// the timing loop, once the iteration count is final.
void SetRates(benchmark::State& state, double pixels, double edges) {
  if (pixels > 0) {
    state.counters["pixels/s"] = benchmark::Counter(pixels * double(state.iterations()), benchmark::Counter::kIsRate);
  }
  if (edges > 0) {
    state.counters["edges/s"] = benchmark::Counter(edges * double(state.iterations()), benchmark::Counter::kIsRate);
  }
}

void BM_FillStar10000(benchmark::State& state) {
  TRaster32 image(kSize, kSize);
  const TPathsD star{Star(10000)};
  TColorRenderer renderer(0xC02060A0);
  for (auto _ : state) {
    // The image is not cleared between iterations, so each fill lands on the pixels left by the
    // one before.
    Rasterize(image, star, image.Bounds(), renderer, TFillRule::frNonZero);
    benchmark::ClobberMemory();
  }
  // Pixels handed to the renderer: the star's bounding box.
  SetRates(state, 2000.0 * 2000.0, 10000);
}
BENCHMARK(BM_FillStar10000)->Unit(benchmark::kMillisecond);

void BM_SolidFillFullImage(benchmark::State& state) {
  TRaster32 image(kSize, kSize);
  const TPathsD rect{RectanglePath(0.0, 0.0, double(kSize), double(kSize))};
  TColorRenderer renderer(0x80FF8000);
  for (auto _ : state) {
    // The clear runs inside the timed loop, so its cost is part of the reported rate, although
    // each pixel is counted once per iteration.
    image.Clear(0xFF000000);
    Rasterize(image, rect, image.Bounds(), renderer, TFillRule::frNonZero);
    benchmark::ClobberMemory();
  }
  SetRates(state, double(kSize) * kSize, 4);
}
BENCHMARK(BM_SolidFillFullImage)->Unit(benchmark::kMillisecond);

void BM_OutlinePolyline10000(benchmark::State& state) {
  const TPathsD line{Polyline(10000)};
  std::size_t points = 0;
  for (auto _ : state) {
    // The outline is created and destroyed in each iteration, so allocating and freeing it is
    // timed as well.
    const TPathsD outline = OutlinePaths(line, 5, TJoinStyle::jsRound, TEndCap::ecRound, 4, 1);
    points = outline[0].size();
    benchmark::DoNotOptimize(outline.data());
  }
  state.counters["outline points"] = double(points);
  // The edge rate counts the 10000 input points, not the points of the resulting outline, which
  // have their own counter.
  SetRates(state, 0, 10000);
}
BENCHMARK(BM_OutlinePolyline10000)->Unit(benchmark::kMillisecond);

void BM_StrokePolyline10000(benchmark::State& state) {
  TRaster32 image(kSize, kSize);
  const TPathsD line{Polyline(10000)};
  // Built once outside the loop, only to count its edges for the rate; StrokePaths below is given
  // the line itself and the same width, join and cap.
  const TPathsD outline = OutlinePaths(line, 5, TJoinStyle::jsRound, TEndCap::ecRound, 4, 1);
  TColorRenderer renderer(0xFF102040);
  for (auto _ : state) {
    StrokePaths(image, line, 5, &renderer, TJoinStyle::jsRound, TEndCap::ecRound, 4);
    benchmark::ClobberMemory();
  }
  // Edges of the outline polygon that is rasterized.
  SetRates(state, double(kSize) * kSize, double(outline[0].size()));
}
BENCHMARK(BM_StrokePolyline10000)->Unit(benchmark::kMillisecond);

void BM_LinearGradient2048(benchmark::State& state) {
  TRaster32 image(kSize, kSize);
  const TPathsD rect{RectanglePath(0.0, 0.0, double(kSize), double(kSize))};
  TLinearGradientRenderer renderer;
  // Both end points lie inside the image, so the corners fall beyond the gradient's ends and the
  // mirrored continuation is exercised too.
  renderer.SetParameters({100, 200}, {1900, 1500}, 0xFFFF0000, 0x800000FF, TGradientFillStyle::gfsMirror);
  renderer.InsertColorStop(0.4, 0xFF00FF00);
  for (auto _ : state) {
    Rasterize(image, rect, image.Bounds(), renderer, TFillRule::frNonZero);
    benchmark::ClobberMemory();
  }
  SetRates(state, double(kSize) * kSize, 0);
}
BENCHMARK(BM_LinearGradient2048)->Unit(benchmark::kMillisecond);

void BM_RadialGradient2048(benchmark::State& state) {
  TRaster32 image(kSize, kSize);
  const TPathsD rect{RectanglePath(0.0, 0.0, double(kSize), double(kSize))};
  TSvgRadialGradientRenderer renderer;
  // The rectangle has its centre at (1000, 1000) and half-axes of 800 and 700. The point (700,
  // 800) is inside that ellipse but off its centre, and the image corners lie outside it, where
  // the repeat style applies.
  renderer.SetParameters(TRect{200, 300, 1800, 1700}, TPoint{700, 800}, 0xFFFFFF00, 0xFF0000A0,
                         TGradientFillStyle::gfsRepeat);
  renderer.InsertColorStop(0.5, 0xFFFF0000);
  for (auto _ : state) {
    Rasterize(image, rect, image.Bounds(), renderer, TFillRule::frNonZero);
    benchmark::ClobberMemory();
  }
  SetRates(state, double(kSize) * kSize, 0);
}
BENCHMARK(BM_RadialGradient2048)->Unit(benchmark::kMillisecond);

}  // namespace
