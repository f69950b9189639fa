// Text drawing: the outermost text element lays out itself, its tspans,
// textPaths and runs through the drawing's text layout, and every run is
// painted like a shape with its own merged draw data.

#include <engine/svg/TextDrawing.h>

#include <engine/svg/Drawing.h>
#include <engine/svg/ElementNames.h>
#include <engine/vector/Matrix.h>

namespace engine::svg {

namespace vec = engine::vector;

namespace {

std::vector<TTextRunOutline> LayOutText(TDrawContext& ctx, const TShapeElement& el, const TDrawData& d) {
  // Only the outermost text element draws; the parts inside it are drawn by it.
  if (el.NameHashOf() != names::kText) return {};
  return ctx.TextState().layout.LayOut(static_cast<const TTextElement&>(el), d, ctx.DrawPointsLeft());
}

}  // namespace

void DrawText(TDrawContext& ctx, const TShapeElement& el, TDrawData d) {
  for (TTextRunOutline& run : LayOutText(ctx, el, d)) {
    if (!ctx.PointsLeftForShape()) return;
    TShapePaths paths;
    paths.closed = std::move(run.paths);
    paths.JoinFill();
    DrawShapePaths(ctx, *run.run, std::move(run.drawData), paths);
  }
}

std::optional<TRectD> TextBounds(TDrawContext& ctx, const TShapeElement& el, const TDrawData& d) {
  std::optional<TRectD> bounds = TRectD{};
  for (const TTextRunOutline& run : LayOutText(ctx, el, d)) {
    TShapePaths paths;
    paths.closed = run.paths;
    paths.JoinFill();
    const std::optional<TRectD> b = ShapePathsDeviceBounds(ctx, *run.run, run.drawData, paths);
    if (!b) return std::nullopt;
    *bounds = vec::UnionRect(*bounds, *b);
  }
  return bounds;
}

}  // namespace engine::svg
