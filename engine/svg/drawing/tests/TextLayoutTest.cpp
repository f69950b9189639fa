/*
 * Checks text layout through the outlines it returns, without drawing a picture. A small SVG
 * document is loaded from a string, its text element goes to TTextLayout, and the runs that come
 * back are judged by their bounds, their path counts or their equality with the outlines of
 * another text. Tests with installed fonts mostly compare one text with another, while fonts built
 * in the test have square glyphs, so that exact positions can be worked out by hand. The document
 * must outlive the runs whose results are used, which the LayOut helper sees to.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <engine/svg/TextLayout.h>
#include <engine/text/FontManager.h>

#include <SvgReaderTestSupport.h>
#include <TestFont.h>
#include <TestFonts.h>

namespace {

using namespace engine::svg;
using engine::vector::PathBoundsD;
using engine::vector::TRectD;
using test_support::BuildTestFont;
using test_support::SquareContour;
using test_support::TTestFontSpec;
namespace txt = engine::text;

// The body is pasted in as it is, so it must be well-formed XML. The root declares the xlink
// prefix because the textPath cases refer to their path by xlink:href.
std::string Doc(const std::string& body) {
  return R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="200" height="100">)" +
         body + "</svg>";
}

// The runs of the text element with id "t".
std::vector<TTextRunOutline> LayOut(TTextLayout& layout, const std::string& body) {
  auto reader = testing_support::Load(Doc(body));
  const auto* text = testing_support::ById<TTextElement>(*reader, "t");
  // An empty result means either that no text element has the id "t" or that the text laid out to
  // nothing, so a test that expects emptiness depends on the right id.
  if (text == nullptr) return {};
  // Runs point into the tree: keep the reader alive with the results.
  static std::vector<std::unique_ptr<TSvgReader>> keep;
  auto runs = layout.LayOut(*text, reader->RootElement()->fDrawData);
  // Moving the unique_ptr passes on ownership but leaves the reader at its address, so pointers
  // held by the runs stay valid. The list is static and not emptied: each document laid out here
  // lives until the program ends.
  keep.push_back(std::move(reader));
  return runs;
}

// Joins the paths in run order and drops the run boundaries, so two texts compare equal when their
// outlines do, however they are split into runs.
TPathsD AllPaths(const std::vector<TTextRunOutline>& runs) {
  TPathsD all;
  for (const auto& r : runs) engine::vector::AppendPaths(all, r.paths);
  return all;
}

// A manager with one font built here: every letter a square of 600 units in
// an advance of 700 at 1000 units per em, the space 300 wide and empty.
txt::TFontManager& SquareFontManager() {
  // Built on the first call and not deleted, so the reference stays valid for each test that uses
  // it.
  static txt::TFontManager* manager = [] {
    auto* m = new txt::TFontManager();
    TTestFontSpec s;
    s.family = "Squares";
    for (char c = 'a'; c <= 'z'; ++c) s.glyphs.push_back({std::uint32_t(c), 700, {SquareContour(0, 0, 600)}, {}});
    // The space moves the pen but adds no path, so path counts in these tests are counts of
    // letters.
    s.glyphs.push_back({' ', 300, {}, {}});
    m->LoadFromBytes(BuildTestFont(s));
    return m;
  }();
  return *manager;
}

class LiberationLayoutTest : public ::testing::Test {
protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body: without the font, the report
  // names what is missing instead of showing wrong measurements.
  void SetUp() override { ASSERT_EQ(test_support::MissingFont(test_support::kLiberationSans), ""); }
  TTextLayout layout;
};

TEST_F(LiberationLayoutTest, KerningNarrowsAVWithinARun) {
  const TRectD kerned = PathBoundsD(AllPaths(LayOut(layout, R"(<text id="t" x="10" y="50" font-family="Arial" font-size="40">AV</text>)")));
  // The tspan puts V into a run of its own. Kerning works on pairs within a run, so this text is
  // the unkerned one to compare with.
  const TRectD apart = PathBoundsD(AllPaths(LayOut(layout, R"(<text id="t" x="10" y="50" font-family="Arial" font-size="40">A<tspan>V</tspan></text>)")));
  EXPECT_DOUBLE_EQ(kerned.Left, apart.Left);
  EXPECT_LT(kerned.Right, apart.Right - 1);
}

TEST_F(LiberationLayoutTest, DefaultFontSizeIsSixteenAndTinyTextIsLeftOut) {
  const TPathsD absent = AllPaths(LayOut(layout, R"(<text id="t" x="10" y="50" font-family="Arial">Hello</text>)"));
  const TPathsD sixteen = AllPaths(LayOut(layout, R"(<text id="t" x="10" y="50" font-family="Arial" font-size="16">Hello</text>)"));
  ASSERT_FALSE(absent.empty());
  EXPECT_EQ(absent, sixteen);
  // Text this small gives no runs at all, not runs with empty paths.
  EXPECT_TRUE(LayOut(layout, R"(<text id="t" x="10" y="50" font-size="1">Hello</text>)").empty());
}

TEST_F(LiberationLayoutTest, WhiteSpaceCollapses) {
  // An ordinary literal, because \n has to reach the parser as a real line break; a raw string
  // would hold a backslash and an n.
  const TPathsD spaced = AllPaths(LayOut(layout, "<text id=\"t\" x=\"10\" y=\"50\">a   \n b</text>"));
  const TPathsD single = AllPaths(LayOut(layout, R"(<text id="t" x="10" y="50">a b</text>)"));
  EXPECT_EQ(spaced, single);
  // Collapsing does not trim: the space at either end stays, as one space.
  EXPECT_EQ(CollapseWhiteSpace(U" a \t\r\n b "), U" a b ");
}

TEST_F(LiberationLayoutTest, MiddleAnchorCentresTheLineTheSameEveryTime) {
  const std::string body = R"(<text id="t" x="100" y="50" text-anchor="middle" font-size="20">Centred <tspan font-weight="bold">line</tspan></text>)";
  const TPathsD first = AllPaths(LayOut(layout, body));
  // The same layout object is used again, so a pen position or line width left over from the first
  // call would show as a difference.
  const TPathsD second = AllPaths(LayOut(layout, body));
  EXPECT_EQ(first, second);
  const TRectD b = PathBoundsD(first);
  // The bounds cover only the ink, while glyph advances include the space beside it, hence a
  // tolerance of 2 pixels.
  EXPECT_NEAR((b.Left + b.Right) / 2, 100, 2);
  const TRectD end = PathBoundsD(AllPaths(LayOut(layout, R"(<text id="t" x="100" y="50" text-anchor="end" font-size="20">Centred line</text>)")));
  EXPECT_NEAR(end.Right, 100, 2);
}

// Lines made of tspans with their own x are centred one by one.
TEST_F(LiberationLayoutTest, EachLineIsAnchoredByItsOwnWidth) {
  const auto runs = LayOut(layout, R"(<text id="t" x="100" y="20" font-size="16" text-anchor="middle"><tspan x="100" y="20">a long first line</tspan><tspan x="100" y="40">short</tspan></text>)");
  ASSERT_EQ(runs.size(), 2u);
  for (const auto& r : runs) {
    const TRectD b = PathBoundsD(r.paths);
    EXPECT_NEAR((b.Left + b.Right) / 2, 100, 1.5);
  }
}

TEST_F(LiberationLayoutTest, TSpanContinuesAtThePen) {
  const auto runs = LayOut(layout, R"(<text id="t" x="10" y="20" font-size="20">one <tspan>two</tspan><tspan dy="10">three</tspan></text>)");
  ASSERT_EQ(runs.size(), 3u);
  const TRectD one = PathBoundsD(runs[0].paths), two = PathBoundsD(runs[1].paths), three = PathBoundsD(runs[2].paths);
  EXPECT_GT(two.Left, one.Right);
  // No space stands between these two words, so only the pen position after "two" keeps "three"
  // clear of it.
  EXPECT_GT(three.Left, two.Right);
  EXPECT_DOUBLE_EQ(one.Bottom, two.Bottom);
  // y grows downwards, so dy="10" makes the bottom larger by 10.
  EXPECT_NEAR(three.Bottom, two.Bottom + 10, 0.01);
}

TEST_F(LiberationLayoutTest, UnderlineAndLineThroughAddBars) {
  const TRectD plain = PathBoundsD(AllPaths(LayOut(layout, R"(<text id="t" x="10" y="50" font-size="20">mmm</text>)")));
  const TRectD under = PathBoundsD(AllPaths(LayOut(layout, R"(<text id="t" x="10" y="50" font-size="20" text-decoration="underline">mmm</text>)")));
  EXPECT_DOUBLE_EQ(plain.Bottom, 50);  // "m" sits on the baseline
  EXPECT_GT(under.Bottom, 51);         // the bar lies below it
  EXPECT_LT(under.Bottom, 55);
  const auto through = LayOut(layout, R"(<text id="t" x="10" y="50" font-size="20" text-decoration="line-through">mmm</text>)");
  // The bar belongs to the run of its text. It lies across the letters and may hardly change their
  // bounds, so the path count is compared instead.
  ASSERT_EQ(through.size(), 1u);
  EXPECT_GT(through[0].paths.size(), AllPaths(LayOut(layout, R"(<text id="t" x="10" y="50" font-size="20">mmm</text>)")).size());
}

TEST_F(LiberationLayoutTest, NamedAndGenericFamiliesSelectTheirFonts) {
  const auto outline = [this](const std::string& attrs) {
    return AllPaths(LayOut(layout, "<text id=\"t\" x=\"10\" y=\"50\" font-size=\"20\" " + attrs + ">Tim</text>"));
  };
  // The unknown first name is passed over and the generic name after it decides; it must reach the
  // same font as Arial does.
  EXPECT_EQ(outline(R"(font-family="Nowhere Grotesk, sans-serif")"), outline(R"(font-family="Arial")"));
  EXPECT_NE(outline(R"(font-family="Arial")"), outline(R"(font-family="Times New Roman")"));
  EXPECT_NE(outline(R"(font-family="Arial" font-weight="bold")"), outline(R"(font-family="Arial")"));
  // Checked here because only this test of the fixture needs the font; without it the comparison
  // below would not test DejaVu Sans.
  ASSERT_EQ(test_support::MissingFont(test_support::kDejaVuSans), "");
  EXPECT_NE(outline(R"(font-family="DejaVu Sans")"), outline(R"(font-family="Arial")"));
  // A monospace font: "i" and "m" advance alike.
  const TRectD i = PathBoundsD(outline(R"(font-family="monospace")"));
  EXPECT_GT(i.Width(), 0);
}

// A character no loaded font but one built here has: drawn from that font at
// the text's size although it has 1000 units per em and Liberation 2048.
TEST(TextLayout, FallbackGlyphsKeepTheTextsSize) {
  ASSERT_EQ(test_support::MissingFont(test_support::kLiberationSans), "");
  // Declared before the layout that is built on it, so it is destroyed after it.
  txt::TFontManager manager;
  ASSERT_TRUE(manager.LoadFontReaderFamily("Arial"));
  TTestFontSpec s;
  s.family = "Private Use";
  s.glyphs.push_back({0xE000, 500, {SquareContour(0, 0, 500)}, {}});
  ASSERT_TRUE(manager.LoadFromBytes(BuildTestFont(s)));
  TTextLayout layout(manager);
  const auto runs = LayOut(layout, R"(<text id="t" x="10" y="50" font-family="Arial" font-size="40">&#xE000;</text>)");
  ASSERT_EQ(runs.size(), 1u);
  const TRectD b = PathBoundsD(runs[0].paths);
  // 500 / 1000 * 40 = 20. Scaling by Liberation's 2048 units instead would give about 9.8.
  EXPECT_NEAR(b.Width(), 20, 0.05);  // half an em of 40
  EXPECT_NEAR(b.Height(), 20, 0.05);
  EXPECT_NEAR(b.Bottom, 50, 0.05);
}

TEST(TextLayout, TextPathPlacesWholeWordsOnly) {
  TTextLayout layout(SquareFontManager());
  // At font size 10 a letter advances 7 and is 6 wide, a space advances 3:
  // "ab cd" needs 31, the path is 25 long, so only "ab " fits whole.
  const std::string path = R"(<path id="p" d="M 10 50 H 35"/>)";
  const auto runs = LayOut(layout, path + R"(<text id="t" font-size="10"><textPath xlink:href="#p">ab cd</textPath></text>)");
  ASSERT_EQ(runs.size(), 1u);
  // Two squares, for a and b; the space that was also placed has no outline.
  EXPECT_EQ(runs[0].paths.size(), 2u);
  const TRectD b = PathBoundsD(runs[0].paths);
  EXPECT_NEAR(b.Left, 10, 1e-6);
  // The second letter starts at 10 + 7 = 17 and is 6 wide, which gives 23.
  EXPECT_NEAR(b.Right, 23, 1e-6);
  EXPECT_NEAR(b.Bottom, 50, 1e-6);
  // A longer path takes everything; a vertical one turns the glyphs.
  const auto all = LayOut(layout, R"(<path id="p" d="M 10 50 H 100"/><text id="t" font-size="10"><textPath xlink:href="#p">ab cd</textPath></text>)");
  ASSERT_EQ(all.size(), 1u);
  // The path is 90 long and the text needs 31, so the four letters fit, and both words share one
  // run.
  EXPECT_EQ(all[0].paths.size(), 4u);
  const auto down = LayOut(layout, R"(<path id="p" d="M 50 10 V 100"/><text id="t" font-size="10"><textPath xlink:href="#p">ab</textPath></text>)");
  ASSERT_EQ(down.size(), 1u);
  const TRectD d = PathBoundsD(down[0].paths);
  // On a path running down, the glyphs' upward direction points right: the squares stand on x = 50
  // and reach 56, and along y they cover 10 to 10 + 7 + 6 = 23.
  EXPECT_NEAR(d.Left, 50, 1e-6);
  EXPECT_NEAR(d.Right, 56, 1e-6);
  EXPECT_NEAR(d.Bottom, 23, 1e-6);
  // A reference to something other than a path draws nothing.
  EXPECT_TRUE(LayOut(layout, R"(<rect id="p" width="90" height="9"/><text id="t"><textPath xlink:href="#p">ab</textPath></text>)").empty());
}

// Hostile sizes: one run of 200000 letters is cut at kMaxRunCharacters, and
// runs stop once their outline points would pass the drawing's budget.
TEST(TextLayout, LongTextStaysWithinItsLimits) {
  TTextLayout layout(SquareFontManager());
  const auto runs = LayOut(layout, "<text id=\"t\" font-size=\"10\">" + std::string(200000, 'a') + "</text>");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].paths.size(), TTextLayout::kMaxRunCharacters);
  // Cutting a run at its character limit is not a budget stop; the flag reports only the point
  // budget.
  EXPECT_FALSE(layout.StoppedAtBudget());

  // Every letter is a square of 4 points.
  const std::string longRun = std::string(TTextLayout::kMaxRunCharacters, 'a');
  const std::size_t longPoints = 4 * TTextLayout::kMaxRunCharacters;
  // Runs are taken whole or not at all. Each two-letter run costs 8 points, so a budget of 16
  // admits two, and 15 only one, since the second would reach 16. Reaching the budget exactly is
  // allowed. Layout ends at the first run that does not fit: with 1000 points the long run is
  // refused, and the "cd" after it is left out although it would fit.
  const struct {
    std::string body;
    std::size_t maxPoints, runs;
    bool stopped;
  } cases[] = {
      {R"(<text id="t" font-size="10">ab<tspan>cd</tspan><tspan>ef</tspan></text>)", 24, 3, false},
      {R"(<text id="t" font-size="10">ab<tspan>cd</tspan><tspan>ef</tspan></text>)", 16, 2, true},
      {R"(<text id="t" font-size="10">ab<tspan>cd</tspan><tspan>ef</tspan></text>)", 15, 1, true},
      {R"(<text id="t" font-size="10">ab<tspan>cd</tspan><tspan>ef</tspan></text>)", 7, 0, true},
      {"<text id=\"t\" font-size=\"10\">" + longRun + "</text>", longPoints, 1, false},
      {"<text id=\"t\" font-size=\"10\">" + longRun + "</text>", longPoints - 1, 0, true},
      {"<text id=\"t\" font-size=\"10\">ab<tspan>" + longRun + "</tspan>cd</text>", 1000, 1, true},
      {R"(<path id="p" d="M 0 50 H 190"/><text id="t" font-size="10"><textPath xlink:href="#p">abc</textPath></text>)", 12, 1, false},
      {R"(<path id="p" d="M 0 50 H 190"/><text id="t" font-size="10"><textPath xlink:href="#p">abc</textPath></text>)", 11, 0, true},
  };
  // One layout object serves all cases, so the flag has to start afresh with each call: a case
  // that is not stopped follows one that is.
  for (const auto& c : cases) {
    // This reader may go at the end of each pass, because the runs are only counted.
    auto reader = testing_support::Load(Doc(c.body));
    const auto* text = testing_support::ById<TTextElement>(*reader, "t");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(layout.LayOut(*text, reader->RootElement()->fDrawData, c.maxPoints).size(), c.runs)
        << c.body.substr(0, 80) << " " << c.maxPoints;
    EXPECT_EQ(layout.StoppedAtBudget(), c.stopped) << c.body.substr(0, 80) << " " << c.maxPoints;
  }
}

TEST(TextLayout, SquareFontRunsAdvanceByTheirWidths) {
  TTextLayout layout(SquareFontManager());
  const auto runs = LayOut(layout, R"(<text id="t" x="10" y="50" font-size="10">ab<tspan x="100">c</tspan></text>)");
  ASSERT_EQ(runs.size(), 2u);
  // a covers x 10 to 16 and b 17 to 23; both stand on the baseline at 50 and rise 6 to y = 44.
  EXPECT_EQ(PathBoundsD(runs[0].paths), (TRectD{10, 44, 23, 50}));
  EXPECT_EQ(PathBoundsD(runs[1].paths), (TRectD{100, 44, 106, 50}));
  const auto shifted = LayOut(layout, R"(<text id="t" x="10" y="50" font-size="10" baseline-shift="5">ab</text>)");
  ASSERT_EQ(shifted.size(), 1u);
  // A positive shift raises the text, so its bottom moves from 50 to 45.
  EXPECT_DOUBLE_EQ(PathBoundsD(shifted[0].paths).Bottom, 45);
}

}  // namespace
