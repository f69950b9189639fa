// The attribute table: the rows with quirks, checked on the loaded model.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include <engine/Error.h>
#include <engine/svg/Attributes.h>
#include <engine/svg/Elements.h>
#include <engine/svg/NameHash.h>
#include <engine/svg/SvgReader.h>
#include <engine/vector/Matrix.h>

#include "SvgReaderTestSupport.h"

namespace engine::svg {
namespace {

using testing_support::ById;
using testing_support::Load;

// Wraps the body in a root with a 100 by 100 viewBox, so that each test spells out only the
// elements it is about.
std::string Doc(std::string_view body) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">" + std::string(body) +
         "</svg>";
}

TEST(AttributesTest, PaintKeywords) {
  auto r = Load(Doc(R"~(<rect id="none" fill="none"/><rect id="inherit" fill="inherit"/>
      <rect id="op" fill-opacity="inherit"/><rect id="cur" fill="currentcolor" stroke="currentColor"/>
      <rect id="upper" FILL="red"/><rect id="url" fill="URL(#g)" stroke="url(#s)"/>)~"));
  // "none" is a given colour of value 0, whereas "inherit" leaves the field empty. The merge
  // relies on this difference: the first stops inheritance, the second lets the parent's colour
  // through.
  EXPECT_EQ(ById(*r, "none")->DrawData().fillColor, 0u);
  EXPECT_FALSE(ById(*r, "inherit")->DrawData().fillColor);
  EXPECT_EQ(ById(*r, "op")->DrawData().fillOpacity, 0);
  // The keyword is stored as a marker and not as the colour of the moment, and its case doesn't
  // matter.
  EXPECT_EQ(ById(*r, "cur")->DrawData().fillColor, ColorCurrent);
  EXPECT_EQ(ById(*r, "cur")->DrawData().strokeColor, ColorCurrent);
  EXPECT_EQ(ById(*r, "upper")->DrawData().fillColor, 0xFFFF0000u);
  // A reference fills only the element name, without the "#", and leaves the colour empty. The
  // upper-case URL is accepted too.
  EXPECT_EQ(ById(*r, "url")->DrawData().fillEl, "g");
  EXPECT_EQ(ById(*r, "url")->DrawData().strokeEl, "s");
  EXPECT_FALSE(ById(*r, "url")->DrawData().fillColor);
}

TEST(AttributesTest, StopColorTakesTheLatestColorAttribute) {
  auto r = Load(Doc(R"~(<linearGradient id="g">
      <stop id="s0" stop-color="currentColor"/>
      <stop id="s1" color="#00ff00" stop-color="currentColor" offset="150%"/>
      <stop id="s2" stop-color="currentColor" offset="0.25"/>
      <stop id="s3" stop-opacity="0.5" stop-color="blue"/>
      <stop id="s4" stop-color="bogus"/></linearGradient>)~"));
  // No colour came before this stop, so it gets the reader's starting value, opaque black.
  EXPECT_EQ(ById<TGradStopElement>(*r, "s0")->color, 0xFF000000u);
  // The color attribute of s1 is read first and moves the current colour to green, which its
  // stop-color then picks up. The reader keeps that colour along the document, so the next stop,
  // s2, is green as well although it is a sibling and not a child.
  EXPECT_EQ(ById<TGradStopElement>(*r, "s1")->color, 0xFF00FF00u);
  EXPECT_EQ(ById<TGradStopElement>(*r, "s2")->color, 0xFF00FF00u);
  // The element keeps the offset as written, 150% as 1.5; clamping happens only in the gradient's
  // collected list.
  EXPECT_DOUBLE_EQ(ById<TGradStopElement>(*r, "s1")->offset, 1.5);
  EXPECT_DOUBLE_EQ(ById<TGradStopElement>(*r, "s2")->offset, 0.25);
  // stop-opacity is kept apart from the colour, in whichever order they come.
  EXPECT_EQ(ById<TGradStopElement>(*r, "s3")->color, 0xFF0000FFu);
  EXPECT_DOUBLE_EQ(ById<TGradStopElement>(*r, "s3")->opacity, 0.5);
  // An unknown colour name replaces the element's value with the unset marker; it becomes black
  // only when the gradient collects its stops.
  EXPECT_EQ(ById<TGradStopElement>(*r, "s4")->color, ColorUnset);
  // The stops collected by the gradient: offsets never decrease, clamp to 0..1.
  const auto& stops = ById<TGradientElement>(*r, "g")->stops;
  ASSERT_EQ(stops.size(), 5u);
  // The 1.5 of s1 is clamped to 1. The 0.25 of s2 lies below its predecessor and is raised to that
  // same 1.
  EXPECT_DOUBLE_EQ(stops[1].offset, 1.0);
  EXPECT_DOUBLE_EQ(stops[2].offset, 1.0);
  // The collected colour: its alpha times stop-opacity, Round(127.5) = 128;
  // an unreadable colour is black.
  EXPECT_EQ(stops[3].color, 0x800000FFu);
  EXPECT_EQ(stops[4].color, 0xFF000000u);
}

// One handler serves several attribute names, and the kind of element decides which field is
// written. Each element here carries a name that another kind would store elsewhere, or not at
// all.
TEST(AttributesTest, SharedHandlersLookAtTheElementKind) {
  auto r = Load(Doc(R"~(<circle id="c" rx="5"/><marker id="m" r="3" refY="4"/>
      <rect id="r" x1="4" rx="2"/><radialGradient id="rg" r="7" ry="9" fx="1" cx="2"/>
      <ellipse id="e" ry="6"/><line id="l" x1="5px" y1="10%" x2="3em" y2="-2"/>
      <linearGradient id="lg" x1="10%" x2="1"/><text id="t" dx="2" dy="3"/>
      <feOffset id="fo" dx="4"/><g id="g" x2="8" cx="9" dx="1"/>)~"));
  EXPECT_DOUBLE_EQ(ById<TCircleElement>(*r, "c")->radius.rawVal, 5);
  // On a marker, r shares its handler with refX and so sets the reference point, while on the
  // circle above it sets the radius.
  EXPECT_DOUBLE_EQ(ById<TMarkerElement>(*r, "m")->refPt.X.rawVal, 3);
  EXPECT_DOUBLE_EQ(ById<TMarkerElement>(*r, "m")->refPt.Y.rawVal, 4);
  // x1 is another name for x, so on a rectangle it gives the left side.
  EXPECT_DOUBLE_EQ(ById(*r, "r")->elRectWH.left.rawVal, 4);
  EXPECT_DOUBLE_EQ(ById<TRectElement>(*r, "r")->radius.X.rawVal, 2);
  auto* rg = ById<TRadGradElement>(*r, "rg");
  // A single r sets both radii of a radial gradient.
  EXPECT_DOUBLE_EQ(rg->radius.X.rawVal, 7);
  EXPECT_DOUBLE_EQ(rg->radius.Y.rawVal, 7);  // ry is not read for gradients
  EXPECT_DOUBLE_EQ(rg->F.X.rawVal, 1);
  EXPECT_DOUBLE_EQ(rg->C.X.rawVal, 2);
  EXPECT_DOUBLE_EQ(ById<TEllipseElement>(*r, "e")->radius.Y.rawVal, 6);
  const TPathD& line = ById<TLineElement>(*r, "l")->path;
  EXPECT_EQ(line[0], (TPointD{5, 10}));  // numbers as written, units ignored
  EXPECT_EQ(line[1], (TPointD{3, -2}));
  auto* lg = ById<TLinGradElement>(*r, "lg");
  // A gradient keeps the unit of its coordinates, unlike the line above, where 10% became a plain
  // 10.
  EXPECT_EQ(lg->startPt.X.unitType, TUnitType::utPercent);
  EXPECT_DOUBLE_EQ(lg->endPt.X.rawVal, 1);
  EXPECT_DOUBLE_EQ(ById<TTextElement>(*r, "t")->offset.Y.rawVal, 3);
  EXPECT_DOUBLE_EQ(ById<TFeOffsetElement>(*r, "fo")->offset.X.rawVal, 4);
  // A group has no field for x2, cx or dx, and none of them may end up in the rectangle that every
  // element carries.
  EXPECT_FALSE(ById(*r, "g")->elRectWH.left.IsValid());
}

// Aliases must lead to the same table entry, because a later record of either name then replaces
// the earlier one. The mixed-case names also show that NameHash ignores ASCII case.
TEST(AttributesTest, NamesOfOneHandlerAreOneAttribute) {
  const struct {
    std::string_view a, b;
  } aliases[] = {{"x", "X1"},          {"y", "y1"},          {"width", "markerWidth"},
                 {"height", "markerHeight"}, {"r", "refX"},   {"rx", "r"},
                 {"ry", "refY"},       {"href", "xlink:href"}, {"transform", "patternTransform"},
                 {"fill", "flood-color"}, {"fill-opacity", "FLOOD-OPACITY"},
                 {"gradientUnits", "patternUnits"}};
  for (const auto& alias : aliases) {
    const auto a = FindAttribute(NameHash(alias.a));
    // Checked before the comparison, since two names that are both unknown would also compare
    // equal.
    ASSERT_TRUE(a) << alias.a;
    EXPECT_EQ(a, FindAttribute(NameHash(alias.b))) << alias.a << " / " << alias.b;
  }
  // Guards against a lookup that gives the same entry for every name, which the loop above would
  // accept.
  EXPECT_NE(FindAttribute(NameHash("x")), FindAttribute(NameHash("x2")));
  // Includes the empty name and a known name short of its last letter: a lookup must match the
  // whole name.
  for (std::string_view unknown : {"", "fill-opacit", "lighting-color", "xml:space", "surfaceScale"}) {
    EXPECT_FALSE(FindAttribute(NameHash(unknown))) << unknown;
  }
}

// Every element-specific attribute on elements of other kinds: ignored (no
// field of another class written), the draw data untouched.
TEST(AttributesTest, ElementAttributesOnOtherKindsAreIgnored) {
  const std::string attrs =
      R"~( d="M0 0 L5 5" points="1 2 3 4" viewBox="0 0 1 1" preserveAspectRatio="none" x2="3" y2="4"
      cx="1" cy="2" r="3" ry="4" dx="1" dy="2" fx="1" fy="2" gradientTransform="scale(3)"
      gradientUnits="userSpaceOnUse" spreadMethod="repeat" offset="0.5" stop-color="red"
      stop-opacity="0.5" clipPathUnits="objectBoundingBox" maskUnits="userSpaceOnUse"
      maskContentUnits="objectBoundingBox" patternContentUnits="objectBoundingBox" orient="auto"
      markerUnits="userSpaceOnUse" in="a" in2="b" result="c" operator="xor" k1="1" values="1 2"
      type="table" tableValues="1 2" slope="2" intercept="3" stdDeviation="2" specularExponent="5"
      z="4")~";
  // Some of these kinds do own a few of the attributes, such as offset on a stop or viewBox on an
  // svg. The checks therefore look only at the draw data, which none of the attributes may touch
  // on any of them.
  for (std::string_view tag : {"foo", "g", "stop", "feFlood", "filter", "text", "svg", "use"}) {
    SCOPED_TRACE(tag);
    auto r = Load(Doc("<" + std::string(tag) + " id=\"e\"" + attrs + "/>"));
    const TBaseElement* e = ById(*r, "e");
    // Stops this test before the pointer is used below; an unknown tag such as "foo" must still
    // become an element that can be found.
    ASSERT_NE(e, nullptr);
    const TDrawData& d = e->DrawData();
    // Would fail if gradientTransform were treated as a plain transform, since the matrix would
    // then scale by 3.
    EXPECT_TRUE(engine::vector::IsIdentity(d.matrix));
    // Would fail if stop-color were taken as a fill.
    EXPECT_FALSE(d.fillColor);
    EXPECT_TRUE(d.fillEl.empty());
    EXPECT_TRUE(d.maskElRef.empty());
  }
  // Fill and flood colours are one handler: a flood primitive keeps its flood
  // colour apart, any other element takes it as its fill.
  auto r = Load(Doc(R"~(<feFlood id="f" fill="red" fill-opacity="0.5"/><rect id="r" flood-color="blue"
      flood-opacity="0.25"/><stop id="s" fill="lime"/>)~"));
  // The opacity of 0.5 becomes the alpha byte of the flood colour: 127.5 rounds to 128, which is
  // 0x80. The rectangle below instead keeps colour and opacity in separate fields.
  EXPECT_EQ(ById<TFeFloodElement>(*r, "f")->floodColor, 0x80FF0000u);
  EXPECT_FALSE(ById(*r, "f")->DrawData().fillColor);
  EXPECT_EQ(ById(*r, "r")->DrawData().fillColor, 0xFF0000FFu);
  EXPECT_DOUBLE_EQ(*ById(*r, "r")->DrawData().fillOpacity, 0.25);
  EXPECT_EQ(ById(*r, "s")->DrawData().fillColor, 0xFF00FF00u);
  // A fill on a stop goes to its draw data; the stop's own colour stays at its initial opaque
  // black.
  EXPECT_EQ(ById<TGradStopElement>(*r, "s")->color, 0xFF000000u);
}

TEST(AttributesTest, TransformRecordsCompose) {
  // The style record comes after the attribute: points are scaled, then translated.
  auto r = Load(Doc(R"~(<rect id="r" transform="translate(5)" style="transform: scale(2)"/>)~"));
  const TMatrixD& m = ById(*r, "r")->DrawData().matrix;
  // Scaling takes (1, 1) to (2, 2) and the translation then adds 5 to x, giving (7, 2). The
  // opposite order would give (12, 2).
  EXPECT_EQ(engine::vector::TransformPoint(m, {1, 1}), (TPointD{7, 2}));
}

// The exception leaves through LoadTree, which ends the noting of path data before passing it on.
// Without that, the reader would still hold views into the failed document.
TEST(AttributesTest, ZeroScaleInTransformReachesTheCallerAndLeavesTheReaderUsable) {
  InitEngine();
  TSvgReader reader;
  try {
    reader.LoadFromString(Doc(R"~(<rect id="a"/><rect transform="scale(0 1)"/>)~"));
    // Reached only if the load returns normally; it then fails the test at once, and the checks
    // after the handler don't run.
    FAIL() << "no error raised";
  } catch (const engine::EEngineError& e) {
    EXPECT_STREQ(e.what(), "Invalid matrix scaling factor (0)");
  }
  EXPECT_NE(reader.FindElement("a"), nullptr);  // built so far, kept until the next load
  // The second load starts with Clear, so the element kept from the failed one has to be gone
  // afterwards.
  EXPECT_TRUE(reader.LoadFromString(Doc(R"~(<rect id="b"/>)~")));
  EXPECT_EQ(reader.FindElement("a"), nullptr);
  EXPECT_NE(reader.FindElement("b"), nullptr);
}

TEST(AttributesTest, DashArrayOfTheLastRecord) {
  // The class rule comes after the attribute and replaces it; "none" is a
  // pattern of no length (solid); an unreadable value changes nothing.
  auto r = Load(Doc(R"~(<style>.d { stroke-dasharray: 1 }</style>
      <path id="p" class="d" stroke-dasharray="4, 2"/><path id="n" stroke-dasharray="none"
      stroke-dashoffset=",3"/><path id="u" stroke-dasharray="3" style="stroke-dasharray:inherit"/>)~"));
  // The pattern is replaced as a whole: a single 1 remains, and nothing of "4, 2" is kept.
  EXPECT_EQ(ById(*r, "p")->DrawData().dashArray, (std::vector<double>{1}));
  // The field holds an empty list, which differs from an empty field: it counts as given and
  // overrides an inherited pattern in the merge.
  EXPECT_EQ(ById(*r, "n")->DrawData().dashArray, (std::vector<double>{}));  // given, empty
  EXPECT_EQ(ById(*r, "u")->DrawData().dashArray, (std::vector<double>{3}));
  // The comma before the number is skipped.
  EXPECT_DOUBLE_EQ(*ById(*r, "n")->DrawData().dashOffset, 3);
}

// From weakest to strongest: the rule for the tag name, the attribute, the class rule, the style
// attribute, the id rule. The rectangles drop one source at a time from the strong end, so each
// expected colour shows the next in line.
TEST(AttributesTest, CssPrecedenceEndsWithTheIdRule) {
  auto r = Load(Doc(R"~(<style>rect { fill: red } .c { fill: blue } #i { fill: lime }</style>
      <rect id="i" class="c" fill="yellow" style="fill: aqua"/>
      <rect id="j" class="c" fill="yellow" style="fill: aqua"/>
      <rect id="k" class="c" fill="yellow"/><rect id="l" fill="yellow"/><rect id="m"/>)~"));
  EXPECT_EQ(ById(*r, "i")->DrawData().fillColor, 0xFF00FF00u);
  EXPECT_EQ(ById(*r, "j")->DrawData().fillColor, 0xFF00FFFFu);
  EXPECT_EQ(ById(*r, "k")->DrawData().fillColor, 0xFF0000FFu);
  // Yellow and not red: the attribute beats the rule for the tag name, though it loses to the
  // class rule in the case before.
  EXPECT_EQ(ById(*r, "l")->DrawData().fillColor, 0xFFFFFF00u);
  EXPECT_EQ(ById(*r, "m")->DrawData().fillColor, 0xFFFF0000u);
}

TEST(AttributesTest, FontRows) {
  auto r = Load(Doc(R"~(<g id="bold" font-weight="bold"/><g id="bolder" font-weight="bolder"/>
      <g id="num" font-weight="650.5"/><g id="lighter" font-weight="lighter"/>
      <g id="fam" font-family="'Times New Roman', serif"/>
      <g id="mono" font-family="Courier, monospace, serif"/>
      <g id="short" font="italic bold 12px sans-serif;"/>
      <g id="size" font-size="12pt" font-style="oblique" text-anchor="middle"
         text-decoration="line-through" baseline-shift="super" letter-spacing="2"/>)~"));
  // Keywords become fixed numbers, whatever the parent's weight: "bold" and "bolder" both give 600
  // and "lighter" gives 200. A number loses its fraction, so 650.5 is stored as 650.
  EXPECT_EQ(ById(*r, "bold")->DrawData().fontInfo.weight, 600);
  EXPECT_EQ(ById(*r, "bolder")->DrawData().fontInfo.weight, 600);
  EXPECT_EQ(ById(*r, "num")->DrawData().fontInfo.weight, 650);
  EXPECT_EQ(ById(*r, "lighter")->DrawData().fontInfo.weight, 200);
  const TSVGFontInfo& fam = ById(*r, "fam")->DrawData().fontInfo;
  // Quotes are removed, but the space after the comma stays part of the second name. The generic
  // family is still recognised in spite of it.
  EXPECT_EQ(fam.familyNames, (std::vector<std::string>{"Times New Roman", " serif"}));
  EXPECT_EQ(fam.family, TFontFamily::tfSerif);
  // The list also ends in "serif", which must not replace the monospace family found before it.
  EXPECT_EQ(ById(*r, "mono")->DrawData().fontInfo.family, TFontFamily::tfMonospace);
  // The shorthand sets style, weight, size and family in one go, and the semicolon at its end must
  // not spoil the family name.
  const TSVGFontInfo& sh = ById(*r, "short")->DrawData().fontInfo;
  EXPECT_EQ(sh.italic, TSvgItalicSyle::sfsItalic);
  EXPECT_EQ(sh.weight, 600);
  EXPECT_DOUBLE_EQ(*sh.size, 12);
  EXPECT_EQ(sh.family, TFontFamily::tfSansSerif);
  const TSVGFontInfo& sz = ById(*r, "size")->DrawData().fontInfo;
  // Points are converted on reading: at 96 pixels and 72 points to the inch, 12pt is 12 * 96 / 72
  // = 16.
  EXPECT_DOUBLE_EQ(*sz.size, 16);
  // "oblique" is not taken as italic.
  EXPECT_EQ(sz.italic, TSvgItalicSyle::sfsNone);
  EXPECT_EQ(sz.align, TSvgTextAlign::staCenter);
  EXPECT_EQ(sz.decoration, TFontDecoration::fdStrikeThrough);
  // "super" is stored as a shift of 50 percent, so the actual distance is not fixed at load time.
  EXPECT_DOUBLE_EQ(sz.baseShift->rawVal, 50);
  EXPECT_EQ(sz.baseShift->unitType, TUnitType::utPercent);
  EXPECT_DOUBLE_EQ(*sz.spacing, 2);
}

TEST(AttributesTest, StrokeAndVisibilityRows) {
  auto r = Load(Doc(R"~(<path id="a" stroke-linejoin="bevel" stroke-linecap="square"
        stroke-width="2mm" stroke-miterlimit="8" stroke-opacity="2" opacity="0.5"
        fill-rule="EvenOdd" display="inline"/>
      <path id="b" stroke-linejoin="arcs" stroke-linecap=" round" opacity="x" fill-rule="nonzero"
        visibility="hidden"/>
      <g id="c" display="none" clip-path="url(#cp)" mask="url(#m)" marker-end="url(#e)"/>
      <path id="d" mask="url(#m)" filter="#f" marker-start="s" visibility="collapse"/>)~"));
  const TDrawData& a = ById(*r, "a")->DrawData();
  EXPECT_EQ(a.strokeJoin, TJoinStyle::jsButt);  // the bevel join
  EXPECT_EQ(a.strokeCap, TEndCap::ecSquare);
  // The width keeps its unit, and is not converted to pixels on reading.
  EXPECT_EQ(a.strokeWidth->unitType, TUnitType::utMm);
  EXPECT_DOUBLE_EQ(*a.strokeMitLim, 8);
  // The given 2 is clamped to 1.
  EXPECT_DOUBLE_EQ(*a.strokeOpacity, 1);
  // Element opacity is held as a byte, where 0.5 * 255 = 127.5 rounds to 128; stroke and fill
  // opacity stay fractions.
  EXPECT_EQ(a.opacity, 128);
  EXPECT_EQ(a.fillRule, TFillRule::frEvenOdd);
  EXPECT_TRUE(a.visible);
  const TDrawData& b = ById(*r, "b")->DrawData();
  EXPECT_FALSE(b.strokeJoin);  // "arcs" is not read: miter, the default
  // The default comes from this lookup and not from the draw data, so an empty field can still
  // mean "ask the ancestors".
  EXPECT_EQ(StrokeJoinOf(*ById(*r, "b")), TJoinStyle::jsMiter);
  // The space before the keyword is ignored.
  EXPECT_EQ(b.strokeCap, TEndCap::ecRound);
  // An unreadable opacity leaves the field empty, which differs from a given opacity of 1.
  EXPECT_FALSE(b.opacity);
  EXPECT_EQ(b.fillRule, TFillRule::frNonZero);
  EXPECT_FALSE(b.visible);
  const TDrawData& c = ById(*r, "c")->DrawData();
  // display="none", visibility="hidden" and visibility="collapse" all end in this one flag.
  EXPECT_FALSE(c.visible);
  EXPECT_EQ(c.clipElRef, "cp");
  EXPECT_EQ(c.maskElRef, "m");  // g is a shape element
  EXPECT_EQ(c.markerEnd, "e");
  const TDrawData& d = ById(*r, "d")->DrawData();
  // References are accepted as url(#id), as #id and as a bare name; each form is reduced to the
  // name alone.
  EXPECT_EQ(d.filterElRef, "f");
  EXPECT_EQ(d.markerStart, "s");
  EXPECT_FALSE(d.visible);
}

TEST(AttributesTest, CapAndJoinInheritAlongTheElementTree) {
  // From the nearest element up the tree as loaded that gives them; a use
  // does not pass its own on to what it references. A value equal to the
  // default, given on the element, still holds against its ancestors'.
  auto r = Load(Doc(R"~(<g stroke-linecap="round" stroke-linejoin="round"><g><path id="p"/>
      <path id="own" stroke-linecap="butt" stroke-linejoin="miter"/></g></g>
      <use id="u" href="#p" stroke-linecap="square"/><path id="none"/>)~"));
  // Found two levels up, past a group that gives neither value. The use that refers to this path
  // has a square cap, and that must not show here.
  EXPECT_EQ(StrokeCapOf(*ById(*r, "p")), TEndCap::ecRound);
  EXPECT_EQ(StrokeJoinOf(*ById(*r, "p")), TJoinStyle::jsRound);
  EXPECT_FALSE(ById(*r, "p")->DrawData().strokeCap);  // not copied into the element
  // Butt and miter are also the defaults. Were they dropped on reading as if not given, the outer
  // group's round values would win.
  EXPECT_EQ(StrokeCapOf(*ById(*r, "own")), TEndCap::ecButt);
  EXPECT_EQ(StrokeJoinOf(*ById(*r, "own")), TJoinStyle::jsMiter);
  EXPECT_EQ(StrokeCapOf(*ById(*r, "u")), TEndCap::ecSquare);
  // With nothing given on the element or above it, the lookup falls back to butt and miter.
  EXPECT_EQ(StrokeCapOf(*ById(*r, "none")), TEndCap::ecButt);
  EXPECT_EQ(StrokeJoinOf(*ById(*r, "none")), TJoinStyle::jsMiter);
}

// The merge takes exactly the values an element gives, including values equal
// to a default or to the old "not given" markers, and keeps the inherited ones
// for the rest.
TEST(AttributesTest, MergeTakesGivenValuesOnly) {
  auto r = Load(Doc(R"~(<g id="g" color="red" fill="blue" fill-opacity="0.5" fill-rule="evenodd"
        stroke="lime" stroke-width="3" stroke-miterlimit="6" stroke-dasharray="2 1"
        stroke-dashoffset="1" opacity="0.5" font-size="10" letter-spacing="2" font-weight="700"
        baseline-shift="super">
      <rect id="keep"/>
      <rect id="own" color="blue" fill="black" fill-opacity="1" fill-rule="nonzero" stroke="none"
        stroke-width="0" stroke-dasharray="none" opacity="1" font-size="12" letter-spacing="1"
        font-weight="normal" baseline-shift="baseline"/>
      <rect id="unread" fill="inherit" stroke-miterlimit="0" stroke-dashoffset="0"
        opacity="x" color="bogus" font-size="0" letter-spacing="0" font-weight="-1"
        textLength="-3"/></g>)~"));
  // Applies the group first and the child second, as inheritance runs from parent to child; in the
  // opposite order the group's values would win. Each call starts from a blank record, so the
  // cases can't affect one another.
  const auto merged = [&](std::string_view id) {
    TDrawData d;
    MergeDrawData(d, *ById(*r, "g"));
    MergeDrawData(d, *ById(*r, id));
    return d;
  };
  // The rectangle gives nothing, so each value must be the group's. A merge that copied empty
  // fields would wipe them out.
  const TDrawData keep = merged("keep");
  EXPECT_EQ(keep.currentColor, 0xFFFF0000u);
  EXPECT_EQ(keep.fillColor, 0xFF0000FFu);
  EXPECT_EQ(keep.fillOpacity, 0.5);
  EXPECT_EQ(keep.fillRule, TFillRule::frEvenOdd);
  EXPECT_EQ(keep.strokeColor, 0xFF00FF00u);
  EXPECT_EQ(keep.strokeWidth->rawVal, 3);
  EXPECT_EQ(keep.strokeMitLim, 6);
  EXPECT_EQ(keep.dashArray, (std::vector<double>{2, 1}));
  EXPECT_EQ(keep.dashOffset, 1);
  EXPECT_EQ(keep.opacity, 128);
  EXPECT_EQ(keep.fontInfo.size, 10);
  EXPECT_EQ(keep.fontInfo.spacing, 2);
  EXPECT_EQ(keep.fontInfo.weight, 700);
  EXPECT_EQ(keep.fontInfo.baseShift->unitType, TUnitType::utPercent);
  const TDrawData own = merged("own");
  EXPECT_EQ(own.currentColor, 0xFF0000FFu);
  // Black is also the usual default fill, but here it was given and so has to replace the group's
  // blue.
  EXPECT_EQ(own.fillColor, 0xFF000000u);
  EXPECT_EQ(own.fillOpacity, 1);
  EXPECT_EQ(own.fillRule, TFillRule::frNonZero);
  // stroke="none" is a given 0 and switches off the group's lime stroke; treating 0 as "not given"
  // would bring it back.
  EXPECT_EQ(own.strokeColor, 0u);
  // A width of 0 likewise counts as given and replaces the 3.
  EXPECT_EQ(own.strokeWidth->rawVal, 0);
  // The empty list from "none" replaces the group's {2, 1}, making the line solid again.
  EXPECT_EQ(own.dashArray, (std::vector<double>{}));
  EXPECT_EQ(own.opacity, 255);
  EXPECT_EQ(own.fontInfo.size, 12);
  EXPECT_EQ(own.fontInfo.spacing, 1);
  EXPECT_EQ(own.fontInfo.weight, 400);
  // "baseline" is stored as a shift in pixels, so the change of unit shows that the group's
  // percentage is gone.
  EXPECT_EQ(own.fontInfo.baseShift->unitType, TUnitType::utPixel);
  // Unreadable values, a miter limit of 0, a dash offset of 0, a font size or
  // text length of 0 or below, a letter spacing of 0 and a weight of -1 keep
  // what is inherited.
  const TDrawData unread = merged("unread");
  EXPECT_EQ(unread.currentColor, 0xFFFF0000u);
  EXPECT_EQ(unread.fillColor, 0xFF0000FFu);
  EXPECT_EQ(unread.strokeMitLim, 6);
  EXPECT_EQ(unread.dashOffset, 1);
  EXPECT_EQ(unread.opacity, 128);
  EXPECT_EQ(unread.fontInfo.size, 10);
  EXPECT_EQ(unread.fontInfo.spacing, 2);
  EXPECT_EQ(unread.fontInfo.weight, 700);
  // The group gives no text length either, so the refused -3 leaves the field empty.
  EXPECT_FALSE(unread.fontInfo.textLength);
  // Nothing given anywhere: nothing in the merged record.
  TDrawData none;
  // Merged without the group, although the rectangle is its child in the document: elements hold
  // only what they were given, and inheritance happens only in the merge.
  MergeDrawData(none, *ById(*r, "keep"));
  // These are tests for presence, not for value: a field holding 0 would count as given and fail
  // the check.
  EXPECT_FALSE(none.fillColor || none.fillOpacity || none.fillRule || none.strokeColor ||
               none.strokeWidth || none.strokeMitLim || none.dashArray || none.dashOffset || none.opacity ||
               none.fontInfo.size || none.fontInfo.spacing || none.fontInfo.weight || none.fontInfo.baseShift ||
               none.fontInfo.textLength);
}

TEST(AttributesTest, GeometryRows) {
  auto r = Load(Doc(R"~(<polygon id="pg" points="1,2 3 4, 5,6 7"/><polyline id="pl" points="1 2"
        points="9 8 7 6"/><symbol id="sy" viewBox="1,2,3,4"/><svg id="bad" viewBox="0 0 10"/>
      <pattern id="pt" viewBox="0 0 5 6" patternUnits="userSpaceOnUse" href="#q"/>
      <use id="u" xlink:href="#pg"/><image id="im" href="data:image/bmp;base64,Qk0="/>)~"));
  // Commas and spaces both separate numbers. The 7 has no partner, so it is dropped and three
  // points remain.
  EXPECT_EQ(ById<TPolyElement>(*r, "pg")->path, (TPathD{{1, 2}, {3, 4}, {5, 6}}));
  // The attribute is given twice; the second list replaces the first and isn't added to it.
  EXPECT_EQ(ById<TPolyElement>(*r, "pl")->path, (TPathD{{9, 8}, {7, 6}}));
  EXPECT_EQ(ById<TSymbolElement>(*r, "sy")->viewboxWH, (TRectWH{1, 2, 3, 4}));
  // Three numbers are not enough for a viewBox, so none of them is used, and the 10 doesn't show
  // up as a width.
  EXPECT_EQ(ById<TSvgElement>(*r, "bad")->viewboxWH, (TRectWH{0, 0, 0, 0}));
  auto* pt = ById<TPatternElement>(*r, "pt");
  // A pattern stores its viewBox in a field of its own, as position and size.
  EXPECT_EQ(pt->pattBoxWH, (TRectWH{0, 0, 5, 6}));
  // Units are kept as the hash of the keyword, so they are compared with NameHash and not as text.
  EXPECT_EQ(pt->units, NameHash("userSpaceOnUse"));
  EXPECT_EQ(pt->refEl, "q");
  EXPECT_EQ(ById<TUseElement>(*r, "u")->fRefEl, "pg");
  // Picture data is kept whole in the reference field; only a leading "#" would be removed, as in
  // the use above.
  EXPECT_EQ(ById<TImageElement>(*r, "im")->fRefEl, "data:image/bmp;base64,Qk0=");
}

TEST(AttributesTest, FilterPrimitiveRows) {
  auto r = Load(Doc(R"~(<filter id="f">
      <feGaussianBlur id="g1" stdDeviation="-3"/><feGaussianBlur id="g2" stdDeviation="200"/>
      <feGaussianBlur id="g3" stdDeviation="2.5" in="SourceAlpha" result="#blur"/>
      <feSpecularLighting id="s1" specularExponent="100"/><feSpecularLighting id="s2" specularExponent="99"/>
      <feComposite id="c" operator="arithmetic" k2="0.5" in2="blur"/>
      <feColorMatrix id="m1" values="1 2 3"/>
      <feColorMatrix id="m2" values="1 0 0 0 0, 0 1 0 0 0, 0 0 1 0 0, 0 0 0 1 0"/>
      <feComponentTransfer><feFuncR id="fr" type="GAMMA" slope="x" tableValues="1,2 3"/>
      <feFuncA id="fa" type="table" intercept="0.5"/></feComponentTransfer>
      <feFlood id="fl" flood-opacity="0.5" flood-color="red"/>
      <feDropShadow id="ds" dx="2" flood-color="blue" stdDeviation="1"/>
      <fePointLight id="pl" z="7"/></filter>)~"));
  // Both -3 and 200 are outside the accepted range. The value is refused and left unset, not
  // clamped to the nearest limit.
  EXPECT_EQ(ById<TFeGaussElement>(*r, "g1")->stdDev, ValueUnset);
  EXPECT_EQ(ById<TFeGaussElement>(*r, "g2")->stdDev, ValueUnset);
  auto* g3 = ById<TFeGaussElement>(*r, "g3");
  EXPECT_DOUBLE_EQ(g3->stdDev, 2.5);
  EXPECT_EQ(g3->in1, "SourceAlpha");
  // The "#" is removed from result names too, so this result matches the plain in2="blur" further
  // down.
  EXPECT_EQ(g3->res, "blur");
  // 100 is refused and the exponent stays 0, while 99 is accepted.
  EXPECT_DOUBLE_EQ(ById<TFeSpecLightElement>(*r, "s1")->exponent, 0);
  EXPECT_DOUBLE_EQ(ById<TFeSpecLightElement>(*r, "s2")->exponent, 99);
  auto* c = ById<TFeCompositeElement>(*r, "c");
  EXPECT_EQ(c->compositeOp, TCompositeOp::coArithmetic);
  // k1 was not given and keeps the unset marker; k2 goes to index 1, one below the number in its
  // name.
  EXPECT_EQ(c->fourKs[0], ValueUnset);
  EXPECT_DOUBLE_EQ(c->fourKs[1], 0.5);
  EXPECT_EQ(c->in2, "blur");
  // A colour matrix needs 20 numbers. Three are too few, and the list stays empty instead of being
  // partly filled.
  EXPECT_TRUE(ById<TFeColorMatrixElement>(*r, "m1")->values.empty());
  EXPECT_EQ(ById<TFeColorMatrixElement>(*r, "m2")->values.size(), 20u);
  auto* fr = ById<TFeFuncRElement>(*r, "fr");
  EXPECT_EQ(fr->funcType, TFuncType::ftGamma);
  // The unreadable slope leaves the initial value of 1, which changes nothing when multiplied.
  EXPECT_DOUBLE_EQ(fr->slope, 1);
  EXPECT_EQ(fr->tableValues, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(ById<TFeFuncAElement>(*r, "fa")->funcType, TFuncType::ftTable);
  EXPECT_DOUBLE_EQ(ById<TFeFuncAElement>(*r, "fa")->intercept, 0.5);
  // flood-opacity before flood-color: the colour keeps the alpha set first.
  EXPECT_EQ(ById<TFeFloodElement>(*r, "fl")->floodColor, 0x80FF0000u);
  auto* ds = ById<TFeDropShadowElement>(*r, "ds");
  // No flood-opacity is given, so the colour is fully opaque.
  EXPECT_EQ(ds->floodColor, 0xFF0000FFu);
  EXPECT_DOUBLE_EQ(ds->offset.X.rawVal, 2);
  // Only dx is given; the other offset starts as a usable 0 and not as an unset marker.
  EXPECT_DOUBLE_EQ(ds->offset.Y.rawVal, 0);
  EXPECT_DOUBLE_EQ(ds->stdDev, 1);
  EXPECT_DOUBLE_EQ(ById<TFePointLightElement>(*r, "pl")->z, 7);
}

}  // namespace
}  // namespace engine::svg
