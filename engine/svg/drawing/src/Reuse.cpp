// use, symbol and markers.

#include <engine/svg/Reuse.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <engine/svg/Drawing.h>
#include <engine/vector/Matrix.h>

namespace engine::svg {

namespace vec = engine::vector;

namespace {

// use elements drawn inside each other at most this deep (chains of use
// referencing use).
constexpr int kMaxUseNesting = 32;
// What drawing one use costs of the drawing's point budget, so that use
// elements that each draw others twice cannot multiply without end: a
// drawing holds at most kMaxDrawPoints / kUsePointCost of them.
constexpr std::size_t kUsePointCost = 256;
// Points of a marker path closer than this to their predecessor are dropped.
constexpr double kMarkerPointTolerance = 0.01;
// Default markerWidth and markerHeight.
constexpr double kDefaultMarkerSize = 3;

double Length(const TValue& v, double side, double fallback) noexcept {
  return v.IsValid() ? v.GetValue(side, 0) : fallback;
}

// The viewBox fitted into a w x h viewport, centred (xMidYMid meet).
TMatrixD FitViewBox(const TRectWH& vb, double w, double h) noexcept {
  const double s = std::min(w / vb.Width, h / vb.Height);
  return vec::MakeMatrix(s, 0, 0, s, (w - vb.Width * s) / 2 - vb.Left * s,
                         (h - vb.Height * s) / 2 - vb.Top * s);
}

// The direction that halves the angle between two directions.
double Bisector(double a, double b) noexcept {
  return std::atan2(std::sin(a) + std::sin(b), std::cos(a) + std::cos(b));
}

// What a use draws and with which draw data: its target merged with the use
// and moved by x and y; a symbol fitted into the use's viewport. False when
// it draws nothing.
bool UseContent(const TDrawContext& ctx, const TUseElement& el, TDrawData& d, const TBaseElement*& target) {
  target = el.refElement;
  if (!target) return false;
  const auto* symbol = dynamic_cast<const TSymbolElement*>(target);
  if (!symbol && !target->fDrawData.visible) return false;
  if (dynamic_cast<const TSvgElement*>(target) || dynamic_cast<const TFillElement*>(target)) return false;
  MergeDrawData(d, el);
  const TRectD vp = ctx.userSpaceBounds;
  const double x = Length(el.elRectWH.left, vp.Width(), 0);
  const double y = Length(el.elRectWH.top, vp.Height(), 0);
  if (x != 0 || y != 0) vec::PrependMatrix(vec::MakeMatrix(1, 0, 0, 1, x, y), d.matrix);
  if (symbol) {
    // The symbol's viewport: the use's width and height, else its own, else
    // the whole viewport.
    const TValue& uw = el.elRectWH.width.IsValid() ? el.elRectWH.width : symbol->elRectWH.width;
    const TValue& uh = el.elRectWH.height.IsValid() ? el.elRectWH.height : symbol->elRectWH.height;
    const double w = Length(uw, vp.Width(), vp.Width());
    const double h = Length(uh, vp.Height(), vp.Height());
    MergeDrawData(d, *symbol);
    if (!symbol->viewboxWH.IsEmpty()) {
      if (!(w > 0) || !(h > 0)) return false;
      vec::PrependMatrix(FitViewBox(symbol->viewboxWH, w, h), d.matrix);
      d.bounds = vec::RectD(symbol->viewboxWH);
    }
  }
  return true;
}

// One use element more being drawn (or measured) inside others, for as
// long as it lives.
class TUseNesting {
public:
  explicit TUseNesting(TDrawContext& ctx) noexcept : fCtx(ctx) { ++fCtx.useNesting; }
  ~TUseNesting() { --fCtx.useNesting; }
  TUseNesting(const TUseNesting&) = delete;
  TUseNesting& operator=(const TUseNesting&) = delete;

private:
  TDrawContext& fCtx;
};

}  // namespace

void DrawUse(TDrawContext& ctx, const TUseElement& el, TDrawData d) {
  if (!ctx.PointsLeftForShape() || ctx.useNesting >= kMaxUseNesting) return;
  ctx.TakeDrawPoints(kUsePointCost);
  const TBaseElement* target = nullptr;
  if (!UseContent(ctx, el, d, target)) return;
  const TUseNesting nested(ctx);
  if (dynamic_cast<const TSymbolElement*>(target)) {
    DrawChildren(ctx, *target, d);
  } else {
    DrawElement(ctx, *target, d);
  }
}

std::optional<TRectD> UseBounds(TDrawContext& ctx, const TUseElement& el, const TDrawData& drawData) {
  // Bounds cost what drawing costs: every group with effects around use
  // elements that each take others twice would otherwise walk them without end.
  if (!ctx.PointsLeftForShape() || ctx.useNesting >= kMaxUseNesting) return TRectD{};
  ctx.TakeDrawPoints(kUsePointCost);
  TDrawData d = drawData;
  const TBaseElement* target = nullptr;
  if (!UseContent(ctx, el, d, target)) return TRectD{};
  const TUseNesting nested(ctx);
  return dynamic_cast<const TSymbolElement*>(target) ? ChildrenBounds(ctx, *target, d)
                                                     : DeviceBounds(ctx, *target, d);
}

namespace {

struct TMarkerPlace {
  TPointD point;  // in the shape's user space
  double angle;   // direction of the path there, radians
};

// The places of one marker kind on the shape, and the marker drawn there.
struct TMarkerPlaces {
  const TMarkerElement* marker = nullptr;
  std::vector<TMarkerPlace> places;
  bool start = false;
};

// The shape's own attributes must stroke it for markers to be drawn.
bool OwnStroke(const TShapeElement& el) { return Strokes(el.fDrawData); }

// Marker units are stroke widths: the shape's own stroke-width.
double MarkerStrokeWidth(const TShapeElement& el, const TDrawData& d) {
  if (!el.fDrawData.strokeWidth) return 1;
  const TValue& own = *el.fDrawData.strokeWidth;
  return own.HasFontUnits() ? own.GetValue(d.fontInfo.size.value_or(0), el.FractionLimit())
                            : own.GetValueXY(d.bounds, el.FractionLimit());
}

std::vector<TMarkerPlaces> MarkerPlaces(const TShapeElement& el, const TDrawData& d) {
  std::vector<TMarkerPlaces> result;
  const TDrawData& own = el.fDrawData;
  if (!OwnStroke(el) || !(own.markerStartEl || own.markerMiddleEl || own.markerEndEl)) return result;
  TMarkerPlaces starts{own.markerStartEl, {}, true}, mids{own.markerMiddleEl, {}, false},
      ends{own.markerEndEl, {}, false};
  for (const TPathD& p : el.GetSimplePaths(d)) {
    TPathD kept;
    for (const TPointD& pt : p) {
      if (kept.empty() || std::hypot(pt.X - kept.back().X, pt.Y - kept.back().Y) >= kMarkerPointTolerance) {
        kept.push_back(pt);
      }
    }
    const std::size_t n = kept.size();
    if (n >= 2) {
      starts.places.push_back({kept[0], vec::LineAngle(kept[0], kept[1])});
      ends.places.push_back({kept[n - 1], vec::LineAngle(kept[n - 2], kept[n - 1])});
    }
    for (std::size_t i = 1; i + 1 < n; ++i) {
      mids.places.push_back(
          {kept[i], Bisector(vec::LineAngle(kept[i - 1], kept[i]), vec::LineAngle(kept[i], kept[i + 1]))});
    }
  }
  for (TMarkerPlaces* m : {&starts, &mids, &ends}) {
    if (m->marker && !m->places.empty()) result.push_back(std::move(*m));
  }
  return result;
}

double MarkerWidth(const TMarkerElement& m) { return Length(m.elRectWH.width, 1, kDefaultMarkerSize); }
double MarkerHeight(const TMarkerElement& m) { return Length(m.elRectWH.height, 1, kDefaultMarkerSize); }

// The marker's content onto marker units scaled by the stroke width: the
// viewBox fitted into markerWidth x markerHeight, the reference point at the origin.
TMatrixD MarkerContent(const TMarkerElement& marker, double strokeScale) {
  const TRectWH& vb = marker.markerBoxWH;
  TMatrixD content = vec::IdentityMatrix;
  const double refX = marker.refPt.X.IsValid() ? marker.refPt.X.GetValue(vb.Width, 0) : 0;
  const double refY = marker.refPt.Y.IsValid() ? marker.refPt.Y.GetValue(vb.Height, 0) : 0;
  if (!vb.IsEmpty()) content = FitViewBox(vb, MarkerWidth(marker), MarkerHeight(marker));
  const TPointD ref = vec::TransformPoint(content, TPointD{refX, refY});
  vec::MultiplyMatrices(content, vec::MakeMatrix(1, 0, 0, 1, -ref.X, -ref.Y));
  vec::MultiplyMatrices(content, vec::MakeMatrix(strokeScale, 0, 0, strokeScale, 0, 0));
  return content;
}

}  // namespace

void DrawMarkers(TDrawContext& ctx, const TShapeElement& el, const TDrawData& d) {
  const std::vector<TMarkerPlaces> kinds = MarkerPlaces(el, d);
  if (kinds.empty()) return;
  const double sw = MarkerStrokeWidth(el, d);
  for (const TMarkerPlaces& kind : kinds) {
    const TMarkerElement& marker = *kind.marker;
    if (!(MarkerWidth(marker) > 0) || !(MarkerHeight(marker) > 0)) continue;
    const TMatrixD content = MarkerContent(marker, marker.userSpaceUnits ? 1 : sw);
    TDrawData md;
    MergeDrawData(md, marker);
    const TRectWH& vb = marker.markerBoxWH;
    md.bounds = vb.IsEmpty() ? TRectD{0, 0, MarkerWidth(marker), MarkerHeight(marker)} : vec::RectD(vb);
    for (const TMarkerPlace& place : kind.places) {
      double angle = marker.orientAngle;
      if (marker.orientAuto) {
        angle = place.angle;
        if (kind.start && marker.autoStartReverse) angle += std::numbers::pi;
      }
      TDrawData pd = md;
      pd.matrix = content;
      const double c = std::cos(angle), s = std::sin(angle);
      vec::MultiplyMatrices(pd.matrix, vec::MakeMatrix(c, s, -s, c, place.point.X, place.point.Y));
      vec::MultiplyMatrices(pd.matrix, d.matrix);
      DrawChildren(ctx, marker, pd);
    }
  }
}

bool MarkerBounds(TDrawContext&, const TShapeElement& el, const TDrawData& d, TRectD& deviceBounds) {
  const std::vector<TMarkerPlaces> kinds = MarkerPlaces(el, d);
  if (kinds.empty()) return false;
  // A marker shows within its viewport: at most its diagonal from the vertex.
  const double sw = MarkerStrokeWidth(el, d);
  const double scale = vec::AverageScaleOfMatrix(d.matrix);
  for (const TMarkerPlaces& kind : kinds) {
    const double units = kind.marker->userSpaceUnits ? 1 : sw;
    const double reach = std::hypot(MarkerWidth(*kind.marker), MarkerHeight(*kind.marker)) * units * scale;
    for (const TMarkerPlace& place : kind.places) {
      const TPointD p = vec::TransformPoint(d.matrix, place.point);
      const TRectD r{p.X - reach, p.Y - reach, p.X + reach, p.Y + reach};
      deviceBounds = deviceBounds.IsEmpty() ? r : vec::UnionRect(deviceBounds, r);
    }
  }
  return true;
}

}  // namespace engine::svg
