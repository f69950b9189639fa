#include <engine/svg/XmlParser.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace engine::svg {
namespace {

using TPairs = std::vector<std::pair<std::string, std::string>>;

TPairs Attribs(const TXmlEl& el) {
  TPairs result;
  for (const TSvgAttrib& a : el.Records()) result.emplace_back(a.name, a.value);
  return result;
}

// One line per element: depth, name, attributes and text, for comparing trees.
void DumpInto(const TXmlEl& el, int depth, std::string& out) {
  out.append(static_cast<std::size_t>(depth), ' ');
  out += '<';
  out += el.name;
  out += '>';
  for (const TSvgAttrib& a : el.Records()) {
    out += ' ';
    out += a.name;
    out += '=';
    out += a.value;
  }
  out += " [";
  out += el.text;
  out += "]\n";
  for (const auto& child : el.childs) DumpInto(*child, depth + 1, out);
}

std::string Dump(const TSvgParser& parser) {
  if (!parser.svgTree) return "(none)";
  std::string out;
  DumpInto(*parser.svgTree, 0, out);
  return out;
}

int Depth(const TXmlEl& root) {
  int depth = 1;
  const TXmlEl* el = &root;
  while (!el->childs.empty()) {
    el = el->childs.back().get();
    ++depth;
  }
  return depth;
}

std::size_t CountElements(const TXmlEl& root) {
  std::size_t count = 0;
  std::vector<const TXmlEl*> pending{&root};
  while (!pending.empty()) {
    const TXmlEl* el = pending.back();
    pending.pop_back();
    ++count;
    for (const auto& child : el->childs) pending.push_back(child.get());
  }
  return count;
}

// The content kinds the document model gives the parser.
TContentKind SvgContent(std::uint32_t hash) noexcept {
  if (hash == NameHash("text") || hash == NameHash("tspan")) return TContentKind::ckTextRuns;
  if (hash == NameHash("textPath")) return TContentKind::ckOwnText;
  if (hash == NameHash("style")) return TContentKind::ckStyleSheet;
  return TContentKind::ckPlain;
}

class XmlParserTest : public testing::Test {
protected:
  XmlParserTest() { parser.contentKind = &SvgContent; }
  const TSvgXmlEl& Parse(std::string_view text) {
    EXPECT_TRUE(parser.LoadFromBuffer(text));
    static const TSvgXmlEl kEmpty(nullptr);
    return parser.svgTree ? *parser.svgTree : kEmpty;
  }
  TSvgParser parser;
};

TEST_F(XmlParserTest, BuildsTreeWithHashesAndSelfClosing) {
  const TSvgXmlEl& root = Parse(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!-- lead --><svg width=\"10\"><g><Rect x='1'/></g><circle/></svg>");
  EXPECT_EQ(Attribs(parser.xmlHeader), (TPairs{{"version", "1.0"}, {"encoding", "UTF-8"}}));
  EXPECT_EQ(root.hash, NameHash("svg"));
  EXPECT_FALSE(root.selfClosed);
  ASSERT_EQ(root.childs.size(), 2u);
  const TSvgXmlEl& rect = *root.childs[0]->childs[0];
  EXPECT_EQ(rect.name, "rect");
  EXPECT_EQ(rect.hash, NameHash("rect"));
  EXPECT_TRUE(rect.selfClosed);
  EXPECT_EQ(rect.owner, &parser);
  EXPECT_EQ(Attribs(rect), (TPairs{{"x", "1"}}));
  EXPECT_EQ(root.childs[1]->name, "circle");
}

TEST_F(XmlParserTest, FindsRootCaseInsensitivelyPastOtherMarkup) {
  const TSvgXmlEl& root = Parse("junk <p>text</p> <!-- <svg x='1'/> --><SVG><G></g></SVG>");
  // The comment is skipped only as "anything before the root": its "<svg" is found first.
  EXPECT_EQ(Attribs(root), (TPairs{{"x", "1"}}));
  EXPECT_TRUE(root.selfClosed);

  const TSvgXmlEl& upper = Parse("<SVG><G></g><rect/></SVG>");
  EXPECT_EQ(upper.name, "svg");
  ASSERT_EQ(upper.childs.size(), 2u);
  EXPECT_EQ(upper.childs[0]->name, "g");
}

TEST_F(XmlParserTest, NoTreeForEmptyShortOrRootlessInput) {
  for (const std::string_view text : {"", "<sv", "<svx", "<html><body/></html>"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(parser.LoadFromBuffer(text));
    EXPECT_EQ(parser.svgTree, nullptr);
  }
}

TEST_F(XmlParserTest, FailedDeclarationOrDoctypeGivesNoTree) {
  Parse("<?xml version=\"1.0\" / ><svg/>");
  EXPECT_EQ(parser.svgTree, nullptr);
  Parse("<!DOCTYPE svg [ ]<svg/>");
  EXPECT_EQ(parser.svgTree, nullptr);
}

TEST_F(XmlParserTest, DoctypeForms) {
  // "<!DOCTYPE svg>" and a public identifier both end at their '>'.
  for (const std::string_view text :
       {"<!DOCTYPE svg><svg a='1'/>", "<!doctype svg[]><svg a='1'/>",
        "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" 'x>y.dtd'>\n<svg a='1'/>"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Attribs(Parse(text)), (TPairs{{"a", "1"}}));
  }
}

TEST_F(XmlParserTest, ReadsEntityDeclarations) {
  Parse("<!DOCTYPE svg [\n"
        "  <!ELEMENT svg ANY>\n"
        "  <!ENTITY Ns_Svg \"http://www.w3.org/2000/svg\">\n"
        "  <!ENTITY  sp ' a  b '>\n"
        "]>\n<svg/>");
  EXPECT_EQ(Attribs(parser.docType),
            (TPairs{{"Ns_Svg", "http://www.w3.org/2000/svg"}, {"sp", " a  b "}}));
  ASSERT_NE(parser.FindEntity("ns_svg"), nullptr);
  EXPECT_EQ(parser.FindEntity("NS_SVG")->name, "Ns_Svg");
  EXPECT_EQ(parser.FindEntity("other"), nullptr);
  ASSERT_NE(parser.svgTree, nullptr);

  // An external entity ends the subset; the declarations before it are kept.
  Parse("<!DOCTYPE svg [ <!ENTITY a 'x'> <!ENTITY b SYSTEM \"b.xml\"> <!ENTITY c 'y'> ]>\n<svg/>");
  EXPECT_EQ(Attribs(parser.docType), (TPairs{{"a", "x"}}));
  EXPECT_NE(parser.svgTree, nullptr);
}

// A stream whose reading fails with the given exception.
template <typename E>
class TFailingBuffer : public std::streambuf {
protected:
  int_type underflow() override { throw E("read"); }
};

// An allocation failure while loading is passed on (and the parser emptied), so
// that the program reports it as such; other failures make the load false.
TEST_F(XmlParserTest, AllocationFailurePassesOnOtherFailuresGiveFalse) {
  Parse("<svg><g/></svg>");
  TFailingBuffer<std::length_error> failing;
  std::istream stream(&failing);
  stream.exceptions(std::ios::badbit);
  EXPECT_FALSE(parser.LoadFromStream(stream));

  struct TBadAlloc : std::bad_alloc {
    explicit TBadAlloc(const char*) {}
  };
  Parse("<svg><g/></svg>");
  TFailingBuffer<TBadAlloc> exhausted;
  std::istream outOfMemory(&exhausted);
  outOfMemory.exceptions(std::ios::badbit);
  EXPECT_THROW(parser.LoadFromStream(outOfMemory), std::bad_alloc);
  EXPECT_EQ(parser.svgTree, nullptr);
}

// "aamvm" and "aeraa" share one name hash: each reference finds its own
// declaration, in content and in attribute values, whether the declarations
// are searched one by one (few) or through the index (many).
TEST_F(XmlParserTest, EntitiesWithCollidingHashesStayApart) {
  static_assert(NameHash("aamvm") == NameHash("aeraa"));
  for (const int padding : {0, 20}) {
    SCOPED_TRACE(padding);
    std::string text = "<!DOCTYPE svg [<!ENTITY aamvm '<rect/>'><!ENTITY aeraa '<circle/>'>";
    for (int i = 0; i < padding; ++i) text += "<!ENTITY p" + std::to_string(i) + " 'x'>";
    text += "<!ENTITY v1 'one'><!ENTITY V2 'two'>]><svg>&aeraa;<g a='&aamvm;&AERAA;' b='&aeraaa;'/>&aamvm;</svg>";
    const TSvgXmlEl& root = Parse(text);
    EXPECT_EQ(parser.FindEntity("AERAA")->value, "<circle/>");
    EXPECT_EQ(parser.FindEntity("aamvm")->value, "<rect/>");
    EXPECT_EQ(parser.FindEntity("v2")->value, "two");
    EXPECT_EQ(parser.FindEntity("aeraaa"), nullptr);
    ASSERT_EQ(root.childs.size(), 3u);
    EXPECT_EQ(root.childs[0]->name, "circle");
    EXPECT_EQ(Attribs(*root.childs[1]), (TPairs{{"a", "<rect/><circle/>"}, {"b", "&aeraaa;"}}));
    EXPECT_EQ(root.childs[2]->name, "rect");
  }
}

TEST_F(XmlParserTest, AttributeSyntax) {
  struct TCase {
    std::string_view markup;
    TPairs expected;
  };
  const TCase cases[] = {
      {"<svg fill='red'/>", {{"fill", "red"}}},
      {"<svg fill=\"red\"/>", {{"fill", "red"}}},
      {"<svg  x = \" 10 \"\ty=\"a'b\"/>", {{"x", "10"}, {"y", "a'b"}}},
      {"<svg xml:space=\"preserve\" XML:lang='en'/>", {{"space", "preserve"}, {"lang", "en"}}},
      {"<svg xlink:href=\"#a\" Stroke-Width='2'/>", {{"xlink:href", "#a"}, {"Stroke-Width", "2"}}},
      {"<svg a='1' fill=red/>", {{"a", "1"}}},
      {"<svg a='1' b/>", {{"a", "1"}}},
      {"<svg a='1' b='unterminated/>", {{"a", "1"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.markup);
    EXPECT_EQ(Attribs(Parse(c.markup)), c.expected);
  }
  EXPECT_EQ(parser.svgTree->hash, 0u);  // a failed header leaves the hash unset
  EXPECT_EQ(parser.svgTree->attribs[0].hash, NameHash("a"));
}

TEST_F(XmlParserTest, MalformedStartTags) {
  // An unquoted value leaves the cursor at the end: everything ends there.
  const TSvgXmlEl& cut = Parse("<svg><g><rect fill=red/></g><circle/></svg>");
  ASSERT_EQ(cut.childs.size(), 1u);
  EXPECT_EQ(cut.childs[0]->childs[0]->hash, 0u);
  EXPECT_TRUE(cut.childs[0]->childs[0]->attribs.empty());

  // '/' without '>': the enclosing elements go on just after the '/'.
  const TSvgXmlEl& slash = Parse("<svg><g><rect /x/><path/></svg>");
  ASSERT_EQ(slash.childs.size(), 2u);
  EXPECT_EQ(slash.childs[0]->childs.size(), 1u);
  EXPECT_EQ(slash.text, "x/>");
  EXPECT_EQ(slash.childs[1]->name, "path");
}

TEST_F(XmlParserTest, ClosingTagRules) {
  // A mismatched closing tag ends the open element; its parent reads on after "</".
  const TSvgXmlEl& root = Parse("<svg><g><rect></g><circle/></svg>");
  const TSvgXmlEl& g = *root.childs[0];
  ASSERT_EQ(g.childs.size(), 2u);
  EXPECT_EQ(g.childs[0]->name, "rect");
  EXPECT_EQ(g.text, "g>");
  EXPECT_EQ(g.childs[1]->name, "circle");

  // A stray '>' at the start of a run ends the element (and, staying put, its ancestors).
  const TSvgXmlEl& stray = Parse("<svg><g> > <rect/></g><circle/></svg>");
  EXPECT_TRUE(stray.childs[0]->childs.empty());
  EXPECT_EQ(stray.childs.size(), 1u);

  // "</g >" closes; "</ax>" does not, and the parent reads on at the 'x'.
  const TSvgXmlEl& spaced = Parse("<svg><g></g ><a></ax><b/></a></svg>");
  ASSERT_EQ(spaced.childs.size(), 3u);
  EXPECT_TRUE(spaced.childs[0]->childs.empty());
  EXPECT_TRUE(spaced.childs[1]->childs.empty());
  EXPECT_EQ(spaced.text, "x>");
  EXPECT_EQ(spaced.childs[2]->name, "b");
}

TEST_F(XmlParserTest, SkipsProcessingInstructionsInContent) {
  const TSvgXmlEl& root = Parse(
      "<svg><metadata><?xpacket begin='' id='W5M0'?><x:xmpmeta/><?xpacket end='w'?></metadata>"
      "<rect/><?unterminated </svg>");
  ASSERT_EQ(root.childs.size(), 2u);
  EXPECT_EQ(root.childs[0]->childs.size(), 1u);
  EXPECT_EQ(root.childs[0]->childs[0]->name, "x:xmpmeta");
  EXPECT_EQ(root.childs[1]->name, "rect");
}

TEST_F(XmlParserTest, StylePrecedence) {
  const TSvgXmlEl& root = Parse(
      "<svg><style>rect{fill:#010101} .c1{fill:#030303} .c2{stroke:red} #r{fill:#050505}</style>"
      "<rect id='r' fill='#020202' class=' c2  c1 ' style='fill:#040404'/></svg>");
  // Weakest first: element-name rule, attributes as written, class rules in the
  // order of the class names, the style attribute, the id rule.
  const TPairs expected{{"fill", "#010101"}, {"id", "r"},           {"fill", "#020202"},
                        {"class", "c2  c1"}, {"style", "fill:#040404"}, {"stroke", "red"},
                        {"fill", "#030303"}, {"fill", "#040404"},    {"fill", "#050505"}};
  EXPECT_EQ(Attribs(*root.childs[1]), expected);
  EXPECT_EQ(root.childs[1]->Records().back().hash, NameHash("fill"));
}

TEST(XmlParserContentTest, ElementsAreSpecialOnlyAsTheModelSays) {
  // Without the model's content kinds no element name means anything to the
  // parser: a style element holds plain text and text keeps its last run.
  TSvgParser parser;
  ASSERT_TRUE(parser.LoadFromBuffer("<svg><style>.a{fill:red}</style><rect class='a'/>"
                                    "<text>one<tspan/>two</text></svg>"));
  const TSvgXmlEl& root = *parser.svgTree;
  EXPECT_EQ(root.childs[0]->text, ".a{fill:red}");
  EXPECT_EQ(Attribs(*root.childs[1]), (TPairs{{"class", "a"}}));
  ASSERT_EQ(root.childs[2]->childs.size(), 1u);
  EXPECT_EQ(root.childs[2]->text, "two");
  // Told which elements hold a style sheet, the same document applies it.
  parser.contentKind = [](std::uint32_t hash) noexcept {
    return hash == NameHash("style") ? TContentKind::ckStyleSheet : TContentKind::ckPlain;
  };
  ASSERT_TRUE(parser.LoadFromBuffer("<svg><style>.a{fill:red}</style><rect class='a'/></svg>"));
  EXPECT_EQ(Attribs(*parser.svgTree->childs[1]), (TPairs{{"class", "a"}, {"fill", "red"}}));
}

TEST_F(XmlParserTest, StyleElementsApplyOnlyForward) {
  // Later sheets add to the rules of earlier ones; the last adds to ".a" and has
  // enough rules to regrow the table: records taken from the rules before it
  // keep their text.
  std::string grow = "<style>.a{stroke:green}";
  for (int i = 0; i < 64; ++i) grow += ".n" + std::to_string(i) + "{opacity:0.5}";
  grow += "</style>";
  const TSvgXmlEl& root = Parse(
      "<svg><rect class='a'/><style>.a{fill:red}</style><rect class='a'/>"
      "<style type='text/css'><![CDATA[ .b{fill:blue} ]]></style><rect class='a b'/>" + grow +
      "<rect class='a'/></svg>");
  EXPECT_EQ(Attribs(*root.childs[0]), (TPairs{{"class", "a"}}));
  EXPECT_EQ(Attribs(*root.childs[2]), (TPairs{{"class", "a"}, {"fill", "red"}}));
  EXPECT_EQ(Attribs(*root.childs[4]), (TPairs{{"class", "a b"}, {"fill", "red"}, {"fill", "blue"}}));
  EXPECT_EQ(root.childs[3]->text, "<![CDATA[ .b{fill:blue} ");
  EXPECT_EQ(Attribs(*root.childs[6]), (TPairs{{"class", "a"}, {"fill", "red"}, {"stroke", "green"}}));
}

TEST_F(XmlParserTest, LaterStyleSheetsAddAndOverride) {
  const TSvgXmlEl& root = Parse(
      "<svg><style>.a{fill:red} rect{opacity:.5}</style><style>.z{}</style><rect class='a'/>"
      "<style>.a{fill:blue}</style><rect class='a'/></svg>");
  EXPECT_EQ(Attribs(*root.childs[2]), (TPairs{{"opacity", ".5"}, {"class", "a"}, {"fill", "red"}}));
  // The same selector again: its later declarations come last, so they win.
  EXPECT_EQ(Attribs(*root.childs[4]),
            (TPairs{{"opacity", ".5"}, {"class", "a"}, {"fill", "red"}, {"fill", "blue"}}));
}

TEST_F(XmlParserTest, StyleAttributeDeclarations) {
  struct TCase {
    std::string_view style;
    TPairs expected;
  };
  const TCase cases[] = {
      {"fill:red;stroke : blue ;", {{"fill", "red"}, {"stroke", "blue"}}},
      {" /* c */ -inkscape-font:x; /*x*/ Opacity /*y*/: .5", {{"-inkscape-font", "x"}, {"Opacity", ".5"}}},
      {"fill:;x:1", {{"fill", ""}, {"x", "1"}}},
      {"fill:green;;stroke:orange", {{"fill", "green"}, {"stroke", "orange"}}},
      {" ; ; fill:red ;\n; /*c*/ ;", {{"fill", "red"}}},
      {"fill:blue !important;stroke:red!IMPORTANT; opacity:.5 ! Important ", {{"fill", "blue"}, {"stroke", "red"}, {"opacity", ".5"}}},
      {"font-family:important;fill:!important;x:a !importantx", {{"font-family", "important"}, {"fill", ""}, {"x", "a !importantx"}}},
      {"fill red; x:1", {}},
      {"1fill:red", {}},
      {"fill:url(#a) ; font-family: 'A B'", {{"fill", "url(#a)"}, {"font-family", "'A B'"}}},
      {"fill:", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.style);
    TXmlEl el(nullptr);
    el.ParseStyleAttribute(c.style);
    EXPECT_EQ(Attribs(el), c.expected);
  }
}

TEST_F(XmlParserTest, RuleBodiesReadLikeStyleAttributes) {
  const TSvgXmlEl& root = Parse(
      "<svg><style>.a{;fill:red;;stroke:blue; ;} .b{fill:blue !important}</style><rect class='a b'/></svg>");
  EXPECT_EQ(Attribs(*root.childs[1]),
            (TPairs{{"class", "a b"}, {"fill", "red"}, {"stroke", "blue"}, {"fill", "blue"}}));
}

TEST_F(XmlParserTest, TextChunks) {
  const TSvgXmlEl& root = Parse(
      "<svg><text x='1'>Hello <tspan>big</tspan> world &amp;lt;</text>"
      "<text><![CDATA[a<b]]></text><textPath>  on path</textPath><g>one<rect/>two </g></svg>");
  const TSvgXmlEl& text = *root.childs[0];
  ASSERT_EQ(text.childs.size(), 3u);
  EXPECT_TRUE(text.childs[0]->IsTextChunk());
  EXPECT_EQ(text.childs[0]->text, "Hello ");
  EXPECT_EQ(text.childs[1]->name, "tspan");
  EXPECT_EQ(text.childs[1]->childs[0]->text, "big");
  EXPECT_EQ(text.childs[2]->text, " world &amp;lt;");
  EXPECT_EQ(DecodeCharRefs(text.childs[2]->text), " world &lt;");

  const TSvgXmlEl& cdata = *root.childs[1];
  EXPECT_TRUE(cdata.childs.empty());
  EXPECT_EQ(cdata.text, "<![CDATA[a<b");
  EXPECT_EQ(root.childs[2]->text, " on path");
  EXPECT_TRUE(root.childs[2]->childs.empty());
  EXPECT_EQ(root.childs[3]->text, "two ");  // a later run replaces an earlier one
}

TEST_F(XmlParserTest, EntitiesExpandAsMarkup) {
  const TSvgXmlEl& root = Parse(
      "<!DOCTYPE svg [ <!ENTITY Shape '<rect width=\"5\"/>&inner;'> <!ENTITY inner \"<circle/>\">"
      " <!ENTITY word 'Hi'> ]>\n"
      "<svg>&shape;<g>x &shape;</g><text>&word; there</text>&unknown;<path/></svg>");
  ASSERT_EQ(root.childs.size(), 5u);
  EXPECT_EQ(root.childs[0]->name, "rect");
  EXPECT_EQ(Attribs(*root.childs[0]), (TPairs{{"width", "5"}}));
  EXPECT_EQ(root.childs[1]->name, "circle");
  EXPECT_EQ(root.childs[2]->text, "x &shape;");  // only at the start of a run
  ASSERT_EQ(root.childs[3]->childs.size(), 2u);
  EXPECT_EQ(root.childs[3]->childs[0]->text, "Hi");
  EXPECT_EQ(root.childs[3]->childs[1]->text, " there");
  EXPECT_EQ(root.text, "&unknown;");
  EXPECT_EQ(root.childs[4]->name, "path");
}

TEST_F(XmlParserTest, Utf16WithByteOrderMarkMatchesUtf8) {
  const std::string utf8 = "<svg a='\xC3\xA4\xF0\x9F\x98\x80'><text>\xE2\x82\xAC</text></svg>";
  const std::u16string utf16 = u"\uFEFF<svg a='\u00E4\U0001F600'><text>\u20AC</text></svg>";
  ASSERT_TRUE(parser.LoadFromBuffer(utf8));
  const std::string expected = Dump(parser);
  ASSERT_NE(parser.svgTree, nullptr);

  for (const bool bigEndian : {false, true}) {
    std::string bytes;
    for (const char16_t unit : utf16) {
      const char hi = static_cast<char>(unit >> 8);
      const char lo = static_cast<char>(unit & 0xFF);
      bytes += bigEndian ? hi : lo;
      bytes += bigEndian ? lo : hi;
    }
    ASSERT_TRUE(parser.LoadFromBuffer(bytes + "x"));  // odd trailing byte ignored
    EXPECT_EQ(parser.svgStream.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(Dump(parser), expected);

    // Without the mark nothing is converted and no root is found.
    ASSERT_TRUE(parser.LoadFromBuffer(bytes.substr(2)));
    EXPECT_EQ(parser.svgTree, nullptr);
  }

  // Behind a byte-order mark the declaration and doctype are not recognised.
  Parse("\xEF\xBB\xBF<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY e '<g/>'>]><svg>&e;</svg>");
  EXPECT_TRUE(parser.xmlHeader.attribs.empty());
  EXPECT_TRUE(parser.docType.attribs.empty());
  ASSERT_NE(parser.svgTree, nullptr);
  EXPECT_TRUE(parser.svgTree->childs.empty());
}

TEST_F(XmlParserTest, BorrowedBufferIsParsedInPlace) {
  const std::string utf8 = "<svg a='a'><g b='1'/><text>x</text></svg>";
  ASSERT_TRUE(parser.LoadFromBuffer(utf8));
  const std::string expected = Dump(parser);

  ASSERT_TRUE(parser.LoadFromBorrowedBuffer(utf8));
  EXPECT_EQ(Dump(parser), expected);
  EXPECT_TRUE(parser.svgStream.empty());
  ASSERT_NE(parser.svgTree, nullptr);
  const std::string_view value = parser.svgTree->childs[0]->attribs[0].value;
  EXPECT_GE(value.data(), utf8.data());
  EXPECT_LE(value.data() + value.size(), utf8.data() + utf8.size());

  // A UTF-16 buffer cannot be viewed: it is converted into svgStream.
  std::string utf16 = "\xFF\xFE";
  for (const char c : utf8) {
    ASSERT_GT(c, 0);  // ASCII only
    utf16 += c;
    utf16 += '\0';
  }
  ASSERT_TRUE(parser.LoadFromBorrowedBuffer(utf16));
  EXPECT_EQ(parser.svgStream.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(Dump(parser), expected);
}

TEST_F(XmlParserTest, NormalizeEncodingUnpairedSurrogate) {
  std::string bytes("\xFF\xFE" "a\0\x00\xD8" "b\0", 8);
  NormalizeEncoding(bytes);
  EXPECT_EQ(bytes, "\xEF\xBB\xBF" "a\xEF\xBF\xBD" "b");
  std::string shortBuffer("\xFF\xFE" "a", 3);
  NormalizeEncoding(shortBuffer);
  EXPECT_EQ(shortBuffer.size(), 3u);
}

TEST_F(XmlParserTest, LoadsFromFileStreamAndString) {
  EXPECT_FALSE(parser.LoadFromFile(TEST_DATA_DIR "/xml/missing.svg"));
  ASSERT_TRUE(parser.LoadFromFile(TEST_DATA_DIR "/xml/utf16be.svg"));
  ASSERT_NE(parser.svgTree, nullptr);
  EXPECT_EQ(Attribs(*parser.svgTree->childs.at(0)), (TPairs{{"width", "10"}, {"fill", "\xC3\xA9t\xC3\xA9"}}));

  std::istringstream stream("<svg a='1'/>");
  stream.seekg(5);
  ASSERT_TRUE(parser.LoadFromStream(stream));
  EXPECT_EQ(Attribs(*parser.svgTree), (TPairs{{"a", "1"}}));

  ASSERT_TRUE(parser.LoadFromString(u"<svg a='\u00E9'/>"));
  EXPECT_EQ(Attribs(*parser.svgTree), (TPairs{{"a", "\xC3\xA9"}}));

  // A stream that fails while it is read gives false and an empty parser.
  struct TFailingBuffer : std::streambuf {
    int_type underflow() override { throw std::ios_base::failure("read error"); }
  } failing;
  std::istream broken(&failing);
  broken.exceptions(std::ios::badbit);
  EXPECT_FALSE(parser.LoadFromStream(broken));
  EXPECT_EQ(parser.svgTree, nullptr);
}

TEST_F(XmlParserTest, EachLoadStartsClean) {
  // A name too long to be stored inline is released with the tree.
  Parse("<!DOCTYPE svg [<!ENTITY e '<g/>'>]><svg><style>rect{fill:red}</style>&e;"
        "<filter><feComponentTransfer/></filter></svg>");
  ASSERT_EQ(parser.svgTree->childs.size(), 3u);
  EXPECT_EQ(parser.svgTree->childs[2]->childs[0]->name, "fecomponenttransfer");
  const TSvgXmlEl& root = Parse("<svg>&e;<rect/></svg>");
  EXPECT_TRUE(parser.docType.attribs.empty());
  ASSERT_EQ(root.childs.size(), 1u);
  EXPECT_TRUE(root.childs[0]->attribs.empty());
  EXPECT_EQ(root.text, "&e;");
}

// Hostile inputs end the parse quickly, keeping what was read before the limit.
TEST_F(XmlParserTest, DeepNestingStopsAtDepthLimit) {
  constexpr int kLevels = 100000;
  std::string text = "<svg>";
  for (int i = 0; i < kLevels; ++i) text += "<g>";
  text += "<rect/>";
  for (int i = 0; i < kLevels; ++i) text += "</g>";
  text += "<circle/></svg>";
  const TSvgXmlEl& root = Parse(text);
  EXPECT_EQ(Depth(root), kMaxElementDepth);
  EXPECT_EQ(CountElements(root), static_cast<std::size_t>(kMaxElementDepth));
  EXPECT_TRUE(parser.LimitsHit().elementDepth);

  // Nesting just within the limit is kept whole.
  text = "<svg>";
  for (int i = 0; i < kMaxElementDepth - 2; ++i) text += "<g>";
  text += "<rect/>";
  for (int i = 0; i < kMaxElementDepth - 2; ++i) text += "</g>";
  text += "<circle/></svg>";
  const TSvgXmlEl& deep = Parse(text);
  EXPECT_EQ(Depth(*deep.childs.front()), kMaxElementDepth - 1);
  EXPECT_EQ(deep.childs.back()->name, "circle");
  EXPECT_FALSE(parser.LimitsHit().elementDepth);
}

TEST_F(XmlParserTest, SelfReferencingEntitiesStop) {
  for (const std::string_view text :
       {"<!DOCTYPE svg [<!ENTITY a '&a;'>]><svg><rect/>&a;<circle/></svg>",
        "<!DOCTYPE svg [<!ENTITY a '<g>&b;</g>'><!ENTITY b '&a;'>]><svg><rect/>&a;<circle/></svg>"}) {
    SCOPED_TRACE(text);
    const TSvgXmlEl& root = Parse(text);
    EXPECT_EQ(root.childs.front()->name, "rect");
    EXPECT_NE(root.childs.back()->name, "circle");
    EXPECT_LE(CountElements(root), static_cast<std::size_t>(kMaxEntityDepth + 2));
    EXPECT_TRUE(parser.LimitsHit().entityDepth);
    EXPECT_FALSE(parser.LimitsHit().entityExpansion);
  }
}

// Ten levels of ten references each: 10^10 leaves if expanded in full.
std::string BillionLaughs(std::string_view leaf, std::string_view use = "<rect/>&l10;<circle/>") {
  std::string text = "<!DOCTYPE svg [<!ENTITY l0 '" + std::string(leaf) + "'>";
  for (int i = 1; i <= 10; ++i) {
    text += "<!ENTITY l" + std::to_string(i) + " '";
    for (int k = 0; k < 10; ++k) text += "&l" + std::to_string(i - 1) + ";";
    text += "'>";
  }
  return text + "]><svg>" + std::string(use) + "</svg>";
}

TEST_F(XmlParserTest, EntityExpansionIsBounded) {
  const std::string laughs = BillionLaughs("lol");
  const TSvgXmlEl& root = Parse(laughs);
  EXPECT_EQ(root.text, "lol");
  ASSERT_EQ(root.childs.size(), 1u);
  EXPECT_TRUE(parser.LimitsHit().entityExpansion);
  EXPECT_FALSE(parser.LimitsHit().entityDepth);

  // Elements created by expansion are bounded by the same budget.
  const std::string rects = BillionLaughs("<rect/>");
  const TSvgXmlEl& many = Parse(rects);
  const std::size_t budget = kEntityExpansionAllowance + rects.size();
  EXPECT_GT(many.childs.size(), 1000u);
  EXPECT_LE(many.childs.size(), budget / 7 + 1);
  EXPECT_EQ(many.childs.back()->name, "rect");
}

TEST_F(XmlParserTest, AttributeEntityExpansionIsBounded) {
  struct TCase {
    std::string text;
    bool TParseLimitsHit::*limit;
  };
  for (const TCase& c :
       {TCase{BillionLaughs("lol", "<rect/><g fill='&l10;'/><circle/>"), &TParseLimitsHit::attribExpansion},
        TCase{"<!DOCTYPE svg [<!ENTITY a 'x&a;'>]><svg><rect/><g fill='&a;'/><circle/></svg>",
              &TParseLimitsHit::entityDepth}}) {
    const TSvgXmlEl& root = Parse(c.text);
    EXPECT_TRUE(parser.LimitsHit().*c.limit);
    // The parse ends at the value; the element keeps what it read before it.
    ASSERT_EQ(root.childs.size(), 2u);
    EXPECT_EQ(root.childs[1]->name, "g");
    EXPECT_TRUE(root.childs[1]->attribs.empty());
  }
}

TEST_F(XmlParserTest, AttributeValuesExpandReferences) {
  const std::string doctype =
      "<!DOCTYPE svg [<!ENTITY red \"#f00\"><!ENTITY nest '&red; &amp;&#65;'>"
      "<!ENTITY st0 \"fill:#FFFFFF;stroke:#000000;\"><!ENTITY ns_svg 'http://www.w3.org/2000/svg'>]>";
  struct TCase {
    std::string_view value;
    std::string_view expected;
  };
  const TCase cases[] = {
      {"&red;", "#f00"},
      {"&RED;", "#f00"},  // entity names compare as in content
      {"a&nest;b", "a#f00 &Ab"},
      {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
      {"&#38;&#x41;&#x20ac;", "&A\xE2\x82\xAC"},
      {"&AMP;&#X41;&#0;&#xD800;&#1114112;&#;&#12a;", "&AMP;&#X41;&#0;&#xD800;&#1114112;&#;&#12a;"},
      {"&unknown; & &amp x&", "&unknown; & &amp x&"},
      {"a && b &red", "a && b &red"},
      {"no refs", "no refs"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.value);
    const TSvgXmlEl& root = Parse(doctype + "<svg a='" + std::string(c.value) + "'/>");
    EXPECT_EQ(Attribs(root), (TPairs{{"a", std::string(c.expected)}}));
  }
  // Predefined and character references need no document type.
  EXPECT_EQ(Attribs(Parse("<svg a='&lt;&#x41;'/>")), (TPairs{{"a", "<A"}}));

  // An entity holding declarations, used by many elements, each reading them:
  // its expansions add up to more than the document's size plus 256 KiB.
  constexpr int kUses = 40000;
  std::string text = doctype + "<svg xmlns='&ns_svg;'>";
  for (int i = 0; i < kUses; ++i) text += "<path style='&st0;'/>";
  text += "</svg>";
  const TSvgXmlEl& root = Parse(text);
  EXPECT_EQ(Attribs(root), (TPairs{{"xmlns", "http://www.w3.org/2000/svg"}}));
  ASSERT_EQ(root.childs.size(), static_cast<std::size_t>(kUses));
  EXPECT_EQ(Attribs(*root.childs.back()),
            (TPairs{{"style", "fill:#FFFFFF;stroke:#000000;"}, {"fill", "#FFFFFF"}, {"stroke", "#000000"}}));
}

// Every prefix and many random mutations of a document using every construct
// parse without reading outside the buffer (exact-size heap copies, so the
// sanitizer build sees any read past the end).
TEST_F(XmlParserTest, SurvivesTruncationAndMutation) {
  const std::string sample =
      "<?xml version='1.0'?>\n<!DOCTYPE svg [ <!ENTITY e '<g id=\"x\"/>'> <!ENTITY t 'hi'> ]>\n"
      "<svg xml:space='preserve' class='a b'><style><![CDATA[.a{fill:red}#x{stroke:blue}]]></style>"
      "<!-- c --><g style='fill:red;/*c*/opacity:.5'>&e;<text>A <tspan>&t; B</tspan> C</text>"
      "<textPath>p</textPath><rect x=\" 1 \"/></g><!x><?pi?></svg>";
  const auto parseExact = [&](std::string_view bytes) {
    parser.LoadFromBuffer(bytes);  // the whole pipeline, buffer with a terminator
    const std::vector<char> exact(bytes.begin(), bytes.end());
    const char* c = exact.data();
    const char* const endC = c + exact.size();
    TSvgXmlEl root(&parser);
    if (c < endC && root.ParseHeader(c, endC) && !root.selfClosed) root.ParseContent(c, endC);
    EXPECT_LE(c, endC);
    TDocTypeEl docType(&parser);
    c = exact.data();
    docType.ParseHeader(c, endC);
    EXPECT_LE(c, endC);
    (void)DecodeCharRefs(bytes);
  };
  for (std::size_t n = 0; n <= sample.size(); ++n) parseExact(std::string_view(sample).substr(0, n));

  std::uint32_t state = 12345;
  const auto next = [&state](std::uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % n;
  };
  constexpr std::string_view kBytes = "<>/?!&;='\"[]-x \n\xC3";
  for (int round = 0; round < 2000; ++round) {
    std::string text = sample;
    for (int k = 0, edits = 1 + static_cast<int>(next(4)); k < edits; ++k) {
      const std::size_t at = next(static_cast<std::uint32_t>(text.size()));
      const char byte = kBytes[next(kBytes.size())];
      switch (next(3)) {
        case 0: text[at] = byte; break;
        case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), byte); break;
        default: text.erase(at, 1 + next(8)); break;
      }
      if (text.empty()) text = "<";
    }
    parseExact(text);
  }
}

// A text that fills its block but for a few bytes, followed by an aligned
// record: the record must go into a new block, not past the end of the full one
// (the sanitizer build catches the write).
TEST(XmlArenaTest, AlignedRecordAfterANearlyFullBlock) {
  for (const std::size_t textSize : {std::size_t{70001}, std::size_t{70003}, std::size_t{100005}}) {
    TXmlArena arena;
    const std::string text(textSize, 'x');
    const std::string_view kept = arena.Keep(text);
    ASSERT_EQ(kept, text);
    void* record = arena.allocate(40, 8);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(record) % 8, 0u);
    std::memset(record, 0xAB, 40);
    EXPECT_EQ(kept, text);  // the record did not overwrite the text
  }
}

}  // namespace
}  // namespace engine::svg
