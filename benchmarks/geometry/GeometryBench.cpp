// Curve flattening and ellipse building: the per-path work of the path-data
// reader and the shape painter.

#include <benchmark/benchmark.h>

#include <engine/vector/Geometry.h>
#include <engine/vector/Matrix.h>

namespace {

using namespace engine::vector;

// One cubic of the given size (an S-curve spanning size x size pixels).
void BM_FlattenCubicBezier(benchmark::State& state) {
  const double s = double(state.range(0));
  std::size_t points = 0;
  for (auto _ : state) {
    TPathD p = FlattenCubicBezier({0, 0}, {0, s}, {s, 0}, {s, s}, kDefaultFlattenTolerance);
    points = p.size();
    benchmark::DoNotOptimize(p.data());
  }
  state.counters["points"] = double(points);
  state.SetItemsProcessed(std::int64_t(state.iterations()));
}
BENCHMARK(BM_FlattenCubicBezier)->Arg(10)->Arg(100)->Arg(1000);

// A path of 100 joined cubic segments of size 50 (a typical icon outline is
// a few dozen).
void BM_FlattenCubicBezierMulti(benchmark::State& state) {
  TPathD pts;
  pts.push_back({0, 0});
  for (int i = 0; i < 100; ++i) {
    const double x = i * 50.0;
    pts.push_back({x, 50});
    pts.push_back({x + 50, 50});
    pts.push_back({x + 50, 0});
  }
  std::size_t points = 0;
  for (auto _ : state) {
    TPathD p = FlattenCubicBezier(pts, kDefaultFlattenTolerance);
    points = p.size();
    benchmark::DoNotOptimize(p.data());
  }
  state.counters["points"] = double(points);
  state.SetItemsProcessed(std::int64_t(state.iterations()) * 100);
}
BENCHMARK(BM_FlattenCubicBezierMulti);

// Appending segments into one growing path, as a path builder does.
void BM_AppendCubicBezier(benchmark::State& state) {
  TPathD path;
  for (auto _ : state) {
    path.clear();
    path.push_back({0, 0});
    for (int i = 0; i < 100; ++i) {
      const double x = i * 50.0;
      AppendCubicBezier(path, {x, 0}, {x, 50}, {x + 50, 50}, {x + 50, 0});
    }
    benchmark::DoNotOptimize(path.data());
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * 100);
}
BENCHMARK(BM_AppendCubicBezier);

// Circles of the given diameter at scale 1.
void BM_EllipsePath(benchmark::State& state) {
  const double d = double(state.range(0));
  std::size_t points = 0;
  for (auto _ : state) {
    TPathD p = EllipsePath(TRectD{0, 0, d, d}, 1.0);
    points = p.size();
    benchmark::DoNotOptimize(p.data());
  }
  state.counters["points"] = double(points);
  state.SetItemsProcessed(std::int64_t(state.iterations()));
}
BENCHMARK(BM_EllipsePath)->Arg(10)->Arg(100)->Arg(1000);

void BM_RoundedRectPath(benchmark::State& state) {
  for (auto _ : state) {
    TPathD p = RoundedRectPath(TRectD{0, 0, 200, 100}, {20, 20});
    benchmark::DoNotOptimize(p.data());
  }
}
BENCHMARK(BM_RoundedRectPath);

void BM_ApplyMatrix(benchmark::State& state) {
  TPathD path = EllipsePath(TRectD{0, 0, 1000, 1000}, 1.0);
  TMatrixD m;
  AppendRotation(m, 0.3);
  AppendScale(m, 1.01, 0.99);
  for (auto _ : state) {
    ApplyMatrix(m, path);
    benchmark::DoNotOptimize(path.data());
  }
  state.SetItemsProcessed(std::int64_t(state.iterations() * path.size()));
}
BENCHMARK(BM_ApplyMatrix);

}  // namespace
