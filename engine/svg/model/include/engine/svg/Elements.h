#pragma once

// The element tree built from the XML tree: one class per supported SVG
// element, each holding its own values as read by the attribute table and the
// links that references resolve to after loading. Drawing walks this tree
// read-only (several drawings of one document may run at once); it never
// reads attribute text again.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <engine/raster/Raster32.h>
#include <engine/svg/Attributes.h>
#include <engine/svg/DrawData.h>
#include <engine/svg/SvgPath.h>
#include <engine/svg/Values.h>
#include <engine/vector/Geometry.h>
#include <engine/vector/Renderers.h>

namespace engine::svg {

class TSvgReader;
class TSvgXmlEl;

using engine::raster::TRaster32;
using engine::vector::TGradientFillStyle;
using engine::vector::TRect;

// Elements nested deeper below the root are not loaded: the tree, its drawing
// and its destruction all recurse once per level, so this bounds their stack
// use on hostile input.
inline constexpr int kMaxModelDepth = 256;

class TBaseElement {
public:
  TBaseElement(TBaseElement* parent, const TSvgXmlEl* xmlEl);
  virtual ~TBaseElement();
  TBaseElement(const TBaseElement&) = delete;
  TBaseElement& operator=(const TBaseElement&) = delete;

  // Builds the child elements from the XML children; false means the load failed.
  virtual bool ReadContent();
  // Plain numbers up to this magnitude count as fractions of the reference length.
  virtual double FractionLimit() const;
  // The element's own handler of the attribute table: reads what its class
  // takes for itself and returns true; false hands the attribute on to the
  // shared presentation readers. Each class passes what it does not take to
  // its base. Of the presentation attributes only fill and fill-opacity reach
  // it (the flood primitives take them); the others go to their readers.
  virtual bool ReadAttribute(TAttr attr, std::string_view value);

  TBaseElement* Child(std::size_t index) const noexcept {
    return index < fChilds.size() ? fChilds[index].get() : nullptr;
  }
  std::size_t ChildCount() const noexcept { return fChilds.size(); }
  const std::vector<std::unique_ptr<TBaseElement>>& Childs() const noexcept { return fChilds; }
  const TDrawData& DrawData() const noexcept { return fDrawData; }
  TDrawData& DrawData() noexcept { return fDrawData; }
  const std::string& Id() const noexcept { return fId; }
  TBaseElement* Parent() const noexcept { return fParent; }
  const TSvgXmlEl* XmlEl() const noexcept { return fXmlEl; }
  TSvgReader* Reader() const noexcept { return fReader; }
  // NameHash of the element name (0 for text chunks).
  std::uint32_t NameHashOf() const noexcept { return fNameHash; }
  // Nesting level: 0 for the root.
  int Depth() const noexcept { return fDepth; }

  // Resolves "url(#id)", "#id" or "id" through the reader's id index. Used
  // while references are resolved after loading; drawing follows the links.
  TBaseElement* FindReferencedElement(std::string_view ref) const;

  // Applies every presentation record of the XML element, its style rules
  // included, in order of precedence (TXmlEl::ForEachRecord).
  void ApplyAttributes();
  // Tells the reader that the element holds a reference (url or href), which
  // is resolved after loading.
  void NoteReference();
  bool NotedReference() const noexcept { return fNotedReference; }

  TBaseElement* fParent = nullptr;
  const TSvgXmlEl* fXmlEl = nullptr;
  TSvgReader* fReader = nullptr;
  std::vector<std::unique_ptr<TBaseElement>> fChilds;
  std::string fId;
  TDrawData fDrawData;
  TValueRecWH elRectWH;

protected:
  // Creates the element of the class that `hash` names (a plain container for
  // unknown names), appends it to the children and applies its attributes.
  TBaseElement* AddChild(const TSvgXmlEl* xmlChild);
  // Warns that children past kMaxModelDepth were left out, when this element,
  // at the limit, has any that would have been loaded: element children, and
  // text chunks where they count (inside text).
  void WarnDepthCut(bool textChunksCount = false) const;

private:
  int fDepth = 0;
  bool fNotedReference = false;
  // Kept here (the XML element is far away in memory): the walks over the
  // tree dispatch on it.
  std::uint32_t fNameHash = 0;
};

// Merges the element's own presentation values into `drawData` (the inherited
// copy). A currentColor of the element becomes the reader's current colour.
void MergeDrawData(TDrawData& drawData, const TBaseElement& element);

// Completes every gradient and pattern from the one its href names, along
// chains of references (a cycle ends where it closes). Runs once after loading.
void LinkPaintServers(TBaseElement& root);

// Creates the element for an element name hash; unknown names give nullptr.
std::unique_ptr<TBaseElement> CreateKnownElement(std::uint32_t hash, TBaseElement* parent,
                                                 const TSvgXmlEl* xmlEl);

class TSvgElement : public TBaseElement {
public:
  using TBaseElement::TBaseElement;
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  // The viewBox, or when it is empty the width and height resolved against
  // the default document size 300 x 150.
  TRectWH GetViewbox() const;
  // The size of the document this element is the root of, in pixels: width and
  // height as lengths; one of them and the other from the viewBox's
  // proportions; the viewBox size where both are missing or percentages; with
  // no viewBox, GetViewbox's size. A side of 0 or below means nothing to draw.
  TRectWH DocumentSize() const;
  // The matrix that places this viewport's user space into the box (x, y, w, h)
  // of its parent's space: the viewBox fitted by preserveAspectRatio, or without
  // a viewBox a translation to (x, y).
  TMatrixD ViewportMatrix(double x, double y, double w, double h) const noexcept;
  TValue Width() const noexcept { return elRectWH.width; }
  TValue Height() const noexcept { return elRectWH.height; }

  TRectWH viewboxWH{};
  // preserveAspectRatio of the viewport: alignment per axis (0 min,
  // 1 mid, 2 max; alignX -1 = "none", stretched) and meet or slice.
  int alignX = 1;
  int alignY = 1;
  bool slice = false;
};

class TDefsElement : public TBaseElement {
public:
  TDefsElement(TBaseElement* parent, const TSvgXmlEl* xmlEl);
};

class TStyleElement : public TBaseElement {
public:
  TStyleElement(TBaseElement* parent, const TSvgXmlEl* xmlEl);
};

class TImageElement : public TBaseElement {
public:
  using TBaseElement::TBaseElement;
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  ~TImageElement() override;
  std::string fRefEl;
  std::unique_ptr<TRaster32> fImage;  // made when drawn
};

// The geometry of one shape for one drawing, untransformed (user units).
struct TShapePaths {
  TPathsD open;    // open sub-paths
  TPathsD closed;  // closed sub-paths
  TPathsD fill;    // the paths to fill: open ones first, then closed ones

  // fill := open followed by closed.
  void JoinFill();
};

class TShapeElement : public TBaseElement {
public:
  TShapeElement(TBaseElement* parent, const TSvgXmlEl* xmlEl);
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  // Untransformed bounds of the geometry, relative lengths resolved with
  // `drawData`; the base unites its shape children.
  virtual TRectD GetBounds(const TDrawData& drawData) const;
  // Builds the geometry for one drawing with the merged `drawData` (its
  // matrix gives the flattening scale, so that curves get enough points at
  // the final size); a path flattens at most about `maxPoints` points and
  // leaves the rest of its segments as chords. The base builds none.
  virtual void GetPaths(const TDrawData& drawData, std::size_t maxPoints, TShapePaths& paths) const;
  // The shape's vertices (for markers); the base has none.
  virtual TPathsD GetSimplePaths(const TDrawData& drawData) const;

  bool hasPaths = true;
};

class TGroupElement : public TShapeElement {
public:
  using TShapeElement::TShapeElement;
};

class TSwitchElement : public TShapeElement {
public:
  using TShapeElement::TShapeElement;
};

class TUseElement : public TShapeElement {
public:
  using TShapeElement::TShapeElement;
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  std::string fRefEl;
  // fRefEl resolved after loading; null when it names nothing or the
  // reference was cut as part of a cycle.
  const TBaseElement* refElement = nullptr;
};

class TMaskElement : public TShapeElement {
public:
  using TShapeElement::TShapeElement;
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  std::uint32_t units = 0;         // NameHash of maskUnits, 0 = not given (bounding box)
  std::uint32_t contentUnits = 0;  // NameHash of maskContentUnits, 0 = not given (user space)
};

class TSymbolElement : public TShapeElement {
public:
  TSymbolElement(TBaseElement* parent, const TSvgXmlEl* xmlEl);
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  TRectWH viewboxWH{};
};

class TPathElement : public TShapeElement {
public:
  TPathElement(TBaseElement* parent, const TSvgXmlEl* xmlEl);
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  ~TPathElement() override;
  TRectD GetBounds(const TDrawData& drawData) const override;
  void GetPaths(const TDrawData& drawData, std::size_t maxPoints, TShapePaths& paths) const override;
  TPathsD GetSimplePaths(const TDrawData& drawData) const override;
  std::unique_ptr<TSvgPath> fSvgPaths;
};

// polygon (closed) and polyline (open).
class TPolyElement : public TShapeElement {
public:
  using TShapeElement::TShapeElement;
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  TRectD GetBounds(const TDrawData& drawData) const override;
  void GetPaths(const TDrawData& drawData, std::size_t maxPoints, TShapePaths& paths) const override;
  TPathsD GetSimplePaths(const TDrawData& drawData) const override;
  TPathD path;
};

class TLineElement : public TShapeElement {
public:
  TLineElement(TBaseElement* parent, const TSvgXmlEl* xmlEl);
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  TRectD GetBounds(const TDrawData& drawData) const override;
  void GetPaths(const TDrawData& drawData, std::size_t maxPoints, TShapePaths& paths) const override;
  TPathsD GetSimplePaths(const TDrawData& drawData) const override;
  TPathD path;  // (x1, y1), (x2, y2)
};

class TCircleElement : public TShapeElement {
public:
  TCircleElement(TBaseElement* parent, const TSvgXmlEl* xmlEl);
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  TRectD GetBounds(const TDrawData& drawData) const override;
  void GetPaths(const TDrawData& drawData, std::size_t maxPoints, TShapePaths& paths) const override;
  TValuePt centerPt;
  TValue radius;
};

class TEllipseElement : public TShapeElement {
public:
  TEllipseElement(TBaseElement* parent, const TSvgXmlEl* xmlEl);
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  TRectD GetBounds(const TDrawData& drawData) const override;
  void GetPaths(const TDrawData& drawData, std::size_t maxPoints, TShapePaths& paths) const override;
  TValuePt centerPt;
  TValuePt radius;
};

class TRectElement : public TShapeElement {
public:
  TRectElement(TBaseElement* parent, const TSvgXmlEl* xmlEl);
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  TRectD GetBounds(const TDrawData& drawData) const override;
  void GetPaths(const TDrawData& drawData, std::size_t maxPoints, TShapePaths& paths) const override;
  TPathsD GetSimplePaths(const TDrawData& drawData) const override;
  TValuePt radius;  // rx, ry
private:
  TRectD ResolvedRect(const TDrawData& drawData) const;
};

class TTextElement : public TShapeElement {
public:
  TTextElement(TBaseElement* parent, const TSvgXmlEl* xmlEl);
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  bool ReadContent() override;
  TValuePt offset;  // dx, dy
  double startX = 0;
  TPointD currentPt{};
};

class TTSpanElement : public TTextElement {
public:
  TTSpanElement(TBaseElement* parent, const TSvgXmlEl* xmlEl);
};

// An anonymous run of text inside text or tspan.
class TSubtextElement : public TShapeElement {
public:
  TSubtextElement(TBaseElement* parent, const TSvgXmlEl* xmlEl);
  std::string text;
};

class TTextPathElement : public TSubtextElement {
public:
  using TSubtextElement::TSubtextElement;
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  std::string pathEl;
  const TBaseElement* pathElement = nullptr;  // pathEl resolved after loading
};

class TMarkerElement : public TShapeElement {
public:
  TMarkerElement(TBaseElement* parent, const TSvgXmlEl* xmlEl);
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  TValuePt refPt;
  TRectWH markerBoxWH{};
  bool autoStartReverse = false;
  bool orientAuto = false;      // orient="auto" (or auto-start-reverse): along the path
  double orientAngle = 0;       // a fixed orient angle, radians
  bool userSpaceUnits = false;  // markerUnits="userSpaceOnUse": not scaled by the stroke width
};

// Paint servers: gradients and patterns.
class TFillElement : public TBaseElement {
public:
  using TBaseElement::TBaseElement;
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  double FractionLimit() const override { return 1; }
  std::string refEl;
  // refEl resolved after loading; null when it names nothing or was cut as
  // part of a reference cycle.
  const TBaseElement* refElement = nullptr;
  std::uint32_t units = 0;  // NameHash of gradientUnits / patternUnits, 0 = not given
};

struct TSvgColorStop {
  double offset = 0;
  TColor32 color = 0;
};

class TGradientElement : public TFillElement {
public:
  using TFillElement::TFillElement;
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  // Children as usual, then one colour stop per stop child.
  bool ReadContent() override;
  // Later stops never go below earlier ones; offsets clamp to 0..1.
  void AddColorStop(TColor32 color, double offset);
  // Copies inherited values into the gradient `other` that references this one.
  virtual void AssignTo(TGradientElement& other) const;
  std::vector<TSvgColorStop> stops;
  TGradientFillStyle spreadMethod = TGradientFillStyle::gfsClamp;
  bool spreadGiven = false;  // spreadMethod was written (else it comes through href)
};

class TRadGradElement : public TGradientElement {
public:
  TRadGradElement(TBaseElement* parent, const TSvgXmlEl* xmlEl);
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  void AssignTo(TGradientElement& other) const override;
  TValuePt radius;
  TValuePt F;
  TValuePt C;
};

class TLinGradElement : public TGradientElement {
public:
  TLinGradElement(TBaseElement* parent, const TSvgXmlEl* xmlEl);
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  void AssignTo(TGradientElement& other) const override;
  TValuePt startPt;
  TValuePt endPt;
};

class TPatternElement : public TFillElement {
public:
  TPatternElement(TBaseElement* parent, const TSvgXmlEl* xmlEl);
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  TRectWH pattBoxWH{};
  std::uint32_t contentUnits = 0;  // NameHash of patternContentUnits, 0 = not given
  // The pattern whose children are the tile's content: this one, or the
  // first one along its href chain that has children (linked after loading).
  const TPatternElement* contentSource = this;
};

class TGradStopElement : public TBaseElement {
public:
  TGradStopElement(TBaseElement* parent, const TSvgXmlEl* xmlEl);
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  double offset = 0;
  TColor32 color = 0xFF000000;  // with its own alpha
  double opacity = 1;           // stop-opacity, multiplies the colour's alpha

};

class TFeBaseElement;

class TFilterElement : public TBaseElement {
public:
  TFilterElement(TBaseElement* parent, const TSvgXmlEl* xmlEl);
  double FractionLimit() const override { return 2.5; }
};

class TFeBaseElement : public TBaseElement {
public:
  using TBaseElement::TBaseElement;
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  std::string in1;
  std::string in2;
  std::string res;
};

class TFeBlendElement : public TFeBaseElement {
public:
  using TFeBaseElement::TFeBaseElement;
};

class TFeImageElement : public TFeBaseElement {
public:
  using TFeBaseElement::TFeBaseElement;
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  ~TFeImageElement() override;
  std::string refEl;
  std::unique_ptr<TRaster32> fImage;
};

enum class TCompositeOp : std::uint8_t { coOver, coIn, coOut, coAtop, coXOR, coArithmetic };

class TFeCompositeElement : public TFeBaseElement {
public:
  TFeCompositeElement(TBaseElement* parent, const TSvgXmlEl* xmlEl);
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  std::array<double, 4> fourKs{};
  TCompositeOp compositeOp = TCompositeOp::coOver;
};

class TFeColorMatrixElement : public TFeBaseElement {
public:
  using TFeBaseElement::TFeBaseElement;
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  std::vector<double> values;
};

class TFeComponentTransferElement : public TFeBaseElement {
public:
  using TFeBaseElement::TFeBaseElement;
};

enum class TFuncType : std::uint8_t { ftIdentity, ftTable, ftDiscrete, ftLinear, ftGamma };

class TFeComponentTransferChild : public TFeBaseElement {
public:
  using TFeBaseElement::TFeBaseElement;
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  std::vector<std::uint8_t> bytes;
  TFuncType funcType = TFuncType::ftIdentity;
  double intercept = 0;
  double slope = 0;
  std::vector<double> tableValues;
};

class TFeFuncRElement : public TFeComponentTransferChild {
public:
  using TFeComponentTransferChild::TFeComponentTransferChild;
};
class TFeFuncGElement : public TFeComponentTransferChild {
public:
  using TFeComponentTransferChild::TFeComponentTransferChild;
};
class TFeFuncBElement : public TFeComponentTransferChild {
public:
  using TFeComponentTransferChild::TFeComponentTransferChild;
};
class TFeFuncAElement : public TFeComponentTransferChild {
public:
  using TFeComponentTransferChild::TFeComponentTransferChild;
};

class TFeDefuseLightElement : public TFeBaseElement {
public:
  using TFeBaseElement::TFeBaseElement;
  TColor32 color = 0;
  double surfaceScale = 0;
  double diffuseConst = 0;
  double kernelSize = 0;
};

class TFeDropShadowElement : public TFeBaseElement {
public:
  TFeDropShadowElement(TBaseElement* parent, const TSvgXmlEl* xmlEl);
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  double stdDev = ValueUnset;
  TValuePt offset;
  TColor32 floodColor = ColorUnset;
};

class TFeFloodElement : public TFeBaseElement {
public:
  using TFeBaseElement::TFeBaseElement;
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  TColor32 floodColor = ColorUnset;
};

class TFeGaussElement : public TFeBaseElement {
public:
  using TFeBaseElement::TFeBaseElement;
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  double stdDev = ValueUnset;
};

class TFeMergeElement : public TFeBaseElement {
public:
  using TFeBaseElement::TFeBaseElement;
};

class TFeMergeNodeElement : public TFeBaseElement {
public:
  using TFeBaseElement::TFeBaseElement;
};

class TFeOffsetElement : public TFeBaseElement {
public:
  using TFeBaseElement::TFeBaseElement;
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  TValuePt offset;
};

class TFePointLightElement : public TFeBaseElement {
public:
  using TFeBaseElement::TFeBaseElement;
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  double z = 0;
};

class TFeSpecLightElement : public TFeBaseElement {
public:
  using TFeBaseElement::TFeBaseElement;
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  double exponent = 0;
  TColor32 color = 0;
};

class TClipPathElement : public TShapeElement {
public:
  TClipPathElement(TBaseElement* parent, const TSvgXmlEl* xmlEl);
  bool ReadAttribute(TAttr attr, std::string_view value) override;
  std::uint32_t units = 0;  // NameHash of clipPathUnits, 0 = not given (user space)
};

}  // namespace engine::svg
