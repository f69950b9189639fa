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

struct TLaidOutText {
  std::vector<TTextRunOutline> runs;
  bool stoppedAtBudget = false;  // runs after these would have passed the point budget
};

TLaidOutText LayOutText(TDrawContext& ctx, const TShapeElement& el, const TDrawData& d) {
  // Only the outermost text element draws; the parts inside it are drawn by it.
  if (el.NameHashOf() != names::kText) return {};
  TTextLayout& layout = ctx.TextState().layout;
  TLaidOutText text;
  text.runs = layout.LayOut(static_cast<const TTextElement&>(el), d, ctx.DrawPointsLeft());
  text.stoppedAtBudget = layout.StoppedAtBudget();
  return text;
}

}  // namespace

void DrawText(TDrawContext& ctx, const TShapeElement& el, TDrawData d) {
  TLaidOutText text = LayOutText(ctx, el, d);
  for (TTextRunOutline& run : text.runs) {
    if (!ctx.PointsLeftForShape()) return;
    TShapePaths paths;
    paths.closed = std::move(run.paths);
    paths.JoinFill();
    DrawShapePaths(ctx, *run.run, std::move(run.drawData), paths);
  }
  // The rest of the text did not fit the budget: it is spent, as by a shape
  // it cannot cover, and the drawing warns.
  if (text.stoppedAtBudget) ctx.SpendDrawPoints();
}

std::optional<TRectD> TextBounds(TDrawContext& ctx, const TShapeElement& el, const TDrawData& d) {
  std::optional<TRectD> bounds = TRectD{};
  TLaidOutText text = LayOutText(ctx, el, d);
  // The layout done for bounds is charged to the point budget like drawing:
  // every translucent group around a text lays it out again for its own
  // bounds, so nested groups would otherwise multiply the work unbounded.
  std::size_t points = 0;
  for (const TTextRunOutline& run : text.runs)
    for (const auto& path : run.paths) points += path.size();
  ctx.TakeDrawPoints(points);
  if (text.stoppedAtBudget) ctx.SpendDrawPoints();
  // Only the fill paths count for the bounds: the outline is moved there.
  for (TTextRunOutline& run : text.runs) {
    TShapePaths paths;
    paths.fill = std::move(run.paths);
    const std::optional<TRectD> b = ShapePathsDeviceBounds(ctx, *run.run, run.drawData, paths);
    if (!b) return std::nullopt;
    *bounds = vec::UnionRect(*bounds, *b);
  }
  return bounds;
}

}  // namespace engine::svg
