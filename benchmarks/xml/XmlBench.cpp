/*
 * Measures the throughput of the SVG parser and of character reference decoding with Google
 * Benchmark. Both parser benchmarks run on one shared generated document, so their figures can be
 * compared: one times a complete load, the other only the tokenizing of bytes loaded beforehand.
 * The decoding benchmark builds its own text.
 */
#include "GenerateDocument.h"

#include <engine/svg/ElementNames.h>
#include <engine/svg/XmlParser.h>

#include <benchmark/benchmark.h>

namespace {

using benchmarks::xml::GenerateDocument;
using benchmarks::xml::TGeneratedDocument;
using engine::svg::TSvgParser;

const TGeneratedDocument& Document() {
  // Generated at the first call and kept; callers fetch it before their timing loop, so generation
  // is not measured.
  static const TGeneratedDocument document = GenerateDocument();
  return document;
}

// Complete load from memory: clear, copy the bytes, encoding check, tree.
void BM_LoadDocument(benchmark::State& state) {
  const std::string& text = Document().text;
  TSvgParser parser;
  parser.contentKind = [](std::uint32_t hash) noexcept { return engine::svg::names::ContentKindOf(hash); };
  for (auto _ : state) {
    parser.LoadFromBuffer(text);
    benchmark::DoNotOptimize(parser.svgTree.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_LoadDocument)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Tokenizing alone: the nodes of the previous round are destroyed outside the
// timing; releasing the previous arena and touching a fresh one are inside.
void BM_ParseDocument(benchmark::State& state) {
  const std::string& text = Document().text;
  TSvgParser parser;
  parser.contentKind = [](std::uint32_t hash) noexcept { return engine::svg::names::ContentKindOf(hash); };
  // Untimed load that gives the parser the bytes each round below tokenizes again.
  parser.LoadFromBuffer(text);
  for (auto _ : state) {
    state.PauseTiming();
    parser.svgTree.reset();
    state.ResumeTiming();
    parser.ParseDocument();
    benchmark::DoNotOptimize(parser.svgTree.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseDocument)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DecodeCharRefs(benchmark::State& state) {
  // The phrase is 64 bytes long, so 16384 copies make exactly 1 MiB; it mixes named, hexadecimal
  // and decimal references with plain text.
  std::string text;
  while (text.size() < (1u << 20)) text += "Caf&eacute; &amp; cr&egrave;me &#x20AC;5 &#8364; plain text run ";
  for (auto _ : state) benchmark::DoNotOptimize(engine::svg::DecodeCharRefs(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeCharRefs)->Unit(benchmark::kMillisecond);

}  // namespace
