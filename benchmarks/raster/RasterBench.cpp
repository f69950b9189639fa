// Throughput of the raster core's hot loops, in pixels per second
// (items_per_second in the output).

#include <benchmark/benchmark.h>

#include <numbers>
#include <random>
#include <vector>

#include <engine/raster/Resampler.h>

namespace {

using namespace engine::raster;

std::vector<TColor32> RandomPixels(int n, unsigned seed, bool translucent) {
  std::mt19937 rng(seed);
  std::vector<TColor32> px(static_cast<std::size_t>(n));
  for (auto& p : px) {
    const TColor32 c = rng();
    p = translucent ? c : (c | 0xFF000000u);
  }
  return px;
}

TRaster32 RandomImage(int w, int h, unsigned seed) {
  TRaster32 img(w, h);
  const auto px = RandomPixels(w * h, seed, false);
  std::copy(px.begin(), px.end(), img.Pixels().begin());
  return img;
}

// Row blend of translucent pixels of random alpha: the worst case, every pixel
// takes the full arithmetic path.
void BM_BlendOverLine(benchmark::State& state) {
  const int n = int(state.range(0));
  const auto src = RandomPixels(n, 1, true);
  const auto base = RandomPixels(n, 2, true);
  std::vector<TColor32> dst = base;
  for (auto _ : state) {
    state.PauseTiming();
    dst = base;
    state.ResumeTiming();
    BlendOverLine(dst.data(), src.data(), n);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_BlendOverLine)->Arg(1 << 16);

// A typical layer: a constant-alpha shape over an opaque background, with
// transparent and opaque runs around it.
void BM_BlendOverLineLayer(benchmark::State& state) {
  const int n = 1 << 16;
  std::vector<TColor32> src(std::size_t(n), 0);
  for (int i = n / 4; i < n / 2; ++i) src[i] = 0x80FF0000u;
  for (int i = n / 2; i < 3 * n / 4; ++i) src[i] = 0xFF00FF00u;
  const auto base = RandomPixels(n, 3, false);
  std::vector<TColor32> dst = base;
  for (auto _ : state) {
    state.PauseTiming();
    dst = base;
    state.ResumeTiming();
    BlendOverLine(dst.data(), src.data(), n);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_BlendOverLineLayer);

// Rotation by 30 degrees with a 1.5 scale through the bicubic sampler;
// items are target pixels.
void BM_TransformImageBicubic(benchmark::State& state) {
  InitRasterCore();
  const TRaster32 img = RandomImage(256, 256, 4);
  TMatrixD m;
  engine::vector::AppendScale(m, 1.5, 1.5);
  engine::vector::AppendRotation(m, std::numbers::pi / 6);
  TRaster32 target;
  target.SetResampler(HermiteBicubicResampler());
  TPoint offset;
  std::int64_t pixels = 0;
  for (auto _ : state) {
    TransformImage(img, target, m, offset);
    pixels += std::int64_t(target.Width()) * target.Height();
  }
  state.SetItemsProcessed(pixels);
}
BENCHMARK(BM_TransformImageBicubic)->Unit(benchmark::kMillisecond);

// Halving and reduction to 30 %; items are source pixels.
void BM_AreaDownsample(benchmark::State& state) {
  InitRasterCore();
  const TRaster32 img = RandomImage(1024, 1024, 5);
  const double s = double(state.range(0)) / 100;
  TRaster32 target;
  for (auto _ : state) AreaDownsample(img, target, s, s);
  state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}
BENCHMARK(BM_AreaDownsample)->Arg(50)->Arg(30)->Unit(benchmark::kMillisecond);

}  // namespace
