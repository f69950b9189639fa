// Shape painting: fill and stroke of one shape, through a layer when the
// shape has an opacity below 1.

#include <algorithm>
#include <cmath>
#include <numbers>

#include <engine/svg/Drawing.h>

#include <engine/Error.h>
#include <engine/svg/ElementNames.h>
#include <engine/svg/Elements.h>
#include <engine/svg/SvgReader.h>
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

// The paint server `ref` names (gradient or pattern), or nullptr.
TFillElement* PaintServer(const TBaseElement& el, std::string_view ref) {
  return dynamic_cast<TFillElement*>(el.FindReferencedElement(ref));
}

// Clip paths, masks and filters are not painted yet: a reference to one
// changes nothing, so the lookup finds none. The drawing steps that use them
// stay in place for when they are.
template <class T>
T* FindEffect(const TBaseElement&, std::string_view) {
  return nullptr;
}

}  // namespace

void DrawShape(TShapeElement& el, TRaster32& image, TDrawData d) {
  MergeDrawData(d, el);
  const bool doFill = d.fillOpacity != 0 && (d.fillColor != 0 || !d.fillEl.empty());
  const bool doStroke = Strokes(d);
  if (el.fReader->DrawPointsLeft() == 0) return;  // the drawing's point budget is spent
  el.GetPaths(d);
  if (!(doFill || doStroke) || !el.hasPaths) return;
  std::size_t points = 0;
  for (const TPathD& path : el.drawPathsF) points += path.size();
  el.fReader->TakeDrawPoints(doStroke ? points * kStrokePointCost : points);

  d.bounds = vec::PathBoundsD(el.drawPathsF);
  // A path's own bounds come from the same flattening, except that they would
  // flatten the segments the point budget left as chords.
  if (d.bounds.IsEmpty() && !dynamic_cast<TPathElement*>(&el)) d.bounds = el.GetBounds();

  auto* mask = FindEffect<TMaskElement>(el, d.maskElRef);
  auto* clip = FindEffect<TClipPathElement>(el, d.clipElRef);
  auto* filter = FindEffect<TFilterElement>(el, d.filterElRef);

  // A gradient or pattern cannot carry fill-opacity itself: it becomes the
  // opacity of the layer.
  if (!d.fillEl.empty() && d.fillOpacity > 0 && d.fillOpacity < 1) {
    d.opacity = static_cast<std::int32_t>(std::nearbyint(d.fillOpacity * 255));
  }

  const bool useLayer = clip || mask || filter || d.opacity < 255;
  TRaster32* target = &image;
  TRect layerRec{};
  TPathsD clipPaths;
  if (useLayer) {
    target = &el.fReader->GetTempImage();
    TRectD r{};
    if (clip) {
      d.clipElRef.clear();
      TDrawData clipData = d;
      clip->GetPaths(clipData);
      clipPaths = Transformed(clip->drawPathsF, clipData.matrix);
      r = vec::PathBoundsD(clipPaths);
    } else if (mask) {
      d.maskElRef.clear();
      mask->GetPaths(d);
      r = vec::RectD(mask->maskRec);
    } else {
      r = d.bounds;
      if (r.IsEmpty() && d.fontInfo.textLength > 0 && dynamic_cast<TSubtextElement*>(&el) && el.fParent) {
        const double px = el.fParent->elRectWH.left.IsValid() ? el.fParent->elRectWH.left.rawVal : 0;
        const double py = el.fParent->elRectWH.top.IsValid() ? el.fParent->elRectWH.top.rawVal : 0;
        r = TRectD{px, py, px + d.fontInfo.textLength, py - d.fontInfo.size};
      }
      if (doStroke) {
        // The stroke reaches half its width beyond the geometry (the default
        // width 1 included), miter tips up to the miter limit times that and
        // other joins somewhat more than half.
        double sw = 1;
        if (d.strokeWidth.IsValid()) {
          sw = d.strokeWidth.HasFontUnits() ? d.strokeWidth.GetValue(d.fontInfo.size, el.FractionLimit())
                                            : d.strokeWidth.GetValueXY(r, el.FractionLimit());
        }
        double reach = 1.5;
        if (el.fDrawData.strokeJoin == TJoinStyle::jsMiter) {
          reach = d.strokeMitLim <= 0 ? vec::kDefaultMiterLimit : std::max(d.strokeMitLim, 2.0);
        }
        r = vec::InflateRect(r, sw / 2 * reach, sw / 2 * reach);
      }
      if (filter) {
        d.filterElRef.clear();
        // The filter region is computed here once filters are painted.
      }
      vec::ApplyMatrix(d.matrix, r);
    }
    layerRec = vec::RectDToRect(r);
    const TRect tb = target->Bounds();
    layerRec.Left = std::max(layerRec.Left, tb.Left);
    layerRec.Top = std::max(layerRec.Top, tb.Top);
    layerRec.Right = std::min(layerRec.Right, tb.Right);
    layerRec.Bottom = std::min(layerRec.Bottom, tb.Bottom);
    if (layerRec.IsEmpty()) return;
    if (target != &image) target->Clear(layerRec, 0);
  }

  if (d.matrix[2][2] != 1) throw engine::EEngineError(kErrInvalidMatrix);
  // Non-finite transforms (from numbers like 1e999) have no picture.
  if (!IsFiniteMatrix(d.matrix)) return;

  if (doFill) DrawFilled(el, *target, d);
  if (doStroke) {
    if (!el.drawPathsC.empty()) DrawStroke(el, *target, d, true);
    if (!el.drawPathsO.empty()) DrawStroke(el, *target, d, false);
  }
  if (d.opacity < 255) {
    target->ReduceOpacity(static_cast<std::uint8_t>(std::clamp(d.opacity, 0, 255)), layerRec);
  }
  if (clip && !mask) {
    vec::Rasterize(*target, clipPaths, layerRec, el.fReader->RendererCache().MaskRenderer(),
                   TFillRule::frNonZero);
  }
  if (useLayer && target != &image) {
    image.CopyBlend(*target, layerRec, layerRec, engine::raster::BlendOverLine);
  }
  // Markers are not painted yet: a marker reference changes nothing.
}

void DrawFilled(TShapeElement& el, TRaster32& image, const TDrawData& d) {
  if (el.drawPathsF.empty()) return;
  const TColor32 current = d.currentColor != ColorUnset ? d.currentColor : el.fReader->currentColor;
  TColor32 fillColor = d.fillColor == ColorCurrent ? current : d.fillColor;
  const TFillRule rule = d.fillRule == TFillRule::frNegative ? TFillRule::frNonZero : d.fillRule;
  const TPathsD paths = Transformed(el.drawPathsF, d.matrix);

  if (d.fillEl.empty()) {
    if (fillColor == ColorUnset) fillColor = 0xFF000000;
    vec::FillPaths(image, paths, rule, ColorWithOpacity(fillColor, d.fillOpacity),
                   &el.fReader->RendererCache());
    return;
  }
  TFillElement* server = PaintServer(el, d.fillEl);
  if (!server) return;
  if (dynamic_cast<TRadGradElement*>(server)) {
    if (server->PrepareRenderer(el.fReader->RadGradRenderer(), d)) {
      vec::FillPathsWith(image, paths, rule, &el.fReader->RadGradRenderer());
    }
  } else if (dynamic_cast<TLinGradElement*>(server)) {
    if (server->PrepareRenderer(el.fReader->LinGradRenderer(), d)) {
      vec::FillPathsWith(image, paths, rule, &el.fReader->LinGradRenderer());
    }
  } else if (auto* pattern = dynamic_cast<TPatternElement*>(server)) {
    if (pattern->PrepareRenderer(*pattern->ImgRenderer, d)) {
      const TRect pb = vec::PathBounds(paths);
      pattern->ImgRenderer->SetOffset(vec::TPoint{pb.Left, pb.Top});
      vec::FillPathsWith(image, paths, rule, pattern->ImgRenderer.get());
    }
  }
}

void DrawStroke(TShapeElement& el, TRaster32& image, const TDrawData& d, bool closed) {
  const double scale = vec::AverageScaleOfMatrix(d.matrix);
  const TJoinStyle join = el.fDrawData.strokeJoin;

  double sw = 1;
  if (d.strokeWidth.IsValid()) {
    sw = d.strokeWidth.HasFontUnits() ? d.strokeWidth.GetValue(d.fontInfo.size, el.FractionLimit())
                                      : d.strokeWidth.GetValueXY(el.fReader->userSpaceBounds, 0);
  }
  const double miterLimit = d.strokeMitLim;
  const TColor32 current = d.currentColor != ColorUnset ? d.currentColor : el.fReader->currentColor;
  const TColor32 strokeColor = d.strokeColor == ColorCurrent ? current : d.strokeColor;
  const TColor32 color = ColorWithOpacity(strokeColor, d.strokeOpacity);

  // An odd dash list is repeated once to make it even. A pattern of no
  // measurable length (all zero, or too fine to see at this scale, which
  // would also cut a path into unbounded numbers of dashes) draws solid, and
  // so does one with a negative entry, which is no pattern at all.
  std::vector<double> dashes = d.dashArray;
  if (dashes.size() % 2 == 1) dashes.insert(dashes.end(), d.dashArray.begin(), d.dashArray.end());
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
    const double pieces = DashPieceCount(closed ? el.drawPathsC : el.drawPathsO, closed, dashSum, dashes.size());
    if (!(pieces <= static_cast<double>(el.fReader->DrawPointsLeft()))) {
      el.fReader->TakeDrawPoints(el.fReader->DrawPointsLeft());
      return;
    }
    el.fReader->TakeDrawPoints(static_cast<std::size_t>(pieces));
  }

  TPathsD outline;
  if (closed) {
    if (!dashes.empty()) {
      // The geometry is still untransformed: dashes in user units.
      const TEndCap endStyle = join == TJoinStyle::jsRound ? TEndCap::ecRound : TEndCap::ecButt;
      // Zero-length entries get a thousandth of a pixel, so that they advance
      // and show their caps.
      vec::ShowZeroDashes(dashes, 1e-3 / scale);
      double phase = d.dashOffset;
      TPathsD pieces;
      for (const TPathD& path : el.drawPathsC) {
        TPathsD more = vec::DashPath(path, true, dashes, &phase);
        pieces.insert(pieces.end(), std::make_move_iterator(more.begin()),
                      std::make_move_iterator(more.end()));
      }
      outline = vec::OutlinePaths(pieces, sw, join, endStyle, miterLimit, scale);
    } else {
      // A closed sub-path without extent ("M x y z") shows the caps of a
      // zero-length line, as an open one does.
      TPathsD rings, points;
      for (const TPathD& path : el.drawPathsC) {
        const TRectD b = vec::PathBoundsD(path);
        (b.Width() * scale < 0.1 && b.Height() * scale < 0.1 ? points : rings).push_back(path);
      }
      outline = vec::OutlinePaths(rings, sw, join, TEndCap::ecPolygon, miterLimit, scale);
      if (!points.empty()) {
        const TEndCap cap =
            el.fDrawData.strokeCap == TEndCap::ecPolygon ? TEndCap::ecButt : el.fDrawData.strokeCap;
        for (TPathD& dot : vec::OutlinePaths(points, sw, join, cap, miterLimit, scale)) {
          outline.push_back(std::move(dot));
        }
      }
    }
  } else {
    const TEndCap endStyle =
        el.fDrawData.strokeCap == TEndCap::ecPolygon ? TEndCap::ecButt : el.fDrawData.strokeCap;
    if (!dashes.empty()) {
      for (double& dash : dashes) dash *= scale;
      // Dashes, offset and width all measured on the transformed paths.
      double phase = d.dashOffset * scale;
      vec::StrokeDashedPaths(image, Transformed(el.drawPathsO, d.matrix), dashes,
                             &el.fReader->RendererCache(), TJoinStyle::jsAuto, endStyle, color,
                             sw * scale, phase);
      return;
    }
    outline = vec::OutlinePaths(el.drawPathsO, sw, join, endStyle, miterLimit, scale);
  }
  vec::ApplyMatrix(d.matrix, outline);

  if (!d.strokeEl.empty()) {
    TFillElement* server = PaintServer(el, d.strokeEl);
    if (!server) return;
    if (dynamic_cast<TRadGradElement*>(server)) {
      server->PrepareRenderer(el.fReader->RadGradRenderer(), d);
      vec::FillPathsWith(image, outline, TFillRule::frNonZero, &el.fReader->RadGradRenderer());
    } else if (dynamic_cast<TLinGradElement*>(server)) {
      server->PrepareRenderer(el.fReader->LinGradRenderer(), d);
      vec::FillPathsWith(image, outline, TFillRule::frNonZero, &el.fReader->LinGradRenderer());
    } else if (auto* pattern = dynamic_cast<TPatternElement*>(server)) {
      pattern->PrepareRenderer(*pattern->ImgRenderer, d);
      vec::StrokePaths(image, outline, scale, pattern->ImgRenderer.get(), join, TEndCap::ecPolygon, 1);
      vec::FillPathsWith(image, outline, TFillRule::frNonZero, pattern->ImgRenderer.get());
    }
    return;
  }
  vec::FillPaths(image, outline, TFillRule::frNonZero, color, &el.fReader->RendererCache());
}

// ---- g and switch -------------------------------------------------------------------

void DrawGroup(TGroupElement& el, TRaster32& image, TDrawData d) {
  if (el.fChilds.empty()) return;
  MergeDrawData(d, el);
  if (d.fillRule == TFillRule::frNegative) d.fillRule = TFillRule::frNonZero;
  auto* mask = FindEffect<TMaskElement>(el, d.maskElRef);
  auto* clip = FindEffect<TClipPathElement>(el, d.clipElRef);
  if (clip || mask) return;  // group clipping and masking are painted by their own stage
  DrawChildren(el, image, d);
}

void DrawSwitch(TSwitchElement& el, TRaster32& image, TDrawData drawData) {
  for (const auto& child : el.fChilds) {
    if (dynamic_cast<TShapeElement*>(child.get()) && child->fDrawData.visible) {
      DrawElement(*child, image, std::move(drawData));
      return;
    }
  }
}

}  // namespace engine::svg
