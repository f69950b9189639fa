/*
 * Runs the raster, XML and colour set-up once per process, in that order; concurrent callers wait
 * for it.
 */
#include <engine/svg/EngineStartup.h>

#include <mutex>

#include <engine/raster/Raster32.h>
#include <engine/svg/Colors.h>
#include <engine/svg/XmlParser.h>

namespace engine::svg {

void InitEngine() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::raster::InitRasterCore();
    InitXml();
    InitColorConstList();
  });
}

}  // namespace engine::svg
