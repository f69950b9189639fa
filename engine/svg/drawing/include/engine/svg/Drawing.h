#pragma once

// The drawing walk over the element tree. DrawElement picks each element
// kind's drawing function; every function gets the drawing's context and
// the inherited draw data by value (its own copy) and only reads the tree.
//
// Where the walk hands over to the other drawing parts:
//   paint servers      PaintServers.h (PaintOutline asks them for a renderer)
//   clip paths, masks  ClipMask.h     (shape and group layers)
//   filters            Filters.h      (shape and group layers)
//   use, markers       Reuse.h
//   text               TextDrawing.h
//   images             Images.h

#include <cstdint>
#include <functional>
#include <optional>

#include <engine/raster/Raster32.h>
#include <engine/svg/DrawContext.h>
#include <engine/svg/DrawData.h>
#include <engine/svg/Elements.h>

namespace engine::svg {

// ---- The walk ---------------------------------------------------------------------------

// Draws `el` and what it contains onto ctx.Surface().
void DrawElement(TDrawContext& ctx, const TBaseElement& el, TDrawData drawData);
// Draws the visible children of `el` in document order.
void DrawChildren(TDrawContext& ctx, const TBaseElement& el, const TDrawData& drawData);

// The root svg (`root` true: its draw data is used as it is, without a merge),
// a nested svg viewport.
void DrawSvg(TDrawContext& ctx, const TSvgElement& el, TDrawData drawData, bool root);
void DrawGroup(TDrawContext& ctx, const TGroupElement& el, TDrawData drawData);
void DrawSwitch(TDrawContext& ctx, const TSwitchElement& el, TDrawData drawData);
void DrawShape(TDrawContext& ctx, const TShapeElement& el, TDrawData drawData);
// Paints geometry made elsewhere (text runs) as the shape `el` with merged
// draw data `drawData`: fill, stroke, markers, layer and effects as DrawShape.
void DrawShapePaths(TDrawContext& ctx, const TShapeElement& el, TDrawData drawData, const TShapePaths& paths);

// The group rule, shared by g, use, nested and root svg and switch: the
// element's own opacity is not passed on to its children (it is reset in
// `d`); when it is below 1, or `d` links a clip path, mask or filter that is
// drawn, `drawContent(d)` draws the children into a layer of their own, which
// then takes the filter, the opacity once, the mask or clip, and is
// composited. Otherwise `drawContent(d)` draws straight onto the surface.
// `contentBounds(d)` gives the device bounds of the content (nullopt: unknown).
using TGroupContentFn = std::function<void(const TDrawData&)>;
using TGroupBoundsFn = std::function<std::optional<TRectD>(const TDrawData&)>;
void DrawAsGroup(TDrawContext& ctx, TDrawData d, const TGroupContentFn& drawContent,
                 const TGroupBoundsFn& contentBounds);
// Device bounds of what DrawAsGroup would paint.
std::optional<TRectD> GroupBounds(TDrawContext& ctx, TDrawData d, const TGroupBoundsFn& contentBounds);

// ---- Bounds -----------------------------------------------------------------------------

// Device bounds of what DrawElement(ctx, el, d) would paint (nullopt: it may
// paint anywhere on the surface). Layers of groups are sized by it.
std::optional<TRectD> DeviceBounds(TDrawContext& ctx, const TBaseElement& el, const TDrawData& d);
// The same for the visible children of `el` drawn with `d`, and for a shape.
std::optional<TRectD> ChildrenBounds(TDrawContext& ctx, const TBaseElement& el, const TDrawData& d);
std::optional<TRectD> ShapeDeviceBounds(TDrawContext& ctx, const TShapeElement& el, TDrawData d);
// The same for DrawShapePaths.
std::optional<TRectD> ShapePathsDeviceBounds(TDrawContext& ctx, const TShapeElement& el, TDrawData d,
                                             const TShapePaths& paths);

// ---- Painting ---------------------------------------------------------------------------

// Fills `devicePaths` (device pixels; moved onto the surface here) on the
// surface with `rule`: with `server`'s renderer when a paint server is named
// (`serverNamed`: then nothing is painted when the server is missing or gives
// no renderer), else with the solid `color`. Fill and stroke both paint here.
void PaintOutline(TDrawContext& ctx, const TShapeElement& el, const TDrawData& d, TPathsD devicePaths,
                  TFillRule rule, TColor32 color, bool serverNamed, const TFillElement* server,
                  bool stroke);

// The effects a layer of `d` takes, those not drawn yet left out.
struct TLayerEffects {
  const TClipPathElement* clip = nullptr;
  const TMaskElement* mask = nullptr;
  const TFilterElement* filter = nullptr;
  bool Any() const noexcept { return clip || mask || filter; }
};

// Applies the filter, the opacity (below 255), then the mask or the clip to
// the top layer and composites it.
void FinishLayer(TDrawContext& ctx, const TLayerEffects& effects, const TDrawData& d, std::int32_t opacity);

}  // namespace engine::svg
