// Shape geometry: the untransformed paths and bounds of each shape element,
// built afresh for each drawing and flattened for the scale it draws at.

#include <algorithm>
#include <cmath>

#include <engine/svg/ElementNames.h>
#include <engine/svg/Elements.h>
#include <engine/vector/Matrix.h>

namespace engine::svg {

namespace vec = engine::vector;

// Overwrites fill rather than adding to it, so a second call leaves no duplicates. GetPaths
// methods that add paths call it last; a path pushed afterwards would be absent from fill.
void TShapePaths::JoinFill() {
  fill = open;
  fill.insert(fill.end(), closed.begin(), closed.end());
}

// ---- TShapeElement ---------------------------------------------------------------

TRectD TShapeElement::GetBounds(const TDrawData& d) const {
  // Child shapes are asked in turn, so nested groups are covered. A child that is not a shape is
  // skipped together with everything below it. The same d goes to every level: no child's own
  // transform is applied here.
  TRectD result{};
  for (const auto& child : fChilds) {
    if (auto* shape = dynamic_cast<const TShapeElement*>(child.get())) {
      result = vec::UnionRect(result, shape->GetBounds(d));
    }
  }
  return result;
}

void TShapeElement::GetPaths(const TDrawData&, std::size_t, TShapePaths&) const {}

TPathsD TShapeElement::GetSimplePaths(const TDrawData&) const { return {}; }

// ---- Geometry --------------------------------------------------------------------------

TRectD TPathElement::GetBounds(const TDrawData& d) const {
  const double scale = vec::AverageScaleOfMatrix(d.matrix);
  TRectD result{};
  // Each sub-path gets the full kMaxDrawPoints, unlike in GetPaths, where the sub-paths share one
  // budget.
  for (int i = 0; i < fSvgPaths->Count(); ++i) {
    result = vec::UnionRect(result, vec::PathBoundsD(fSvgPaths->Path(i)->FlattenedAt(scale, kMaxDrawPoints)));
  }
  return result;
}

void TPathElement::GetPaths(const TDrawData& d, std::size_t maxPoints, TShapePaths& paths) const {
  const double scale = vec::AverageScaleOfMatrix(d.matrix);
  // Within the drawing's point budget; past it the segments become chords.
  std::size_t left = maxPoints;
  for (int i = 0; i < fSvgPaths->Count(); ++i) {
    const TSvgSubPath* sub = fSvgPaths->Path(i);
    TPathD flat = sub->FlattenedAt(scale, left);
    // The min keeps the unsigned budget from wrapping. With 1000 points allowed, a first sub-path
    // of 600 leaves 400; if the second still returns 450, left becomes 0 and not a huge number.
    left -= std::min(left, flat.size());
    if (flat.empty()) continue;
    (sub->isClosed ? paths.closed : paths.open).push_back(std::move(flat));
  }
  paths.JoinFill();
}

TPathsD TPathElement::GetSimplePaths(const TDrawData&) const {
  TPathsD result;
  // One entry per sub-path, empty ones included, so an index here matches the index in fSvgPaths.
  // GetPaths drops empty ones and splits the rest by isClosed, so its indices don't match.
  for (int i = 0; i < fSvgPaths->Count(); ++i) result.push_back(fSvgPaths->Path(i)->GetSimplePath());
  return result;
}

TRectD TPolyElement::GetBounds(const TDrawData&) const { return vec::PathBoundsD(path); }

void TPolyElement::GetPaths(const TDrawData&, std::size_t, TShapePaths& paths) const {
  // A single point is no line: it has neither area nor caps to show.
  if (path.size() < 2) return;
  (NameHashOf() == names::kPolygon ? paths.closed : paths.open).push_back(path);
  // A polyline goes into open and stays unclosed there, yet JoinFill puts it into fill as well, so
  // it still has an area to paint.
  paths.JoinFill();
}

TPathsD TPolyElement::GetSimplePaths(const TDrawData&) const { return {path}; }

TRectD TLineElement::GetBounds(const TDrawData&) const { return vec::PathBoundsD(path); }

void TLineElement::GetPaths(const TDrawData&, std::size_t, TShapePaths& paths) const {
  paths.open.push_back(path);
  paths.JoinFill();
}

TPathsD TLineElement::GetSimplePaths(const TDrawData&) const { return {path}; }

TRectD TCircleElement::GetBounds(const TDrawData&) const {
  const double r = radius.GetValue(1, FractionLimit());
  const TPointD c = centerPt.GetPoint(1.0, FractionLimit());
  return TRectD{c.X - r, c.Y - r, c.X + r, c.Y + r};
}

void TCircleElement::GetPaths(const TDrawData& d, std::size_t, TShapePaths& paths) const {
  // Without a given radius there is no circle: paths is left as it was, and JoinFill is not run.
  if (!radius.IsValid()) return;
  const double r = radius.GetValueXY(d.bounds, FractionLimit());
  const TPointD c = centerPt.GetPoint(d.bounds, FractionLimit());
  // The box is centre plus and minus radius: centre (50, 40) with radius 10 gives 40, 30, 60, 50.
  // The matrix only sets how finely the curve is divided; the points stay untransformed.
  TPathD ellipse = vec::EllipsePath(TRectD{c.X - r, c.Y - r, c.X + r, c.Y + r},
                                    vec::AverageScaleOfMatrix(d.matrix));
  if (!ellipse.empty()) paths.closed.push_back(std::move(ellipse));
  paths.JoinFill();
}

TRectD TEllipseElement::GetBounds(const TDrawData&) const {
  const TPointD r = radius.GetPoint(1.0, FractionLimit());
  const TPointD c = centerPt.GetPoint(1.0, FractionLimit());
  return TRectD{c.X - r.X, c.Y - r.Y, c.X + r.X, c.Y + r.Y};
}

void TEllipseElement::GetPaths(const TDrawData& d, std::size_t, TShapePaths& paths) const {
  const TPointD r = radius.GetPoint(d.bounds, FractionLimit());
  const TPointD c = centerPt.GetPoint(d.bounds, FractionLimit());
  TPathD ellipse = vec::EllipsePath(TRectD{c.X - r.X, c.Y - r.Y, c.X + r.X, c.Y + r.Y},
                                    vec::AverageScaleOfMatrix(d.matrix));
  // No validity test comes first, unlike for the circle, so a radius pair that yields no outline
  // is caught here.
  if (!ellipse.empty()) paths.closed.push_back(std::move(ellipse));
  paths.JoinFill();
}

TRectD TRectElement::ResolvedRect(const TDrawData& d) const {
  // The unit of the width alone decides how all four values are resolved. Font units are measured
  // by the font size, which counts as 0 when none is set.
  if (elRectWH.width.HasFontUnits()) return elRectWH.GetRectD(d.fontInfo.size.value_or(0), FractionLimit());
  return elRectWH.GetRectD(d.bounds, FractionLimit());
}

TRectD TRectElement::GetBounds(const TDrawData& d) const { return ResolvedRect(d); }

void TRectElement::GetPaths(const TDrawData& d, std::size_t, TShapePaths& paths) const {
  const TRectD rect = ResolvedRect(d);
  // Must come before the radii, which are resolved against this rectangle.
  if (rect.IsEmpty()) return;
  const TPointD rad = radius.GetPoint(rect, FractionLimit());
  double rx = rad.X;
  double ry = rad.Y;
  if (rx <= 0 && ry <= 0) {
    paths.closed.push_back(vec::RectanglePath(rect));
  } else {
    // A radius that is missing or not positive takes the other one's value: rx 5 with ry 0 gives
    // corners of 5 by 5. At least one is positive in this branch, so both are afterwards.
    if (rx <= 0) rx = ry;
    if (ry <= 0) ry = rx;
    paths.closed.push_back(vec::RoundedRectPath(rect, TPointD{rx, ry}, vec::AverageScaleOfMatrix(d.matrix)));
  }
  paths.JoinFill();
}

// Corner radii are left out: a rounded rectangle gives its plain four-sided outline.
TPathsD TRectElement::GetSimplePaths(const TDrawData& d) const {
  const TRectD rect = ResolvedRect(d);
  if (rect.IsEmpty()) return {};
  return {vec::RectanglePath(rect)};
}

}  // namespace engine::svg
