#include <engine/raster/Raster32.h>

#include "RasterInternal.h"

namespace engine::raster {

// The byte tables are built by the compiler; the registries are filled here once.
void InitRasterCore() {
  static bool initialized = false;
  if (initialized) return;
  initialized = true;
  RegisterResamplers();
  RegisterBmpFormat();
  RegisterJpegFormat();
  RegisterPngFormat();
}

}  // namespace engine::raster
