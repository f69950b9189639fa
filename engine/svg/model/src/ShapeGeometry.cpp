// Shape geometry: the untransformed paths and bounds of each shape element,
// flattened for the scale they are drawn at.

#include <algorithm>
#include <cmath>

#include <engine/svg/ElementNames.h>
#include <engine/svg/Elements.h>
#include <engine/svg/SvgReader.h>
#include <engine/vector/Matrix.h>

namespace engine::svg {

namespace vec = engine::vector;

// ---- TShapeElement ---------------------------------------------------------------

void TShapeElement::ClearPaths() noexcept {
  drawPathsO.clear();
  drawPathsC.clear();
  drawPathsF.clear();
}

void TShapeElement::JoinFillPaths() {
  drawPathsF = drawPathsO;
  drawPathsF.insert(drawPathsF.end(), drawPathsC.begin(), drawPathsC.end());
}

TRectD TShapeElement::GetBounds() {
  TRectD result{};
  for (const auto& child : fChilds) {
    if (auto* shape = dynamic_cast<TShapeElement*>(child.get())) {
      result = vec::UnionRect(result, shape->GetBounds());
    }
  }
  return result;
}

void TShapeElement::GetPaths(const TDrawData&) { ClearPaths(); }

TPathsD TShapeElement::GetSimplePaths(const TDrawData&) { return {}; }

// ---- Geometry --------------------------------------------------------------------------

TRectD TPathElement::GetBounds() {
  TRectD result{};
  for (int i = 0; i < fSvgPaths->Count(); ++i) {
    result = vec::UnionRect(result, fSvgPaths->Path(i)->GetBounds());
  }
  return result;
}

void TPathElement::GetPaths(const TDrawData& d) {
  ClearPaths();
  const double scale = vec::AverageScaleOfMatrix(d.matrix);
  // Within the drawing's point budget; past it the segments become chords.
  std::size_t left = fReader ? fReader->DrawPointsLeft() : TSvgReader::kMaxDrawPoints;
  if (Strokes(d)) left /= kStrokePointCost;
  for (int i = 0; i < fSvgPaths->Count(); ++i) {
    TSvgSubPath* sub = fSvgPaths->Path(i);
    TPathD flat = sub->GetFlattenedPath(scale, left);
    left -= std::min(left, flat.size());
    if (flat.empty()) continue;
    (sub->isClosed ? drawPathsC : drawPathsO).push_back(std::move(flat));
  }
  JoinFillPaths();
}

TPathsD TPathElement::GetSimplePaths(const TDrawData&) {
  TPathsD result;
  for (int i = 0; i < fSvgPaths->Count(); ++i) result.push_back(fSvgPaths->Path(i)->GetSimplePath());
  return result;
}

TRectD TPolyElement::GetBounds() { return vec::PathBoundsD(path); }

void TPolyElement::GetPaths(const TDrawData&) {
  // A single point is no line: it has neither area nor caps to show.
  if (!drawPathsF.empty() || path.size() < 2) return;
  (NameHashOf() == names::kPolygon ? drawPathsC : drawPathsO).push_back(path);
  JoinFillPaths();
}

TPathsD TPolyElement::GetSimplePaths(const TDrawData&) { return {path}; }

TRectD TLineElement::GetBounds() { return vec::PathBoundsD(path); }

void TLineElement::GetPaths(const TDrawData&) {
  if (!drawPathsF.empty()) return;
  drawPathsO.push_back(path);
  JoinFillPaths();
}

TPathsD TLineElement::GetSimplePaths(const TDrawData&) { return {path}; }

TRectD TCircleElement::GetBounds() {
  const double r = radius.GetValue(1, FractionLimit());
  const TPointD c = centerPt.GetPoint(1.0, FractionLimit());
  return TRectD{c.X - r, c.Y - r, c.X + r, c.Y + r};
}

void TCircleElement::GetPaths(const TDrawData& d) {
  ClearPaths();
  if (!radius.IsValid()) return;
  const double r = radius.GetValueXY(d.bounds, FractionLimit());
  const TPointD c = centerPt.GetPoint(d.bounds, FractionLimit());
  TPathD ellipse = vec::EllipsePath(TRectD{c.X - r, c.Y - r, c.X + r, c.Y + r},
                                    vec::AverageScaleOfMatrix(d.matrix));
  if (!ellipse.empty()) drawPathsC.push_back(std::move(ellipse));
  JoinFillPaths();
}

TRectD TEllipseElement::GetBounds() {
  const TPointD r = radius.GetPoint(1.0, FractionLimit());
  const TPointD c = centerPt.GetPoint(1.0, FractionLimit());
  return TRectD{c.X - r.X, c.Y - r.Y, c.X + r.X, c.Y + r.Y};
}

void TEllipseElement::GetPaths(const TDrawData& d) {
  ClearPaths();
  const TPointD r = radius.GetPoint(d.bounds, FractionLimit());
  const TPointD c = centerPt.GetPoint(d.bounds, FractionLimit());
  TPathD ellipse = vec::EllipsePath(TRectD{c.X - r.X, c.Y - r.Y, c.X + r.X, c.Y + r.Y},
                                    vec::AverageScaleOfMatrix(d.matrix));
  if (!ellipse.empty()) drawPathsC.push_back(std::move(ellipse));
  JoinFillPaths();
}

TRectD TRectElement::ResolvedRect(const TDrawData& d) const {
  if (elRectWH.width.HasFontUnits()) return elRectWH.GetRectD(d.fontInfo.size, FractionLimit());
  return elRectWH.GetRectD(d.bounds, FractionLimit());
}

TRectD TRectElement::GetBounds() { return fRect; }

void TRectElement::GetPaths(const TDrawData& d) {
  const double scale = vec::AverageScaleOfMatrix(d.matrix);
  // Built once; rounded corners again when the drawing scale changes, so that
  // they keep enough points at the final size.
  if (!drawPathsF.empty()) {
    if (fCornerScale == 0 || fCornerScale == scale) return;
    drawPathsC.clear();
    drawPathsF.clear();
  }
  fCornerScale = 0;
  fRect = ResolvedRect(d);
  if (fRect.IsEmpty()) return;
  const TPointD rad = radius.GetPoint(fRect, FractionLimit());
  double rx = rad.X;
  double ry = rad.Y;
  if (rx <= 0 && ry <= 0) {
    drawPathsC.push_back(vec::RectanglePath(fRect));
  } else {
    if (rx <= 0) rx = ry;
    if (ry <= 0) ry = rx;
    drawPathsC.push_back(vec::RoundedRectPath(fRect, TPointD{rx, ry}, scale));
    fCornerScale = scale;
  }
  JoinFillPaths();
}

TPathsD TRectElement::GetSimplePaths(const TDrawData& d) {
  if (fRect.IsEmpty()) fRect = ResolvedRect(d);
  if (fRect.IsEmpty()) return {};
  return {vec::RectanglePath(fRect)};
}

}  // namespace engine::svg
