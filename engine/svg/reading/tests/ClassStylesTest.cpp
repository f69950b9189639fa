/*
 * Checks how style-sheet text becomes a table of selectors and their styles, and how that table
 * grows, joins and looks up entries. ReadStyleSheet parses the text and fills a TClassStylesList,
 * which the tests then read back by index or by selector name. Selectors are stored in lower case
 * and matched without regard to case, and a repeated selector adds to its existing entry. Sheet
 * cases compare the full table in order, so a rule that should have been skipped shows up as an
 * extra pair.
 */
#include <engine/svg/ClassStyles.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace engine::svg {
namespace {

using TPairs = std::vector<std::pair<std::string, std::string>>;

// Lists the entries in index order, which is the order in which the selectors were first added,
// with each entry's blocks joined into one text.
TPairs Items(const TClassStylesList& table) {
  TPairs result;
  for (int i = 0; i < table.Count(); ++i) result.emplace_back(table.Item(i).Name, table.JoinedStyle(i));
  return result;
}

TEST(ClassStylesTest, GrowthRuleAndBuckets) {
  TClassStylesList table;
  EXPECT_EQ(table.GetStyle(".a"), "");
  EXPECT_EQ(table.BucketCount(), 0);
  table.AddAppendStyle(".a", "fill:red");
  EXPECT_EQ(table.Capacity(), 5);
  EXPECT_EQ(table.BucketCount(), 5);
  // The table now holds six entries, one more than its capacity of 5, so this loop forces the
  // first regrowth.
  for (int i = 1; i < 6; ++i) table.AddAppendStyle(".n" + std::to_string(i), std::to_string(i));
  EXPECT_EQ(table.Capacity(), 10);
  EXPECT_EQ(table.BucketCount(), 11);  // always odd
  table.Preallocate(2);                 // two or fewer: nothing
  EXPECT_EQ(table.Capacity(), 10);
  // Six entries in a capacity of ten leave exactly four free. Asking for five would need eleven,
  // and doubling gives 20.
  table.Preallocate(4);                 // room for four more: nothing
  EXPECT_EQ(table.Capacity(), 10);
  table.Preallocate(5);                 // short of room: at least doubled
  EXPECT_EQ(table.Capacity(), 20);
  EXPECT_EQ(table.BucketCount(), 21);
  // Lookups after two regrowths show that re-chaining kept every entry reachable; the capital N
  // also checks case folding.
  for (int i = 1; i < 6; ++i) EXPECT_EQ(table.GetStyle(".N" + std::to_string(i)), std::to_string(i));
  EXPECT_EQ(table.GetStyle(".A"), "fill:red");
  EXPECT_EQ(table.Count(), 6);

  table.Clear();
  EXPECT_EQ(table.Count(), 0);
  EXPECT_EQ(table.BucketCount(), 0);
  // With no buckets left, a lookup must still return an empty text.
  EXPECT_EQ(table.GetStyle(".a"), "");
}

TEST(ClassStylesTest, ManySelectorListsRegrowTheTableRarely) {
  // Each list asks for room for its three selectors; regrowing re-chains every
  // item, so growing by three each time would cost the square of the sheet.
  std::string sheet;
  for (int i = 0; i < 20000; ++i) {
    const std::string n = std::to_string(i);
    sheet += ".a" + n + ",.b" + n + ",.c" + n + "{fill:red}";
  }
  // Doubling from 5 passes 60000 entries after 14 steps, at 81920, so a limit of 20 growths leaves
  // some room but would catch growth by a fixed amount. The three selectors of a list share one
  // block, hence 20000 blocks.
  TClassStylesList table;
  ReadStyleSheet(sheet, table);
  EXPECT_EQ(table.Count(), 60000);
  EXPECT_EQ(table.BlockCount(), 20000u);
  EXPECT_LE(table.GrowCount(), 20);
  EXPECT_EQ(table.GetStyle(".B19999"), "fill:red");
}

// The four names differ only in case, so they end up in one entry under the lower-case name.
// Adding an empty style still creates that entry.
TEST(ClassStylesTest, AppendJoinsWithSemicolon) {
  TClassStylesList table;
  table.AddAppendStyle("#Logo", "");
  table.AddAppendStyle("#logo", "fill:red");   // existing text empty: no ';'
  table.AddAppendStyle("#LOGO", "stroke:blue;");
  table.AddAppendStyle("#logo", "opacity:1");  // existing text ends in ';'
  EXPECT_EQ(Items(table), (TPairs{{"#logo", "fill:red;stroke:blue;opacity:1"}}));
}

TEST(ClassStylesTest, NonAsciiNamesCompareCaseInsensitively) {
  EXPECT_TRUE(SameTextIgnoringCase(".\xC3\x84rger", ".\xC3\xA4RGER"));   // A/a umlaut
  EXPECT_TRUE(SameTextIgnoringCase("\xD0\x96", "\xD0\xB6"));            // Cyrillic Zhe
  // These are two different letters, A umlaut and A ring, whose encodings differ in the last byte
  // alone.
  EXPECT_FALSE(SameTextIgnoringCase("\xC3\x84", "\xC3\x85"));
  EXPECT_FALSE(SameTextIgnoringCase("ab", "abc"));
  // Stray continuation bytes are not valid UTF-8, yet different bytes must still compare as
  // different.
  EXPECT_FALSE(SameTextIgnoringCase("\x80\x80", "\x80\x81"));
}

struct TSheetCase {
  std::string_view name;
  std::string_view sheet;
  TPairs expected;
};

class ReadStyleSheetTest : public testing::TestWithParam<TSheetCase> {};

TEST_P(ReadStyleSheetTest, StoresRulesAndSkipsUnsupportedOnes) {
  TClassStylesList table;
  table.AddAppendStyle(".old", "fill:red");  // the reader starts with a clear table
  ReadStyleSheet(GetParam().sheet, table);
  EXPECT_EQ(Items(table), GetParam().expected);
}

// A block ends at the first closing brace, so ".a{x:{1}}" stores "x:{1" and the brace left over
// does not disturb the next rule. One unsupported member drops its whole selector list. A block
// that is never closed is not stored, and a brace inside a quoted import address does not open
// one.
const TSheetCase kSheetCases[] = {
    {"TwoClasses", ".st0{fill:#FFF}.st1{stroke:red}", {{".st0", "fill:#FFF"}, {".st1", "stroke:red"}}},
    {"GroupLowerCased", " .A, .b { fill: blue } ", {{".a", "fill: blue"}, {".b", "fill: blue"}}},
    {"SameSelectorTwice", ".c{fill:red}\n.c{stroke:blue}", {{".c", "fill:red;stroke:blue"}}},
    {"IdAndElement", "#logo { opacity: .5 }\nCircle{r:1}", {{"#logo", "opacity: .5"}, {"circle", "r:1"}}},
    {"DescendantSkipped", "svg rect { fill: red } .x { fill: blue }", {{".x", "fill: blue"}}},
    {"CompoundSkipped", ".a{x:1} rect.red{fill:red} .b{y:2}", {{".a", "x:1"}, {".b", "y:2"}}},
    {"ChildSkipped", ".a{x:1} g > rect{fill:red} .c{z:3}", {{".a", "x:1"}, {".c", "z:3"}}},
    {"ListWithUnsupportedMemberSkippedWhole", ".a, svg rect {x:1} .b{y:2}", {{".b", "y:2"}}},
    {"EmptyBlock", "circle{}", {}},
    {"EmptyBlockClearsPending", ".a, .b{ } .c{z:1}", {{".c", "z:1"}}},
    {"CommentsAndCdata", " <![CDATA[ /* x */ .a /* y */ , /**/ .b {fill:red} ]]> ", {{".a", "fill:red"}, {".b", "fill:red"}}},
    {"MediaBlockSkippedWithNestedRules", ".a{x:1} @media print { .b{y:2} } .c{z:3}", {{".a", "x:1"}, {".c", "z:3"}}},
    {"ImportStatementSkipped", "@import url(\"a{.css\"); .a{x:1}", {{".a", "x:1"}}},
    {"UniversalSkipped", "* { fill: red } .a{x:1}", {{".a", "x:1"}}},
    {"AttributeSelectorSkipped", "[x] { fill: red } .a{x:1}", {{".a", "x:1"}}},
    {"PseudoClassAloneSkipped", ":hover { fill: red } .a{x:1}", {{".a", "x:1"}}},
    {"PseudoClassIsPartOfName", "a:hover{fill:red}", {{"a:hover", "fill:red"}}},
    {"UnterminatedBlock", ".a{x:1} .b{y:2", {{".a", "x:1"}}},
    {"UnterminatedComment", ".a{x:1} /* .b{y:2}", {{".a", "x:1"}}},
    {"DanglingCommaSkipsTheList", ".a, {x:1} .b{y:2}", {{".b", "y:2"}}},
    {"NestedBracesNotRecognised", ".a{x:{1}} .b{y:2}", {{".a", "x:{1"}, {".b", "y:2"}}},
    {"UnterminatedSkippedRule", ".a{x:1} svg rect { .b{y:2}", {{".a", "x:1"}}},
    {"NameBytes", ".a-b_c:d9 {x:1}", {{".a-b_c:d9", "x:1"}}},
    {"Empty", "", {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReadStyleSheetTest, testing::ValuesIn(kSheetCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine::svg
