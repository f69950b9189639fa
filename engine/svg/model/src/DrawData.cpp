#include <engine/svg/DrawData.h>

#include <cmath>

#include <engine/svg/Elements.h>
#include <engine/svg/SvgReader.h>
#include <engine/vector/Matrix.h>

#include <engine/svg/ElementNames.h>

namespace engine::svg {

TColor32 ColorWithOpacity(TColor32 color, double opacity) noexcept {
  // The colour's own alpha (rgba(), #RRGGBBAA) is scaled by the opacity, so a
  // translucent colour stays translucent; an unset opacity counts as 1.
  const double ownAlpha = (color == ColorUnset || color == ColorCurrent) ? 255 : (color >> 24);
  if (opacity < 0 || opacity >= 1 || std::isnan(opacity)) opacity = 1;
  if (opacity == 0) return 0;
  const auto alpha = static_cast<TColor32>(std::nearbyint(ownAlpha * opacity));
  return (color & 0x00FFFFFFu) | (alpha << 24);
}

bool Strokes(const TDrawData& d) noexcept {
  return d.strokeOpacity.value_or(1) != 0 && (!d.strokeWidth || d.strokeWidth->rawVal > 0) &&
         (!d.strokeEl.empty() || (d.strokeColor && *d.strokeColor != 0));
}

TEndCap StrokeCapOf(const TBaseElement& element) noexcept {
  for (const TBaseElement* el = &element; el; el = el->fParent) {
    if (el->fDrawData.strokeCap) return *el->fDrawData.strokeCap;
  }
  return TEndCap::ecButt;
}

TJoinStyle StrokeJoinOf(const TBaseElement& element) noexcept {
  for (const TBaseElement* el = &element; el; el = el->fParent) {
    if (el->fDrawData.strokeJoin) return *el->fDrawData.strokeJoin;
  }
  return TJoinStyle::jsMiter;
}

namespace {

// The inherited value gives way to the element's own where that is given.
template <class T>
void Take(std::optional<T>& inherited, const std::optional<T>& own) {
  if (own) inherited = own;
}

}  // namespace

void MergeDrawData(TDrawData& d, const TBaseElement& element) {
  const TDrawData& e = element.fDrawData;
  // The colour attribute inherits like the other presentation values: it
  // holds for the element and its descendants only, not for later siblings.
  // A fill or stroke of currentColor stays the keyword and is resolved when
  // painting, against the colour of the element that paints. The stroke's
  // line end and join are not merged here (StrokeCapOf, StrokeJoinOf).
  Take(d.currentColor, e.currentColor);
  Take(d.fillRule, e.fillRule);
  Take(d.fillColor, e.fillColor);
  Take(d.strokeColor, e.strokeColor);

  Take(d.fillOpacity, e.fillOpacity);
  Take(d.strokeOpacity, e.strokeOpacity);
  if (!e.fillEl.empty()) {
    d.fillEl = e.fillEl;
    d.fillServer = e.fillServer;
  }
  if (!e.strokeEl.empty()) {
    d.strokeEl = e.strokeEl;
    d.strokeServer = e.strokeServer;
  }

  Take(d.strokeWidth, e.strokeWidth);
  Take(d.strokeMitLim, e.strokeMitLim);
  Take(d.dashArray, e.dashArray);
  Take(d.dashOffset, e.dashOffset);

  Take(d.opacity, e.opacity);
  if (!e.clipElRef.empty()) {
    d.clipElRef = e.clipElRef;
    d.clipEl = e.clipEl;
  }
  if (!e.maskElRef.empty()) {
    d.maskElRef = e.maskElRef;
    d.maskEl = e.maskEl;
  }
  if (!e.filterElRef.empty()) {
    d.filterElRef = e.filterElRef;
    d.filterEl = e.filterEl;
  }

  const TSVGFontInfo& ef = e.fontInfo;
  TSVGFontInfo& df = d.fontInfo;
  if (ef.family != TFontFamily::tfUnknown) {
    df.family = ef.family;
    df.familyNames.clear();
  }
  if (!ef.familyNames.empty()) df.familyNames = ef.familyNames;
  Take(df.size, ef.size);
  Take(df.textLength, ef.textLength);
  Take(df.spacing, ef.spacing);
  if (ef.italic != TSvgItalicSyle::sfsUndefined) df.italic = ef.italic;
  if (ef.align != TSvgTextAlign::staUndefined) df.align = ef.align;
  Take(df.weight, ef.weight);
  if (element.NameHashOf() == names::kText || ef.decoration != TFontDecoration::fdUndefined) {
    df.decoration = ef.decoration;
  }
  Take(df.baseShift, ef.baseShift);

  if (!engine::vector::IsIdentity(e.matrix)) engine::vector::PrependMatrix(e.matrix, d.matrix);
}

}  // namespace engine::svg
