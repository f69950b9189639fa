/*
 * Times the conversion of one sample badge in parts and as a whole: painting, PNG encoding, and
 * the full path from SVG file to written PNG. Painting and encoding are measured by side length in
 * pixels, the full path by scale in percent.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <engine/svg/EngineStartup.h>

#include "apps/PaintTarget.h"
#include "apps/Png.h"
#include "apps/Raster32Svg.h"
#include "tarvex/SvgToPng.h"

namespace {

const std::string kSample = std::string(SAMPLES_DIR) + "/badge.svg";

// The badge painted into a side x side target: realistic content for the encoder.
apps::PaintTarget PaintedBadge(int side) {
  engine::svg::InitEngine();
  apps::TRaster32SVG svg;
  svg.LoadFromFile(kSample);
  apps::PaintTarget target(side, side);
  svg.PaintTo(target, apps::TRectF{0, 0, static_cast<float>(side), static_cast<float>(side)}, true);
  return target;
}

void BM_PaintTo(benchmark::State& state) {
  // Repeated in each benchmark that needs the engine, because a filter can make any of them the
  // first to run.
  engine::svg::InitEngine();
  apps::TRaster32SVG svg;
  svg.LoadFromFile(kSample);
  const int side = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Created inside the loop, so each pass paints on a new target and its allocation counts
    // towards the time.
    apps::PaintTarget target(side, side);
    svg.PaintTo(target, apps::TRectF{0, 0, static_cast<float>(side), static_cast<float>(side)}, true);
    benchmark::DoNotOptimize(target.Pixels().data());
  }
  // Items are pixels: a side of 256 counts 65536 per pass.
  state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_PaintTo)->Arg(16)->Arg(64)->Arg(256)->Arg(1024);

void BM_EncodePng(benchmark::State& state) {
  const apps::PaintTarget target = PaintedBadge(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::vector<std::uint8_t> png = apps::EncodePng(target);
    bytes = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["png_bytes"] = static_cast<double>(bytes);
  // Throughput is based on the raw pixels going in; the size of the result is reported apart as
  // png_bytes.
  state.SetBytesProcessed(state.iterations() * target.Pixels().size_bytes());
}
BENCHMARK(BM_EncodePng)->Arg(16)->Arg(64)->Arg(256)->Arg(1024);

// One file from load to written PNG, as the convert command does it.
void BM_ConvertSvgFile(benchmark::State& state) {
  engine::svg::InitEngine();
  const std::shared_ptr<apps::ISVG> svg = apps::SvgFactory().NewSvg();
  const std::string destination = std::string(BENCH_OUTPUT_DIR) + "/badge.png";
  const int scale = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::string error;
    if (!tarvex::ConvertSvgFile(*svg, scale, std::nullopt, kSample, destination, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  // Removed only after the loop, so passes after the first write over an existing file and
  // deletion is not timed.
  std::filesystem::remove(destination);
}
BENCHMARK(BM_ConvertSvgFile)->Arg(50)->Arg(100)->Arg(200);

}  // namespace
