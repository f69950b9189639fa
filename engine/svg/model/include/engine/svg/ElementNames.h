/*
 * Turns the element names into compile-time hashes, so that code which has only an element's
 * NameHash can dispatch on it with integer comparisons instead of comparing strings. ContentKindOf
 * uses the same constants to tell the XML parser how to treat the character data inside an
 * element. The constants and the hashes they are compared with must come from the same NameHash
 * function.
 */
#pragma once

// NameHash values of the element names the model dispatches on.

#include <cstdint>

#include <engine/svg/NameHash.h>
#include <engine/svg/XmlParser.h>

namespace engine::svg::names {

// Being inline constexpr, these can stand in a header included by many sources and still serve as
// case labels.
inline constexpr std::uint32_t kSvg = NameHash("svg");
inline constexpr std::uint32_t kDefs = NameHash("defs");
inline constexpr std::uint32_t kStyle = NameHash("style");
inline constexpr std::uint32_t kImage = NameHash("image");
inline constexpr std::uint32_t kG = NameHash("g");
inline constexpr std::uint32_t kSwitch = NameHash("switch");
inline constexpr std::uint32_t kUse = NameHash("use");
inline constexpr std::uint32_t kMask = NameHash("mask");
inline constexpr std::uint32_t kSymbol = NameHash("symbol");
inline constexpr std::uint32_t kPath = NameHash("path");
inline constexpr std::uint32_t kPolygon = NameHash("polygon");
inline constexpr std::uint32_t kPolyline = NameHash("polyline");
inline constexpr std::uint32_t kLine = NameHash("line");
inline constexpr std::uint32_t kCircle = NameHash("circle");
inline constexpr std::uint32_t kEllipse = NameHash("ellipse");
inline constexpr std::uint32_t kRect = NameHash("rect");
inline constexpr std::uint32_t kText = NameHash("text");
inline constexpr std::uint32_t kTSpan = NameHash("tspan");
inline constexpr std::uint32_t kTextPath = NameHash("textPath");
inline constexpr std::uint32_t kMarker = NameHash("marker");
inline constexpr std::uint32_t kPattern = NameHash("pattern");
inline constexpr std::uint32_t kRadialGradient = NameHash("radialGradient");
inline constexpr std::uint32_t kLinearGradient = NameHash("linearGradient");
inline constexpr std::uint32_t kStop = NameHash("stop");
inline constexpr std::uint32_t kFilter = NameHash("filter");
inline constexpr std::uint32_t kFeBlend = NameHash("feBlend");
inline constexpr std::uint32_t kFeImage = NameHash("feImage");
inline constexpr std::uint32_t kFeComposite = NameHash("feComposite");
inline constexpr std::uint32_t kFeColorMatrix = NameHash("feColorMatrix");
inline constexpr std::uint32_t kFeComponentTransfer = NameHash("feComponentTransfer");
// One name per colour channel; the matching classes in Elements.h share the base
// TFeComponentTransferChild.
inline constexpr std::uint32_t kFeFuncR = NameHash("feFuncR");
inline constexpr std::uint32_t kFeFuncG = NameHash("feFuncG");
inline constexpr std::uint32_t kFeFuncB = NameHash("feFuncB");
inline constexpr std::uint32_t kFeFuncA = NameHash("feFuncA");
inline constexpr std::uint32_t kFeDiffuseLighting = NameHash("feDiffuseLighting");
inline constexpr std::uint32_t kFeDropShadow = NameHash("feDropShadow");
inline constexpr std::uint32_t kFeFlood = NameHash("feFlood");
inline constexpr std::uint32_t kFeGaussianBlur = NameHash("feGaussianBlur");
inline constexpr std::uint32_t kFeMerge = NameHash("feMerge");
inline constexpr std::uint32_t kFeMergeNode = NameHash("feMergeNode");
inline constexpr std::uint32_t kFeOffset = NameHash("feOffset");
inline constexpr std::uint32_t kFePointLight = NameHash("fePointLight");
inline constexpr std::uint32_t kFeSpecularLighting = NameHash("feSpecularLighting");
inline constexpr std::uint32_t kClipPath = NameHash("clipPath");

// The content kinds of SVG elements for the XML parser: text and tspan hold
// runs of text, textPath its own text, style a style sheet.
constexpr TContentKind ContentKindOf(std::uint32_t elementHash) noexcept {
  // Two names with equal hashes used as labels here would not compile. A name from a document is
  // seen only as its hash, so one that happened to share a hash with a label would be treated as
  // that element.
  switch (elementHash) {
    case kText:
    case kTSpan: return TContentKind::ckTextRuns;
    case kTextPath: return TContentKind::ckOwnText;
    case kStyle: return TContentKind::ckStyleSheet;
    // Takes in the containers, shapes, paint servers and filter primitives above as well as names
    // without a constant, so a new element that holds text needs its own case here.
    default: return TContentKind::ckPlain;
  }
}

}  // namespace engine::svg::names
