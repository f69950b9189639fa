#pragma once

// Helpers shared by the sources of the raster core.

#include <engine/raster/Raster32.h>
#include <engine/raster/RoundEven.h>

namespace engine::raster {

// Resamples img into target at exactly newWidth x newHeight (both > 0, img not
// empty): nearest neighbour when that is target's resampler (or target has none
// that is registered); otherwise area averaging when both sides shrink, else a
// scale through target's resampler. target's notifications are the caller's business.
void ResampleInto(const TRaster32& img, TRaster32& target, int newWidth, int newHeight);

// Start-up registrations (InitRasterCore).
void RegisterResamplers();
void RegisterBmpFormat();
void RegisterJpegFormat();
void RegisterPngFormat();

}  // namespace engine::raster
