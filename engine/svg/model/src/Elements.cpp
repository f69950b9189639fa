/*
 * Builds the typed element tree from the parsed XML and then completes the gradients and patterns
 * in it. For a named XML child, the parent picks a class by name hash, stores the new element in
 * its own child list, applies its attributes and then lets it read its content, so constructors
 * hold only start values that attributes may overwrite. Elements take the reader and their depth
 * from the parent; the reader looks up ids and collects warnings and referrers. Once the tree
 * stands and its ids can be found, LinkPaintServers passes missing values along href chains.
 */
#include <engine/svg/Elements.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_set>

#include <engine/svg/Attributes.h>
#include <engine/svg/SvgReader.h>
#include <engine/svg/XmlParser.h>
#include <engine/vector/Matrix.h>

#include <engine/svg/ElementNames.h>

namespace engine::svg {

namespace {

template <class T>
std::unique_ptr<TBaseElement> Make(TBaseElement* parent, const TSvgXmlEl* xmlEl) {
  return std::make_unique<T>(parent, xmlEl);
}

// Gives an explicit zero, which counts as a given value, unlike the not-given state that Init
// leaves and that the IsValid tests look for.
TValue ZeroNumber() noexcept {
  TValue v;
  v.SetValue(0, TUnitType::utNumber);
  return v;
}

// FractionLimit's test of one parent length: percentages and plain numbers
// below 1 in magnitude mean the children's plain numbers are fractions too.
bool IsFractionLength(const TValue& v) noexcept {
  return v.unitType == TUnitType::utPercent ||
         (v.unitType == TUnitType::utNumber && std::abs(v.rawVal) < 1);
}

}  // namespace

// ---- TBaseElement -------------------------------------------------------------

TBaseElement::TBaseElement(TBaseElement* parent, const TSvgXmlEl* xmlEl)
    : fParent(parent), fXmlEl(xmlEl), fNameHash(xmlEl ? xmlEl->hash : 0) {
  elRectWH.Init();
  // Without a reader, NoteReference and WarnDepthCut do nothing and FindReferencedElement returns
  // null, so the reader has to be in place on an element before its children are constructed.
  if (parent) {
    fReader = parent->fReader;
    fDepth = parent->fDepth + 1;
  }
}

TBaseElement::~TBaseElement() = default;

void TBaseElement::NoteReference() {
  // The flag is set only when a reader exists, and it keeps an element with several references
  // from being registered more than once.
  if (fNotedReference || !fReader) return;
  fNotedReference = true;
  fReader->NoteReferrer(this);
}

void TBaseElement::ApplyAttributes() {
  if (!fXmlEl) return;
  fXmlEl->ForEachRecord([this](const TSvgAttrib& attrib) { ApplyAttribute(*this, attrib); });
}

// The child is in the list before its attributes are applied. The returned pointer stays valid
// when the list grows, because the list moves the owning pointers and not the elements. An unknown
// name still yields a plain TBaseElement, so its descendants are kept.
TBaseElement* TBaseElement::AddChild(const TSvgXmlEl* xmlChild) {
  std::unique_ptr<TBaseElement> child = CreateKnownElement(xmlChild->hash, this, xmlChild);
  if (!child) child = std::make_unique<TBaseElement>(this, xmlChild);
  TBaseElement* result = child.get();
  fChilds.push_back(std::move(child));
  result->ApplyAttributes();
  return result;
}

// Adds at most one warning per call, and none when nothing is lost: text chunks count as lost
// content only if the caller says so. Callers must have checked fXmlEl for null, since it is
// dereferenced here.
void TBaseElement::WarnDepthCut(bool textChunksCount) const {
  if (!fReader) return;
  for (const auto& xmlChild : fXmlEl->childs) {
    if (xmlChild->IsTextChunk() && !textChunksCount) continue;
    fReader->AddLoadWarning(TSvgWarningKind::wkNestingDepth, "elements nested deeper than " +
                                                                 std::to_string(kMaxModelDepth) +
                                                                 " levels were left out");
    return;
  }
}

bool TBaseElement::ReadContent() {
  if (!fXmlEl) return true;
  // Reading recurses once per level, so this limit also bounds the call stack. Reaching it is not
  // a failure: the element stays, its content is left out and loading goes on.
  if (fDepth >= kMaxModelDepth) {
    WarnDepthCut();
    return true;
  }
  for (const auto& xmlChild : fXmlEl->childs) {
    if (xmlChild->hash == 0) continue;
    TBaseElement* child = AddChild(xmlChild.get());
    // An element without XML children never gets its ReadContent called from here, so an override
    // must not do work that a childless element needs too. A false result ends the reading at
    // every level above.
    if (!xmlChild->childs.empty() && !child->ReadContent()) return false;
  }
  return true;
}

double TBaseElement::FractionLimit() const {
  // The size of an svg viewport, nested or not, says nothing about the units
  // of its content.
  // (svg names exactly the TSvgElement class; the name test spares drawing
  // a dynamic_cast per length resolved.)
  if (!fParent || !fParent->fParent || fParent->NameHashOf() == names::kSvg) return 0;
  const TValue& w = fParent->elRectWH.width;
  // A valid width decides alone; the height is asked only when there is no width. A parent width
  // of 50% or 0.5 gives 1, while a width of 200 gives 0 even beside a height of 0.5.
  if (w.IsValid()) return IsFractionLength(w) ? 1 : 0;
  const TValue& h = fParent->elRectWH.height;
  if (h.IsValid()) return IsFractionLength(h) ? 1 : 0;
  return 0;
}

// Accepts "url(#a)", "#a" and "a" alike, and all three look up "a". An empty reference or a
// missing reader gives null.
TBaseElement* TBaseElement::FindReferencedElement(std::string_view ref) const {
  if (ref.empty() || !fReader) return nullptr;
  if (ref.size() >= 4 && SameTextAscii(ref.substr(0, 4), "url(")) {
    // The count drops the four leading characters and the closing one: "url(#a)" has 7 characters,
    // so 2 are kept, "#a". For a bare "url(" the count wraps round to a huge value, which substr
    // limits to the empty rest.
    ref = ref.substr(4, ref.size() - 5);
  }
  if (!ref.empty() && ref.front() == '#') ref.remove_prefix(1);
  return fReader->IdList().FindElement(ref);
}

// ---- Element factory ------------------------------------------------------------

std::unique_ptr<TBaseElement> CreateKnownElement(std::uint32_t hash, TBaseElement* parent,
                                                 const TSvgXmlEl* xmlEl) {
  using namespace names;
  // This switch fixes which class belongs to which name hash. Code that tests NameHashOf and then
  // uses static_cast, as DecodeBelow does, depends on it, so a changed case must be followed
  // there. Null means an unknown name, and the caller decides: AddChild makes a plain element,
  // text content drops it.
  switch (hash) {
    case kSvg: return Make<TSvgElement>(parent, xmlEl);
    case kDefs: return Make<TDefsElement>(parent, xmlEl);
    case kStyle: return Make<TStyleElement>(parent, xmlEl);
    case kImage: return Make<TImageElement>(parent, xmlEl);
    case kG: return Make<TGroupElement>(parent, xmlEl);
    case kSwitch: return Make<TSwitchElement>(parent, xmlEl);
    case kUse: return Make<TUseElement>(parent, xmlEl);
    case kMask: return Make<TMaskElement>(parent, xmlEl);
    case kSymbol: return Make<TSymbolElement>(parent, xmlEl);
    case kPath: return Make<TPathElement>(parent, xmlEl);
    // Both names share one class; the name hash kept in the element still tells them apart.
    case kPolygon:
    case kPolyline: return Make<TPolyElement>(parent, xmlEl);
    case kLine: return Make<TLineElement>(parent, xmlEl);
    case kCircle: return Make<TCircleElement>(parent, xmlEl);
    case kEllipse: return Make<TEllipseElement>(parent, xmlEl);
    case kRect: return Make<TRectElement>(parent, xmlEl);
    case kText: return Make<TTextElement>(parent, xmlEl);
    case kTSpan: return Make<TTSpanElement>(parent, xmlEl);
    case kTextPath: return Make<TTextPathElement>(parent, xmlEl);
    case kMarker: return Make<TMarkerElement>(parent, xmlEl);
    case kPattern: return Make<TPatternElement>(parent, xmlEl);
    case kRadialGradient: return Make<TRadGradElement>(parent, xmlEl);
    case kLinearGradient: return Make<TLinGradElement>(parent, xmlEl);
    case kStop: return Make<TGradStopElement>(parent, xmlEl);
    case kFilter: return Make<TFilterElement>(parent, xmlEl);
    case kFeBlend: return Make<TFeBlendElement>(parent, xmlEl);
    case kFeImage: return Make<TFeImageElement>(parent, xmlEl);
    case kFeComposite: return Make<TFeCompositeElement>(parent, xmlEl);
    case kFeColorMatrix: return Make<TFeColorMatrixElement>(parent, xmlEl);
    case kFeComponentTransfer: return Make<TFeComponentTransferElement>(parent, xmlEl);
    case kFeFuncR: return Make<TFeFuncRElement>(parent, xmlEl);
    case kFeFuncG: return Make<TFeFuncGElement>(parent, xmlEl);
    case kFeFuncB: return Make<TFeFuncBElement>(parent, xmlEl);
    case kFeFuncA: return Make<TFeFuncAElement>(parent, xmlEl);
    case kFeDiffuseLighting: return Make<TFeDefuseLightElement>(parent, xmlEl);
    case kFeDropShadow: return Make<TFeDropShadowElement>(parent, xmlEl);
    case kFeFlood: return Make<TFeFloodElement>(parent, xmlEl);
    case kFeGaussianBlur: return Make<TFeGaussElement>(parent, xmlEl);
    case kFeMerge: return Make<TFeMergeElement>(parent, xmlEl);
    case kFeMergeNode: return Make<TFeMergeNodeElement>(parent, xmlEl);
    case kFeOffset: return Make<TFeOffsetElement>(parent, xmlEl);
    case kFePointLight: return Make<TFePointLightElement>(parent, xmlEl);
    case kFeSpecularLighting: return Make<TFeSpecLightElement>(parent, xmlEl);
    case kClipPath: return Make<TClipPathElement>(parent, xmlEl);
    default: return nullptr;
  }
}

// ---- Element classes: start values ------------------------------------------------

TRectWH TSvgElement::GetViewbox() const {
  TRectWH vb = viewboxWH;
  // One side that is not positive discards both, and width and height are then taken from the
  // element's own size. Left and Top of the viewBox stay as they are.
  if (vb.Width <= 0 || vb.Height <= 0) {
    // em and ex are taken of the font size (16 when none is given), not of
    // the default document size.
    const double font = fDrawData.fontInfo.size.value_or(16);
    const TValue& w = elRectWH.width;
    const TValue& h = elRectWH.height;
    vb.Width = w.GetValue(w.HasFontUnits() ? font : 300, 0);
    vb.Height = h.GetValue(h.HasFontUnits() ? font : 150, 0);
  }
  return vb;
}

TRectWH TSvgElement::DocumentSize() const {
  const TRectWH vb = GetViewbox();
  // Past this line both viewBox sides are positive and vb equals viewboxWH, so the divisions by
  // vb.Width and vb.Height below cannot be by zero.
  if (viewboxWH.Width <= 0 || viewboxWH.Height <= 0) return {0, 0, vb.Width, vb.Height};
  // A side given as a length (em and ex of the font size, 16 by default); a
  // percentage or a missing side is no length.
  const double font = fDrawData.fontInfo.size.value_or(16);
  const auto length = [font](const TValue& v) -> std::optional<double> {
    if (!v.IsValid() || v.unitType == TUnitType::utPercent) return std::nullopt;
    return v.GetValue(v.HasFontUnits() ? font : 0, 0);
  };
  const std::optional<double> w = length(elRectWH.width);
  const std::optional<double> h = length(elRectWH.height);
  if (w && h) return {0, 0, *w, *h};
  // The missing side follows the viewBox proportions: a viewBox of 200 by 100 with a width of 400
  // gives a height of 400 * 100 / 200 = 200.
  if (w) return {0, 0, *w, *w * vb.Height / vb.Width};
  if (h) return {0, 0, *h * vb.Width / vb.Height, *h};
  return {0, 0, vb.Width, vb.Height};
}

// Maps viewBox coordinates into the rectangle x, y, w, h. The translation sits in row 2 of the
// matrix. An empty viewBox only moves the content, which also avoids dividing by zero sides.
TMatrixD TSvgElement::ViewportMatrix(double x, double y, double w, double h) const noexcept {
  TMatrixD m = engine::vector::IdentityMatrix;
  const TRectWH& vb = viewboxWH;
  if (vb.IsEmpty()) {
    m[2][0] = x;
    m[2][1] = y;
    return m;
  }
  double sx = w / vb.Width;
  double sy = h / vb.Height;
  double dx = 0, dy = 0;
  // A negative alignX keeps separate scales for the two axes, so the content is stretched.
  // Otherwise both use one scale: the larger with slice, which covers the rectangle, or the
  // smaller, which fits inside it.
  if (alignX >= 0) {
    sx = sy = slice ? std::max(sx, sy) : std::min(sx, sy);
    // An alignment of 0, 1 or 2 puts none, half or all of the spare room before the content. A 100
    // by 50 viewBox in a 200 by 200 area scales by 2, leaving 100 in height, so alignY 1 gives dy
    // = 50. With slice the scale is 4 and alignX 1 gives dx = -100, cutting both sides equally.
    dx = (w - vb.Width * sx) * alignX / 2;
    dy = (h - vb.Height * sy) * alignY / 2;
  }
  m[0][0] = sx;
  m[1][1] = sy;
  // Subtracting the scaled viewBox origin brings the viewBox corner, wherever it lies, to x + dx;
  // the next line does the same for y.
  m[2][0] = x + dx - vb.Left * sx;
  m[2][1] = y + dy - vb.Top * sy;
  return m;
}

TDefsElement::TDefsElement(TBaseElement* parent, const TSvgXmlEl* xmlEl)
    : TBaseElement(parent, xmlEl) {
  fDrawData.visible = false;
}

TStyleElement::TStyleElement(TBaseElement* parent, const TSvgXmlEl* xmlEl)
    : TBaseElement(parent, xmlEl) {
  fDrawData.visible = false;
}

TImageElement::~TImageElement() = default;

TShapeElement::TShapeElement(TBaseElement* parent, const TSvgXmlEl* xmlEl)
    : TBaseElement(parent, xmlEl) {
  // Base constructors run first, so classes derived from this one that must start hidden, such as
  // symbol, marker and clipPath, set the flag back to false in their own bodies.
  fDrawData.visible = true;
}

TSymbolElement::TSymbolElement(TBaseElement* parent, const TSvgXmlEl* xmlEl)
    : TShapeElement(parent, xmlEl) {
  fDrawData.visible = false;
}

TPathElement::TPathElement(TBaseElement* parent, const TSvgXmlEl* xmlEl)
    : TShapeElement(parent, xmlEl), fSvgPaths(std::make_unique<TSvgPath>()) {}

TPathElement::~TPathElement() = default;

TLineElement::TLineElement(TBaseElement* parent, const TSvgXmlEl* xmlEl)
    : TShapeElement(parent, xmlEl), path(2, TPointD{0, 0}) {}

TCircleElement::TCircleElement(TBaseElement* parent, const TSvgXmlEl* xmlEl)
    : TShapeElement(parent, xmlEl) {
  centerPt.Init();
  radius.Init();
}

TEllipseElement::TEllipseElement(TBaseElement* parent, const TSvgXmlEl* xmlEl)
    : TShapeElement(parent, xmlEl) {
  centerPt.Init();
  radius.Init();
}

TRectElement::TRectElement(TBaseElement* parent, const TSvgXmlEl* xmlEl)
    : TShapeElement(parent, xmlEl) {
  radius.Init();
  elRectWH.width.SetValue(100, TUnitType::utPercent);
  elRectWH.height.SetValue(100, TUnitType::utPercent);
}

TTextElement::TTextElement(TBaseElement* parent, const TSvgXmlEl* xmlEl)
    : TShapeElement(parent, xmlEl) {
  offset.Init();
  hasPaths = false;
}

TTSpanElement::TTSpanElement(TBaseElement* parent, const TSvgXmlEl* xmlEl)
    : TTextElement(parent, xmlEl) {
  fDrawData.fontInfo.decoration = TFontDecoration::fdUndefined;
  fDrawData.fontInfo.baseShift = ZeroNumber();
  currentPt = TPointD{ValueUnset, ValueUnset};
}

TSubtextElement::TSubtextElement(TBaseElement* parent, const TSvgXmlEl* xmlEl)
    : TShapeElement(parent, xmlEl) {
  hasPaths = true;
  if (parent) {
    // Copies the parent's style as it is at this moment, so the parent's attributes must already
    // be applied; both AddChild and the text reader do that before reading content. The matrix is
    // reset because the copy holds the parent's own transform, which is not the run's.
    fDrawData = parent->fDrawData;
    fDrawData.matrix = engine::vector::IdentityMatrix;
    // The copied references are resolved for the run too.
    if (parent->NotedReference()) NoteReference();
  }
  if (xmlEl) text = xmlEl->text;
}

TMarkerElement::TMarkerElement(TBaseElement* parent, const TSvgXmlEl* xmlEl)
    : TShapeElement(parent, xmlEl) {
  fDrawData.visible = false;
}

TRadGradElement::TRadGradElement(TBaseElement* parent, const TSvgXmlEl* xmlEl)
    : TGradientElement(parent, xmlEl) {
  radius.Init();
  F.Init();
  C.Init();
}

TLinGradElement::TLinGradElement(TBaseElement* parent, const TSvgXmlEl* xmlEl)
    : TGradientElement(parent, xmlEl) {
  startPt.Init();
  endPt.Init();
}

TPatternElement::TPatternElement(TBaseElement* parent, const TSvgXmlEl* xmlEl)
    : TFillElement(parent, xmlEl) {
  pattBoxWH.Width = ValueUnset;
  pattBoxWH.Height = ValueUnset;
  fDrawData.visible = false;
}

TGradStopElement::TGradStopElement(TBaseElement* parent, const TSvgXmlEl* xmlEl)
    : TBaseElement(parent, xmlEl) {}

TFilterElement::TFilterElement(TBaseElement* parent, const TSvgXmlEl* xmlEl)
    : TBaseElement(parent, xmlEl) {
  fDrawData.visible = false;
}

TFeImageElement::~TFeImageElement() = default;

TFeCompositeElement::TFeCompositeElement(TBaseElement* parent, const TSvgXmlEl* xmlEl)
    : TFeBaseElement(parent, xmlEl) {
  fourKs.fill(ValueUnset);
}

TFeDropShadowElement::TFeDropShadowElement(TBaseElement* parent, const TSvgXmlEl* xmlEl)
    : TFeBaseElement(parent, xmlEl) {
  offset.X = ZeroNumber();
  offset.Y = ZeroNumber();
}

TClipPathElement::TClipPathElement(TBaseElement* parent, const TSvgXmlEl* xmlEl)
    : TShapeElement(parent, xmlEl) {
  fDrawData.visible = false;
}

// ---- Text content -------------------------------------------------------------------

bool TTextElement::ReadContent() {
  if (!fXmlEl) return true;
  if (Depth() >= kMaxModelDepth) {
    // Text chunks would have become runs here, so they count as lost content, unlike in the base
    // version.
    WarnDepthCut(true);
    return true;
  }
  for (const auto& xmlChild : fXmlEl->childs) {
    if (xmlChild->IsTextChunk()) {
      fChilds.push_back(std::make_unique<TSubtextElement>(this, xmlChild.get()));
      continue;
    }
    std::unique_ptr<TBaseElement> child = CreateKnownElement(xmlChild->hash, this, xmlChild.get());
    if (!child) continue;  // unknown names inside text are dropped with their content
    TBaseElement* el = child.get();
    fChilds.push_back(std::move(child));
    el->ApplyAttributes();
    if (!el->ReadContent()) return false;
  }
  return true;
}

// ---- Paint servers ------------------------------------------------------------------

bool TGradientElement::ReadContent() {
  // The base call comes first because it creates the stop children and applies their attributes,
  // which the loop then reads. Only direct children are looked at.
  if (!TFillElement::ReadContent()) return false;
  for (const auto& child : fChilds) {
    if (const auto* stop = dynamic_cast<const TGradStopElement*>(child.get())) {
      // The colour keeps its own alpha; stop-opacity multiplies it.
      TColor32 color = stop->color == ColorUnset ? 0xFF000000 : stop->color;
      // Alpha is the top byte of the colour. An opaque colour with opacity 0.5 gives 255 * 0.5 =
      // 127.5, which nearbyint turns into 128 in the default rounding mode, so the byte becomes
      // 0x80.
      const double alpha = ((color >> 24) & 0xFF) * std::clamp(stop->opacity, 0.0, 1.0);
      color = (color & 0x00FFFFFFu) | (static_cast<TColor32>(std::nearbyint(alpha)) << 24);
      AddColorStop(color, stop->offset);
    }
  }
  return true;
}

void TGradientElement::AddColorStop(TColor32 color, double offset) {
  // Keeps the offsets from ever decreasing: a stop at 0.4 after one at 0.6 is stored at 0.6. The
  // clamp below then holds them within 0 to 1.
  if (!stops.empty() && stops.back().offset > offset) offset = stops.back().offset;
  stops.push_back({std::clamp(offset, 0.0, 1.0), color});
}

// Copies from this gradient into other, filling only what other lacks. Units of 0, an empty stop
// list and an identity matrix count as not given.
void TGradientElement::AssignTo(TGradientElement& other) const {
  if (other.units == 0) other.units = units;
  if (other.stops.empty()) other.stops = stops;
  if (!other.spreadGiven) {
    other.spreadMethod = spreadMethod;
    // Passing the flag on with the value lets the next gradient in a chain see whether the method
    // was given anywhere before it.
    other.spreadGiven = spreadGiven;
  }
  if (engine::vector::IsIdentity(other.fDrawData.matrix)) other.fDrawData.matrix = fDrawData.matrix;
}

void TRadGradElement::AssignTo(TGradientElement& other) const {
  TGradientElement::AssignTo(other);
  auto* rad = dynamic_cast<TRadGradElement*>(&other);
  // A gradient of the other kind has already received units, stops, spread method and matrix from
  // the base call; only the geometry needs the same kind on both ends.
  if (!rad) return;
  if (!rad->radius.X.IsValid() && !rad->radius.Y.IsValid()) rad->radius = radius;
  if (!rad->C.X.IsValid() && !rad->C.Y.IsValid()) rad->C = C;
  if (!rad->F.X.IsValid() && !rad->F.Y.IsValid()) rad->F = F;
}

void TLinGradElement::AssignTo(TGradientElement& other) const {
  TGradientElement::AssignTo(other);
  auto* lin = dynamic_cast<TLinGradElement*>(&other);
  if (!lin) return;
  if (!lin->startPt.X.IsValid() && !lin->startPt.Y.IsValid()) lin->startPt = startPt;
  if (!lin->endPt.X.IsValid() && !lin->endPt.Y.IsValid()) lin->endPt = endPt;
}

namespace {

// Longest href chain of paint servers followed.
constexpr int kMaxPaintServerChain = 64;

// Walks the subtree with its own stack and appends the servers found. Their order does not matter,
// since LinkPaintServers completes a referenced server before the one that refers to it.
void CollectPaintServers(TBaseElement& el, std::vector<TFillElement*>& out) {
  std::vector<TBaseElement*> stack{&el};
  while (!stack.empty()) {
    TBaseElement* e = stack.back();
    stack.pop_back();
    // Only these names make paint servers; the name test spares the other
    // elements a dynamic_cast.
    const std::uint32_t name = e->NameHashOf();
    if (name == names::kLinearGradient || name == names::kRadialGradient || name == names::kPattern) {
      if (auto* f = dynamic_cast<TFillElement*>(e)) out.push_back(f);
    }
    for (const auto& child : e->fChilds) stack.push_back(child.get());
  }
}

// A pattern takes what it does not give itself from the pattern it references.
void InheritPattern(TPatternElement& p, const TPatternElement& from) {
  if (p.units == 0) p.units = from.units;
  if (p.contentUnits == 0) p.contentUnits = from.contentUnits;
  // The four sides are inherited one by one, so a pattern may give its own width and still take
  // the height from its source.
  if (!p.elRectWH.left.IsValid()) p.elRectWH.left = from.elRectWH.left;
  if (!p.elRectWH.top.IsValid()) p.elRectWH.top = from.elRectWH.top;
  if (!p.elRectWH.width.IsValid()) p.elRectWH.width = from.elRectWH.width;
  if (!p.elRectWH.height.IsValid()) p.elRectWH.height = from.elRectWH.height;
  if (!(p.pattBoxWH.Width > 0 && p.pattBoxWH.Height > 0)) p.pattBoxWH = from.pattBoxWH;
  if (engine::vector::IsIdentity(p.fDrawData.matrix)) p.fDrawData.matrix = from.fDrawData.matrix;
  if (p.fChilds.empty()) p.contentSource = from.contentSource;
}

}  // namespace

// Needs a fully read tree, because gradient stops are gathered in ReadContent, and an id list in
// which references can be found. References that lead to no paint server end the chain.
void LinkPaintServers(TBaseElement& root) {
  std::vector<TFillElement*> servers;
  CollectPaintServers(root, servers);
  std::unordered_set<const TFillElement*> done;
  // Each server is completed after the one it references, so that values
  // pass along a chain; a chain that returns to a server already on it stops.
  const auto complete = [&](TFillElement* start) {
    std::vector<TFillElement*> chain;
    TFillElement* f = start;
    // Collects the servers from start onwards until the reference ends, meets a finished server,
    // returns to the chain or reaches the length limit.
    while (f && done.count(f) == 0 &&
           std::find(chain.begin(), chain.end(), f) == chain.end() &&
           static_cast<int>(chain.size()) < kMaxPaintServerChain) {
      chain.push_back(f);
      f = dynamic_cast<TFillElement*>(f->FindReferencedElement(f->refEl));
    }
    // Goes from the far end back to start, so a source is complete before its values are copied.
    // With A referring to B and B to C, C's values reach B first and then A.
    for (std::size_t i = chain.size(); i-- > 0;) {
      TFillElement* el = chain[i];
      auto* from = dynamic_cast<TFillElement*>(el->FindReferencedElement(el->refEl));
      const auto onChain = chain.begin() + static_cast<std::ptrdiff_t>(i) + 1;
      // Skips a source that is the element itself or stands nearer to start, since that one is not
      // complete yet and the link closes a cycle. With A and B referring to each other and A as
      // start, B takes nothing from A, then A takes from B.
      if (from && std::find(chain.begin(), onChain, from) == onChain) {
        if (auto* g = dynamic_cast<TGradientElement*>(el)) {
          if (auto* source = dynamic_cast<const TGradientElement*>(from)) source->AssignTo(*g);
        } else if (auto* p = dynamic_cast<TPatternElement*>(el)) {
          if (auto* source = dynamic_cast<const TPatternElement*>(from)) InheritPattern(*p, *source);
        }
      }
      // Marked even when nothing was copied, so a later chain that reaches this server stops there
      // and uses it as it is.
      done.insert(el);
    }
  };
  for (TFillElement* f : servers) complete(f);
}

}  // namespace engine::svg
