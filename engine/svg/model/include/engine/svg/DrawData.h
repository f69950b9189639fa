#pragma once

// The presentation record every element carries (its own values as written)
// and that drawing passes down the tree by value (the merged, inherited
// values). A value not given is empty (std::nullopt, an empty reference, the
// identity matrix); MergeDrawData is the one place where given values pass
// from a record to the one inherited.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <engine/svg/Color.h>
#include <engine/svg/Values.h>
#include <engine/vector/Geometry.h>
#include <engine/vector/Matrix.h>
#include <engine/vector/PaintStyles.h>

namespace engine::svg {

class TBaseElement;
class TClipPathElement;
class TFillElement;
class TFilterElement;
class TMarkerElement;
class TMaskElement;

using engine::vector::TEndCap;
using engine::vector::TFillRule;
using engine::vector::TJoinStyle;
using engine::vector::TMatrixD;
using engine::vector::TPathD;
using engine::vector::TPathsD;
using engine::vector::TPointD;
using engine::vector::TRectD;
using engine::vector::TRectWH;

enum class TFontFamily : std::uint8_t { tfUnknown, tfSerif, tfSansSerif, tfMonospace };
enum class TSvgItalicSyle : std::uint8_t { sfsUndefined, sfsNone, sfsItalic };
enum class TSvgTextAlign : std::uint8_t { staUndefined, staLeft, staCenter, staRight, staJustify };
enum class TFontDecoration : std::uint8_t { fdUndefined, fdNone, fdUnderline, fdStrikeThrough };

// The font values not given are empty too, except the enumerations, whose
// first value (tfUnknown, sfsUndefined, staUndefined, fdUndefined) is the
// one not given. A family names list is given when it is not empty.
struct TSVGFontInfo {
  TFontFamily family = TFontFamily::tfUnknown;
  std::vector<std::string> familyNames;
  std::optional<double> size;        // above 0
  std::optional<double> spacing;     // letter spacing, not 0
  std::optional<double> textLength;  // above 0
  TSvgItalicSyle italic = TSvgItalicSyle::sfsUndefined;
  std::optional<std::int32_t> weight;
  TSvgTextAlign align = TSvgTextAlign::staUndefined;
  TFontDecoration decoration = TFontDecoration::fdUndefined;
  std::optional<TValue> baseShift;
};

struct TDrawData {
  std::optional<TColor32> currentColor;
  std::optional<TColor32> fillColor;    // a colour, 0 (none) or ColorCurrent
  std::optional<double> fillOpacity;    // 0..1
  std::optional<TFillRule> fillRule;
  std::optional<TFillRule> clipRule;    // of a clip path's shapes
  std::string fillEl;                   // id of a gradient or pattern
  const TFillElement* fillServer = nullptr;  // fillEl resolved after loading
  std::optional<TColor32> strokeColor;  // a colour, 0 (none) or ColorCurrent
  std::optional<double> strokeOpacity;  // 0..1
  std::optional<TValue> strokeWidth;
  std::optional<TEndCap> strokeCap;     // ecButt, ecSquare or ecRound
  std::optional<TJoinStyle> strokeJoin;
  std::optional<double> strokeMitLim;
  std::string strokeEl;
  const TFillElement* strokeServer = nullptr;  // strokeEl resolved after loading
  // Dash lengths; given and empty for "none" (solid, overriding an inherited pattern).
  std::optional<std::vector<double>> dashArray;
  std::optional<double> dashOffset;
  TSVGFontInfo fontInfo;
  std::string markerStart;
  std::string markerMiddle;
  std::string markerEnd;
  std::string filterElRef;
  std::string maskElRef;
  std::string clipElRef;
  // The references above resolved after loading: null where the text names
  // no element of the right kind or the reference was cut as part of a cycle.
  // They travel with their texts (a text without a link draws nothing).
  const TMarkerElement* markerStartEl = nullptr;
  const TMarkerElement* markerMiddleEl = nullptr;
  const TMarkerElement* markerEndEl = nullptr;
  const TFilterElement* filterEl = nullptr;
  const TMaskElement* maskEl = nullptr;
  const TClipPathElement* clipEl = nullptr;
  std::optional<std::int32_t> opacity;  // 0..255
  TMatrixD matrix = engine::vector::IdentityMatrix;
  bool visible = true;
  const TBaseElement* useEl = nullptr;   // set while drawing through a use element
  TRectD bounds{};                       // filled while drawing
};

// A colour combined with an opacity: a negative (or unset) opacity or one of
// 1 and more gives the colour opaque, 0 gives transparent (0), anything in
// between replaces the colour's alpha by Round(opacity * 255).
TColor32 ColorWithOpacity(TColor32 color, double opacity) noexcept;

// Whether the merged record paints a stroke at all.
bool Strokes(const TDrawData& d) noexcept;

// The line end and join of an element's strokes. These two are inherited
// along the element tree as loaded (the element's own value, else its
// nearest ancestor's), not along the drawing walk: a use, a marker or a
// pattern does not pass its own on to the content it draws. Butt ends and
// miter joins where none is given.
TEndCap StrokeCapOf(const TBaseElement& element) noexcept;
TJoinStyle StrokeJoinOf(const TBaseElement& element) noexcept;

// Flattened points that the shapes of one drawing may use together. Real
// documents stay far below; a shape that starts once they are spent is not
// drawn, so that a small hostile document (thousands of huge circles or
// arcs) gives a partial picture instead of gigabytes and minutes of work.
inline constexpr std::size_t kMaxDrawPoints = std::size_t{1} << 24;

// A stroked point costs the point budget this many points: the outline has
// both sides of the path and its joins, and is rasterized as well.
inline constexpr std::size_t kStrokePointCost = 4;

}  // namespace engine::svg
