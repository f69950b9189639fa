/*
 * Checks that DecodeCharRefs turns decimal, hexadecimal and named references into UTF-8 and leaves
 * text it does not recognise as it was written. A table of inputs feeds one parameterised test
 * that compares the whole result, so text around a reference is checked as well. A second test
 * walks a list of names, looking for recognition first and then for the exact bytes of a few of
 * them.
 */
#include <engine/svg/XmlParser.h>

#include <gtest/gtest.h>

#include <string>

namespace engine::svg {
namespace {

struct TRefCase {
  std::string_view name;
  std::string_view text;
  std::string_view expected;
};

class DecodeCharRefsTest : public testing::TestWithParam<TRefCase> {};

TEST_P(DecodeCharRefsTest, Decodes) {
  EXPECT_EQ(DecodeCharRefs(GetParam().text), GetParam().expected);
}

// U+20AC shows the three-byte form: 0x20AC >> 12 is 2, giving E2, the middle six bits are 2,
// giving 82, and the low six bits are 2C, giving AC. Output is not scanned again, so "&amp;lt;"
// stops at "&lt;". A reference that fails does not stop the decoding of a later one.
const TRefCase kRefCases[] = {
    {"Hex", "&#x41;", "A"},
    {"HexMixedCaseDigits", "&#x20aC;", "\xE2\x82\xAC"},
    {"UpperXIsDecimal", "&#X41;", "\xE0\xBF\x89"},  // ('X'-'0')*100 + 41 = U+0FC9
    {"Decimal", "a&#8364;b", "a\xE2\x82\xAC" "b"},
    {"Named", "&euro;&lt;&ast;", "\xE2\x82\xAC<*"},
    {"NbspIsSpace", "a&nbsp;b", "a b"},
    {"TwoByte", "&eacute;&Alpha;", "\xC3\xA9\xCE\x91"},
    {"FourByte", "&#x1F600;", "\xF0\x9F\x98\x80"},
    {"Largest", "&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
    {"AboveRange", "&#x110000;", "&#x110000;"},
    {"BadHexDigit", "&#x4G;", "&#x4G;"},
    {"UnknownName", "&foo; &Ccedil; &yuml;", "&foo; &Ccedil; &yuml;"},
    {"CaseSensitive", "&AMP;&Amp;", "&AMP;&Amp;"},
    {"DecodedOnce", "&amp;lt;", "&lt;"},
    {"NoSemicolon", "a & b &amp", "a & b &amp"},
    {"SemicolonFarAway", "&x y; &amp;", "&x y; &"},
    {"DecimalUnchecked", "&#1a;", ";"},  // 1*10 + ('a'-'0') = 59
    {"EmptyAndNul", "&#; &#x; &#0;", "&#; &#x; &#0;"},
    {"Surrogate", "&#xD800;", "&#xD800;"},
    {"HugeDecimal", "&#99999999999999999999999;", "&#99999999999999999999999;"},
    {"Plain", "no references", "no references"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DecodeCharRefsTest, testing::ValuesIn(kRefCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeCharRefsTest, KnowsEveryNamedReference) {
  const char* const kNames[] = {
      "nbsp", "quot", "amp", "apos", "lt", "gt", "euro", "iexcl", "cent", "pound", "curren", "yen",
      "brvbar", "sect", "uml", "copy", "ordf", "laquo", "not", "shy", "reg", "macr", "deg", "plusmn",
      "sup2", "sup3", "acute", "micro", "para", "middot", "cedil", "sup1", "ordm", "raquo", "frac14",
      "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc", "Atilde", "Auml", "Aring", "AElig",
      "Egrave", "Eacute", "Ecirc", "Euml", "Igrave", "Iacute", "Icirc", "Iuml", "Ograve", "Oacute",
      "Ocirc", "Otilde", "Ouml", "times", "Ugrave", "Uacute", "Ucirc", "Uuml", "szlig", "agrave",
      "aacute", "acirc", "atilde", "auml", "aring", "aelig", "ccedil", "egrave", "eacute", "ecirc",
      "euml", "igrave", "iacute", "icirc", "iuml", "eth", "ntilde", "ograve", "oacute", "ocirc",
      "otilde", "ouml", "divide", "oslash", "ugrave", "uacute", "ucirc", "uuml", "yacute", "thorn",
      "Alpha", "alpha", "bull", "alefsym", "cap", "cup", "int", "le", "ge", "spades", "clubs",
      "hearts", "diams", "ast"};
  static_assert(std::size(kNames) == 109);
  // An unknown name comes back unchanged, so any difference proves that the name was recognised,
  // though not that it gave the right character.
  for (const char* name : kNames) {
    const std::string ref = std::string("&") + name + ";";
    EXPECT_NE(DecodeCharRefs(ref), ref) << name;
  }
  EXPECT_EQ(DecodeCharRefs("&divide;&times;&bull;&diams;"),
            "\xC3\xB7\xC3\x97\xE2\x80\xA2\xE2\x99\xA6");
}

}  // namespace
}  // namespace engine::svg
