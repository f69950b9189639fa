// Style rules are stored once and referred to by the elements they apply to;
// matching them costs steps of a budget that grows with the document.

#include <engine/svg/XmlParser.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine::svg {
namespace {

std::string Repeat(std::string_view text, int count) {
  std::string out;
  out.reserve(text.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

TContentKind StyleSheets(std::uint32_t hash) noexcept {
  return hash == NameHash("style") ? TContentKind::ckStyleSheet : TContentKind::ckPlain;
}

class StyleMatchTest : public testing::Test {
protected:
  StyleMatchTest() { parser.contentKind = &StyleSheets; }
  const TSvgXmlEl& Parse(const std::string& text) {
    EXPECT_TRUE(parser.LoadFromBuffer(text));
    EXPECT_NE(parser.svgTree, nullptr);
    return *parser.svgTree;
  }
  // Records the element gets from its rules: all of them minus its own.
  static std::size_t RuleRecordsOf(const TXmlEl& el) { return el.Records().size() - el.attribs.size(); }
  TSvgParser parser;
};

TEST_F(StyleMatchTest, SharedBlocksAreStoredOnce) {
  // A selector list and a selector repeated inside it: one block, referred to
  // by each selector as often as it was written.
  {
    TClassStylesList table;
    ReadStyleSheet(".a, .b, .a, rect { fill: red; stroke: blue } .a { opacity: .5 }", table);
    EXPECT_EQ(table.BlockCount(), 2u);
    ASSERT_EQ(table.Count(), 3);
    EXPECT_EQ(table.Item(table.IndexOf(".a")).Blocks, (std::vector<std::uint32_t>{0, 0, 1}));
    EXPECT_EQ(table.Item(table.IndexOf(".b")).Blocks, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(table.GetStyle(".a"), "fill: red; stroke: blue;fill: red; stroke: blue;opacity: .5");
  }
  // Every element matching a block refers to the records read from it once.
  const TSvgXmlEl& root = Parse("<svg><style>.a,.b{fill:red;stroke:blue}</style>" +
                                Repeat("<rect class='a b'/>", 50) + "</svg>");
  EXPECT_EQ(parser.RuleRecordCount(), 2u);
  for (std::size_t i = 1; i < root.childs.size(); ++i) {
    ASSERT_EQ(root.childs[i]->styleRefs.size(), 2u);
    EXPECT_EQ(RuleRecordsOf(*root.childs[i]), 4u);
  }
  // Steps: per element one lookup for its name and one per class name, plus
  // one per declaration given.
  EXPECT_EQ(parser.StyleMatchSteps(), 50u * (3 + 4));
  EXPECT_FALSE(parser.LimitsHit().styleBudget);
}

TEST_F(StyleMatchTest, RepeatedClassNamesShareOneReference) {
  const TSvgXmlEl& root = Parse("<svg><style>.c{fill:red}</style><rect class='c c c'/><rect class='c x c'/></svg>");
  ASSERT_EQ(root.childs[1]->styleRefs.size(), 1u);
  EXPECT_EQ(root.childs[1]->styleRefs[0].repeat, 3u);
  EXPECT_EQ(RuleRecordsOf(*root.childs[1]), 3u);
  // ".x" matches nothing, so the two ".c" still follow each other.
  ASSERT_EQ(root.childs[2]->styleRefs.size(), 1u);
  EXPECT_EQ(root.childs[2]->styleRefs[0].repeat, 2u);
  EXPECT_EQ(RuleRecordsOf(*root.childs[2]), 2u);
}

// The hostile documents, at sizes that parse at once now but that gave each
// element a copy of every declaration before (the figure in `before`).
struct THostileCase {
  std::string name;
  std::string document;
  std::size_t blocks;         // declaration blocks stored
  std::size_t storedRecords;  // declarations read from the blocks, each once
  bool overBudget;
  std::string_view before;
};

THostileCase RuleRepeatedForManyElements() {
  // 20000 rules x 1000 elements: 20 million copied records (800 MB) before.
  return {"RuleRepeatedForManyElements",
          "<svg><style>" + Repeat("rect{fill:red}", 20000) + "</style>" +
              Repeat("<rect width='5' height='5'/>", 1000) + "</svg>",
          20000, 20000, true, "20 million records"};
}

THostileCase SelectorListMatchingNothing() {
  // One 54 KB block appended 20000 times to ".x" before: 1 GB of text.
  return {"SelectorListMatchingNothing",
          "<svg><style>.a" + Repeat(",.x", 20000) + "{" + Repeat("fill:red;", 6000) +
              "}</style><rect width='5' height='5'/></svg>",
          1, 0, false, "1 GB of rule text"};
}

THostileCase EntityOfManyClassNames() {
  // Nested entities make a class attribute of 100000 names, each given the
  // rule's 40 declarations: 4 million records (160 MB) per element before.
  std::string doc = "<!DOCTYPE svg [<!ENTITY e0 'c c c c c c c c c c '>";
  for (int i = 1; i <= 4; ++i) {
    doc += "<!ENTITY e" + std::to_string(i) + " '" + Repeat("&e" + std::to_string(i - 1) + ";", 10) + "'>";
  }
  doc += "]><svg><style>.c{" + Repeat("fill:red;", 40) + "}</style>" +
         Repeat("<rect class='&e4;' width='5' height='5'/>", 5) + "</svg>";
  return {"EntityOfManyClassNames", doc, 1, 40, true, "4 million records per element"};
}

class HostileStyleTest : public StyleMatchTest, public testing::WithParamInterface<THostileCase> {};

TEST_P(HostileStyleTest, StaysWithinTheBudgetWithRulesStoredOnce) {
  const THostileCase& c = GetParam();
  SCOPED_TRACE(c.before);
  const TSvgXmlEl& root = Parse(c.document);
  EXPECT_EQ(parser.classStyles.BlockCount(), c.blocks);
  EXPECT_EQ(parser.RuleRecordCount(), c.storedRecords);
  EXPECT_LE(parser.StyleMatchSteps(), StyleMatchBudget(c.document.size()));
  EXPECT_EQ(parser.LimitsHit().styleBudget, c.overBudget);

  // Each element refers to its rules with a few references, and what the
  // budget let through is all it is given.
  std::size_t given = 0;
  std::size_t references = 0;
  for (const auto& child : root.childs) {
    given += RuleRecordsOf(*child);
    references += child->styleRefs.size();
  }
  EXPECT_LE(references, root.childs.size());
  EXPECT_LE(given, parser.StyleMatchSteps());
  if (c.overBudget) {
    // The budget was used up: the first element got its rules, the last none.
    EXPECT_GT(RuleRecordsOf(*root.childs[1]), 0u);
    EXPECT_EQ(RuleRecordsOf(*root.childs.back()), 0u);
    EXPECT_GT(parser.StyleMatchSteps(), StyleMatchBudget(c.document.size()) - 1000);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileStyleTest,
                         testing::Values(RuleRepeatedForManyElements(), SelectorListMatchingNothing(),
                                         EntityOfManyClassNames()),
                         [](const auto& info) { return info.param.name; });

TEST_F(StyleMatchTest, ARuleThatDoesNotFitIsLeftOutWithAllAfterIt) {
  // A rule of 100000 declarations costs 100001 steps per element (its lookup
  // included): it fits a number of times, then neither it nor the small rule
  // after it is applied.
  const std::string doc = "<svg><style>.big{" + Repeat("x:1;", 100000) + "} .small{y:2}</style>" +
                          Repeat("<rect class='big'/>", 40) + "<rect class='small'/></svg>";
  const TSvgXmlEl& root = Parse(doc);
  const std::size_t fits = StyleMatchBudget(doc.size()) / 100001;
  ASSERT_LT(fits, 40u);
  for (std::size_t i = 1; i <= 40; ++i) {
    EXPECT_EQ(RuleRecordsOf(*root.childs[i]), i <= fits ? 100000u : 0u) << i;
  }
  EXPECT_EQ(RuleRecordsOf(*root.childs.back()), 0u);
  EXPECT_TRUE(parser.LimitsHit().styleBudget);
  // The next document starts with a full budget.
  Parse("<svg><style>.small{y:2}</style><rect class='small'/></svg>");
  EXPECT_FALSE(parser.LimitsHit().styleBudget);
  EXPECT_EQ(RuleRecordsOf(*parser.svgTree->childs[1]), 1u);
}

}  // namespace
}  // namespace engine::svg
