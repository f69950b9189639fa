/*
 * Checks the low-level readers behind SVG attribute values: numbers with units, separators,
 * lengths, url references and base64. The number readers share one convention: the caller passes a
 * cursor by reference and an end bound, and the reader moves the cursor over what it took. Most
 * tests run from tables whose rows give the input, the expected result and often how far the
 * cursor went. TValue tests then resolve stored lengths against a reference size. The last test
 * runs truncated inputs through the readers and looks only at memory access, not at results.
 */
#include <engine/svg/Values.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include <string_view>

#include <gtest/gtest.h>

namespace engine::svg {
namespace {

// ---- Number grammar ---------------------------------------------------------------

struct NumberCase {
  std::string_view name, text;
  // When false, the test ignores value, unit and consumed and checks instead that nothing was
  // changed.
  bool ok;
  double value;
  TUnitType unit;
  std::size_t consumed;  // bytes the cursor moved on success
};

// Reading takes the longest valid start and leaves the rest. "3e+2" gives 3 and moves one byte,
// because a plus sign is accepted neither here nor in front of a number. Unit names are matched by
// case except for rad: "1RAD" is a radian value, but "1Deg" is a plain 1 with the cursor left on
// the 'D'.
constexpr NumberCase kNumberCases[] = {
    {"LeadingZeros", "007", true, 7, TUnitType::utNumber, 3},
    {"TrailingZero", "1.50", true, 1.5, TUnitType::utNumber, 4},
    {"NegativeDot", "-.5", true, -0.5, TUnitType::utNumber, 3},
    {"PlusFails", "+5", false, 0, TUnitType::utNumber, 0},
    {"MinusAlone", "-", false, 0, TUnitType::utNumber, 0},
    {"Empty", "", false, 0, TUnitType::utNumber, 0},
    {"BlankOnly", "   ", false, 0, TUnitType::utNumber, 0},
    {"Letters", "px", false, 0, TUnitType::utNumber, 0},
    {"Exponent", "3e2", true, 300, TUnitType::utNumber, 3},
    {"NegExponent", "3E-2", true, 0.03, TUnitType::utNumber, 4},
    {"PlusExponentStops", "3e+2", true, 3, TUnitType::utNumber, 1},
    {"BareDot", "5.", true, 5, TUnitType::utNumber, 2},
    {"LeadingBlanks", " \t\n12", true, 12, TUnitType::utNumber, 5},
    {"Percent", "12.5%", true, 12.5, TUnitType::utPercent, 5},
    {"Radian", "1rad", true, 1, TUnitType::utRadian, 4},
    {"RadianUpper", "1RAD", true, 1, TUnitType::utRadian, 4},
    {"DegreeMixedCase", "1Deg", true, 1, TUnitType::utNumber, 1},
    {"PixelUpperIgnored", "10PX", true, 10, TUnitType::utNumber, 2},
    {"Em", "2em", true, 2, TUnitType::utEm, 3},
    {"Ex", "2ex", true, 2, TUnitType::utEx, 3},
    {"Cm", "2cm", true, 2, TUnitType::utCm, 3},
    {"Mm", "2mm", true, 2, TUnitType::utMm, 3},
    {"Inch", "2in", true, 2, TUnitType::utInch, 3},
    {"Pt", "2pt", true, 2, TUnitType::utPt, 3},
    {"Pica", "2pc", true, 2, TUnitType::utPica, 3},
    {"Px", "2px", true, 2, TUnitType::utPixel, 3},
    {"Deg", "45deg", true, 45, TUnitType::utDegree, 5},
    {"ExponentThenUnit", "1e1px", true, 10, TUnitType::utPixel, 5},
    {"SecondSignStops", "1-2", true, 1, TUnitType::utNumber, 1},
    {"SecondDotStops", "1.5.5", true, 1.5, TUnitType::utNumber, 3},
    // 9, 18 and more digits cross the accumulator widths.
    {"NineDigits", "123456789", true, 123456789, TUnitType::utNumber, 9},
    {"EighteenDigits", "123456789012345678", true, 123456789012345678.0,
     TUnitType::utNumber, 18},
    {"TwentyDigits", "12345678901234567890", true, 12345678901234567890.0,
     TUnitType::utNumber, 20},
    {"LongFraction", "0.1234567890123456789012", true, 0.1234567890123456789012,
     TUnitType::utNumber, 24},
    {"LargeExponent", "1e20", true, 1e20, TUnitType::utNumber, 4},
    {"SmallExponent", "1e-20", true, 1e-20, TUnitType::utNumber, 5},
    {"HugeExponentZero", "0e999999999", true, 0, TUnitType::utNumber, 11},
};

class NumberGrammarTest : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberGrammarTest, ReadsValueUnitAndStopsWhereExpected) {
  const NumberCase& c = GetParam();
  const char* cursor = c.text.data();
  const char* const end = cursor + c.text.size();
  // No row expects -123 or utUnknown, so a success that forgets to write either output fails, and
  // a failure that writes the value is noticed.
  double value = -123;
  TUnitType unit = TUnitType::utUnknown;
  // The third argument forbids a leading comma. The assertion ends the test on a mismatch, since
  // the checks below depend on which outcome happened.
  ASSERT_EQ(ReadNumberWithUnit(cursor, end, false, value, unit), c.ok);
  if (c.ok) {
    EXPECT_DOUBLE_EQ(value, c.value);
    EXPECT_EQ(unit, c.unit);
    EXPECT_EQ(static_cast<std::size_t>(cursor - c.text.data()), c.consumed);
  } else {
    EXPECT_EQ(value, -123);  // untouched
    EXPECT_EQ(cursor, c.text.data());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberGrammarTest, testing::ValuesIn(kNumberCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NumberGrammar, CommaOnlyWhenAllowed) {
  const std::string_view text = " , 4";
  const char* cursor = text.data();
  double v = 0;
  TUnitType unit{};
  // The refused call must put the cursor back before the blank, as the next call starts from the
  // same variable and has to meet the comma itself.
  EXPECT_FALSE(ReadNumberWithUnit(cursor, text.data() + text.size(), false, v, unit));
  EXPECT_TRUE(ReadNumberWithUnit(cursor, text.data() + text.size(), true, v, unit));
  EXPECT_EQ(v, 4);
  // One comma only.
  const std::string_view two = ",,4";
  cursor = two.data();
  EXPECT_FALSE(ReadNumberWithUnit(cursor, two.data() + two.size(), true, v, unit));
}

TEST(NumberGrammar, HugeDigitRunsStayNumbers) {
  // Reads a whole text as one number and checks that no digit was left over. It uses EXPECT rather
  // than ASSERT because ASSERT can't be used in a function that returns a value.
  const auto read = [](const std::string& text) {
    const char* c = text.data();
    double v = 0;
    TUnitType unit{};
    EXPECT_TRUE(ReadNumberWithUnit(c, text.data() + text.size(), false, v, unit));
    EXPECT_EQ(c, text.data() + text.size());
    return v;
  };
  // 400 fraction digits would need a divisor of 10^400, beyond the range of a double, so digits
  // past the useful precision must not spoil the result.
  EXPECT_DOUBLE_EQ(read("0." + std::string(400, '3')), 1.0 / 3);
  // Thirty zeros put the 2 at the 31st decimal place, hence 2.5e-31. Leading zeros have to count
  // towards the scale although they add no digits.
  EXPECT_DOUBLE_EQ(read("0." + std::string(30, '0') + "25"), 2.5e-31);
  // The mantissa alone overflows and the exponent alone underflows. Only the absence of NaN is
  // required here, not the exact quotient of 1.
  EXPECT_FALSE(std::isnan(read("1" + std::string(400, '0') + "e-400")));  // never 0 * inf
  // Far below the smallest double, so the result is zero and the read still succeeds.
  EXPECT_EQ(read("1e-99999999"), 0);
}

TEST(NumberGrammar, StopsAtEndBound) {
  const std::string_view text = "12345";
  const char* cursor = text.data();
  double v = 0;
  TUnitType unit{};
  // The bound lies inside the digit run, so only "12" may be read although more digits follow in
  // memory.
  ASSERT_TRUE(ReadNumberWithUnit(cursor, text.data() + 2, false, v, unit));
  EXPECT_EQ(v, 12);
  EXPECT_EQ(cursor, text.data() + 2);
  // "1e" cut before the exponent digit: the 'e' is not an exponent.
  const std::string_view e = "1e5";
  cursor = e.data();
  ASSERT_TRUE(ReadNumberWithUnit(cursor, e.data() + 2, false, v, unit));
  EXPECT_EQ(v, 1);
  // The cursor stops on the 'e', so a caller can still see it as the next character.
  EXPECT_EQ(cursor, e.data() + 1);
}

struct ReadNumberCase {
  std::string_view name, text;
  bool ok;
  double value;
};

// ReadNumber converts to one scale: percent to a fraction, lengths to pixels at 96 per inch,
// angles to degrees. So 2in is 2 * 96 = 192 and 12pt is 12 * 96 / 72 = 16.
constexpr ReadNumberCase kReadNumberCases[] = {
    {"Percent", "50%", true, 0.5},     {"Inch", "2in", true, 192},
    {"Point", "12pt", true, 16},       {"Plain", "-7.25", true, -7.25},
    {"Radian", "1rad", true, 180 / std::numbers::pi},
    {"FailWritesZero", "x", false, 0},
};

class ReadNumberTest : public testing::TestWithParam<ReadNumberCase> {};

TEST_P(ReadNumberTest, AppliesUnits) {
  const ReadNumberCase& c = GetParam();
  const char* cursor = c.text.data();
  // Starts nonzero because a failed ReadNumber writes 0, unlike ReadNumberWithUnit, which leaves
  // the value untouched.
  double v = -1;
  EXPECT_EQ(ReadNumber(cursor, c.text.data() + c.text.size(), true, v), c.ok);
  EXPECT_DOUBLE_EQ(v, c.value);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadNumberTest, testing::ValuesIn(kReadNumberCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct FollowsCase {
  std::string_view name, text;
  bool allowComma, follows;
  std::size_t skipped;
};

// A number is only looked for, not read: in " , 5" the cursor passes three bytes and stops on the
// 5. Separators stay skipped when the answer is false, as with "   ", where all three blanks are
// passed. A caller can't count on the cursor being restored.
constexpr FollowsCase kFollowsCases[] = {
    {"Digit", "  5", false, true, 2},         {"MinusDot", "-.5", false, true, 0},
    {"Dot", ".5", false, true, 0},           {"Plus", "+5", false, false, 0},
    {"Comma", " , 5", true, true, 3},        {"CommaNotAllowed", ",5", false, false, 0},
    {"DotMinus", ".-5", false, false, 0},    {"Letter", " L", true, false, 1},
    {"End", "   ", true, false, 3},
};

class NumberFollowsTest : public testing::TestWithParam<FollowsCase> {};

TEST_P(NumberFollowsTest, SkipsSeparatorsOnly) {
  const FollowsCase& c = GetParam();
  const char* cursor = c.text.data();
  EXPECT_EQ(NumberFollows(cursor, c.text.data() + c.text.size(), c.allowComma), c.follows);
  EXPECT_EQ(static_cast<std::size_t>(cursor - c.text.data()), c.skipped);
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberFollowsTest, testing::ValuesIn(kFollowsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Lengths ------------------------------------------------------------------------

TValue Val(double v, TUnitType unit) {
  TValue value;
  value.SetValue(v, unit);
  return value;
}

// The first argument is the reference size: 50% of 200 is 100. With the second argument at 1 a
// plain 0.5 is a fraction of that size, giving 100; with 0 it stays 0.5. For em and ex the size
// acts as the font size, and 0 falls back to 16, so 2em is 32 and 2ex, at half an em each, is 16.
TEST(TValue, GetValueResolvesUnitsAndFractions) {
  EXPECT_DOUBLE_EQ(Val(50, TUnitType::utPercent).GetValue(200, 0), 100);
  EXPECT_DOUBLE_EQ(Val(0.5, TUnitType::utNumber).GetValue(200, 1), 100);
  EXPECT_DOUBLE_EQ(Val(0.5, TUnitType::utNumber).GetValue(200, 0), 0.5);
  EXPECT_DOUBLE_EQ(Val(2, TUnitType::utEm).GetValue(10, 0), 20);
  EXPECT_DOUBLE_EQ(Val(2, TUnitType::utEm).GetValue(0, 0), 32);
  EXPECT_DOUBLE_EQ(Val(2, TUnitType::utEx).GetValue(10, 0), 10);
  EXPECT_DOUBLE_EQ(Val(2, TUnitType::utEx).GetValue(0, 0), 16);
  EXPECT_DOUBLE_EQ(Val(1, TUnitType::utInch).GetValue(0, 0), 96);
  EXPECT_DOUBLE_EQ(Val(12, TUnitType::utPt).GetValue(0, 0), 16);
  EXPECT_DOUBLE_EQ(Val(2.54, TUnitType::utCm).GetValue(0, 0), 96);
  EXPECT_DOUBLE_EQ(Val(25.4, TUnitType::utMm).GetValue(0, 0), 96);
  EXPECT_DOUBLE_EQ(Val(1, TUnitType::utPica).GetValue(0, 0), 16);
  EXPECT_DOUBLE_EQ(Val(std::numbers::pi, TUnitType::utRadian).GetValue(0, 0), 180);
  // A pixel value is never a fraction, whatever its size.
  EXPECT_DOUBLE_EQ(Val(0.5, TUnitType::utPixel).GetValue(200, 1), 0.5);
}

// Callers get 0 rather than an error from a length that was never set, so they must ask IsValid to
// tell it from a real zero.
TEST(TValue, ZeroUnsetAndUnknownGiveZero) {
  TValue unset;
  unset.Init();
  EXPECT_FALSE(unset.IsValid());
  EXPECT_EQ(unset.GetValue(100, 1), 0);
  EXPECT_EQ(Val(0, TUnitType::utInch).GetValue(100, 1), 0);
  const TValue zeroed;  // left at zero: unit unknown
  EXPECT_FALSE(zeroed.IsValid());
  EXPECT_EQ(Val(5, TUnitType::utUnknown).GetValue(100, 1), 0);
  // A known unit isn't enough: a NaN number makes the value invalid too.
  EXPECT_FALSE(Val(std::nan(""), TUnitType::utNumber).IsValid());
}

TEST(TValue, GetValueXYUsesNormalizedDiagonal) {
  const TRectD rect{0, 0, 300, 400};
  // The diagonal is sqrt(300² + 400²) = 500, divided by the root of two. EXPECT_DOUBLE_EQ allows
  // only 4 units in the last place, so the rounded constant matters: dividing by a full-precision
  // root would differ by more than that.
  EXPECT_DOUBLE_EQ(Val(100, TUnitType::utPercent).GetValueXY(rect, 0), 500 / 1.4142135623731);
  // Reversed edges count as zero size.
  EXPECT_EQ(Val(100, TUnitType::utPercent).GetValueXY(TRectD{10, 10, 0, 0}, 0), 0);
}

// With a rectangle, X resolves against the width and Y against the height: 50% of 200 is 100 and
// 0.25 of 40 is 10. With a single number both use that number, so X becomes 20.
TEST(TValuePt, GetPointAgainstRectangleSides) {
  TValuePt pt;
  pt.X = Val(50, TUnitType::utPercent);
  pt.Y = Val(0.25, TUnitType::utNumber);
  const TPointD p = pt.GetPoint(TRectD{0, 0, 200, 40}, 1);
  EXPECT_DOUBLE_EQ(p.X, 100);
  EXPECT_DOUBLE_EQ(p.Y, 10);
  const TPointD q = pt.GetPoint(40, 1);
  EXPECT_DOUBLE_EQ(q.X, 20);
  EXPECT_DOUBLE_EQ(q.Y, 10);
}

// Width and height alone make the record valid; left and top are optional. The steps build on one
// record, so later expectations include the values set earlier.
TEST(TValueRecWH, RectanglesAndEmptiness) {
  TValueRecWH rec;
  rec.Init();
  EXPECT_TRUE(rec.IsEmpty());
  EXPECT_FALSE(rec.IsValid());
  rec.width = Val(50, TUnitType::utPercent);
  rec.height = Val(10, TUnitType::utNumber);
  EXPECT_TRUE(rec.IsValid());
  EXPECT_FALSE(rec.IsEmpty());
  // left and top not given count as 0.
  const TRectWH wh = rec.GetRectWH(TRectD{0, 0, 200, 100}, 0);
  EXPECT_EQ(wh, (TRectWH{0, 0, 100, 10}));
  rec.left = Val(5, TUnitType::utNumber);
  rec.top = Val(10, TUnitType::utPercent);
  // GetRectD returns edges where GetRectWH returns sizes: left 5 plus half of 200 gives right 105,
  // and top at 10% of 100 plus height 10 gives bottom 20.
  EXPECT_EQ(rec.GetRectD(TRectD{0, 0, 200, 100}, 0), (TRectD{5, 10, 105, 20}));
  // One size serves both axes: 10% of 50 puts the top at 5, and 50% of 50 makes the width 25, so
  // right is 30.
  EXPECT_EQ(rec.GetRectD(50.0, 0), (TRectD{5, 5, 30, 15}));
}

// ---- References and base64 ----------------------------------------------------------

TEST(ReadUrlRef, StripsUrlAndHash) {
  EXPECT_EQ(ReadUrlRef("url(#grad1)"), "grad1");
  EXPECT_EQ(ReadUrlRef("URL(#grad1) none"), "grad1");
  EXPECT_EQ(ReadUrlRef("#grad1"), "grad1");
  EXPECT_EQ(ReadUrlRef("grad1"), "grad1");
  EXPECT_EQ(ReadUrlRef("url(#g"), "g");
  EXPECT_EQ(ReadUrlRef("url('#grad1')"), "grad1");
  EXPECT_EQ(ReadUrlRef("url( \"#grad1\" )"), "grad1");
  EXPECT_EQ(ReadUrlRef(""), "");
}

struct Base64Case {
  std::string_view name, text;
  bool ok;
  std::string_view bytes;
};

// Four characters give three bytes, less one for each '=' at the end. Lengths not divisible by
// four, padding before the last group, blanks and empty input are all refused.
constexpr Base64Case kBase64Cases[] = {
    {"Three", "QUJD", true, "ABC"},
    {"OnePad", "QUI=", true, "AB"},
    {"TwoPad", "QQ==", true, "A"},
    {"TwoGroups", "QUJDREVG", true, "ABCDEF"},
    {"AllAlphabet", "+/+/", true, "\xfb\xff\xbf"},
    {"BadLength", "QUJ", false, ""},
    {"Empty", "", false, ""},
    {"BadByte", "QU*D", false, ""},
    {"PadInMiddle", "QQ==QUJD", false, ""},
    {"Whitespace", "QU D", false, ""},
    {"AllPadding", "====", false, ""},
};

class Base64Test : public testing::TestWithParam<Base64Case> {};

TEST_P(Base64Test, DecodesOrLeavesStreamAlone) {
  const Base64Case& c = GetParam();
  // The old content tells the outcomes apart: success must replace the two bytes rather than
  // append to them, and failure must keep them, even when the bad character comes late in the
  // text.
  std::vector<std::uint8_t> stream{9, 9};
  ASSERT_EQ(Base64Decode(c.text.data(), c.text.size(), stream), c.ok);
  if (c.ok) {
    EXPECT_EQ(std::string(stream.begin(), stream.end()),
              std::string(c.bytes));
  } else {
    EXPECT_EQ(stream, (std::vector<std::uint8_t>{9, 9}));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Base64Test, testing::ValuesIn(kBase64Cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine::svg

namespace engine::svg {
namespace {

// Truncations of valid values at every length: readers stop at the bound.
TEST(Readers, EveryPrefixIsSafe) {
  // Each text goes to every reader, not just to the one it suits, so the readers also meet input
  // of a foreign grammar.
  const std::string_view texts[] = {
      "rgba(12.5%, 50%, 1e2, 0.5)", "#ff00ff80", "translate(1e2,-3) rotate(45 1 2) skewX(1)",
      "matrix(1,2,3,4,5,6)", "-12.34e-5rad", "QUJDREVG", "url(#abc)",
  };
  for (const std::string_view text : texts) {
    for (std::size_t n = 0; n <= text.size(); ++n) {
      // A heap copy of exactly n bytes, so that a read past the end is caught.
      const std::string prefix(text.substr(0, n));
      // The empty prefix still gets a one-byte block, while the readers are told a length of 0.
      const auto bytes = std::make_unique<char[]>(n == 0 ? 1 : n);
      std::copy(prefix.begin(), prefix.end(), bytes.get());
      const std::string_view view(bytes.get(), n);
      TColor32 color = 0;
      // Success or failure is of no interest for a cut text, so results are discarded. An
      // exception that escapes a reader still fails the test.
      static_cast<void>(ReadColor(view, color));
      static_cast<void>(ReadTransform(view));
      static_cast<void>(ReadUrlRef(view));
      std::vector<std::uint8_t> stream;
      static_cast<void>(Base64Decode(bytes.get(), n, stream));
      const char* c = bytes.get();
      double v = 0;
      static_cast<void>(ReadNumber(c, c + n, true, v));
    }
  }
}

}  // namespace
}  // namespace engine::svg
