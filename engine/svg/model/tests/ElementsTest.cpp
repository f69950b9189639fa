// The element tree: classes chosen by name, start values, text content,
// references and the nesting limit.

#include <cctype>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include <engine/svg/Elements.h>
#include <engine/svg/NameHash.h>
#include <engine/svg/SvgPath.h>
#include <engine/svg/SvgReader.h>
#include <engine/svg/XmlParser.h>

#include "SvgReaderTestSupport.h"

namespace engine::svg {
namespace {

using testing_support::ById;
using testing_support::Load;

// One expected result: the name to load, the exact class it must give and the visible flag the
// element has after loading. The type is held by reference because std::type_info cannot be
// copied; typeid results live until the program ends, so the reference stays good.
struct ClassCase {
  const char* name;
  const std::type_info& type;
  bool visible;
};

// Each name also serves as the id of its element, so a new row needs a name that differs from the
// others by more than case. Two names may share a class, as polygon and polyline do, and FOO
// stands for an unknown name, which falls back to the base class.
const ClassCase kClassCases[] = {
    {"svg", typeid(TSvgElement), true},
    {"defs", typeid(TDefsElement), false},
    {"style", typeid(TStyleElement), false},
    {"image", typeid(TImageElement), true},
    {"g", typeid(TGroupElement), true},
    {"switch", typeid(TSwitchElement), true},
    {"use", typeid(TUseElement), true},
    {"mask", typeid(TMaskElement), true},
    {"symbol", typeid(TSymbolElement), false},
    {"path", typeid(TPathElement), true},
    {"polygon", typeid(TPolyElement), true},
    {"polyline", typeid(TPolyElement), true},
    {"line", typeid(TLineElement), true},
    {"circle", typeid(TCircleElement), true},
    {"ellipse", typeid(TEllipseElement), true},
    {"rect", typeid(TRectElement), true},
    {"text", typeid(TTextElement), true},
    {"tspan", typeid(TTSpanElement), true},
    {"textPath", typeid(TTextPathElement), true},
    {"marker", typeid(TMarkerElement), false},
    {"pattern", typeid(TPatternElement), false},
    {"radialGradient", typeid(TRadGradElement), true},
    {"linearGradient", typeid(TLinGradElement), true},
    {"stop", typeid(TGradStopElement), true},
    {"filter", typeid(TFilterElement), false},
    {"feBlend", typeid(TFeBlendElement), true},
    {"feImage", typeid(TFeImageElement), true},
    {"feComposite", typeid(TFeCompositeElement), true},
    {"feColorMatrix", typeid(TFeColorMatrixElement), true},
    {"feComponentTransfer", typeid(TFeComponentTransferElement), true},
    {"feFuncR", typeid(TFeFuncRElement), true},
    {"feFuncG", typeid(TFeFuncGElement), true},
    {"feFuncB", typeid(TFeFuncBElement), true},
    {"feFuncA", typeid(TFeFuncAElement), true},
    {"feDiffuseLighting", typeid(TFeDefuseLightElement), true},
    {"feDropShadow", typeid(TFeDropShadowElement), true},
    {"feFlood", typeid(TFeFloodElement), true},
    {"feGaussianBlur", typeid(TFeGaussElement), true},
    {"feMerge", typeid(TFeMergeElement), true},
    {"feMergeNode", typeid(TFeMergeNodeElement), true},
    {"feOffset", typeid(TFeOffsetElement), true},
    {"fePointLight", typeid(TFePointLightElement), true},
    {"feSpecularLighting", typeid(TFeSpecLightElement), true},
    {"clipPath", typeid(TClipPathElement), false},
    {"FOO", typeid(TBaseElement), true},
};

// Builds one document with an element per row, all siblings under the root, then looks each one up
// by id and compares it with its row.
TEST(ElementsTest, NameChoosesTheClassIgnoringCase) {
  std::string body;
  for (const ClassCase& c : kClassCases) {
    std::string name = c.name;
    // Raises every second letter, so rect is written as ReCt and linearGradient also gets a
    // spelling unlike the table's. The cast to unsigned char is needed because toupper is
    // undefined for negative char values.
    for (std::size_t i = 0; i < name.size(); i += 2) name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    // The id keeps the table's spelling; only the tag name has its case changed.
    body += "<" + name + " id=\"" + c.name + "\"/>";
  }
  auto r = Load("<svg>" + body + "</svg>");
  for (const ClassCase& c : kClassCases) {
    TBaseElement* el = r->FindElement(c.name);
    ASSERT_NE(el, nullptr) << c.name;
    // typeid of the dereferenced pointer gives the exact class. A dynamic_cast would also accept a
    // class derived from the expected one.
    EXPECT_EQ(typeid(*el), c.type) << c.name;
    EXPECT_EQ(el->DrawData().visible, c.visible) << c.name;
  }
}

// The elements carry nothing but an id, so the values read here are the ones that hold when no
// attribute sets them. Unset shows in different ways: an invalid value, the ValueUnset number or
// an empty optional.
TEST(ElementsTest, StartValues) {
  auto r = Load(R"~(<svg><rect id="r"/><circle id="c"/><text id="t"><tspan id="ts"/></text>
      <feComposite id="fc"/><pattern id="p"/><line id="l"/><feOffset id="fo"/></svg>)~");
  auto* rect = ById<TRectElement>(*r, "r");
  // A rect without a size is 100 percent wide and high, while its corner radius stays invalid,
  // which keeps it apart from a radius given as 0.
  EXPECT_EQ(rect->elRectWH.width.unitType, TUnitType::utPercent);
  EXPECT_DOUBLE_EQ(rect->elRectWH.height.rawVal, 100);
  EXPECT_FALSE(rect->radius.X.IsValid());
  EXPECT_FALSE(ById<TCircleElement>(*r, "c")->radius.IsValid());
  auto* text = ById<TTextElement>(*r, "t");
  EXPECT_FALSE(text->hasPaths);
  EXPECT_EQ(text->currentPt, (TPointD{0, 0}));
  auto* tspan = ById<TTSpanElement>(*r, "ts");
  // Unlike text, which starts at the origin, a tspan has no position of its own until one is
  // given.
  EXPECT_EQ(tspan->currentPt.X, ValueUnset);
  EXPECT_TRUE(tspan->DrawData().fontInfo.baseShift);
  EXPECT_EQ(ById<TFeCompositeElement>(*r, "fc")->fourKs[3], ValueUnset);
  EXPECT_EQ(ById<TPatternElement>(*r, "p")->pattBoxWH.Width, ValueUnset);
  // The path already holds two points, both at the origin, before any coordinate is read.
  EXPECT_EQ(ById<TLineElement>(*r, "l")->path, (TPathD{{0, 0}, {0, 0}}));
  EXPECT_FALSE(ById<TFeOffsetElement>(*r, "fo")->offset.X.IsValid());  // left at zero
  // Empty here means that nothing was stated, which code reading the draw data can tell from a
  // value that was set explicitly.
  const TDrawData& d = r->RootElement()->DrawData();
  EXPECT_FALSE(d.fillColor);
  EXPECT_FALSE(d.fillRule);
  EXPECT_FALSE(d.strokeJoin);
  EXPECT_FALSE(d.opacity);
  EXPECT_FALSE(d.fontInfo.weight);
}

// Loose text becomes TSubtextElement children that take the fill of the enclosing text or tspan
// but not its transform. A textPath keeps its text in itself.
TEST(ElementsTest, TextChunksCarryTheTextDrawData) {
  auto r = Load(R"~(<svg><text id="t" fill="red" transform="translate(3)">hello<a>dropped<rect/></a>
      <tspan id="s" fill="blue">in span</tspan> tail</text><a id="a"><rect id="inA"/></a></svg>)~");
  auto* text = ById<TTextElement>(*r, "t");
  // The line break and spaces between the a element and the tspan make no chunk of their own,
  // otherwise the count would be 4.
  ASSERT_EQ(text->ChildCount(), 3u);  // "hello", the tspan, " tail"; the a element is dropped
  auto* chunk = dynamic_cast<TSubtextElement*>(text->Child(0));
  ASSERT_NE(chunk, nullptr);
  EXPECT_EQ(chunk->text, "hello");
  // Colours are stored as alpha, red, green, blue from the top byte down, so opaque red is
  // FFFF0000.
  EXPECT_EQ(chunk->DrawData().fillColor, 0xFFFF0000u);
  // The translate(3) stays on the text element alone; the chunk starts from the identity.
  EXPECT_TRUE(engine::vector::IsIdentity(chunk->DrawData().matrix));
  EXPECT_FALSE(engine::vector::IsIdentity(text->DrawData().matrix));
  auto* span = ById<TTSpanElement>(*r, "s");
  ASSERT_EQ(span->ChildCount(), 1u);
  // The chunk inside the tspan takes the nearer fill, blue, and not the red of the outer text.
  EXPECT_EQ(dynamic_cast<TSubtextElement*>(span->Child(0))->DrawData().fillColor, 0xFF0000FFu);
  // An index equal to the child count gives null, so callers may probe one past the end.
  EXPECT_EQ(text->Child(3), nullptr);

  auto tp = Load(R"~(<svg><text fill="lime"><textPath id="tp" xlink:href="#p">along</textPath></text></svg>)~");
  auto* textPath = ById<TTextPathElement>(*tp, "tp");
  // The reference is stored without its leading #, and the fill checked below comes from the
  // enclosing text, since the textPath states none.
  EXPECT_EQ(textPath->pathEl, "p");
  EXPECT_EQ(textPath->text, "along");
  EXPECT_EQ(textPath->DrawData().fillColor, 0xFF00FF00u);
  // Outside text an unknown element is a plain container with its children.
  EXPECT_EQ(typeid(*ById(*r, "a")), typeid(TBaseElement));
  EXPECT_NE(dynamic_cast<TRectElement*>(ById(*r, "inA")), nullptr);
}

// Two rects share an id apart from case. Their widths, 1 and 2, tell which of them a lookup
// returned.
TEST(ElementsTest, IdsFirstLoadedWinsIgnoringCase) {
  auto r = Load(R"~(<svg><g><rect id="a" width="1"/></g><rect id="A" width="2"/>
      <rect id="x" fill="url(#A)"/></svg>)~");
  TBaseElement* x = r->FindElement("x");
  ASSERT_NE(x, nullptr);
  // fillEl is the reference taken from the fill attribute, here to A, which must lead to the rect
  // written as a.
  TBaseElement* found = x->FindReferencedElement(x->DrawData().fillEl);
  ASSERT_NE(found, nullptr);
  EXPECT_DOUBLE_EQ(found->elRectWH.width.rawVal, 1);
  // The url(#id), #id and bare id forms all reach the same element; an empty or unknown reference
  // gives null.
  EXPECT_EQ(x->FindReferencedElement("url(#a)"), found);
  EXPECT_EQ(x->FindReferencedElement("#A"), found);
  EXPECT_EQ(x->FindReferencedElement("A"), found);
  EXPECT_EQ(x->FindReferencedElement(""), nullptr);
  EXPECT_EQ(x->FindReferencedElement("url(#nothing)"), nullptr);
  EXPECT_EQ(r->FindElement("A"), found);  // tree order: the rect inside g comes first
}

// Adds enough ids to make the index grow and then checks that each one still leads to its own
// element.
TEST(ElementsTest, IdIndexGrowsAndKeepsEveryId) {
  TSvgIdNameHashMap map;
  // The vector owns the elements and the map is handed plain pointers. These stay valid when the
  // vector reallocates, because only the unique_ptrs move.
  std::vector<std::unique_ptr<TBaseElement>> els;
  for (int i = 0; i < 300; ++i) {
    els.push_back(std::make_unique<TBaseElement>(nullptr, nullptr));
    map.AddOrIgnore("id" + std::to_string(i), els.back().get());
  }
  // ID7 equals id7 when case is ignored, so this add changes nothing: the count stays at 300 and
  // id7 still leads to els[7], not els[0].
  map.AddOrIgnore("ID7", els[0].get());
  EXPECT_EQ(map.Count(), 300);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(map.FindElement("Id" + std::to_string(i)), els[i].get());
  EXPECT_EQ(map.FindElement("id300"), nullptr);
  map.Clear();
  EXPECT_EQ(map.FindElement("id1"), nullptr);
}

TEST(ElementsTest, DeepNestingStopsLoadingAtTheLimit) {
  // Far deeper than the model keeps; loading, drawing and freeing must all survive.
  const int levels = 3000;
  std::string doc = "<svg viewBox=\"0 0 4 4\">";
  for (int i = 0; i < levels; ++i) doc += "<g>";
  doc += "<rect id=\"deep\"/>";
  for (int i = 0; i < levels; ++i) doc += "</g>";
  doc += "<rect id=\"shallow\" width=\"1\" height=\"1\"/></svg>";
  InitEngine();
  TSvgReader reader;
  reader.LoadFromString(doc);
  ASSERT_FALSE(reader.IsEmpty());
  // The rect lies below 3000 groups, past the limit, so it never enters the tree, yet the reader
  // is not left empty.
  EXPECT_EQ(reader.FindElement("deep"), nullptr);
  int depth = 0;
  // Follows the first child down from the root and counts the steps, which gives the depth of the
  // kept chain of groups.
  for (TBaseElement* el = reader.RootElement(); el && el->ChildCount() > 0; el = el->Child(0)) ++depth;
  EXPECT_LE(depth, kMaxModelDepth);
  TRaster32 img;
  reader.DrawImage(img, false);
  // The document states no width, so the 4 comes from the viewBox.
  EXPECT_EQ(img.Width(), 4);
}

// Puts inner below the root and the given number of groups: Nested(2) gives svg, g, g, rect. The
// innermost element is therefore levels + 1 steps below the root, which matters when a test picks
// a depth close to a limit.
std::string Nested(int levels, std::string_view inner = "<rect/>") {
  std::string doc = "<svg viewBox=\"0 0 4 4\">";
  for (int i = 0; i < levels; ++i) doc += "<g>";
  doc += inner;
  for (int i = 0; i < levels; ++i) doc += "</g>";
  return doc + "</svg>";
}

// Each entity repeats the one before it ten times, so l10 would expand to 10^10 copies of lol, 30
// billion characters, from a short document. The caller's markup decides whether the expansion
// happens in content or in an attribute value.
std::string Laughs(std::string_view use) {
  std::string doc = "<!DOCTYPE svg [<!ENTITY l0 'lol'>";
  for (int i = 1; i <= 10; ++i) {
    doc += "<!ENTITY l" + std::to_string(i) + " '";
    for (int k = 0; k < 10; ++k) doc += "&l" + std::to_string(i - 1) + ";";
    doc += "'>";
  }
  return doc + "]><svg viewBox=\"0 0 4 4\">" + std::string(use) + "</svg>";
}

// `rules` copies of one rule for `rects` rectangles, ids r0, r1, ...
std::string ManyRules(int rules, int rects) {
  std::string doc = "<svg viewBox=\"0 0 4 4\"><style>";
  // Every copy matches every rect, so the work is rules times rects: 20000 rules and 200 rects
  // make 4,000,000 matches, 2 rules only 400.
  for (int i = 0; i < rules; ++i) doc += "rect{fill:#ff0000}";
  doc += "</style>";
  for (int i = 0; i < rects; ++i) doc += "<rect id=\"r" + std::to_string(i) + "\"/>";
  return doc + "</svg>";
}

TEST(ElementsTest, RulesPastTheStyleBudgetAreNotApplied) {
  InitEngine();
  TSvgReader reader;
  ASSERT_TRUE(reader.LoadFromString(ManyRules(20000, 200)));
  // The first rect is coloured and the last is not, so the budget is shared by the whole document
  // and runs out on the way instead of cancelling all styling.
  EXPECT_EQ(reader.FindElement("r0")->DrawData().fillColor, 0xFFFF0000u);
  EXPECT_FALSE(reader.FindElement("r199")->DrawData().fillColor.has_value());
  // Within the budget every element gets the rule.
  ASSERT_TRUE(reader.LoadFromString(ManyRules(2, 200)));
  EXPECT_EQ(reader.FindElement("r199")->DrawData().fillColor, 0xFFFF0000u);
  EXPECT_TRUE(reader.LoadWarnings().Empty());
}

// Each case crosses one limit and expects a warning of the right kind. Several limits share a
// kind, so a piece of the text tells them apart.
TEST(ElementsTest, LoadWarningsSayWhatALimitLeftOut) {
  struct TCase {
    std::string name;
    std::string doc;
    TSvgWarningKind kind;
    std::string text;  // part of the warning's text
  };
  // TextAtModelDepth uses fewer groups than the limit, but the chunk for hello sits one level
  // below its text element and so goes too deep. In EntityDepth the entity refers to itself, so
  // its expansion would never end.
  const TCase cases[] = {
      {"ModelDepth", Nested(kMaxModelDepth + 5), TSvgWarningKind::wkNestingDepth,
       "deeper than " + std::to_string(kMaxModelDepth)},
      {"TextAtModelDepth", Nested(kMaxModelDepth - 1, "<text>hello</text>"), TSvgWarningKind::wkNestingDepth,
       "deeper than " + std::to_string(kMaxModelDepth)},
      {"ParserDepth", Nested(kMaxElementDepth + 5), TSvgWarningKind::wkNestingDepth,
       "deeper than " + std::to_string(kMaxElementDepth)},
      {"EntityDepth", "<!DOCTYPE svg [<!ENTITY a '&a;'>]><svg>&a;</svg>", TSvgWarningKind::wkEntityBudget,
       "nested deeper"},
      {"ContentExpansion", Laughs("&l10;"), TSvgWarningKind::wkEntityBudget, "of the content"},
      {"AttributeExpansion", Laughs("<g fill='&l10;'/>"), TSvgWarningKind::wkEntityBudget, "attribute values"},
      {"StyleBudget", ManyRules(20000, 200), TSvgWarningKind::wkStyleBudget, "style rules were not applied"},
  };
  InitEngine();
  TSvgReader reader;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Reaching a limit is not a failure: the load still succeeds and the warning alone reports
    // what was left out.
    EXPECT_TRUE(reader.LoadFromString(c.doc));
    bool said = false;
    for (const TSvgWarning& w : reader.LoadWarnings().Items()) {
      // One matching warning is enough; others may stand beside it.
      if (w.kind == c.kind && w.text.find(c.text) != std::string::npos) said = true;
    }
    EXPECT_TRUE(said);
  }
  // Within every limit nothing is said, and a load forgets the last one's warnings.
  EXPECT_TRUE(reader.LoadFromString(Nested(kMaxModelDepth - 2)));
  EXPECT_TRUE(reader.LoadWarnings().Empty());
}

// Path data is parsed after the tree is built, on several threads for large
// documents: every path must end up as a parse of its own last d.
TEST(ElementsTest, PathDataOfALoadMatchesAParseOfEachPath) {
  // The same check runs on a small and a larger document, because the size affects how the parsing
  // is spread over threads.
  for (const int paths : {3, 400}) {
    std::vector<std::string> data;
    std::string doc = "<svg>";
    for (int i = 0; i < paths; ++i) {
      std::string d = "M " + std::to_string(i) + ",1";
      // The number of rounds runs from 10 to 46 and the start point holds i, so the paths differ
      // in length and content, and a result stored in the wrong element shows up.
      for (int k = 0; k < 10 + i % 37; ++k) {
        d += " c 1.5,2 3," + std::to_string(k) + " 4,-1 l 2e1,.5 q 1 2 3 4 a 5 6 30 1 0 " +
             std::to_string(k % 7 + 1) + " 2";
      }
      // The m after the first z opens a second sub-path, which is why the count checked at the end
      // is 2.
      d += " z m 1 1 h 3 v 4 H 0 z";
      data.push_back(d);
      const std::string id = " id='p" + std::to_string(i) + "'";
      // The second path of all takes its second d.
      doc += i == 1 ? "<path" + id + " d='M 0 0 L 9 9' d='" + d + "'/>" : "<path" + id + " d='" + d + "'/>";
    }
    doc += "</svg>";
    auto reader = Load(doc);
    for (int i = 0; i < paths; ++i) {
      // The reference result is parsed here, one path at a time, from the string kept in data.
      TSvgPath expected;
      expected.Parse(data[i]);
      const auto* path = ById<TPathElement>(*reader, "p" + std::to_string(i));
      ASSERT_NE(path, nullptr);
      ASSERT_EQ(path->fSvgPaths->GetStringDef(false, 9), expected.GetStringDef(false, 9)) << i;
      EXPECT_EQ(path->fSvgPaths->Count(), 2);
    }
  }
}

TEST(ElementsTest, FractionLimitFollowsTheParentSize) {
  auto r = Load(R"~(<svg><rect id="top"/><g id="g1" width="50%"><rect id="a"/></g>
      <g width="0.5"><rect id="b"/></g><g width="10"><rect id="c"/></g>
      <g height="20%"><rect id="d"/></g><g><rect id="e"/></g>
      <linearGradient id="lg"/><filter id="f"/></svg>)~");
  EXPECT_EQ(ById(*r, "top")->FractionLimit(), 0);
  EXPECT_EQ(ById(*r, "a")->FractionLimit(), 1);
  EXPECT_EQ(ById(*r, "b")->FractionLimit(), 1);
  EXPECT_EQ(ById(*r, "c")->FractionLimit(), 0);
  EXPECT_EQ(ById(*r, "d")->FractionLimit(), 1);
  EXPECT_EQ(ById(*r, "e")->FractionLimit(), 0);
  // The gradient and the filter sit directly under the root, just like top, which gets 0. Their 1
  // and 2.5 therefore come from their own classes and not from the parent.
  EXPECT_EQ(ById(*r, "lg")->FractionLimit(), 1);
  EXPECT_EQ(ById(*r, "f")->FractionLimit(), 2.5);
}

}  // namespace
}  // namespace engine::svg
