// Path data throughput: TSvgPath::Parse over the d attributes of the large
// generated document, over one long path, and the number grammar alone.
// Bytes processed are the path-data bytes, so the MB/s figure is per byte of
// d attribute text.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include <engine/svg/SvgPath.h>
#include <engine/svg/Values.h>

#if __has_include("../xml/GenerateDocument.h")
#include "../xml/GenerateDocument.h"
#define PATHDATA_HAVE_DOCUMENT 1
#endif

namespace {

using engine::svg::TSvgPath;

// One path of about `bytes` bytes: curves, lines, arcs and smooth segments
// with two decimals, written compactly ("-" as separator) half of the time.
std::string LongPathData(std::size_t bytes) {
  std::uint64_t state = 12345;
  const auto next = [&state](int n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(n));
  };
  const auto number = [&](std::string& out, int range) {
    const int v = next(2 * range * 100) - range * 100;
    if (v >= 0 || next(2) == 0) out += ' ';
    if (v < 0) out += '-';
    const int a = v < 0 ? -v : v;
    out += std::to_string(a / 100);
    if (a % 100 != 0) {
      out += '.';
      out += static_cast<char>('0' + a % 100 / 10);
      if (a % 10 != 0) out += static_cast<char>('0' + a % 10);
    }
  };
  std::string out = "M100 100";
  out.reserve(bytes + 64);
  while (out.size() < bytes) {
    switch (next(6)) {
      case 0: out += 'c'; for (int i = 0; i < 6; ++i) number(out, 50); break;
      case 1: out += 'l'; for (int i = 0; i < 4; ++i) number(out, 30); break;
      case 2: out += 's'; for (int i = 0; i < 4; ++i) number(out, 40); break;
      case 3: out += 'q'; for (int i = 0; i < 4; ++i) number(out, 40); break;
      case 4:
        out += "a25 15 30 0 1";
        number(out, 40);
        number(out, 40);
        break;
      default: out += 'h'; number(out, 40); out += 'v'; number(out, 40); break;
    }
  }
  out += 'z';
  return out;
}

#ifdef PATHDATA_HAVE_DOCUMENT
const benchmarks::xml::TGeneratedDocument& Document() {
  static const benchmarks::xml::TGeneratedDocument doc = benchmarks::xml::GenerateDocument();
  return doc;
}

// Every d attribute of the generated document, parsed into one reused path
// object per call (as a path element would).
void BM_ParseDocumentPathData(benchmark::State& state) {
  const auto& doc = Document();
  TSvgPath path;
  for (auto _ : state) {
    for (std::size_t i = 0; i < doc.pathData.size(); ++i) {
      path.Parse(doc.PathData(i));
      benchmark::DoNotOptimize(path.Count());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(doc.PathDataBytes()));
  state.counters["paths"] = static_cast<double>(doc.pathData.size());
}
BENCHMARK(BM_ParseDocumentPathData)->Unit(benchmark::kMillisecond);
#endif

const std::string& LongPath() {
  static const std::string data = LongPathData(std::size_t{4} << 20);
  return data;
}

// Parsing only: the parsed path is freed outside the timed region.
void BM_ParseLongPath(benchmark::State& state) {
  const std::string& data = LongPath();
  for (auto _ : state) {
    auto path = std::make_unique<TSvgPath>();
    path->Parse(data);
    benchmark::DoNotOptimize(path->Count());
    state.PauseTiming();
    path.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_ParseLongPath)->Unit(benchmark::kMillisecond);

// Parsing and freeing the segments again.
void BM_ParseAndFreeLongPath(benchmark::State& state) {
  const std::string& data = LongPath();
  for (auto _ : state) {
    TSvgPath path;
    path.Parse(data);
    benchmark::DoNotOptimize(path.Count());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_ParseAndFreeLongPath)->Unit(benchmark::kMillisecond);

// Parse plus the first flattening at drawing scale 1.
void BM_ParseAndFlattenLongPath(benchmark::State& state) {
  const std::string& data = LongPath();
  for (auto _ : state) {
    TSvgPath path;
    path.Parse(data);
    std::size_t points = 0;
    for (int i = 0; i < path.Count(); ++i) points += path.GetPath(i)->GetFlattenedPath(1).size();
    benchmark::DoNotOptimize(points);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_ParseAndFlattenLongPath)->Unit(benchmark::kMillisecond);

// The number grammar alone over the same bytes (letters skipped).
void BM_ReadNumbers(benchmark::State& state) {
  const std::string& data = LongPath();
  for (auto _ : state) {
    const char* c = data.data();
    const char* const end = c + data.size();
    double sum = 0;
    while (c < end) {
      double v = 0;
      if (engine::svg::ReadNumber(c, end, true, v)) {
        sum += v;
      } else {
        ++c;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_ReadNumbers)->Unit(benchmark::kMillisecond);

}  // namespace
