// Draws a 20000 x 20000 document holding one small rectangle, opaque or
// translucent (the argument), once, and prints the drawing's wall time and the
// process's peak resident memory. benchmarks/layer-cost.sh runs it.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include <engine/raster/Raster32.h>
#include <engine/svg/EngineStartup.h>
#include <engine/svg/SvgReader.h>

int main(int argc, char** argv) {
  const bool translucent = argc > 1 && std::strcmp(argv[1], "translucent") == 0;
  const std::string doc = std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="20000" height="20000">)") +
                          (translucent ? R"(<rect width="10" height="10" opacity="0.5"/>)" : R"(<rect width="10" height="10"/>)") +
                          "</svg>";
  engine::svg::InitEngine();
  engine::svg::TSvgReader reader;
  if (!reader.LoadFromString(doc)) return 1;
  engine::raster::TRaster32 img;
  const auto start = std::chrono::steady_clock::now();
  reader.DrawImage(img, false);
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%.3f %ld\n", secs, usage.ru_maxrss);
  return img.Pixel(5, 5) != 0 ? 0 : 1;
}
