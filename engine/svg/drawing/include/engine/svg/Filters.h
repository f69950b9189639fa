#pragma once

// Filter effects of a shape or a group. An element that references a filter
// (its link in the merged draw data) draws into a layer of its own, grown to
// the filter region; the filter runs on that layer (ctx.Surface()) after the
// content and before the opacity, mask or clip.

#include <engine/svg/DrawContext.h>
#include <engine/svg/DrawData.h>
#include <engine/svg/Elements.h>

namespace engine::svg {

// Replaces `bounds` (user space of `d`: the element's untransformed bounds,
// its stroke included) by the filter region. False while the filter is not
// drawn: the reference then changes nothing and ApplyFilter is not called.
bool FilterRegion(TDrawContext& ctx, const TFilterElement& filter, const TDrawData& d, TRectD& bounds);
// Whether the filter has a primitive to run: only then is it drawn (and has
// a region).
bool FilterHasPrimitives(const TFilterElement& filter) noexcept;
// Runs the filter's primitives over the element's layer.
void ApplyFilter(TDrawContext& ctx, const TFilterElement& filter, const TDrawData& d);

}  // namespace engine::svg
