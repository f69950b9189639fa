#pragma once

// The anti-aliased polygon rasterizer and the fill entry points.
//
// Polygons (image pixel coordinates, every path closed, paths of fewer than
// three points ignored) are cut into per-row edge fragments; each fragment
// deposits its exact signed area into a row of cells, and a running sum along
// the row gives the winding coverage of every pixel, which the fill rule maps
// to an alpha byte. Every row is handed to a renderer as one span.

#include <cstdint>

#include <engine/raster/Raster32.h>
#include <engine/vector/Geometry.h>
#include <engine/vector/PaintStyles.h>

namespace engine::vector {

class TCustomRenderer;
class TCustomRendererCache;

// Alpha of a row cell from the accumulated signed coverage `sum` (one row of a
// polygon interior sums to +1 or -1). Full opacity is reached at 255/318 of
// the area. A clockwise polygon (on screen) sums to +1.
std::uint8_t AlphaEvenOdd(double sum) noexcept;
std::uint8_t AlphaNonZero(double sum) noexcept;
std::uint8_t AlphaPositive(double sum) noexcept;  // frPositive: negative sums only
std::uint8_t AlphaNegative(double sum) noexcept;  // frNegative: positive sums only

// Fills paths within clipRect through renderer. Nothing happens unless the
// renderer's BeginRender(image) succeeds; afterwards the image is notified.
// Renderers that want skipped rows (WantsSkipped) get every part of clipRect
// that no span covers through RenderSkipped. A fill rule outside the four
// draws nothing.
void Rasterize(raster::TRaster32& image, const TPathsD& paths, const TRect& clipRect,
               TCustomRenderer& renderer, TFillRule fillRule);

// Fills with a solid colour: an anti-aliased colour renderer, or the aliased
// one when the image is not anti-aliased. The form with a cache takes the
// cache's renderer (a null cache behaves as the first form).
void FillPaths(raster::TRaster32& image, const TPathsD& paths, TFillRule fillRule,
               raster::TColor32 color);
void FillPaths(raster::TRaster32& image, const TPathsD& paths, TFillRule fillRule,
               raster::TColor32 color, TCustomRendererCache* cache);

// Fills through any renderer (nothing for a null renderer) over the image bounds.
void FillPathsWith(raster::TRaster32& image, const TPathsD& paths, TFillRule fillRule,
                   TCustomRenderer* renderer);

}  // namespace engine::vector
