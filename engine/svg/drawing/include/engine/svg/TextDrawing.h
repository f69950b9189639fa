#pragma once

// Text: text, tspan, textPath and the runs of character data inside them.

#include <optional>

#include <engine/svg/DrawContext.h>
#include <engine/svg/DrawData.h>
#include <engine/svg/Elements.h>
#include <engine/svg/TextLayout.h>

namespace engine::svg {

// The text layout state of one drawing (TDrawContext::TextState): its font
// cache and pens, in the layout.
struct TTextDrawState {
  TTextLayout layout;
};

// Draws a text element with its tspans, textPaths and runs (those are drawn
// by their text element, not on their own). `d` is the inherited draw data,
// not yet merged with the element.
void DrawText(TDrawContext& ctx, const TShapeElement& el, TDrawData d);
// Device bounds of what DrawText would paint; nullopt when unknown.
std::optional<TRectD> TextBounds(TDrawContext& ctx, const TShapeElement& el, const TDrawData& d);

}  // namespace engine::svg
