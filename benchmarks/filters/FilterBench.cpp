// Throughput of the filter primitives' pixel work over a 2048 x 2048 region,
// in pixels per second (items_per_second). The blur runs at several
// deviations: its cost per pixel should not depend on the deviation.

#include <benchmark/benchmark.h>

#include <random>

#include <engine/svg/FilterPixels.h>

namespace {

using namespace engine::svg;

constexpr int kSide = 2048;

// Random translucent noise over the whole region: no pixel is transparent,
// so every window does the full work whatever the deviation.
TRaster32 Layer() {
  TRaster32 img(kSide, kSide);
  std::mt19937 rng(5);
  for (TColor32& c : img.Pixels()) c = rng() | 0x40000000u;
  return img;
}

// The blur at deviation range(0); `blur` is BoxGaussianBlur or its plain
// reference (one channel at a time, one thread: with taskset on one core the
// two compare per pixel).
template <auto blur>
void BM_Blur(benchmark::State& state) {
  const TRaster32 src = Layer();
  TRaster32 img(kSide, kSide);
  for (auto _ : state) {
    state.PauseTiming();
    CopyImage(src, img);
    state.ResumeTiming();
    blur(img, img.Bounds(), double(state.range(0)), 2);
    benchmark::DoNotOptimize(img.PixelBase());
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
void BM_GaussianBlur(benchmark::State& state) { BM_Blur<BoxGaussianBlur>(state); }
void BM_GaussianBlurPlain(benchmark::State& state) { BM_Blur<BoxGaussianBlurPlain>(state); }
BENCHMARK(BM_GaussianBlur)->Arg(2)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GaussianBlurPlain)->Arg(2)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_ColorMatrix(benchmark::State& state) {
  const TRaster32 src = Layer();
  TRaster32 dst(kSide, kSide);
  const double hue[20] = {0.2, 0.7, 0.1, 0, 0, 0.2, 0.7, 0.1, 0, 0, -0.2, 0.3, 0.9, 0, 0.1, 0, 0, 0, 1, 0};
  for (auto _ : state) ColorMatrix(src, dst, hue);
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_ColorMatrix)->Unit(benchmark::kMillisecond);

void BM_Composite(benchmark::State& state) {
  const TRaster32 a = Layer();
  TRaster32 b(kSide, kSide), dst(kSide, kSide);
  OffsetImage(a, b, 37, 11);
  for (auto _ : state)
    Composite(a, b, dst, TCompositeOp(state.range(0)), {0.5, 0.5, 0.5, 0});
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_Composite)->Arg(int(TCompositeOp::coOver))->Arg(int(TCompositeOp::coArithmetic))->Unit(benchmark::kMillisecond);

}  // namespace
