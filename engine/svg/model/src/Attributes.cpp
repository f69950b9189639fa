/*
 * Turns one attribute record, a name hash and its text, into values on an element. ApplyAttribute
 * looks the hash up in a table built at compile time, then hands the text to a presentation
 * reader, which writes into the element's draw data, or to the element's own ReadAttribute, or to
 * both in turn. The readers share the small value parsers in namespace attr. References are kept
 * as names and noted on the element, to be resolved after loading. Records have to arrive in
 * document order, because later ones replace or build on earlier ones and the color attribute also
 * moves the reader's currentColor.
 */
#include <engine/svg/Attributes.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include <engine/svg/Elements.h>
#include <engine/svg/NameHash.h>
#include <engine/svg/SvgReader.h>
#include <engine/svg/Values.h>
#include <engine/svg/XmlParser.h>
#include <engine/vector/Matrix.h>

#include "AttributeValues.h"

namespace engine::svg {

// ---- Value readers of the table ----------------------------------------------------

namespace attr {

namespace {

// A read position in text it does not own. The text need not end in a zero byte, so c may be
// dereferenced only after a test against end. The parsing helpers move c forward past what they
// read.
struct TCursor {
  const char* c;
  const char* end;
  explicit TCursor(std::string_view text) noexcept : c(text.data()), end(text.data() + text.size()) {}
};

bool IsAsciiLetter(char ch) noexcept { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

}  // namespace

double Number(std::string_view value, bool allowComma) noexcept {
  TCursor cur(value);
  double v = 0;
  // The reset makes the result independent of whatever a failed read left in v. Text after the
  // number is not looked at here.
  if (!ReadNumber(cur.c, cur.end, allowComma, v)) v = 0;
  return v;
}

bool TryNumber(std::string_view value, double& v) noexcept {
  TCursor cur(value);
  return ReadNumber(cur.c, cur.end, false, v);
}

TValue Length(std::string_view value) noexcept {
  TCursor cur(value);
  TValue v;
  // A failed read is turned into a plain 0 explicitly, so callers get a definite value and unit
  // instead of a half-read one.
  if (!ReadNumberWithUnit(cur.c, cur.end, false, v)) v.SetValue(0, TUnitType::utNumber);
  return v;
}

double RawNumber(std::string_view value) noexcept { return Length(value).rawVal; }

std::vector<double> NumberList(std::string_view value) {
  std::vector<double> list;
  TCursor cur(value);
  double v = 0;
  // Stops at the first thing that is not a number and keeps what came before it: "5, 3 x 2" gives
  // 5 and 3.
  while (NumberFollows(cur.c, cur.end, true) && ReadNumber(cur.c, cur.end, true, v)) {
    list.push_back(v);
  }
  return list;
}

std::vector<engine::vector::TPointD> PointList(std::string_view value) {
  std::vector<engine::vector::TPointD> points;
  TCursor cur(value);
  double x = 0, y = 0;
  // The point is stored only after both reads succeed, so "1,2 3,4 5" gives (1,2) and (3,4) and
  // the lone 5 is dropped.
  while (NumberFollows(cur.c, cur.end, true) && ReadNumber(cur.c, cur.end, true, x) &&
         ReadNumber(cur.c, cur.end, true, y)) {
    points.push_back({x, y});
  }
  return points;
}

// Only letters count, so "round;" gives the hash of "round", but a hyphen ends the word:
// "line-through" would give "line". Values with hyphens need WholeKeyword.
std::uint32_t Keyword(std::string_view value) noexcept {
  TCursor cur(value);
  SkipBlanks(cur.c, cur.end);
  if (cur.c < cur.end && *cur.c == ',') {
    ++cur.c;
    SkipBlanks(cur.c, cur.end);
  }
  const char* start = cur.c;
  while (cur.c < cur.end && IsAsciiLetter(*cur.c)) ++cur.c;
  return NameHash(std::string_view(start, static_cast<std::size_t>(cur.c - start)));
}

// The value is hashed as it comes, without skipping blanks or cutting at a hyphen, so names such
// as line-through stay whole.
std::uint32_t WholeKeyword(std::string_view value) noexcept { return NameHash(value); }

bool StartsWithNoCase(std::string_view value, std::string_view prefix) noexcept {
  return value.size() >= prefix.size() && SameTextAscii(value.substr(0, prefix.size()), prefix);
}

void ColorInto(std::string_view value, TColor32& color) noexcept {
  // Reading into a copy leaves the caller's colour untouched on failure. The copy starts from the
  // old colour because a colour written without alpha keeps the alpha it finds there.
  TColor32 c = color;
  if (ReadColor(value, c)) color = c;
}

// A colour of 0 means none, so an element with that colour gets the almost identical transparent
// value 0x00010101 without the text being read.
void OpacityIntoColor(std::string_view value, TColor32& c) noexcept {
  if (c == 0) {
    c = 0x00010101;  // transparent, but not the colour none
    return;
  }
  // An unset colour becomes black before the opacity is applied; this happens even when the
  // opacity then turns out to be unreadable.
  if (c == ColorUnset) c = 0;
  double n = 0;
  if (!TryNumber(value, n)) return;
  const TColor32 rgb = c & 0x00FFFFFFu;
  if (n <= 0) {
    c = c != 0 ? rgb : 0x00010101;
  } else if (n < 1) {
    // With n below 1 the product rounds to at most 255 and fits the top byte. For example 0.5
    // gives 127.5, rounded to 128, so 0xFFFF0000 becomes 0x80FF0000.
    c = rgb | (static_cast<TColor32>(std::nearbyint(n * 255)) << 24);
  } else {
    c = rgb | 0xFF000000u;
  }
}

// std::clamp promises nothing useful for NaN, so a caller that converts the result to an integer
// has to test for NaN first, as ReadOpacity does.
double Clamp01(double v) noexcept { return std::clamp(v, 0.0, 1.0); }

TRectWH ViewBox(std::string_view value) noexcept {
  TCursor cur(value);
  double v[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    // A partial box is thrown away whole: "0 0 24" gives four zeros, not a width of 24 with no
    // height. Anything after the fourth number is ignored.
    if (!ReadNumber(cur.c, cur.end, i > 0, v[i])) return TRectWH{};
  }
  return TRectWH{v[0], v[1], v[2], v[3]};
}

void ApplyTransform(TMatrixD& matrix, std::string_view value) {
  const TMatrixD m = ReadTransform(value);
  // The matrix is extended, not replaced, so a second transform on the same element acts on points
  // before the first. After translate(10,0) and then scale(2), x = 1 goes to 2 and then to 12.
  engine::vector::PrependMatrix(m, matrix);
}

}  // namespace attr

namespace {

using namespace attr;

// ---- Text values ---------------------------------------------------------------------

// A size of 0 or below (or not a number) is none given.
void SetFontSize(TSVGFontInfo& font, double size) noexcept {
  // Clearing first means that a size of 0 or NaN also removes the size set by an earlier record.
  // The comparison below is false for NaN.
  font.size.reset();
  if (size > 0) font.size = size;
}

// Accepts a number or one of four words. A value that starts as a number never reaches the words,
// and an unknown word leaves the weight unchanged.
void SetFontWeight(TSVGFontInfo& font, std::string_view value) noexcept {
  double n = 0;
  // A weight of -1 counts as none given.
  const auto set = [&font](std::int32_t w) {
    font.weight.reset();
    if (w != -1) font.weight = w;
  };
  if (TryNumber(value, n)) {
    // The range test comes before the cast because converting a double outside the range of int32
    // is undefined. A number that fails it leaves the earlier weight in place.
    if (std::isfinite(n) && std::abs(n) < 1e9) set(static_cast<std::int32_t>(std::nearbyint(n)));
    return;
  }
  // The relative words work from the weight already in font, with -1 standing for none. So bolder
  // turns 400 into 600 and 800 into 900 (capped), lighter turns 100 into 0, and with no weight
  // they give 600 and 200.
  const std::int32_t current = font.weight.value_or(-1);
  switch (Keyword(value)) {
    case NameHash("bold"): set(600); break;
    case NameHash("normal"): set(400); break;
    case NameHash("bolder"): set(current < 0 ? 600 : std::min(current + 200, 900)); break;
    case NameHash("lighter"): set(current < 0 ? 200 : std::max(current - 200, 0)); break;
    default: break;
  }
}

bool IsFontWordByte(char ch) noexcept {
  return IsAsciiLetter(ch) || (ch >= '0' && ch <= '9') || ch == '-' || ch == '_' || ch == ':';
}

// font: "italic bold 12px serif" and the like, word by word.
void ApplyFontShorthand(TSVGFontInfo& font, std::string_view value) {
  // Words are applied from left to right with no fixed order, so a later word overrides an earlier
  // one for the same field. Fields that no word mentions keep their values.
  attr::TCursor cur(value);
  for (;;) {
    SkipBlanks(cur.c, cur.end);
    if (cur.c >= cur.end || std::string_view(cur.c, static_cast<std::size_t>(cur.end - cur.c)) == ";") {
      return;
    }
    // Numbers are tried before words. In "12px serif" the 12 becomes the size, then "px" is read
    // as a word that matches no case and is passed over.
    if (NumberFollows(cur.c, cur.end, true)) {
      double size = 0;
      if (ReadNumber(cur.c, cur.end, true, size)) {
        SetFontSize(font, size);
        continue;
      }
    }
    if (cur.c >= cur.end) return;
    // The first byte is taken whatever it is. Without that a byte outside IsFontWordByte, such as
    // a slash or a quote, would never be consumed and the loop would not end.
    const char* start = cur.c++;
    while (cur.c < cur.end && IsFontWordByte(*cur.c)) ++cur.c;
    switch (NameHash(std::string_view(start, static_cast<std::size_t>(cur.c - start)))) {
      case NameHash("italic"): font.italic = TSvgItalicSyle::sfsItalic; break;
      case NameHash("normal"):
        // The word does not say which property it means, so it resets both weight and style; words
        // after it can still change them, as in "normal bold", which ends at 600.
        font.weight = 400;
        font.italic = TSvgItalicSyle::sfsNone;
        break;
      case NameHash("bold"): font.weight = 600; break;
      case NameHash("start"): font.align = TSvgTextAlign::staLeft; break;
      case NameHash("middle"): font.align = TSvgTextAlign::staCenter; break;
      case NameHash("end"): font.align = TSvgTextAlign::staRight; break;
      case NameHash("underline"): font.decoration = TFontDecoration::fdUnderline; break;
      case NameHash("line-through"): font.decoration = TFontDecoration::fdStrikeThrough; break;
      case NameHash("serif"): font.family = TFontFamily::tfSerif; break;
      case NameHash("sans-serif"): font.family = TFontFamily::tfSansSerif; break;
      case NameHash("monospace"): font.family = TFontFamily::tfMonospace; break;
      default: break;
    }
  }
}

// font-family: the names as a list, and the generic family from the first
// word that names one.
void ApplyFontFamily(TSVGFontInfo& font, std::string_view value) {
  // Both results are cleared first, so a later record replaces the earlier family completely
  // instead of adding to its names.
  font.family = TFontFamily::tfUnknown;
  font.familyNames.clear();
  std::size_t pos = 0;
  for (;;) {
    const std::size_t comma = value.find(',', pos);
    std::string_view entry = value.substr(pos, comma == std::string_view::npos ? std::string_view::npos
                                                                               : comma - pos);
    std::size_t b = 0;
    while (b < entry.size() && static_cast<unsigned char>(entry[b]) <= 32) ++b;
    std::size_t e = entry.size();
    while (e > b && static_cast<unsigned char>(entry[e - 1]) <= 32) --e;
    // The length test keeps a lone quote from serving as both the opening and the closing one. For
    // " 'Open Sans' " b is 1 and e is 12, so the 9 characters from index 2 are stored and blanks
    // inside the quotes survive.
    if (e - b >= 2 && (entry[b] == '\'' || entry[b] == '"') && entry[e - 1] == entry[b]) {
      font.familyNames.emplace_back(entry.substr(b + 1, e - b - 2));
    } else {
      font.familyNames.emplace_back(entry);
    }
    if (comma == std::string_view::npos) break;
    // After a trailing comma pos equals value.size(), which substr still accepts, so no extra
    // bounds test is needed.
    pos = comma + 1;
  }

  // A second pass over the same text looks for a generic family word by word, and blanks separate
  // words as well as commas. "times new roman" is serif at its first word, while "open sans,
  // sans-serif" passes two unknown words before it matches.
  attr::TCursor cur(value);
  for (;;) {
    while (cur.c < cur.end &&
           (static_cast<unsigned char>(*cur.c) <= 32 || *cur.c == ',' || *cur.c == '\'')) {
      ++cur.c;
    }
    // Reaching the end, or a byte that cannot start a word, leaves the family at tfUnknown.
    if (cur.c >= cur.end || !IsAsciiLetter(*cur.c)) return;
    const char* start = cur.c++;
    while (cur.c < cur.end && (IsAsciiLetter(*cur.c) || *cur.c == '-' || *cur.c == '_')) ++cur.c;
    switch (NameHash(std::string_view(start, static_cast<std::size_t>(cur.c - start)))) {
      case NameHash("monospace"): font.family = TFontFamily::tfMonospace; return;
      case NameHash("sans-serif"):
      case NameHash("arial"): font.family = TFontFamily::tfSansSerif; return;
      case NameHash("serif"):
      case NameHash("times"): font.family = TFontFamily::tfSerif; return;
      default: break;
    }
  }
}


// ---- Presentation readers: every element, into its draw data ---------------------

TFillRule FillRuleOf(std::string_view value) noexcept {
  // Only the first byte decides, in either case, so everything not starting with e, including an
  // empty value, means nonzero. The empty test has to come first because front() needs a
  // character.
  return !value.empty() && LowerAscii(value.front()) == 'e' ? TFillRule::frEvenOdd : TFillRule::frNonZero;
}

// A colour into a colour that may not be given yet.
void GivenColorInto(std::string_view value, std::optional<TColor32>& color) noexcept {
  // A colour not given yet starts as ColorUnset, and a failed read keeps the optional exactly as
  // it was, so a bad value does not erase an earlier good one.
  TColor32 c = color.value_or(ColorUnset);
  if (ReadColor(value, c)) color = c;
}

void ReadColorAttr(TBaseElement& el, std::string_view value) {
  // ColorUnset serves as the sign of failure here: if it is still in c after ColorInto, nothing
  // was read.
  TColor32 c = ColorUnset;
  ColorInto(value, c);
  // An unreadable colour is no colour given.
  el.fDrawData.currentColor.reset();
  if (c != ColorUnset) el.fDrawData.currentColor = c;
  // Values resolved while loading (a stop's currentColor) see the colour set
  // most recently in document order.
  if (el.fReader && c != ColorUnset) el.fReader->currentColor = c;
}

void ReadFill(TBaseElement& el, std::string_view value) {
  TDrawData& dd = el.fDrawData;
  if (StartsWithNoCase(value, "url(")) {
    // Only the name is kept, because the target may stand further down the document. NoteReference
    // makes the element known for the resolving step after loading; without it the name would stay
    // unresolved. Any fillColor set earlier is left alone.
    dd.fillEl = ReadUrlRef(value);
    el.NoteReference();
  } else {
    GivenColorInto(value, dd.fillColor);
  }
}

void ReadStroke(TBaseElement& el, std::string_view value) {
  TDrawData& dd = el.fDrawData;
  if (StartsWithNoCase(value, "url(")) {
    dd.strokeEl = ReadUrlRef(value);
    el.NoteReference();
  } else if (StartsWithNoCase(value, "currentcolor")) {
    // The marker is stored instead of a colour, so nothing is looked up at this point.
    dd.strokeColor = ColorCurrent;
  } else {
    GivenColorInto(value, dd.strokeColor);
  }
}

// fill-opacity, stroke-opacity: clamped to 0..1, an unreadable value gives 0.
template <std::optional<double> TDrawData::*Field>
void ReadPaintOpacity(TBaseElement& el, std::string_view value) {
  // Taking the field as a template argument yields one ordinary function per field, which the
  // table of function pointers below can hold.
  el.fDrawData.*Field = Clamp01(Number(value));
}

// fill-rule, clip-rule.
template <std::optional<TFillRule> TDrawData::*Field>
void ReadRule(TBaseElement& el, std::string_view value) {
  el.fDrawData.*Field = FillRuleOf(value);
}

void ReadStrokeWidth(TBaseElement& el, std::string_view value) {
  const TValue width = Length(value);
  // Reset before the test, so a length that is not valid also removes the width of an earlier
  // record.
  el.fDrawData.strokeWidth.reset();
  if (width.IsValid()) el.fDrawData.strokeWidth = width;
}

void ReadLinecap(TBaseElement& el, std::string_view value) {
  // An unknown word changes nothing here, so an earlier cap, or none, remains.
  switch (Keyword(value)) {
    case NameHash("butt"): el.fDrawData.strokeCap = TEndCap::ecButt; break;
    case NameHash("square"): el.fDrawData.strokeCap = TEndCap::ecSquare; break;
    case NameHash("round"): el.fDrawData.strokeCap = TEndCap::ecRound; break;
    default: break;
  }
}

void ReadLinejoin(TBaseElement& el, std::string_view value) {
  switch (Keyword(value)) {
    case NameHash("miter"): el.fDrawData.strokeJoin = TJoinStyle::jsMiter; break;
    case NameHash("round"): el.fDrawData.strokeJoin = TJoinStyle::jsRound; break;
    // The stroker's butt join is the bevel (its square join reaches half the
    // width beyond the corner).
    case NameHash("bevel"): el.fDrawData.strokeJoin = TJoinStyle::jsButt; break;
    default: break;
  }
}

// A limit of 0 or below (or unreadable) is none given.
void ReadMiterLimit(TBaseElement& el, std::string_view value) {
  const double limit = Number(value);
  el.fDrawData.strokeMitLim.reset();
  if (limit > 0) el.fDrawData.strokeMitLim = limit;
}

void ReadDashArray(TBaseElement& el, std::string_view value) {
  // A later record replaces the list; "none" is the pattern of no length,
  // which strokes solid and overrides an inherited pattern.
  std::vector<double> list = NumberList(value);
  // Text that gives neither numbers nor the word none leaves an earlier list in place.
  if (!list.empty()) {
    el.fDrawData.dashArray = std::move(list);
  } else if (Keyword(value) == NameHash("none")) {
    // This leaves the optional set with an empty list, which is different from reset(): an unset
    // optional would mean no pattern was given and the inherited one would apply.
    el.fDrawData.dashArray.emplace();
  }
}

// An offset of 0 (or unreadable) is none given: it keeps the inherited one.
void ReadDashOffset(TBaseElement& el, std::string_view value) {
  const double offset = Number(value, true);
  el.fDrawData.dashOffset.reset();
  if (offset != 0) el.fDrawData.dashOffset = offset;
}

void ReadOpacity(TBaseElement& el, std::string_view value) {
  double n = 0;
  // NaN is refused before the integer conversion, where it would be undefined. An unreadable value
  // keeps the earlier opacity, unlike fill-opacity, which becomes 0. Stored on a scale of 0 to
  // 255, so 0.5 gives 128.
  if (TryNumber(value, n) && !std::isnan(n)) {
    el.fDrawData.opacity = static_cast<std::int32_t>(std::nearbyint(Clamp01(n) * 255));
  }
}

void ReadDisplay(TBaseElement& el, std::string_view value) {
  // Other values have no effect, so a display of inline does not bring back an element that
  // visibility has hidden.
  if (WholeKeyword(value) == NameHash("none")) el.fDrawData.visible = false;
}

void ReadVisibility(TBaseElement& el, std::string_view value) {
  switch (WholeKeyword(value)) {
    case NameHash("hidden"):
    case NameHash("collapse"): el.fDrawData.visible = false; break;
    case NameHash("visible"): el.fDrawData.visible = true; break;
    default: break;
  }
}

void ReadClipPath(TBaseElement& el, std::string_view value) {
  el.fDrawData.clipElRef = ReadUrlRef(value);
  el.NoteReference();
}

void ReadTransformAttr(TBaseElement& el, std::string_view value) { ApplyTransform(el.fDrawData.matrix, value); }

void ReadFont(TBaseElement& el, std::string_view value) { ApplyFontShorthand(el.fDrawData.fontInfo, value); }
void ReadFontFamily(TBaseElement& el, std::string_view value) { ApplyFontFamily(el.fDrawData.fontInfo, value); }

void ReadFontSize(TBaseElement& el, std::string_view value) {
  double n = 0;
  // Text that cannot be read changes nothing, while a readable 0 or negative number goes on to
  // SetFontSize and clears the size.
  if (TryNumber(value, n)) SetFontSize(el.fDrawData.fontInfo, n);
}

void ReadFontStyle(TBaseElement& el, std::string_view value) {
  // Every value but italic, oblique included, sets the style to none and so replaces an earlier
  // italic.
  el.fDrawData.fontInfo.italic =
      WholeKeyword(value) == NameHash("italic") ? TSvgItalicSyle::sfsItalic : TSvgItalicSyle::sfsNone;
}

void ReadFontWeight(TBaseElement& el, std::string_view value) { SetFontWeight(el.fDrawData.fontInfo, value); }

// letter-spacing: a number, none given when it is 0 or unreadable.
void ReadLetterSpacing(TBaseElement& el, std::string_view value) {
  const double n = Number(value);
  el.fDrawData.fontInfo.spacing.reset();
  if (n != 0) el.fDrawData.fontInfo.spacing = n;
}

// textLength: a number, none given unless it is above 0.
void ReadTextLength(TBaseElement& el, std::string_view value) {
  const double n = Number(value);
  el.fDrawData.fontInfo.textLength.reset();
  if (n > 0) el.fDrawData.fontInfo.textLength = n;
}

void ReadTextAnchor(TBaseElement& el, std::string_view value) {
  TSVGFontInfo& font = el.fDrawData.fontInfo;
  // The word start has no case of its own: it falls to the default together with unknown values,
  // which therefore set left alignment instead of keeping the earlier one.
  switch (WholeKeyword(value)) {
    case NameHash("middle"): font.align = TSvgTextAlign::staCenter; break;
    case NameHash("end"): font.align = TSvgTextAlign::staRight; break;
    case NameHash("justify"): font.align = TSvgTextAlign::staJustify; break;
    default: font.align = TSvgTextAlign::staLeft; break;
  }
}

void ReadTextDecoration(TBaseElement& el, std::string_view value) {
  TSVGFontInfo& font = el.fDrawData.fontInfo;
  switch (WholeKeyword(value)) {
    case NameHash("underline"): font.decoration = TFontDecoration::fdUnderline; break;
    case NameHash("line-through"): font.decoration = TFontDecoration::fdStrikeThrough; break;
    default: font.decoration = TFontDecoration::fdNone; break;
  }
}

void ReadBaselineShift(TBaseElement& el, std::string_view value) {
  TValue shift;
  // A value such as "3px" does not begin with a letter, so it matches none of the words and is
  // read as a length in the default case.
  switch (Keyword(value)) {
    case NameHash("sub"): shift.SetValue(-50, TUnitType::utPercent); break;
    case NameHash("super"): shift.SetValue(50, TUnitType::utPercent); break;
    case NameHash("baseline"): shift.SetValue(0, TUnitType::utPixel); break;
    default: shift = Length(value); break;
  }
  el.fDrawData.fontInfo.baseShift.reset();
  if (shift.IsValid()) el.fDrawData.fontInfo.baseShift = shift;
}

using TPresentationReader = void (*)(TBaseElement&, std::string_view);

// Counts on aZ being the last enumerator. An attribute declared after it would index past the end
// of kPresentationReaders.
constexpr std::size_t kAttrCount = static_cast<std::size_t>(TAttr::aZ) + 1;

constexpr std::size_t Index(TAttr a) noexcept { return static_cast<std::size_t>(a); }

// The presentation reader of each attribute; none for the attributes that
// only element handlers know.
constexpr std::array<TPresentationReader, kAttrCount> kPresentationReaders = [] {
  // Value-initialised, so an attribute without an entry below holds a null pointer, which
  // ApplyAttribute tests before it calls.
  std::array<TPresentationReader, kAttrCount> r{};
  r[Index(TAttr::aTransform)] = &ReadTransformAttr;
  r[Index(TAttr::aColor)] = &ReadColorAttr;
  r[Index(TAttr::aFill)] = &ReadFill;
  r[Index(TAttr::aFillOpacity)] = &ReadPaintOpacity<&TDrawData::fillOpacity>;
  r[Index(TAttr::aFillRule)] = &ReadRule<&TDrawData::fillRule>;
  r[Index(TAttr::aClipRule)] = &ReadRule<&TDrawData::clipRule>;
  r[Index(TAttr::aStroke)] = &ReadStroke;
  r[Index(TAttr::aStrokeWidth)] = &ReadStrokeWidth;
  r[Index(TAttr::aStrokeOpacity)] = &ReadPaintOpacity<&TDrawData::strokeOpacity>;
  r[Index(TAttr::aStrokeLinecap)] = &ReadLinecap;
  r[Index(TAttr::aStrokeLinejoin)] = &ReadLinejoin;
  r[Index(TAttr::aStrokeMiterlimit)] = &ReadMiterLimit;
  r[Index(TAttr::aStrokeDasharray)] = &ReadDashArray;
  r[Index(TAttr::aStrokeDashoffset)] = &ReadDashOffset;
  r[Index(TAttr::aOpacity)] = &ReadOpacity;
  r[Index(TAttr::aDisplay)] = &ReadDisplay;
  r[Index(TAttr::aVisibility)] = &ReadVisibility;
  r[Index(TAttr::aClipPath)] = &ReadClipPath;
  r[Index(TAttr::aFont)] = &ReadFont;
  r[Index(TAttr::aFontFamily)] = &ReadFontFamily;
  r[Index(TAttr::aFontSize)] = &ReadFontSize;
  r[Index(TAttr::aFontStyle)] = &ReadFontStyle;
  r[Index(TAttr::aFontWeight)] = &ReadFontWeight;
  r[Index(TAttr::aLetterSpacing)] = &ReadLetterSpacing;
  r[Index(TAttr::aTextAnchor)] = &ReadTextAnchor;
  r[Index(TAttr::aTextDecoration)] = &ReadTextDecoration;
  r[Index(TAttr::aTextLength)] = &ReadTextLength;
  r[Index(TAttr::aBaselineShift)] = &ReadBaselineShift;
  return r;
}();

// ---- The name table ------------------------------------------------------------------

struct TAttrName {
  std::string_view name;
  TAttr attr;
};

// Every attribute name; names sharing a handler map to one attribute.
constexpr TAttrName kAttrNames[] = {
    {"id", TAttr::aId},
    {"d", TAttr::aD},
    {"points", TAttr::aPoints},
    {"href", TAttr::aHref},
    {"xlink:href", TAttr::aHref},
    {"preserveAspectRatio", TAttr::aPreserveAspectRatio},
    {"viewBox", TAttr::aViewBox},
    {"x", TAttr::aX},
    {"x1", TAttr::aX},
    {"y", TAttr::aY},
    {"y1", TAttr::aY},
    {"x2", TAttr::aX2},
    {"y2", TAttr::aY2},
    {"width", TAttr::aWidth},
    {"markerWidth", TAttr::aWidth},
    {"height", TAttr::aHeight},
    {"markerHeight", TAttr::aHeight},
    {"cx", TAttr::aCx},
    {"cy", TAttr::aCy},
    {"r", TAttr::aR},
    {"rx", TAttr::aR},
    {"refX", TAttr::aR},
    {"ry", TAttr::aRy},
    {"refY", TAttr::aRy},
    {"dx", TAttr::aDx},
    {"dy", TAttr::aDy},
    {"fx", TAttr::aFx},
    {"fy", TAttr::aFy},
    {"transform", TAttr::aTransform},
    {"patternTransform", TAttr::aTransform},
    {"gradientTransform", TAttr::aGradientTransform},
    {"color", TAttr::aColor},
    {"fill", TAttr::aFill},
    {"flood-color", TAttr::aFill},
    {"fill-opacity", TAttr::aFillOpacity},
    {"flood-opacity", TAttr::aFillOpacity},
    {"fill-rule", TAttr::aFillRule},
    {"clip-rule", TAttr::aClipRule},
    {"stroke", TAttr::aStroke},
    {"stroke-width", TAttr::aStrokeWidth},
    {"stroke-opacity", TAttr::aStrokeOpacity},
    {"stroke-linecap", TAttr::aStrokeLinecap},
    {"stroke-linejoin", TAttr::aStrokeLinejoin},
    {"stroke-miterlimit", TAttr::aStrokeMiterlimit},
    {"stroke-dasharray", TAttr::aStrokeDasharray},
    {"stroke-dashoffset", TAttr::aStrokeDashoffset},
    {"opacity", TAttr::aOpacity},
    {"display", TAttr::aDisplay},
    {"visibility", TAttr::aVisibility},
    {"clip-path", TAttr::aClipPath},
    {"mask", TAttr::aMask},
    {"filter", TAttr::aFilter},
    {"marker-start", TAttr::aMarkerStart},
    {"marker-mid", TAttr::aMarkerMid},
    {"marker-end", TAttr::aMarkerEnd},
    {"font", TAttr::aFont},
    {"font-family", TAttr::aFontFamily},
    {"font-size", TAttr::aFontSize},
    {"font-style", TAttr::aFontStyle},
    {"font-weight", TAttr::aFontWeight},
    {"letter-spacing", TAttr::aLetterSpacing},
    {"text-anchor", TAttr::aTextAnchor},
    {"text-decoration", TAttr::aTextDecoration},
    {"textLength", TAttr::aTextLength},
    {"baseline-shift", TAttr::aBaselineShift},
    {"gradientUnits", TAttr::aUnits},
    {"patternUnits", TAttr::aUnits},
    {"spreadMethod", TAttr::aSpreadMethod},
    {"offset", TAttr::aOffset},
    {"stop-color", TAttr::aStopColor},
    {"stop-opacity", TAttr::aStopOpacity},
    {"clipPathUnits", TAttr::aClipPathUnits},
    {"maskUnits", TAttr::aMaskUnits},
    {"maskContentUnits", TAttr::aMaskContentUnits},
    {"patternContentUnits", TAttr::aPatternContentUnits},
    {"orient", TAttr::aOrient},
    {"markerUnits", TAttr::aMarkerUnits},
    {"in", TAttr::aIn},
    {"in2", TAttr::aIn2},
    {"result", TAttr::aResult},
    {"operator", TAttr::aOperator},
    {"k1", TAttr::aK1},
    {"k2", TAttr::aK2},
    {"k3", TAttr::aK3},
    {"k4", TAttr::aK4},
    {"values", TAttr::aValues},
    {"type", TAttr::aType},
    {"tableValues", TAttr::aTableValues},
    {"slope", TAttr::aSlope},
    {"intercept", TAttr::aIntercept},
    {"stdDeviation", TAttr::aStdDeviation},
    {"specularExponent", TAttr::aSpecularExponent},
    {"z", TAttr::aZ},
};

constexpr std::size_t kNameCount = std::size(kAttrNames);

// The names in an open-addressing table of their hashes: one or two probes
// per record, where most attribute records of a document are looked up.
struct TAttrSlot {
  // The separate used flag marks a filled slot because a hash of 0 could belong to a real name and
  // cannot stand for empty.
  std::uint32_t hash = 0;
  TAttr attr{};
  bool used = false;
};

constexpr std::size_t kSlotBits = 9;
constexpr std::size_t kSlotCount = std::size_t{1} << kSlotBits;
// With 512 slots this allows up to 128 names; beyond that kSlotBits has to grow. It also
// guarantees empty slots, which the search loop in FindAttribute needs in order to stop.
static_assert(kSlotCount >= 4 * kNameCount, "keep the table sparse");

// Folds the high half of the hash into the low half, multiplies with wrap-around and keeps the top
// 9 bits, giving 0 to 511. A hash of 1, for example, lands in slot 316.
constexpr std::size_t SlotOf(std::uint32_t hash) noexcept {
  return static_cast<std::size_t>(((hash ^ (hash >> 16)) * 0x9E3779B1u) >> (32 - kSlotBits));
}

constexpr std::array<TAttrSlot, kSlotCount> kAttrSlots = [] {
  std::array<TAttrSlot, kSlotCount> slots{};
  for (const TAttrName& n : kAttrNames) {
    const std::uint32_t hash = NameHash(n.name);
    // A name whose slot is taken moves to the next free one, wrapping at the end. FindAttribute
    // has to start and step in exactly the same way, or displaced names would not be found.
    std::size_t i = SlotOf(hash);
    while (slots[i].used) i = (i + 1) % kSlotCount;
    slots[i] = {hash, n.attr, true};
  }
  return slots;
}();

// Two names of one hash would be one attribute to the lookup.
static_assert([] {
  // Compares every pair, also names that share one attribute. It has to pass because the lookup
  // compares hashes and not text, so the later of two equal ones would never be reached.
  for (std::size_t i = 0; i < kNameCount; ++i) {
    for (std::size_t j = i + 1; j < kNameCount; ++j) {
      if (NameHash(kAttrNames[i].name) == NameHash(kAttrNames[j].name)) return false;
    }
  }
  return true;
}());

// The presentation attributes that some element class also takes for itself
// (fill and fill-opacity of the flood primitives): these ask the element's
// handler first. Every other presentation attribute goes straight to its
// reader, past the chain of element handlers.
constexpr bool ElementMayTake(TAttr a) noexcept { return a == TAttr::aFill || a == TAttr::aFillOpacity; }

}  // namespace

std::optional<TAttr> FindAttribute(std::uint32_t nameHash) noexcept {
  // Nothing is ever removed from the table, so the first empty slot proves that the name is not in
  // it.
  for (std::size_t i = SlotOf(nameHash); kAttrSlots[i].used; i = (i + 1) % kSlotCount) {
    if (kAttrSlots[i].hash == nameHash) return kAttrSlots[i].attr;
  }
  return std::nullopt;
}

// Three routes: stroke goes straight to its reader; fill is offered to the element first and
// reaches its reader if the element declines; viewBox has no reader, so only the element can use
// it. A name not in the table is ignored.
void ApplyAttribute(TBaseElement& el, const TSvgAttrib& attrib) {
  const std::optional<TAttr> attr = FindAttribute(attrib.hash);
  if (!attr) return;
  const TPresentationReader read = kPresentationReaders[Index(*attr)];
  // If an element class starts to handle another presentation attribute itself, ElementMayTake has
  // to name it too, otherwise this shortcut keeps the record from the element's handler.
  if (read && !ElementMayTake(*attr)) {
    read(el, attrib.value);
    return;
  }
  // A true result means the element has used the value, and the general reader must not apply it
  // to the draw data as well.
  if (el.ReadAttribute(*attr, attrib.value)) return;
  if (read) read(el, attrib.value);
}

}  // namespace engine::svg
