#pragma once

// Clip paths and masks of a shape or a group. An element that references one
// (its link in the merged draw data) draws into a layer of its own; the
// bounds functions limit that layer, and the apply functions work on it
// (ctx.Surface()) after the content, the filter and the opacity, before the
// layer is composited. The same functions serve a single shape and a group:
// `d` is the element's merged draw data, its matrix mapping to device pixels
// (subtract the layer's SurfaceRect origin, or use ctx.SurfaceMatrix, for
// layer pixels).
//
// A clip path keeps the union of its shapes, each with its own transform and
// clip-rule (a use child stands for the shape it references); with
// clipPathUnits="objectBoundingBox" it is laid over d.bounds as the unit
// square. A mask multiplies by the luminance times the alpha of its content,
// and shows nothing outside its x, y, width and height (maskUnits,
// maskContentUnits). An element with both takes both.

#include <engine/svg/DrawContext.h>
#include <engine/svg/DrawData.h>
#include <engine/svg/Elements.h>

namespace engine::svg {

// The device rectangle the clip lets through (the layer is no larger), and
// whether the clip is that rectangle (one axis-aligned rectangle).
bool ClipBounds(TDrawContext& ctx, const TClipPathElement& clip, const TDrawData& d, TRectD& deviceBounds,
                bool* rectangle = nullptr);
// Whether a clip that is the device rectangle `clip` lets all of `area`
// (device pixels) through, so that it would erase nothing there.
bool ClipRectKeepsAll(const TRectD& clip, const TRect& area) noexcept;
// Erases what lies outside the clip on the element's layer.
void ApplyClip(TDrawContext& ctx, const TClipPathElement& clip, const TDrawData& d);

// The device rectangle of the mask's content (the layer is no larger).
bool MaskBounds(TDrawContext& ctx, const TMaskElement& mask, const TDrawData& d, TRectD& deviceBounds);
// Multiplies the element's layer by the mask.
void ApplyMask(TDrawContext& ctx, const TMaskElement& mask, const TDrawData& d);

// Makes transparent every pixel of `img` within `outside` that lies outside
// `paths`, and scales edge pixels by their coverage. An axis-aligned
// rectangle on whole pixels (non-zero or even-odd) clears the four bands
// around it instead of rasterising.
void EraseOutsideClip(TRaster32& img, const TPathsD& paths, TFillRule fillRule, const TRect& outside,
                      engine::vector::TCustomRendererCache* cache);

}  // namespace engine::svg
