#pragma once

// The attribute table: every attribute record of an element (attributes as
// written and CSS declarations, in precedence order) goes through one
// dispatcher. One lookup by the record's NameHash gives the attribute; the
// element's own handler (a virtual of its class) takes what is particular to
// its kind, and the shared presentation readers take the rest (fill, stroke,
// opacity, font, transform, ...), which every element carries in its draw
// data. Unknown names are ignored.

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine::svg {

class TBaseElement;
struct TSvgAttrib;

// Every attribute the table knows. Names that share one handler (x and x1,
// flood-color and fill, ...) are one attribute here.
enum class TAttr : std::uint8_t {
  // Structure and geometry
  aId, aD, aPoints, aHref, aPreserveAspectRatio, aViewBox, aX, aY, aX2, aY2, aWidth, aHeight,
  aCx, aCy, aR, aRy, aDx, aDy, aFx, aFy, aTransform, aGradientTransform,
  // Paint, visibility and references
  aColor, aFill, aFillOpacity, aFillRule, aClipRule, aStroke, aStrokeWidth, aStrokeOpacity,
  aStrokeLinecap, aStrokeLinejoin, aStrokeMiterlimit, aStrokeDasharray, aStrokeDashoffset,
  aOpacity, aDisplay, aVisibility, aClipPath, aMask, aFilter, aMarkerStart, aMarkerMid,
  aMarkerEnd,
  // Text
  aFont, aFontFamily, aFontSize, aFontStyle, aFontWeight, aLetterSpacing, aTextAnchor,
  aTextDecoration, aTextLength, aBaselineShift,
  // Gradients, patterns, markers, clip paths and masks
  aUnits, aSpreadMethod, aOffset, aStopColor, aStopOpacity, aClipPathUnits, aMaskUnits,
  aMaskContentUnits, aPatternContentUnits, aOrient, aMarkerUnits,
  // Filter primitives
  aIn, aIn2, aResult, aOperator, aK1, aK2, aK3, aK4, aValues, aType, aTableValues, aSlope,
  aIntercept, aStdDeviation, aSpecularExponent, aZ,
};

// The attribute an attribute name's NameHash stands for; none for names the
// table does not know.
std::optional<TAttr> FindAttribute(std::uint32_t nameHash) noexcept;

// Applies one record to the element's fields and draw data: a presentation
// attribute through its shared reader (fill and fill-opacity only after the
// element's own handler, which a flood primitive uses for its flood colour),
// any other through the element's own handler. Raises only the transform
// error "Invalid matrix scaling factor (0)".
void ApplyAttribute(TBaseElement& element, const TSvgAttrib& attrib);

}  // namespace engine::svg
