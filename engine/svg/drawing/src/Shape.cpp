// Shape painting: merge, geometry, fill and stroke of one shape, through a
// layer of its own when it has an opacity below 1 or a clip path, mask or
// filter that is drawn; and the paint helper that fill and stroke share.

#include <algorithm>
#include <cmath>
#include <numbers>

#include <engine/svg/Drawing.h>

#include <engine/Error.h>
#include <engine/svg/ClipMask.h>
#include <engine/svg/ElementNames.h>
#include <engine/svg/Elements.h>
#include <engine/svg/Filters.h>
#include <engine/svg/PaintServers.h>
#include <engine/svg/Reuse.h>
#include <engine/vector/Matrix.h>
#include <engine/vector/Rasterizer.h>
#include <engine/vector/Renderers.h>
#include <engine/vector/Stroke.h>

namespace engine::svg {

namespace vec = engine::vector;

namespace {

constexpr const char* kErrInvalidMatrix = "Invalid matrix found when drawing element";
// Shortest dash pattern (device pixels per repetition) that is drawn dashed.
constexpr double kMinDashPatternLength = 0.1;
// What taking one shape's bounds costs of the point budget beside its
// flattened points (the walk, the merged draw data): a drawing takes the
// bounds of at most kMaxDrawPoints / kBoundsShapeCost shapes.
constexpr std::size_t kBoundsShapeCost = 64;

bool IsFiniteMatrix(const TMatrixD& m) noexcept {
  for (const auto& row : m.m) {
    for (const double v : row) {
      if (!std::isfinite(v)) return false;
    }
  }
  return true;
}

// Pieces a dash pattern cuts the paths into (every on and off entry counted),
// from their length and the pattern's, both in user units.
double DashPieceCount(const TPathsD& paths, bool closed, double patternLength,
                      std::size_t entries) noexcept {
  double length = 0;
  for (const TPathD& p : paths) {
    for (std::size_t i = 1; i < p.size(); ++i) length += std::hypot(p[i].X - p[i - 1].X, p[i].Y - p[i - 1].Y);
    if (closed && p.size() > 2) length += std::hypot(p.front().X - p.back().X, p.front().Y - p.back().Y);
  }
  return length / patternLength * static_cast<double>(entries);
}

TPathsD Transformed(TPathsD paths, const TMatrixD& m) {
  vec::ApplyMatrix(m, paths);
  return paths;
}

bool Fills(const TDrawData& d) noexcept {
  // A fill colour not given counts as given: it paints black.
  return d.fillOpacity.value_or(1) != 0 && (!d.fillColor || *d.fillColor != 0 || !d.fillEl.empty());
}

// The untransformed rectangle a shape's paint can reach: its bounds, grown
// by the stroke's reach (half its width, the default width 1 included; miter
// tips up to the miter limit times that, other joins somewhat more than half).
TRectD PaintReach(const TShapeElement& el, const TDrawData& d, bool doStroke) {
  TRectD r = d.bounds;
  if (r.IsEmpty() && d.fontInfo.textLength && dynamic_cast<const TSubtextElement*>(&el) && el.fParent) {
    const double px = el.fParent->elRectWH.left.IsValid() ? el.fParent->elRectWH.left.rawVal : 0;
    const double py = el.fParent->elRectWH.top.IsValid() ? el.fParent->elRectWH.top.rawVal : 0;
    r = TRectD{px, py, px + *d.fontInfo.textLength, py - d.fontInfo.size.value_or(0)};
  }
  if (doStroke) {
    double sw = 1;
    if (d.strokeWidth) {
      sw = d.strokeWidth->HasFontUnits() ? d.strokeWidth->GetValue(d.fontInfo.size.value_or(0), el.FractionLimit())
                                         : d.strokeWidth->GetValueXY(r, el.FractionLimit());
    }
    double reach = 1.5;
    if (StrokeJoinOf(el) == TJoinStyle::jsMiter) {
      reach = d.strokeMitLim ? std::max(*d.strokeMitLim, 2.0) : vec::kDefaultMiterLimit;
    }
    r = vec::InflateRect(r, sw / 2 * reach, sw / 2 * reach);
  }
  return r;
}

TRectD IntersectD(const TRectD& a, const TRectD& b) noexcept {
  const TRectD r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                 std::min(a.Bottom, b.Bottom)};
  return r.IsEmpty() ? TRectD{} : r;
}

// The layer a shape draws through: whether it needs one, the effects it
// takes and the device rectangle its paint can reach (the layer's size).
struct TShapeLayer {
  bool layer = false;
  TLayerEffects effects;
  bool markers = false;
  TRectD deviceBounds{};
  TRectD layerBounds{};  // what the layer must hold: deviceBounds, or less
};

// The layer of a shape with merged draw data `d` whose bounds are set. The
// clip or the mask rectangle bounds the layer; otherwise the paint's reach
// (grown to the filter region) and the markers do.
TShapeLayer ShapeLayer(TDrawContext& ctx, const TShapeElement& el, const TDrawData& d, bool doStroke) {
  TShapeLayer s;
  TRectD clipBounds{}, maskBounds{};
  bool clipRectangle = false;
  if (d.clipEl && ClipBounds(ctx, *d.clipEl, d, clipBounds, &clipRectangle)) s.effects.clip = d.clipEl;
  if (d.maskEl && MaskBounds(ctx, *d.maskEl, d, maskBounds)) s.effects.mask = d.maskEl;
  TRectD region = PaintReach(el, d, doStroke);
  if (d.filterEl && FilterRegion(ctx, *d.filterEl, d, region)) s.effects.filter = d.filterEl;
  s.layer = s.effects.Any() || d.opacity.value_or(255) < 255;
  if (s.effects.clip || s.effects.mask) {
    // Both bound the layer when both are given.
    s.deviceBounds = s.effects.clip ? clipBounds : maskBounds;
    if (s.effects.clip && s.effects.mask) s.deviceBounds = IntersectD(clipBounds, maskBounds);
    s.layerBounds = s.deviceBounds;
    // Without a filter (which reads what lies around), the layer holds no
    // more than the paint reaches: the rest would stay transparent. A
    // clip path around the whole picture then costs no layer of its size.
    if (!s.effects.filter) {
      vec::ApplyMatrix(d.matrix, region);
      s.markers = MarkerBounds(ctx, el, d, region);
      s.layerBounds = IntersectD(s.layerBounds, region);
      // A clip rectangle around all the shape paints on the surface erases
      // nothing: the shape draws as without it.
      if (s.effects.clip && clipRectangle && ClipRectKeepsAll(clipBounds, ctx.LayerRect(region))) {
        s.effects.clip = nullptr;
        s.layer = s.effects.Any() || d.opacity.value_or(255) < 255;
        if (!s.effects.mask) s.layerBounds = region;
      }
    }
  } else {
    vec::ApplyMatrix(d.matrix, region);
    s.deviceBounds = region;
    s.markers = MarkerBounds(ctx, el, d, s.deviceBounds);
    s.layerBounds = s.deviceBounds;
  }
  return s;
}

// Whether a shape's layer is there for its opacity alone and would hold one
// paint laid down in one pass (a fill, or a stroke): the opacity can then go
// into that paint's alpha instead, with the same pixels within a level and
// none of the layer's work. A stroke of closed and open sub-paths is laid
// down twice, and dashes along open sub-paths one by one; where those
// overlap, a layer shows them differently.
bool FoldsOpacity(const TShapeLayer& layer, bool doFill, bool doStroke, const TShapePaths& paths,
                  const TDrawData& d) noexcept {
  if (!layer.layer || layer.effects.Any() || layer.markers) return false;
  if (doFill) return !doStroke;
  if (!paths.closed.empty() && !paths.open.empty()) return false;
  return paths.open.empty() || !d.dashArray || d.dashArray->empty();
}

// Moves the opacity of `d` into its fill or stroke opacity.
void FoldOpacity(TDrawData& d, bool fill) noexcept {
  std::optional<double>& paint = fill ? d.fillOpacity : d.strokeOpacity;
  const double own = paint.value_or(1);
  const double given = own < 0 || own >= 1 ? 1 : own;  // as the paint reads it
  paint = given * d.opacity.value_or(255) / 255;
  d.opacity.reset();
}

void DrawFilled(TDrawContext& ctx, const TShapeElement& el, const TShapePaths& paths, const TDrawData& d) {
  if (paths.fill.empty()) return;
  const TColor32 current = d.currentColor.value_or(ctx.currentColor);
  // A fill not given paints black.
  const TColor32 given = d.fillColor.value_or(0xFF000000);
  const TColor32 fillColor = given == ColorCurrent ? current : given;
  const TFillRule rule = d.fillRule.value_or(TFillRule::frNonZero);
  PaintOutline(ctx, el, d, Transformed(paths.fill, d.matrix), rule,
               ColorWithOpacity(fillColor, d.fillOpacity.value_or(1)),
               !d.fillEl.empty(), d.fillServer, false);
}

void DrawStroke(TDrawContext& ctx, const TShapeElement& el, const TShapePaths& paths, const TDrawData& d,
                bool closed) {
  const double scale = vec::AverageScaleOfMatrix(d.matrix);
  const TJoinStyle join = StrokeJoinOf(el);
  const TEndCap cap = StrokeCapOf(el);

  double sw = 1;
  if (d.strokeWidth) {
    sw = d.strokeWidth->HasFontUnits() ? d.strokeWidth->GetValue(d.fontInfo.size.value_or(0), el.FractionLimit())
                                       : d.strokeWidth->GetValueXY(ctx.userSpaceBounds, 0);
  }
  const double miterLimit = d.strokeMitLim.value_or(0);  // 0: the stroker's default
  const TColor32 current = d.currentColor.value_or(ctx.currentColor);
  const TColor32 given = d.strokeColor.value_or(ColorUnset);
  const TColor32 strokeColor = given == ColorCurrent ? current : given;
  const TColor32 color = ColorWithOpacity(strokeColor, d.strokeOpacity.value_or(1));

  // An odd dash list is repeated once to make it even. A pattern of no
  // measurable length (all zero, or too fine to see at this scale, which
  // would also cut a path into unbounded numbers of dashes) draws solid, and
  // so does one with a negative entry, which is no pattern at all.
  std::vector<double> dashes;
  if (d.dashArray) dashes = *d.dashArray;
  if (dashes.size() % 2 == 1) dashes.insert(dashes.end(), d.dashArray->begin(), d.dashArray->end());
  double dashSum = 0;
  bool negative = false;
  for (const double dash : dashes) {
    dashSum += std::max(dash, 0.0);
    negative = negative || dash < 0;
  }
  if (!dashes.empty() &&
      (negative || !(dashSum * scale >= kMinDashPatternLength && std::isfinite(dashSum * scale)))) {
    dashes.clear();
  }
  // Dashes cost the drawing's point budget like flattened points: a fine
  // pattern along a long path (a line a billion units long dashed every
  // tenth of a pixel) would cut it into billions of pieces. A dashed stroke
  // the budget cannot cover is not drawn.
  if (!dashes.empty()) {
    const double pieces = DashPieceCount(closed ? paths.closed : paths.open, closed, dashSum, dashes.size());
    if (!(pieces <= static_cast<double>(ctx.DrawPointsLeft()))) {
      ctx.SpendDrawPoints();
      return;
    }
    ctx.TakeDrawPoints(static_cast<std::size_t>(pieces));
  }

  TPathsD outline;
  if (closed) {
    if (!dashes.empty()) {
      // The geometry is still untransformed: dashes in user units.
      const TEndCap endStyle = join == TJoinStyle::jsRound ? TEndCap::ecRound : TEndCap::ecButt;
      // Zero-length entries get a thousandth of a pixel, so that they advance
      // and show their caps.
      vec::ShowZeroDashes(dashes, 1e-3 / scale);
      double phase = d.dashOffset.value_or(0);
      TPathsD pieces;
      for (const TPathD& path : paths.closed) {
        TPathsD more = vec::DashPath(path, true, dashes, &phase);
        pieces.insert(pieces.end(), std::make_move_iterator(more.begin()),
                      std::make_move_iterator(more.end()));
      }
      outline = vec::OutlinePaths(pieces, sw, join, endStyle, miterLimit, scale);
    } else {
      // A closed sub-path without extent ("M x y z") shows the caps of a
      // zero-length line, as an open one does.
      TPathsD rings, points;
      for (const TPathD& path : paths.closed) {
        const TRectD b = vec::PathBoundsD(path);
        (b.Width() * scale < 0.1 && b.Height() * scale < 0.1 ? points : rings).push_back(path);
      }
      outline = vec::OutlinePaths(rings, sw, join, TEndCap::ecPolygon, miterLimit, scale);
      if (!points.empty()) {
        for (TPathD& dot : vec::OutlinePaths(points, sw, join, cap, miterLimit, scale)) {
          outline.push_back(std::move(dot));
        }
      }
    }
  } else {
    const TEndCap endStyle = cap;
    if (!dashes.empty() && !d.strokeEl.empty()) {
      // Dashes painted by a gradient or pattern: cut in user units and outlined.
      vec::ShowZeroDashes(dashes, 1e-3 / scale);
      double phase = d.dashOffset.value_or(0);
      TPathsD pieces;
      for (const TPathD& path : paths.open) {
        TPathsD more = vec::DashPath(path, false, dashes, &phase);
        pieces.insert(pieces.end(), std::make_move_iterator(more.begin()),
                      std::make_move_iterator(more.end()));
      }
      outline = vec::OutlinePaths(pieces, sw, join, endStyle, miterLimit, scale);
    } else if (!dashes.empty()) {
      for (double& dash : dashes) dash *= scale;
      // Dashes, offset and width all measured on the transformed paths.
      double phase = d.dashOffset.value_or(0) * scale;
      TPathsD lines = Transformed(paths.open, d.matrix);
      ctx.ToSurface(lines);
      vec::StrokeDashedPaths(ctx.Surface(), lines, dashes, &ctx.RendererCache(), TJoinStyle::jsAuto,
                             endStyle, color, sw * scale, phase);
      return;
    } else {
      outline = vec::OutlinePaths(paths.open, sw, join, endStyle, miterLimit, scale);
    }
  }
  vec::ApplyMatrix(d.matrix, outline);
  PaintOutline(ctx, el, d, std::move(outline), TFillRule::frNonZero, color, !d.strokeEl.empty(),
               d.strokeServer, true);
}

}  // namespace

void PaintOutline(TDrawContext& ctx, const TShapeElement& el, const TDrawData& d, TPathsD devicePaths,
                  TFillRule rule, TColor32 color, bool serverNamed, const TFillElement* server,
                  bool stroke) {
  ctx.ToSurface(devicePaths);
  if (!serverNamed) {
    vec::FillPaths(ctx.Surface(), devicePaths, rule, color, &ctx.RendererCache());
    return;
  }
  // A named paint server that is missing, of a kind not painted, or that
  // gives no renderer leaves the outline undrawn.
  const IPaintServer* painter = server ? PaintServerOf(*server) : nullptr;
  if (!painter) return;
  const TPaintRequest request{el, d, ctx.SurfaceMatrix(d.matrix), vec::PathBounds(devicePaths), stroke};
  if (engine::vector::TCustomRenderer* renderer = painter->Renderer(ctx, *server, request)) {
    vec::FillPathsWith(ctx.Surface(), devicePaths, rule, renderer);
  }
}

void DrawShape(TDrawContext& ctx, const TShapeElement& el, TDrawData d) {
  MergeDrawData(d, el);
  const bool doStroke = Strokes(d);
  if (!ctx.PointsLeftForShape()) return;
  TShapePaths paths;
  const std::size_t left = ctx.DrawPointsLeft();
  el.GetPaths(d, doStroke ? left / kStrokePointCost : left, paths);
  if (!el.hasPaths) return;
  DrawShapePaths(ctx, el, std::move(d), paths);
}

void DrawShapePaths(TDrawContext& ctx, const TShapeElement& el, TDrawData d, const TShapePaths& paths) {
  const bool doFill = Fills(d);
  const bool doStroke = Strokes(d);
  if (!(doFill || doStroke)) return;
  std::size_t points = 0;
  for (const TPathD& path : paths.fill) points += path.size();
  ctx.TakeDrawPoints(doStroke ? points * kStrokePointCost : points);

  d.bounds = vec::PathBoundsD(paths.fill);
  // A path's own bounds come from the same flattening, except that they would
  // flatten the segments the point budget left as chords.
  if (d.bounds.IsEmpty() && !dynamic_cast<const TPathElement*>(&el)) d.bounds = el.GetBounds(d);

  TShapeLayer layer = ShapeLayer(ctx, el, d, doStroke);
  if (FoldsOpacity(layer, doFill, doStroke, paths, d)) {
    if (d.opacity.value_or(255) <= 0) return;  // nothing of it would show
    FoldOpacity(d, doFill);
    layer.layer = false;
  }
  if (layer.layer && !ctx.PushLayer(ctx.LayerRect(layer.layerBounds))) return;

  if (d.matrix[2][2] != 1) {
    if (layer.layer) ctx.DiscardLayer();
    throw engine::EEngineError(kErrInvalidMatrix);
  }
  // Non-finite transforms (from numbers like 1e999) have no picture.
  if (!IsFiniteMatrix(d.matrix)) {
    if (layer.layer) ctx.DiscardLayer();
    return;
  }

  if (doFill) DrawFilled(ctx, el, paths, d);
  if (doStroke) {
    if (!paths.closed.empty()) DrawStroke(ctx, el, paths, d, true);
    if (!paths.open.empty()) DrawStroke(ctx, el, paths, d, false);
  }
  DrawMarkers(ctx, el, d);
  if (layer.layer) FinishLayer(ctx, layer.effects, d, d.opacity.value_or(255));
}

std::optional<TRectD> ShapeDeviceBounds(TDrawContext& ctx, const TShapeElement& el, TDrawData d) {
  MergeDrawData(d, el);
  if (!(Fills(d) || Strokes(d)) || !el.hasPaths) return TRectD{};
  // Bounds are charged to the point budget like drawing: every group with
  // effects takes the bounds of all it holds, so nested groups repeat the
  // work once per level. A shape past the budget is not drawn either.
  if (!ctx.PointsLeftForShape()) return TRectD{};
  TShapePaths paths;
  el.GetPaths(d, ctx.DrawPointsLeft(), paths);
  std::size_t points = kBoundsShapeCost;
  for (const TPathD& path : paths.fill) points += path.size();
  ctx.TakeDrawPoints(points);
  return ShapePathsDeviceBounds(ctx, el, std::move(d), paths);
}

std::optional<TRectD> ShapePathsDeviceBounds(TDrawContext& ctx, const TShapeElement& el, TDrawData d,
                                             const TShapePaths& paths) {
  const bool doStroke = Strokes(d);
  if (!(Fills(d) || doStroke)) return TRectD{};
  d.bounds = vec::PathBoundsD(paths.fill);
  if (d.bounds.IsEmpty() && !dynamic_cast<const TPathElement*>(&el)) d.bounds = el.GetBounds(d);
  return ShapeLayer(ctx, el, d, doStroke).deviceBounds;
}

}  // namespace engine::svg
