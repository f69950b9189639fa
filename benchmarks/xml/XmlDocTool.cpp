// xml-doc-tool write <file> [megabytes]  writes the generated benchmark document
// xml-doc-tool parse <file>              loads a file with the tokenizer, prints the time
#include "GenerateDocument.h"

#include <engine/svg/ElementNames.h>
#include <engine/svg/XmlParser.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

// Exit codes: 0 for success, 1 when writing or loading fails, 2 for wrong usage.
int main(int argc, char** argv) {
  // With fewer than two arguments the command stays empty and falls through to the usage text, so
  // both branches can count on argv[2].
  const std::string command = argc >= 3 ? argv[1] : "";
  if (command == "write") {
    // Fractions work: 0.5 asks for 524288 bytes.
    const std::size_t bytes =
        argc >= 4 ? static_cast<std::size_t>(std::atof(argv[3]) * 1048576.0) : benchmarks::xml::kDefaultDocumentBytes;
    const auto doc = benchmarks::xml::GenerateDocument(bytes);
    // Binary mode keeps line ends untranslated, so the file matches the byte count printed below.
    std::ofstream file(argv[2], std::ios::binary);
    file.write(doc.text.data(), static_cast<std::streamsize>(doc.text.size()));
    if (!file) {
      std::fprintf(stderr, "cannot write %s\n", argv[2]);
      return 1;
    }
    std::printf("%s: %zu bytes, %zu path data strings (%zu bytes)\n", argv[2], doc.text.size(),
                doc.pathData.size(), doc.PathDataBytes());
    return 0;
  }
  if (command == "parse") {
    // The clock covers parser set-up and file reading as well as tokenizing.
    const auto start = std::chrono::steady_clock::now();
    engine::svg::TSvgParser parser;
    parser.contentKind = [](std::uint32_t hash) noexcept { return engine::svg::names::ContentKindOf(hash); };
    const bool ok = parser.LoadFromFile(argv[2]);
    const auto loaded = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(loaded - start).count();
    // Decimal megabytes, unlike the write command's: 1048576 bytes count as about 1.05.
    const double megabytes = static_cast<double>(parser.svgStream.size()) / 1e6;
    std::printf("load %s: %.3f s, %.1f MB/s, root %s\n", ok ? "ok" : "failed", seconds, megabytes / seconds,
                parser.svgTree ? "found" : "missing");
    // A load that reports success but leaves no root still exits with 1.
    return ok && parser.svgTree ? 0 : 1;
  }
  std::fprintf(stderr, "usage: xml-doc-tool write <file> [megabytes] | parse <file>\n");
  return 2;
}
