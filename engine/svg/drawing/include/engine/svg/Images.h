#pragma once

// Embedded images (the image element).

#include <optional>

#include <engine/svg/DrawContext.h>
#include <engine/svg/DrawData.h>
#include <engine/svg/Elements.h>

namespace engine::svg {

// Draws an image element. `d` is the inherited draw data, not yet merged.
void DrawImageElement(TDrawContext& ctx, const TImageElement& el, TDrawData d);
// Device bounds of what DrawImageElement would paint; nullopt when unknown.
std::optional<TRectD> ImageBounds(TDrawContext& ctx, const TImageElement& el, const TDrawData& d);

}  // namespace engine::svg
