// The element handlers of the attribute table: what each element class reads
// for itself (geometry, references, gradient, marker and filter fields). A
// handler returns false for an attribute it does not take, which then goes to
// its base class and finally to the shared presentation readers.

#include <cmath>
#include <numbers>
#include <string>

#include <engine/svg/Attributes.h>
#include <engine/svg/Elements.h>
#include <engine/svg/NameHash.h>
#include <engine/svg/SvgReader.h>

#include "AttributeValues.h"

namespace engine::svg {

using namespace attr;

namespace {

// "[defer] <align> [meet|slice]"; an unreadable value keeps the default.
void ReadAspectRatio(TSvgElement& el, std::string_view value) noexcept {
  // The three results are gathered in locals and written at the end, so each early return leaves
  // alignX, alignY and slice exactly as they were.
  std::size_t pos = 0;
  // Returns the next whitespace-separated word and moves pos past it. At the end of the value
  // start equals value.size(), which substr accepts, so the result is an empty word rather than an
  // exception. The code below relies on this to tell a missing mode from a wrong one.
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
  // A leading defer is skipped and has no other effect; the word after it is read as the
  // alignment.
  if (align == "defer") align = word();
  int x = 1, y = 1;
  if (align == "none") {
    // A negative alignX is the mark for none; alignY keeps the 1 it starts with here.
    x = -1;
  } else if (align.size() == 8 && align[0] == 'x' && align[4] == 'Y') {
    // Min, Mid and Max become 0, 1 and 2. The -2 for any other word is caught below, so it never
    // reaches the element and cannot be mistaken for the -1 of none.
    const auto axis = [](std::string_view s) {
      return s == "Min" ? 0 : s == "Mid" ? 1 : s == "Max" ? 2 : -2;
    };
    // With the size and the letters x and Y checked, the two axis words sit at fixed places. For
    // "xMidYMax slice", characters 1 to 3 give Mid, so x is 1, characters 5 to 7 give Max, so y is
    // 2, and the mode then sets slice to true.
    x = axis(align.substr(1, 3));
    y = axis(align.substr(5, 3));
    if (x < 0 || y < 0) return;
  } else {
    return;
  }
  const std::string_view mode = word();
  // A missing mode counts as meet, while an unknown one rejects the whole value, including an
  // alignment that was read correctly. Words after the mode are not looked at.
  if (!mode.empty() && mode != "meet" && mode != "slice") return;
  el.alignX = x;
  el.alignY = y;
  el.slice = mode == "slice";
}

// A reference that is resolved after loading.
void ReadReference(TBaseElement& el, std::string& ref, std::string_view value) {
  // The text of the reference goes into the field the caller names, and the element then reports
  // itself through NoteReference. Handlers that assign a reference field directly skip that
  // report, so a new attribute that needs the later resolving has to come through here.
  ref = ReadUrlRef(value);
  el.NoteReference();
}

}  // namespace

// The end of the handler chain: the false returned here travels back unchanged through each
// derived handler that passed the attribute on. A derived class that takes one of these attributes
// itself keeps it from reaching elRectWH.
bool TBaseElement::ReadAttribute(TAttr attr, std::string_view value) {
  switch (attr) {
    case TAttr::aId:
      fId = std::string(value);
      // The list receives a pointer to this element, not a copy. Without a reader the id is still
      // kept in fId but is not entered in a list.
      if (fReader) fReader->IdList().AddOrIgnore(value, this);
      return true;
    case TAttr::aX: elRectWH.left = Length(value); return true;
    case TAttr::aY: elRectWH.top = Length(value); return true;
    case TAttr::aWidth: elRectWH.width = Length(value); return true;
    case TAttr::aHeight: elRectWH.height = Length(value); return true;
    default: return false;
  }
}

bool TSvgElement::ReadAttribute(TAttr attr, std::string_view value) {
  switch (attr) {
    case TAttr::aPreserveAspectRatio: ReadAspectRatio(*this, value); return true;
    case TAttr::aViewBox: viewboxWH = ViewBox(value); return true;
    default: return TBaseElement::ReadAttribute(attr, value);
  }
}

bool TImageElement::ReadAttribute(TAttr attr, std::string_view value) {
  if (attr != TAttr::aHref) return TBaseElement::ReadAttribute(attr, value);
  // Assigned directly, so unlike the href of TUseElement it does not call NoteReference.
  fRefEl = ReadUrlRef(value);  // a data URL is kept whole
  return true;
}

// Classes that derive from this one get the mask, filter and marker references by passing on what
// they do not take. The fill elements and filter primitives go straight to TBaseElement, so these
// five attributes are not taken by them.
bool TShapeElement::ReadAttribute(TAttr attr, std::string_view value) {
  TDrawData& dd = fDrawData;
  switch (attr) {
    case TAttr::aMask: ReadReference(*this, dd.maskElRef, value); return true;
    case TAttr::aFilter: ReadReference(*this, dd.filterElRef, value); return true;
    case TAttr::aMarkerStart: ReadReference(*this, dd.markerStart, value); return true;
    case TAttr::aMarkerMid: ReadReference(*this, dd.markerMiddle, value); return true;
    case TAttr::aMarkerEnd: ReadReference(*this, dd.markerEnd, value); return true;
    default: return TBaseElement::ReadAttribute(attr, value);
  }
}

bool TUseElement::ReadAttribute(TAttr attr, std::string_view value) {
  if (attr != TAttr::aHref) return TShapeElement::ReadAttribute(attr, value);
  ReadReference(*this, fRefEl, value);
  return true;
}

bool TMaskElement::ReadAttribute(TAttr attr, std::string_view value) {
  switch (attr) {
    // The hash of the keyword is stored without a check, so an unknown word is kept too. Code that
    // reads units has to compare it with NameHash of the words it knows.
    case TAttr::aMaskUnits: units = WholeKeyword(value); return true;
    case TAttr::aMaskContentUnits: contentUnits = WholeKeyword(value); return true;
    default: return TShapeElement::ReadAttribute(attr, value);
  }
}

bool TSymbolElement::ReadAttribute(TAttr attr, std::string_view value) {
  if (attr != TAttr::aViewBox) return TShapeElement::ReadAttribute(attr, value);
  viewboxWH = ViewBox(value);
  return true;
}

bool TPathElement::ReadAttribute(TAttr attr, std::string_view value) {
  if (attr != TAttr::aD) return TShapeElement::ReadAttribute(attr, value);
  // The reader is offered the data first, and a true result means that nothing is parsed here.
  // Parse runs at once when there is no reader or when NotePathData declines. The null test must
  // stay on the left, because the right side dereferences fReader.
  if (fReader == nullptr || !fReader->NotePathData(*fSvgPaths, value)) fSvgPaths->Parse(value);
  return true;
}

bool TPolyElement::ReadAttribute(TAttr attr, std::string_view value) {
  if (attr != TAttr::aPoints) return TShapeElement::ReadAttribute(attr, value);
  // The new list replaces the old path as a whole; points are not appended.
  path = PointList(value);
  return true;
}

bool TLineElement::ReadAttribute(TAttr attr, std::string_view value) {
  // The end points take the numbers as written, units ignored.
  switch (attr) {
    // Taking aX and aY here keeps them out of elRectWH, so the position of a line lives in path
    // alone. Writing by index needs both points to exist before the first attribute is read.
    case TAttr::aX: path[0].X = RawNumber(value); return true;
    case TAttr::aY: path[0].Y = RawNumber(value); return true;
    case TAttr::aX2: path[1].X = RawNumber(value); return true;
    case TAttr::aY2: path[1].Y = RawNumber(value); return true;
    default: return TShapeElement::ReadAttribute(attr, value);
  }
}

bool TCircleElement::ReadAttribute(TAttr attr, std::string_view value) {
  switch (attr) {
    // The centre and radius stay TValue lengths, so they are not turned into plain numbers at this
    // stage.
    case TAttr::aCx: centerPt.X = Length(value); return true;
    case TAttr::aCy: centerPt.Y = Length(value); return true;
    case TAttr::aR: radius = Length(value); return true;
    default: return TShapeElement::ReadAttribute(attr, value);
  }
}

bool TEllipseElement::ReadAttribute(TAttr attr, std::string_view value) {
  switch (attr) {
    case TAttr::aCx: centerPt.X = Length(value); return true;
    case TAttr::aCy: centerPt.Y = Length(value); return true;
    // The attribute that gives TCircleElement its single radius sets just the horizontal one here.
    // The two radii are independent, and giving one leaves the other untouched.
    case TAttr::aR: radius.X = Length(value); return true;
    case TAttr::aRy: radius.Y = Length(value); return true;
    default: return TShapeElement::ReadAttribute(attr, value);
  }
}

bool TRectElement::ReadAttribute(TAttr attr, std::string_view value) {
  switch (attr) {
    // These are the corner radii. Position and size are not handled here: they pass through
    // TShapeElement to TBaseElement and land in elRectWH.
    case TAttr::aR: radius.X = Length(value); return true;
    case TAttr::aRy: radius.Y = Length(value); return true;
    default: return TShapeElement::ReadAttribute(attr, value);
  }
}

bool TTextElement::ReadAttribute(TAttr attr, std::string_view value) {
  switch (attr) {
    // The shift is kept apart from the position, which goes down the chain to elRectWH.left and
    // top.
    case TAttr::aDx: offset.X = Length(value); return true;
    case TAttr::aDy: offset.Y = Length(value); return true;
    default: return TShapeElement::ReadAttribute(attr, value);
  }
}

bool TTextPathElement::ReadAttribute(TAttr attr, std::string_view value) {
  // The fallback is TSubtextElement, the direct base, so whatever that class takes still works on
  // a text path.
  if (attr != TAttr::aHref) return TSubtextElement::ReadAttribute(attr, value);
  ReadReference(*this, pathEl, value);
  return true;
}

bool TMarkerElement::ReadAttribute(TAttr attr, std::string_view value) {
  switch (attr) {
    case TAttr::aViewBox: markerBoxWH = ViewBox(value); return true;
    // For a marker this pair of attributes is the reference point, not a radius.
    case TAttr::aR: refPt.X = Length(value); return true;
    case TAttr::aRy: refPt.Y = Length(value); return true;
    case TAttr::aOrient: {
      // The hash covers the whole value, so auto does not match auto-start-reverse and the order
      // of the two tests does not matter.
      const std::uint32_t k = WholeKeyword(value);
      if (k == NameHash("auto-start-reverse")) {
        autoStartReverse = true;
        orientAuto = true;
      } else if (k == NameHash("auto")) {
        orientAuto = true;
      } else {
        // An angle: degrees, or with the unit deg or rad.
        const TValue a = Length(value);
        // The angle is stored in radians: 90 becomes 90 * pi / 180, about 1.571. An unreadable
        // value leaves orientAngle as it was, yet the attribute still counts as taken.
        if (a.IsValid()) orientAngle = a.GetValue(1, 0) * std::numbers::pi / 180;
      }
      return true;
    }
    // A plain flag, so any word other than userSpaceOnUse sets it to false.
    case TAttr::aMarkerUnits: userSpaceUnits = WholeKeyword(value) == NameHash("userSpaceOnUse"); return true;
    default: return TShapeElement::ReadAttribute(attr, value);
  }
}

bool TFillElement::ReadAttribute(TAttr attr, std::string_view value) {
  switch (attr) {
    case TAttr::aHref: ReadReference(*this, refEl, value); return true;
    case TAttr::aUnits: units = WholeKeyword(value); return true;
    // Goes to TBaseElement and not to TShapeElement. A pattern's x, y, width and height therefore
    // end in elRectWH, while the gradient classes take the coordinates they need before this
    // point.
    default: return TBaseElement::ReadAttribute(attr, value);
  }
}

bool TGradientElement::ReadAttribute(TAttr attr, std::string_view value) {
  switch (attr) {
    // The transform goes into the matrix of the draw data, the same field other elements use, so a
    // gradient has no matrix of its own.
    case TAttr::aGradientTransform: ApplyTransform(fDrawData.matrix, value); return true;
    case TAttr::aSpreadMethod:
      switch (Keyword(value)) {
        case NameHash("pad"): spreadMethod = TGradientFillStyle::gfsClamp; break;
        case NameHash("reflect"): spreadMethod = TGradientFillStyle::gfsMirror; break;
        case NameHash("repeat"): spreadMethod = TGradientFillStyle::gfsRepeat; break;
        // An unknown word leaves both spreadMethod and spreadGiven alone, and true is returned so
        // that no base class sees the attribute.
        default: return true;
      }
      // Reached for the three known words only. It lets an explicit pad be told from a gradient
      // that never named a method, which spreadMethod alone could not show.
      spreadGiven = true;
      return true;
    default: return TFillElement::ReadAttribute(attr, value);
  }
}

bool TRadGradElement::ReadAttribute(TAttr attr, std::string_view value) {
  switch (attr) {
    case TAttr::aCx: C.X = Length(value); return true;
    case TAttr::aCy: C.Y = Length(value); return true;
    case TAttr::aR:
      radius.X = Length(value);
      // One radius serves both axes, so the two parts must be set together to keep the gradient
      // circular.
      radius.Y = radius.X;
      return true;
    // The focal point is stored apart from the centre. When it is not given, F keeps its initial
    // state and is not filled in from C here.
    case TAttr::aFx: F.X = Length(value); return true;
    case TAttr::aFy: F.Y = Length(value); return true;
    default: return TGradientElement::ReadAttribute(attr, value);
  }
}

bool TLinGradElement::ReadAttribute(TAttr attr, std::string_view value) {
  switch (attr) {
    // Taken here so that the start point does not fall through to elRectWH.left, where
    // TBaseElement would put it.
    case TAttr::aX: startPt.X = Length(value); return true;
    case TAttr::aY: startPt.Y = Length(value); return true;
    case TAttr::aX2: endPt.X = Length(value); return true;
    case TAttr::aY2: endPt.Y = Length(value); return true;
    default: return TGradientElement::ReadAttribute(attr, value);
  }
}

bool TPatternElement::ReadAttribute(TAttr attr, std::string_view value) {
  switch (attr) {
    case TAttr::aViewBox: pattBoxWH = ViewBox(value); return true;
    // The units of the content are separate from units in TFillElement, which aUnits sets, so the
    // pattern's box and its content can use different systems.
    case TAttr::aPatternContentUnits: contentUnits = WholeKeyword(value); return true;
    default: return TFillElement::ReadAttribute(attr, value);
  }
}

bool TGradStopElement::ReadAttribute(TAttr attr, std::string_view value) {
  switch (attr) {
    // Resolved to a plain number at once, unlike the lengths of the gradient's own geometry, which
    // stay TValue.
    case TAttr::aOffset: offset = Length(value).GetValue(1, FractionLimit()); return true;
    case TAttr::aStopColor: {
      // An unreadable value leaves ColorUnset (black when the stops are
      // collected); currentColor is the colour loaded most recently.
      TColor32 c = color;
      if (!ReadColor(value, c)) c = ColorUnset;
      // Resolved while loading, so the result depends on what the reader holds at this moment. A
      // fill or stroke keeps the keyword until painting instead. Without a reader the stop keeps
      // ColorCurrent.
      if (c == ColorCurrent && fReader) c = fReader->currentColor;
      color = c;
      return true;
    }
    case TAttr::aStopOpacity: {
      double n = 0;
      // Out of range values are pulled in, so 1.5 is stored as 1 and -0.2 as 0. An unreadable one
      // leaves the earlier opacity.
      if (TryNumber(value, n)) opacity = Clamp01(n);
      return true;
    }
    default: return TBaseElement::ReadAttribute(attr, value);
  }
}

bool TFeBaseElement::ReadAttribute(TAttr attr, std::string_view value) {
  switch (attr) {
    case TAttr::aIn: in1 = std::string(value); return true;
    case TAttr::aIn2: in2 = std::string(value); return true;
    case TAttr::aResult: res = ReadUrlRef(value); return true;
    default: return TBaseElement::ReadAttribute(attr, value);
  }
}

bool TFeImageElement::ReadAttribute(TAttr attr, std::string_view value) {
  if (attr != TAttr::aHref) return TFeBaseElement::ReadAttribute(attr, value);
  // Stored without NoteReference, as in TImageElement.
  refEl = ReadUrlRef(value);
  return true;
}

bool TFeCompositeElement::ReadAttribute(TAttr attr, std::string_view value) {
  switch (attr) {
    case TAttr::aOperator:
      // The case labels are hashes computed at compile time, so two operator names with the same
      // hash would be a compile error rather than a silent mix-up. An unknown operator keeps the
      // current compositeOp.
      switch (WholeKeyword(value)) {
        case NameHash("over"): compositeOp = TCompositeOp::coOver; break;
        case NameHash("in"): compositeOp = TCompositeOp::coIn; break;
        case NameHash("out"): compositeOp = TCompositeOp::coOut; break;
        case NameHash("atop"): compositeOp = TCompositeOp::coAtop; break;
        case NameHash("xor"): compositeOp = TCompositeOp::coXOR; break;
        case NameHash("arithmetic"): compositeOp = TCompositeOp::coArithmetic; break;
        default: break;
      }
      return true;
    case TAttr::aK1: fourKs[0] = Number(value); return true;
    case TAttr::aK2: fourKs[1] = Number(value); return true;
    case TAttr::aK3: fourKs[2] = Number(value); return true;
    case TAttr::aK4: fourKs[3] = Number(value); return true;
    default: return TFeBaseElement::ReadAttribute(attr, value);
  }
}

bool TFeColorMatrixElement::ReadAttribute(TAttr attr, std::string_view value) {
  if (attr != TAttr::aValues) return TFeBaseElement::ReadAttribute(attr, value);
  // Only a full matrix counts.
  std::vector<double> list = NumberList(value);
  // A full matrix is 4 rows of 5 numbers. A list of 19 is emptied, and one of 23 is cut to its
  // first 20, so values ends up with either 0 or 20 entries.
  if (list.size() < 20) {
    list.clear();
  } else {
    list.resize(20);
  }
  // Assigned even when the list was emptied, so a short list also removes a matrix read earlier.
  values = std::move(list);
  return true;
}

bool TFeComponentTransferChild::ReadAttribute(TAttr attr, std::string_view value) {
  switch (attr) {
    case TAttr::aType:
      // The first letter alone decides, in either case, so "Table" and "table" both give ftTable.
      // The empty test must come first, because front() on an empty view is undefined; the '\0'
      // then falls to the identity default.
      switch (value.empty() ? '\0' : LowerAscii(value.front())) {
        case 'd': funcType = TFuncType::ftDiscrete; break;
        case 'g': funcType = TFuncType::ftGamma; break;
        case 'l': funcType = TFuncType::ftLinear; break;
        case 't': funcType = TFuncType::ftTable; break;
        default: funcType = TFuncType::ftIdentity; break;
      }
      return true;
    case TAttr::aTableValues: tableValues = NumberList(value); return true;
    case TAttr::aSlope:
      // An unreadable slope becomes 1, the factor that changes nothing, instead of keeping an
      // earlier value.
      if (!TryNumber(value, slope)) slope = 1;
      return true;
    case TAttr::aIntercept:
      if (!TryNumber(value, intercept)) intercept = 1;
      return true;
    default: return TFeBaseElement::ReadAttribute(attr, value);
  }
}

namespace {

// stdDeviation of the blur and the drop shadow: a value outside 0..100 is ignored.
void ReadStdDeviation(double& stdDev, std::string_view value) noexcept {
  // Both ends are allowed, so 0 and 100 are stored while 150 leaves stdDev as it was. A NaN fails
  // both comparisons and is ignored as well.
  const double n = Number(value);
  if (n >= 0 && n <= 100) stdDev = n;
}

}  // namespace

bool TFeDropShadowElement::ReadAttribute(TAttr attr, std::string_view value) {
  switch (attr) {
    case TAttr::aStdDeviation: ReadStdDeviation(stdDev, value); return true;
    case TAttr::aDx: offset.X = Length(value); return true;
    case TAttr::aDy: offset.Y = Length(value); return true;
    // Fill colour and fill opacity are both worked into the one floodColor, so there is no
    // separate opacity field. Taking them here also keeps them from the shared presentation
    // readers, and fDrawData is not touched.
    case TAttr::aFill: ColorInto(value, floodColor); return true;
    case TAttr::aFillOpacity: OpacityIntoColor(value, floodColor); return true;
    default: return TFeBaseElement::ReadAttribute(attr, value);
  }
}

bool TFeFloodElement::ReadAttribute(TAttr attr, std::string_view value) {
  switch (attr) {
    // Same handling as in TFeDropShadowElement: both attributes change floodColor.
    case TAttr::aFill: ColorInto(value, floodColor); return true;
    case TAttr::aFillOpacity: OpacityIntoColor(value, floodColor); return true;
    default: return TFeBaseElement::ReadAttribute(attr, value);
  }
}

bool TFeGaussElement::ReadAttribute(TAttr attr, std::string_view value) {
  if (attr != TAttr::aStdDeviation) return TFeBaseElement::ReadAttribute(attr, value);
  ReadStdDeviation(stdDev, value);
  return true;
}

bool TFeOffsetElement::ReadAttribute(TAttr attr, std::string_view value) {
  switch (attr) {
    // The offset stays a pair of TValue lengths; either part can be given alone.
    case TAttr::aDx: offset.X = Length(value); return true;
    case TAttr::aDy: offset.Y = Length(value); return true;
    default: return TFeBaseElement::ReadAttribute(attr, value);
  }
}

bool TFePointLightElement::ReadAttribute(TAttr attr, std::string_view value) {
  if (attr != TAttr::aZ) return TFeBaseElement::ReadAttribute(attr, value);
  // A plain number, not a TValue, so there is nothing left to resolve against a size later.
  z = Number(value);
  return true;
}

bool TFeSpecLightElement::ReadAttribute(TAttr attr, std::string_view value) {
  if (attr != TAttr::aSpecularExponent) return TFeBaseElement::ReadAttribute(attr, value);
  const double n = Number(value);
  // Both ends are excluded, unlike the range for stdDeviation: 0 and 100 are ignored, and exponent
  // then keeps its value.
  if (n > 0 && n < 100) exponent = n;
  return true;
}

bool TClipPathElement::ReadAttribute(TAttr attr, std::string_view value) {
  if (attr != TAttr::aClipPathUnits) return TShapeElement::ReadAttribute(attr, value);
  // Stored as a keyword hash, as in TMaskElement. Other attributes go to TShapeElement, so a clip
  // path can carry its own mask and filter references.
  units = WholeKeyword(value);
  return true;
}

}  // namespace engine::svg
