#pragma once

// The drawing walk over the element tree: each element kind has its drawing
// function; DrawElement picks it.

#include <engine/raster/Raster32.h>
#include <engine/svg/DrawData.h>
#include <engine/svg/Elements.h>

namespace engine::svg {

// Draws `el` (and what it contains) onto `image`; `drawData` is the inherited
// record, the element works on its own copy.
void DrawElement(TBaseElement& el, TRaster32& image, TDrawData drawData);
// Draws the visible children of `el` in document order.
void DrawChildren(TBaseElement& el, TRaster32& image, const TDrawData& drawData);

void DrawSvg(TSvgElement& el, TRaster32& image, TDrawData drawData);
void DrawGroup(TGroupElement& el, TRaster32& image, TDrawData drawData);
void DrawSwitch(TSwitchElement& el, TRaster32& image, TDrawData drawData);
void DrawShape(TShapeElement& el, TRaster32& image, TDrawData drawData);
void DrawFilled(TShapeElement& el, TRaster32& image, const TDrawData& drawData);
void DrawStroke(TShapeElement& el, TRaster32& image, const TDrawData& drawData, bool closed);

}  // namespace engine::svg
