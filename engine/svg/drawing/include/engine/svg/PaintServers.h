#pragma once

// Paint servers: a fill or stroke of url(#id) names a gradient or pattern
// (TFillElement), which gives a renderer configured for one shape. Fill and
// stroke both paint through PaintOutline (Drawing.h), which asks the server
// for its renderer and fills the outline with it.

#include <engine/svg/DrawContext.h>
#include <engine/svg/DrawData.h>
#include <engine/svg/Elements.h>
#include <engine/vector/Renderers.h>

namespace engine::svg {

// What a paint server configures its renderer for.
struct TPaintRequest {
  const TShapeElement& shape;  // the element painted
  const TDrawData& drawData;   // its merged draw data; bounds = the shape's untransformed bounds
  TMatrixD surfaceMatrix;      // the shape's user space to surface pixels (layer offset included)
  TRect outlineBounds;         // integer bounds of the outline on the surface
  bool stroke = false;         // painting the stroke outline (else the fill)
};

class IPaintServer {
public:
  virtual ~IPaintServer() = default;
  // A renderer of `ctx` (or of the server's own making, owned by `ctx` for
  // the drawing) configured to paint `server` for `request`, or nullptr when
  // the server paints nothing (no stops, an empty tile, ...): the fill or
  // stroke is then left out.
  virtual engine::vector::TCustomRenderer* Renderer(TDrawContext& ctx, const TFillElement& server,
                                                    const TPaintRequest& request) const = 0;
};

// The paint server behaviour of the element's kind (linear or radial
// gradient, pattern); nullptr for a kind that paints nothing yet, which
// leaves the fill or stroke undrawn.
const IPaintServer* PaintServerOf(const TFillElement& server);

}  // namespace engine::svg
