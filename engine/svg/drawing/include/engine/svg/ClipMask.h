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
// A bounds function returning false means the clip or mask is not drawn yet:
// the reference then changes nothing and no apply function is called.

#include <engine/svg/DrawContext.h>
#include <engine/svg/DrawData.h>
#include <engine/svg/Elements.h>

namespace engine::svg {

// The device rectangle the clip lets through (the layer is no larger).
bool ClipBounds(TDrawContext& ctx, const TClipPathElement& clip, const TDrawData& d, TRectD& deviceBounds);
// Erases what lies outside the clip on the element's layer.
void ApplyClip(TDrawContext& ctx, const TClipPathElement& clip, const TDrawData& d);

// The device rectangle of the mask's content (the layer is no larger).
bool MaskBounds(TDrawContext& ctx, const TMaskElement& mask, const TDrawData& d, TRectD& deviceBounds);
// Multiplies the element's layer by the mask.
void ApplyMask(TDrawContext& ctx, const TMaskElement& mask, const TDrawData& d);

}  // namespace engine::svg
