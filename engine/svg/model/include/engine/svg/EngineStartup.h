#pragma once

namespace engine::svg {

// Builds every process-wide table of the engine once: the raster byte tables,
// resamplers and image formats, the name-hash lower-casing table and the
// named-colour index. Idempotent; programs and tests call it before they use
// the engine.
void InitEngine();

}  // namespace engine::svg
