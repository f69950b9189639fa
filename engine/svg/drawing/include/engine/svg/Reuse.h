#pragma once

// use, symbol and markers: the walk's redirections into elements it skips.

#include <optional>

#include <engine/svg/DrawContext.h>
#include <engine/svg/DrawData.h>
#include <engine/svg/Elements.h>

namespace engine::svg {

// Draws the element a use refers to (its link el.refElement; cycles were cut
// at load). `d` is the inherited draw data, not yet merged with the use.
void DrawUse(TDrawContext& ctx, const TUseElement& el, TDrawData d);
// Device bounds of what DrawUse would paint, for the layer of a group around
// it; nullopt when unknown (the layer then covers the whole surface).
std::optional<TRectD> UseBounds(TDrawContext& ctx, const TUseElement& el, const TDrawData& d);

// Markers of a shape: drawn onto the shape's surface (its layer when it has
// one) right after its fill and stroke, so that the shape's opacity, filter,
// mask and clip apply to them too. `d` is the shape's merged draw data.
void DrawMarkers(TDrawContext& ctx, const TShapeElement& el, const TDrawData& d);
// Grows `deviceBounds` by the extent of the shape's markers; false when the
// shape draws no markers.
bool MarkerBounds(TDrawContext& ctx, const TShapeElement& el, const TDrawData& d, TRectD& deviceBounds);

}  // namespace engine::svg
