// Throughput of the raster core's hot loops, in pixels per second
// (items_per_second in the output).

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include <engine/raster/Png.h>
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

// A drawing-like RGBA image: a gradient under soft-edged discs of random
// colours, with a transparent margin.
TPngImage DrawingLikeImage(int w, int h, unsigned seed) {
  TPngImage img{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
  std::mt19937 rng(seed);
  struct TDisc {
    double x, y, r;
    std::uint8_t c[4];
  };
  std::vector<TDisc> discs(40);
  for (auto& d : discs) {
    d = {double(rng() % w), double(rng() % h), double(20 + rng() % (w / 6 + 1)), {}};
    for (auto& c : d.c) c = std::uint8_t(rng());
    d.c[3] = 255;
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &img.Rgba[(std::size_t(y) * w + x) * 4];
      const bool margin = x < w / 20 || y < h / 20 || x >= w - w / 20 || y >= h - h / 20;
      p[0] = std::uint8_t(x * 255 / w);
      p[1] = std::uint8_t(y * 255 / h);
      p[2] = 128;
      p[3] = margin ? 0 : 255;
      for (const auto& d : discs) {
        const double dist = std::hypot(x - d.x, y - d.y) - d.r;
        if (dist >= 1) continue;
        const double cover = dist <= 0 ? 1 : 1 - dist;
        for (int c = 0; c < 3; ++c) p[c] = std::uint8_t(p[c] + (d.c[c] - p[c]) * cover);
        p[3] = 255;
      }
    }
  }
  return img;
}

// PNG encoding of a width x height drawing on the given number of compression
// threads (0: chosen by size); items are pixels.
void BM_EncodePng(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1)), threads = int(state.range(2));
  const TPngImage img = DrawingLikeImage(w, h, 6);
  std::size_t size = 0;
  for (auto _ : state) size = EncodePng(img, threads).size();
  state.counters["bytes"] = double(size);
  state.SetItemsProcessed(state.iterations() * std::int64_t(w) * h);
}
BENCHMARK(BM_EncodePng)
    ->ArgsProduct({{256}, {256}, {1, 8}})
    ->ArgsProduct({{512}, {512}, {1, 2, 4, 8}})
    ->ArgsProduct({{1024}, {1024}, {1, 2, 4, 8}})
    ->ArgsProduct({{2560}, {1920}, {1, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
