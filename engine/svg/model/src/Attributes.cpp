#include <engine/svg/Attributes.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include <engine/svg/Elements.h>
#include <engine/svg/NameHash.h>
#include <engine/svg/SvgReader.h>
#include <engine/svg/Values.h>
#include <engine/svg/XmlParser.h>
#include <engine/vector/Matrix.h>

#include <engine/svg/ElementNames.h>

namespace engine::svg {

namespace {

// ---- Value readers of the table ----------------------------------------------------

struct TCursor {
  const char* c;
  const char* end;
  explicit TCursor(std::string_view text) noexcept : c(text.data()), end(text.data() + text.size()) {}
};

// ReadNumber; 0 when nothing can be read.
double Number(std::string_view value, bool allowComma = false) noexcept {
  TCursor cur(value);
  double v = 0;
  if (!ReadNumber(cur.c, cur.end, allowComma, v)) v = 0;
  return v;
}

bool TryNumber(std::string_view value, double& v) noexcept {
  TCursor cur(value);
  return ReadNumber(cur.c, cur.end, false, v);
}

// A length as written; 0 (utNumber) when nothing can be read.
TValue Length(std::string_view value) noexcept {
  TCursor cur(value);
  TValue v;
  if (!ReadNumberWithUnit(cur.c, cur.end, false, v)) v.SetValue(0, TUnitType::utNumber);
  return v;
}

// The number as written, its unit ignored.
double RawNumber(std::string_view value) noexcept { return Length(value).rawVal; }

// All numbers of the value, commas allowed between them.
std::vector<double> NumberList(std::string_view value) {
  std::vector<double> list;
  TCursor cur(value);
  double v = 0;
  while (NumberFollows(cur.c, cur.end, true) && ReadNumber(cur.c, cur.end, true, v)) {
    list.push_back(v);
  }
  return list;
}

bool IsAsciiLetter(char ch) noexcept { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

// The first run of letters after optional whitespace and one comma.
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

constexpr std::uint32_t WholeKeyword(std::string_view value) noexcept { return NameHash(value); }

bool StartsWithNoCase(std::string_view value, std::string_view prefix) noexcept {
  return value.size() >= prefix.size() && SameTextAscii(value.substr(0, prefix.size()), prefix);
}

// Colour into an existing value (its alpha is kept by a colour without one).
void ColorInto(std::string_view value, TColor32& color) noexcept {
  TColor32 c = color;
  if (ReadColor(value, c)) color = c;
}

// fill-opacity and flood-opacity of flood primitives, stop-opacity: the
// opacity becomes the colour's alpha byte.
void OpacityIntoColor(std::string_view value, TColor32& c) noexcept {
  if (c == 0) {
    c = 0x00010101;  // transparent, but not the colour none
    return;
  }
  if (c == ColorUnset) c = 0;
  double n = 0;
  if (!TryNumber(value, n)) return;
  const TColor32 rgb = c & 0x00FFFFFFu;
  if (n <= 0) {
    c = c != 0 ? rgb : 0x00010101;
  } else if (n < 1) {
    c = rgb | (static_cast<TColor32>(std::nearbyint(n * 255)) << 24);
  } else {
    c = rgb | 0xFF000000u;
  }
}

double Clamp01(double v) noexcept { return std::clamp(v, 0.0, 1.0); }

// Four numbers (the second to fourth may follow commas); all 0 when one is missing.
// "[defer] <align> [meet|slice]"; an unreadable value keeps the default.
void ReadAspectRatio(TSvgElement& el, std::string_view value) noexcept {
  std::size_t pos = 0;
  const auto word = [&]() {
    while (pos < value.size() && (value[pos] == ' ' || value[pos] == '\t' || value[pos] == '\n' ||
                                  value[pos] == '\r'))
      ++pos;
    const std::size_t start = pos;
    while (pos < value.size() && !(value[pos] == ' ' || value[pos] == '\t' || value[pos] == '\n' ||
                                   value[pos] == '\r'))
      ++pos;
    return value.substr(start, pos - start);
  };
  std::string_view align = word();
  if (align == "defer") align = word();
  int x = 1, y = 1;
  if (align == "none") {
    x = -1;
  } else if (align.size() == 8 && align[0] == 'x' && align[4] == 'Y') {
    const auto axis = [](std::string_view s) {
      return s == "Min" ? 0 : s == "Mid" ? 1 : s == "Max" ? 2 : -2;
    };
    x = axis(align.substr(1, 3));
    y = axis(align.substr(5, 3));
    if (x < 0 || y < 0) return;
  } else {
    return;
  }
  const std::string_view mode = word();
  if (!mode.empty() && mode != "meet" && mode != "slice") return;
  el.alignX = x;
  el.alignY = y;
  el.slice = mode == "slice";
}

TRectWH ViewBox(std::string_view value) noexcept {
  TCursor cur(value);
  double v[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    if (!ReadNumber(cur.c, cur.end, i > 0, v[i])) return TRectWH{};
  }
  return TRectWH{v[0], v[1], v[2], v[3]};
}

void SetFontWeight(TSVGFontInfo& font, std::string_view value) noexcept {
  double n = 0;
  if (TryNumber(value, n)) {
    if (std::isfinite(n) && std::abs(n) < 1e9) font.weight = static_cast<std::int32_t>(std::nearbyint(n));
    return;
  }
  switch (Keyword(value)) {
    case NameHash("bold"): font.weight = 600; break;
    case NameHash("normal"): font.weight = 400; break;
    case NameHash("bolder"): font.weight = font.weight < 0 ? 600 : std::min(font.weight + 200, 900); break;
    case NameHash("lighter"): font.weight = font.weight < 0 ? 200 : std::max(font.weight - 200, 0); break;
    default: break;
  }
}

bool IsFontWordByte(char ch) noexcept {
  return IsAsciiLetter(ch) || (ch >= '0' && ch <= '9') || ch == '-' || ch == '_' || ch == ':';
}

// font: "italic bold 12px serif" and the like, word by word.
void ApplyFontShorthand(TSVGFontInfo& font, std::string_view value) {
  TCursor cur(value);
  for (;;) {
    SkipBlanks(cur.c, cur.end);
    if (cur.c >= cur.end || std::string_view(cur.c, static_cast<std::size_t>(cur.end - cur.c)) == ";") {
      return;
    }
    if (NumberFollows(cur.c, cur.end, true)) {
      double size = 0;
      if (ReadNumber(cur.c, cur.end, true, size)) {
        font.size = size;
        continue;
      }
    }
    if (cur.c >= cur.end) return;
    const char* start = cur.c++;
    while (cur.c < cur.end && IsFontWordByte(*cur.c)) ++cur.c;
    switch (NameHash(std::string_view(start, static_cast<std::size_t>(cur.c - start)))) {
      case NameHash("italic"): font.italic = TSvgItalicSyle::sfsItalic; break;
      case NameHash("normal"):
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
    if (e - b >= 2 && (entry[b] == '\'' || entry[b] == '"') && entry[e - 1] == entry[b]) {
      font.familyNames.emplace_back(entry.substr(b + 1, e - b - 2));
    } else {
      font.familyNames.emplace_back(entry);
    }
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }

  TCursor cur(value);
  for (;;) {
    while (cur.c < cur.end &&
           (static_cast<unsigned char>(*cur.c) <= 32 || *cur.c == ',' || *cur.c == '\'')) {
      ++cur.c;
    }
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

void ApplyTransform(TMatrixD& matrix, std::string_view value) {
  const TMatrixD m = ReadTransform(value);
  engine::vector::PrependMatrix(m, matrix);
}

template <class T>
T* As(TBaseElement& el) noexcept {
  return dynamic_cast<T*>(&el);
}

}  // namespace

void ApplyAttribute(TBaseElement& el, const TSvgAttrib& attrib) {
  using namespace names;
  const std::string_view value = attrib.value;
  const std::uint32_t name = el.NameHashOf();
  TDrawData& dd = el.fDrawData;
  TSVGFontInfo& font = dd.fontInfo;

  switch (attrib.hash) {
    // ---- Structure and geometry ----
    case NameHash("id"):
      el.fId = std::string(value);
      if (el.fReader) el.fReader->IdList().AddOrIgnore(value, &el);
      break;
    case NameHash("d"):
      if (auto* p = As<TPathElement>(el)) p->fSvgPaths->Parse(value);
      break;
    case NameHash("points"):
      if (auto* p = As<TPolyElement>(el)) {
        p->path.clear();
        TCursor cur(value);
        double x = 0, y = 0;
        while (NumberFollows(cur.c, cur.end, true) && ReadNumber(cur.c, cur.end, true, x) &&
               ReadNumber(cur.c, cur.end, true, y)) {
          p->path.push_back({x, y});
        }
      }
      break;
    case NameHash("href"):
    case NameHash("xlink:href"):
      if (name == kFeImage) {
        static_cast<TFeImageElement&>(el).refEl = ReadUrlRef(value);
      } else if (name == kImage) {
        static_cast<TImageElement&>(el).fRefEl = ReadUrlRef(value);
      } else if (name == kTextPath) {
        static_cast<TTextPathElement&>(el).pathEl = ReadUrlRef(value);
        el.NoteReference();
      } else if (name == kUse) {
        static_cast<TUseElement&>(el).fRefEl = ReadUrlRef(value);
        el.NoteReference();
      } else if (auto* f = As<TFillElement>(el)) {
        f->refEl = ReadUrlRef(value);
        el.NoteReference();
      }
      break;
    case NameHash("preserveAspectRatio"):
      if (name == kSvg) ReadAspectRatio(static_cast<TSvgElement&>(el), value);
      break;
    case NameHash("viewBox"):
      if (name == kSvg) {
        static_cast<TSvgElement&>(el).viewboxWH = ViewBox(value);
      } else if (name == kSymbol) {
        static_cast<TSymbolElement&>(el).viewboxWH = ViewBox(value);
      } else if (name == kMarker) {
        static_cast<TMarkerElement&>(el).markerBoxWH = ViewBox(value);
      } else if (auto* p = As<TPatternElement>(el)) {
        p->pattBoxWH = ViewBox(value);
      }
      break;
    case NameHash("x"):
    case NameHash("x1"):
      if (name == kLine) {
        static_cast<TLineElement&>(el).path[0].X = RawNumber(value);
      } else if (name == kLinearGradient) {
        static_cast<TLinGradElement&>(el).startPt.X = Length(value);
      } else {
        el.elRectWH.left = Length(value);
      }
      break;
    case NameHash("y"):
    case NameHash("y1"):
      if (name == kLine) {
        static_cast<TLineElement&>(el).path[0].Y = RawNumber(value);
      } else if (name == kLinearGradient) {
        static_cast<TLinGradElement&>(el).startPt.Y = Length(value);
      } else {
        el.elRectWH.top = Length(value);
      }
      break;
    case NameHash("x2"):
      if (name == kLine) {
        static_cast<TLineElement&>(el).path[1].X = RawNumber(value);
      } else if (name == kLinearGradient) {
        static_cast<TLinGradElement&>(el).endPt.X = Length(value);
      }
      break;
    case NameHash("y2"):
      if (name == kLine) {
        static_cast<TLineElement&>(el).path[1].Y = RawNumber(value);
      } else if (name == kLinearGradient) {
        static_cast<TLinGradElement&>(el).endPt.Y = Length(value);
      }
      break;
    case NameHash("width"):
    case NameHash("markerWidth"):
      el.elRectWH.width = Length(value);
      break;
    case NameHash("height"):
    case NameHash("markerHeight"):
      el.elRectWH.height = Length(value);
      break;
    case NameHash("cx"):
      if (name == kCircle) {
        static_cast<TCircleElement&>(el).centerPt.X = Length(value);
      } else if (name == kEllipse) {
        static_cast<TEllipseElement&>(el).centerPt.X = Length(value);
      } else if (name == kRadialGradient) {
        static_cast<TRadGradElement&>(el).C.X = Length(value);
      }
      break;
    case NameHash("cy"):
      if (name == kCircle) {
        static_cast<TCircleElement&>(el).centerPt.Y = Length(value);
      } else if (name == kEllipse) {
        static_cast<TEllipseElement&>(el).centerPt.Y = Length(value);
      } else if (name == kRadialGradient) {
        static_cast<TRadGradElement&>(el).C.Y = Length(value);
      }
      break;
    case NameHash("r"):
    case NameHash("rx"):
    case NameHash("refX"):
      if (name == kRect) {
        static_cast<TRectElement&>(el).radius.X = Length(value);
      } else if (name == kCircle) {
        static_cast<TCircleElement&>(el).radius = Length(value);
      } else if (name == kEllipse) {
        static_cast<TEllipseElement&>(el).radius.X = Length(value);
      } else if (name == kRadialGradient) {
        auto& g = static_cast<TRadGradElement&>(el);
        g.radius.X = Length(value);
        g.radius.Y = g.radius.X;
      } else if (name == kMarker) {
        static_cast<TMarkerElement&>(el).refPt.X = Length(value);
      }
      break;
    case NameHash("ry"):
    case NameHash("refY"):
      if (name == kRect) {
        static_cast<TRectElement&>(el).radius.Y = Length(value);
      } else if (name == kEllipse) {
        static_cast<TEllipseElement&>(el).radius.Y = Length(value);
      } else if (name == kMarker) {
        static_cast<TMarkerElement&>(el).refPt.Y = Length(value);
      }
      break;
    case NameHash("dx"):
      if (name == kFeOffset) {
        static_cast<TFeOffsetElement&>(el).offset.X = Length(value);
      } else if (name == kFeDropShadow) {
        static_cast<TFeDropShadowElement&>(el).offset.X = Length(value);
      } else if (name == kText || name == kTSpan) {
        static_cast<TTextElement&>(el).offset.X = Length(value);
      }
      break;
    case NameHash("dy"):
      if (name == kFeOffset) {
        static_cast<TFeOffsetElement&>(el).offset.Y = Length(value);
      } else if (name == kFeDropShadow) {
        static_cast<TFeDropShadowElement&>(el).offset.Y = Length(value);
      } else if (name == kText || name == kTSpan) {
        static_cast<TTextElement&>(el).offset.Y = Length(value);
      }
      break;
    case NameHash("fx"):
      if (auto* g = As<TRadGradElement>(el)) g->F.X = Length(value);
      break;
    case NameHash("fy"):
      if (auto* g = As<TRadGradElement>(el)) g->F.Y = Length(value);
      break;
    case NameHash("transform"):
    case NameHash("patternTransform"):
      ApplyTransform(dd.matrix, value);
      break;
    case NameHash("gradientTransform"):
      if (As<TGradientElement>(el)) ApplyTransform(dd.matrix, value);
      break;

    // ---- Paint, visibility and references ----
    case NameHash("color"): {
      TColor32 c = ColorUnset;
      ColorInto(value, c);
      dd.currentColor = c;
      if (el.fReader && c != ColorUnset) el.fReader->currentColor = c;
      break;
    }
    case NameHash("fill"):
    case NameHash("flood-color"):
      if (name == kFeFlood) {
        ColorInto(value, static_cast<TFeFloodElement&>(el).floodColor);
      } else if (name == kFeDropShadow) {
        ColorInto(value, static_cast<TFeDropShadowElement&>(el).floodColor);
      } else if (StartsWithNoCase(value, "url(")) {
        dd.fillEl = ReadUrlRef(value);
        el.NoteReference();
      } else {
        ColorInto(value, dd.fillColor);
      }
      break;
    case NameHash("fill-opacity"):
    case NameHash("flood-opacity"):
      if (name == kFeFlood) {
        OpacityIntoColor(value, static_cast<TFeFloodElement&>(el).floodColor);
      } else if (name == kFeDropShadow) {
        OpacityIntoColor(value, static_cast<TFeDropShadowElement&>(el).floodColor);
      } else {
        dd.fillOpacity = Clamp01(Number(value));
      }
      break;
    case NameHash("fill-rule"):
      dd.fillRule = !value.empty() && LowerAscii(value.front()) == 'e' ? TFillRule::frEvenOdd
                                                                       : TFillRule::frNonZero;
      break;
    case NameHash("clip-rule"):
      dd.clipRule = !value.empty() && LowerAscii(value.front()) == 'e' ? TFillRule::frEvenOdd
                                                                       : TFillRule::frNonZero;
      break;
    case NameHash("stroke"):
      if (StartsWithNoCase(value, "url(")) {
        dd.strokeEl = ReadUrlRef(value);
        el.NoteReference();
      } else if (StartsWithNoCase(value, "currentcolor")) {
        dd.strokeColor = ColorCurrent;
      } else {
        ColorInto(value, dd.strokeColor);
      }
      break;
    case NameHash("stroke-width"):
      dd.strokeWidth = Length(value);
      break;
    case NameHash("stroke-opacity"):
      dd.strokeOpacity = Clamp01(Number(value));
      break;
    case NameHash("stroke-linecap"):
      switch (Keyword(value)) {
        case NameHash("butt"): dd.strokeCap = TEndCap::ecButt; break;
        case NameHash("square"): dd.strokeCap = TEndCap::ecSquare; break;
        case NameHash("round"): dd.strokeCap = TEndCap::ecRound; break;
        default: break;
      }
      break;
    case NameHash("stroke-linejoin"):
      switch (Keyword(value)) {
        case NameHash("miter"): dd.strokeJoin = TJoinStyle::jsMiter; break;
        case NameHash("round"): dd.strokeJoin = TJoinStyle::jsRound; break;
        // The stroker's butt join is the bevel (its square join reaches half
        // the width beyond the corner).
        case NameHash("bevel"): dd.strokeJoin = TJoinStyle::jsButt; break;
        default: break;
      }
      break;
    case NameHash("stroke-miterlimit"):
      dd.strokeMitLim = Number(value);
      break;
    case NameHash("stroke-dasharray"): {
      // A later record replaces the list; "none" is the pattern of no length,
      // which strokes solid and overrides an inherited pattern.
      std::vector<double> list = NumberList(value);
      if (!list.empty()) {
        dd.dashArray = std::move(list);
      } else if (Keyword(value) == NameHash("none")) {
        dd.dashArray = {0};
      }
      break;
    }
    case NameHash("stroke-dashoffset"):
      dd.dashOffset = Number(value, true);
      break;
    case NameHash("opacity"): {
      double n = 0;
      if (TryNumber(value, n) && !std::isnan(n)) {
        dd.opacity = static_cast<std::int32_t>(std::nearbyint(Clamp01(n) * 255));
      }
      break;
    }
    case NameHash("display"):
      if (WholeKeyword(value) == NameHash("none")) dd.visible = false;
      break;
    case NameHash("visibility"):
      switch (WholeKeyword(value)) {
        case NameHash("hidden"):
        case NameHash("collapse"): dd.visible = false; break;
        case NameHash("visible"): dd.visible = true; break;
        default: break;
      }
      break;
    case NameHash("clip-path"):
      dd.clipElRef = ReadUrlRef(value);
      el.NoteReference();
      break;
    case NameHash("mask"):
      if (As<TShapeElement>(el)) {
        dd.maskElRef = ReadUrlRef(value);
        el.NoteReference();
      }
      break;
    case NameHash("filter"):
      if (As<TShapeElement>(el)) {
        dd.filterElRef = ReadUrlRef(value);
        el.NoteReference();
      }
      break;
    case NameHash("marker-start"):
      if (As<TShapeElement>(el)) {
        dd.markerStart = ReadUrlRef(value);
        el.NoteReference();
      }
      break;
    case NameHash("marker-mid"):
      if (As<TShapeElement>(el)) {
        dd.markerMiddle = ReadUrlRef(value);
        el.NoteReference();
      }
      break;
    case NameHash("marker-end"):
      if (As<TShapeElement>(el)) {
        dd.markerEnd = ReadUrlRef(value);
        el.NoteReference();
      }
      break;

    // ---- Text ----
    case NameHash("font"):
      ApplyFontShorthand(font, value);
      break;
    case NameHash("font-family"):
      ApplyFontFamily(font, value);
      break;
    case NameHash("font-size"): {
      double n = 0;
      if (TryNumber(value, n)) font.size = n;
      break;
    }
    case NameHash("font-style"):
      font.italic = WholeKeyword(value) == NameHash("italic") ? TSvgItalicSyle::sfsItalic
                                                              : TSvgItalicSyle::sfsNone;
      break;
    case NameHash("font-weight"):
      SetFontWeight(font, value);
      break;
    case NameHash("letter-spacing"):
      font.spacing = Number(value);
      break;
    case NameHash("text-anchor"):
      switch (WholeKeyword(value)) {
        case NameHash("middle"): font.align = TSvgTextAlign::staCenter; break;
        case NameHash("end"): font.align = TSvgTextAlign::staRight; break;
        case NameHash("justify"): font.align = TSvgTextAlign::staJustify; break;
        default: font.align = TSvgTextAlign::staLeft; break;
      }
      break;
    case NameHash("text-decoration"):
      switch (WholeKeyword(value)) {
        case NameHash("underline"): font.decoration = TFontDecoration::fdUnderline; break;
        case NameHash("line-through"): font.decoration = TFontDecoration::fdStrikeThrough; break;
        default: font.decoration = TFontDecoration::fdNone; break;
      }
      break;
    case NameHash("textLength"):
      font.textLength = Number(value);
      break;
    case NameHash("baseline-shift"):
      switch (Keyword(value)) {
        case NameHash("sub"): font.baseShift.SetValue(-50, TUnitType::utPercent); break;
        case NameHash("super"): font.baseShift.SetValue(50, TUnitType::utPercent); break;
        case NameHash("baseline"): font.baseShift.SetValue(0, TUnitType::utPixel); break;
        default: font.baseShift = Length(value); break;
      }
      break;

    // ---- Gradients, patterns, markers ----
    case NameHash("gradientUnits"):
    case NameHash("patternUnits"):
      if (auto* f = As<TFillElement>(el)) f->units = WholeKeyword(value);
      break;
    case NameHash("spreadMethod"):
      if (auto* g = As<TGradientElement>(el)) {
        switch (Keyword(value)) {
          case NameHash("pad"): g->spreadMethod = TGradientFillStyle::gfsClamp; g->spreadGiven = true; break;
          case NameHash("reflect"): g->spreadMethod = TGradientFillStyle::gfsMirror; g->spreadGiven = true; break;
          case NameHash("repeat"): g->spreadMethod = TGradientFillStyle::gfsRepeat; g->spreadGiven = true; break;
          default: break;
        }
      }
      break;
    case NameHash("offset"):
      if (auto* s = As<TGradStopElement>(el)) s->offset = Length(value).GetValue(1, s->FractionLimit());
      break;
    case NameHash("stop-color"):
      if (auto* s = As<TGradStopElement>(el)) {
        // An unreadable value leaves ColorUnset (black when the stops are
        // collected).
        TColor32 c = s->color;
        if (!ReadColor(value, c)) c = ColorUnset;
        if (c == ColorCurrent && el.fReader) c = el.fReader->currentColor;
        s->color = c;
      }
      break;
    case NameHash("stop-opacity"):
      if (auto* s = As<TGradStopElement>(el)) {
        double n = 0;
        if (TryNumber(value, n)) s->opacity = Clamp01(n);
      }
      break;
    case NameHash("clipPathUnits"):
      if (auto* c = As<TClipPathElement>(el)) c->units = WholeKeyword(value);
      break;
    case NameHash("maskUnits"):
      if (auto* m = As<TMaskElement>(el)) m->units = WholeKeyword(value);
      break;
    case NameHash("maskContentUnits"):
      if (auto* m = As<TMaskElement>(el)) m->contentUnits = WholeKeyword(value);
      break;
    case NameHash("patternContentUnits"):
      if (auto* p = As<TPatternElement>(el)) p->contentUnits = WholeKeyword(value);
      break;
    case NameHash("orient"):
      if (auto* m = As<TMarkerElement>(el)) {
        const std::uint32_t k = WholeKeyword(value);
        if (k == NameHash("auto-start-reverse")) {
          m->autoStartReverse = true;
          m->orientAuto = true;
        } else if (k == NameHash("auto")) {
          m->orientAuto = true;
        } else {
          // An angle: degrees, or with the unit deg or rad.
          TValue a = Length(value);
          if (a.IsValid()) m->orientAngle = a.GetValue(1, 0) * std::numbers::pi / 180;
        }
      }
      break;
    case NameHash("markerUnits"):
      if (auto* m = As<TMarkerElement>(el)) m->userSpaceUnits = WholeKeyword(value) == NameHash("userSpaceOnUse");
      break;

    // ---- Filter primitives ----
    case NameHash("in"):
      if (auto* f = As<TFeBaseElement>(el)) f->in1 = std::string(value);
      break;
    case NameHash("in2"):
      if (auto* f = As<TFeBaseElement>(el)) f->in2 = std::string(value);
      break;
    case NameHash("result"):
      if (auto* f = As<TFeBaseElement>(el)) f->res = ReadUrlRef(value);
      break;
    case NameHash("operator"):
      if (auto* f = As<TFeCompositeElement>(el)) {
        switch (WholeKeyword(value)) {
          case NameHash("over"): f->compositeOp = TCompositeOp::coOver; break;
          case NameHash("in"): f->compositeOp = TCompositeOp::coIn; break;
          case NameHash("out"): f->compositeOp = TCompositeOp::coOut; break;
          case NameHash("atop"): f->compositeOp = TCompositeOp::coAtop; break;
          case NameHash("xor"): f->compositeOp = TCompositeOp::coXOR; break;
          case NameHash("arithmetic"): f->compositeOp = TCompositeOp::coArithmetic; break;
          default: break;
        }
      }
      break;
    case NameHash("k1"):
      if (auto* f = As<TFeCompositeElement>(el)) f->fourKs[0] = Number(value);
      break;
    case NameHash("k2"):
      if (auto* f = As<TFeCompositeElement>(el)) f->fourKs[1] = Number(value);
      break;
    case NameHash("k3"):
      if (auto* f = As<TFeCompositeElement>(el)) f->fourKs[2] = Number(value);
      break;
    case NameHash("k4"):
      if (auto* f = As<TFeCompositeElement>(el)) f->fourKs[3] = Number(value);
      break;
    case NameHash("values"):
      if (auto* f = As<TFeColorMatrixElement>(el)) {
        std::vector<double> list = NumberList(value);
        if (list.size() < 20) {
          list.clear();
        } else {
          list.resize(20);
        }
        f->values = std::move(list);
      }
      break;
    case NameHash("type"):
      if (auto* f = As<TFeComponentTransferChild>(el)) {
        switch (value.empty() ? '\0' : LowerAscii(value.front())) {
          case 'd': f->funcType = TFuncType::ftDiscrete; break;
          case 'g': f->funcType = TFuncType::ftGamma; break;
          case 'l': f->funcType = TFuncType::ftLinear; break;
          case 't': f->funcType = TFuncType::ftTable; break;
          default: f->funcType = TFuncType::ftIdentity; break;
        }
      }
      break;
    case NameHash("tableValues"):
      if (auto* f = As<TFeComponentTransferChild>(el)) f->tableValues = NumberList(value);
      break;
    case NameHash("slope"):
      if (auto* f = As<TFeComponentTransferChild>(el)) {
        if (!TryNumber(value, f->slope)) f->slope = 1;
      }
      break;
    case NameHash("intercept"):
      if (auto* f = As<TFeComponentTransferChild>(el)) {
        if (!TryNumber(value, f->intercept)) f->intercept = 1;
      }
      break;
    case NameHash("stdDeviation"): {
      double* stdDev = nullptr;
      if (name == kFeGaussianBlur) stdDev = &static_cast<TFeGaussElement&>(el).stdDev;
      if (name == kFeDropShadow) stdDev = &static_cast<TFeDropShadowElement&>(el).stdDev;
      if (stdDev) {
        const double n = Number(value);
        if (n >= 0 && n <= 100) *stdDev = n;
      }
      break;
    }
    case NameHash("specularExponent"):
      if (auto* f = As<TFeSpecLightElement>(el)) {
        const double n = Number(value);
        if (n > 0 && n < 100) f->exponent = n;
      }
      break;
    case NameHash("z"):
      if (auto* f = As<TFePointLightElement>(el)) f->z = Number(value);
      break;
    default:
      break;
  }
}

}  // namespace engine::svg
