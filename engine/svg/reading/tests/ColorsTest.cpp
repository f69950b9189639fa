/*
 * Checks ReadColor on hexadecimal, named, rgb and hsl texts, and the table of named colours with
 * its lookup index. A colour is a 32-bit value with alpha in the top byte, then red, green and
 * blue. ReadColor updates a colour passed in by the caller, so the old value matters: it can lend
 * its alpha to the new colour, and it must survive a failed read. The table tests go through
 * NamedColors and look the same entries up again in ColorConstList.
 */
#include <engine/svg/Colors.h>

#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include <engine/svg/NameHash.h>

namespace engine::svg {
namespace {

// When ok is false, after is not used and the destination must still hold before.
struct ColorCase {
  std::string_view name, text;
  TColor32 before;  // the destination's colour
  bool ok;
  TColor32 after;
};

// An alpha other than 0 and 0xFF makes it visible whether the old alpha was retained.
constexpr TColor32 kHalfRed = 0x80FF0000;

// Short hexadecimal forms double each digit, so "#0f8" gives 00, FF, 88, and the fourth digit of
// "#F008" gives alpha 88. With before at 0 a text without alpha becomes opaque; with kHalfRed it
// keeps 80. In the last two cases the plain results would be 0x00010001 and 0x00010002, and the
// expected blue byte is one off to keep clear of the markers.
constexpr ColorCase kColorCases[] = {
    {"Hex3", "#F00", 0, true, 0xFFFF0000},
    {"Hex3Lower", "#0f8", 0, true, 0xFF00FF88},
    {"Hex4", "#F008", 0, true, 0x88FF0000},
    {"Hex6", "#12aBcD", 0, true, 0xFF12ABCD},
    {"Hex8", "#ff000080", 0, true, 0x80FF0000},
    {"Hex5Fails", "#12345", 0, false, 0},
    {"Hex7Fails", "#1234567", 0, false, 0},
    {"HexNonDigitIsZero", "#g0f", 0, true, 0xFF0000FF},
    {"TooShort", "#f", 0, false, 0},
    {"Named", "red", 0, true, 0xFFFF0000},
    {"NamedUpper", "RED", 0, true, 0xFFFF0000},
    {"NamedSnow", "snow", 0, true, 0xFFFFFAFA},
    {"NamedBlanks", "  navy ", 0, true, 0xFF000080},
    {"TransparentIsNone", "transparent", kHalfRed, true, 0},
    {"TransparentUpper", "Transparent", 0, true, 0},
    {"Unknown", "reddish", 0, false, 0},
    {"RgbPercent", "rgb(100%, 0%, 0%)", 0, true, 0xFFFF0000},
    {"RgbHalfPercent", "rgb(50%, 50.2%, 0%)", 0, true, 0xFF808000},  // 127.5 to even, 128.01
    {"RgbPlain", "rgb(1,2,3)", 0, true, 0xFF010203},
    {"RgbUpper", "RGB( 10 20 30 )", 0, true, 0xFF0A141E},
    {"RgbaUpper", "RGBA(10,20,30,0.5)", 0, true, 0x800A141E},
    {"RgbaHalf", "rgba(255,0,0,0.5)", 0, true, 0x80FF0000},  // 127.5 to even
    {"RgbaOne", "rgba(255,0,0,1)", 0, true, 0xFFFF0000},      // alpha 1 is opaque
    {"RgbaByteAlpha", "rgba(255,0,0,128)", 0, true, 0x80FF0000},
    {"RgbaPercentAlpha", "rgba(255,0,0,50%)", 0, true, 0x80FF0000},
    {"RgbFractions", "rgb(0.5,0.5,0.5)", 0, true, 0xFF808080},
    {"RgbClamped", "rgb(300,-5,1e3)", 0, true, 0xFFFF00FF},
    {"RgbMissingNumber", "rgb(1,2)", 0, false, 0},
    {"RgbUnclosed", "rgb(1,2,3", 0, false, 0},
    {"RgbTrailingJunk", "rgb(1,2,3,4 5)", 0, false, 0},
    {"RgbNoParen", "rgb 1,2,3", 0, false, 0},
    {"RgbSlashAlpha", "rgb(255 0 0 / 50%)", 0, true, 0x80FF0000},
    {"HslPrimary", "hsl(120, 100%, 25%)", 0, true, 0xFF008000},  // 127.5 to even
    {"HslGrey", "hsl(0, 0%, 50%)", 0, true, 0xFF808080},
    {"HslHueWraps", "HSL(-120, 100%, 50%)", 0, true, 0xFF0000FF},
    {"HslaAlpha", "hsla(0,100%,50%,0.25)", 0, true, 0x40FF0000},  // 63.75
    {"HslSpaceSlash", "hsl(60deg 100% 50% / 1)", 0, true, 0xFFFFFF00},
    {"HslRetainsAlpha", "hsl(240,100%,50%)", kHalfRed, true, 0x800000FF},
    {"HslMissingNumber", "hsl(1,2%)", 0, false, 0},
    // Retained alpha: a text without alpha keeps the replaced colour's.
    {"RetainsAlpha", "blue", kHalfRed, true, 0x800000FF},
    {"RetainsAlphaHex6", "#00ff00", kHalfRed, true, 0x8000FF00},
    {"RetainsAlphaRgb", "rgb(0,0,255)", kHalfRed, true, 0x800000FF},
    {"OwnAlphaWins", "rgba(0,0,255,0.25)", kHalfRed, true, 0x400000FF},
    {"Hex8OwnAlpha", "#0000ffff", kHalfRed, true, 0xFF0000FF},
    {"NoneStaysNone", "none", kHalfRed, true, 0},
    {"CurrentColorStays", "currentColor", kHalfRed, true, ColorCurrent},
    {"UnsetRetainsNothing", "blue", ColorUnset, true, 0xFF0000FF},
    {"FailKeepsColor", "#12", kHalfRed, false, kHalfRed},
    // A transparent colour never reads as a marker.
    {"NotColorUnset", "rgba(1,0,1,0)", 0, true, 0x00010000},
    {"NotColorCurrent", "#01000200", 0, true, 0x00010003},
};

class ReadColorTest : public testing::TestWithParam<ColorCase> {};

TEST_P(ReadColorTest, ReadsOrLeavesColor) {
  const ColorCase& c = GetParam();
  TColor32 color = c.before;
  // The result is asserted first because it decides which colour to expect.
  ASSERT_EQ(ReadColor(c.text, color), c.ok);
  EXPECT_EQ(color, c.ok ? c.after : c.before) << std::hex << color;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadColorTest, testing::ValuesIn(kColorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NamedColors, TableIsCompleteAndIndexed) {
  const auto colors = NamedColors();
  ASSERT_EQ(colors.size(), 149u);
  const TColorConstList& list = ColorConstList();
  EXPECT_EQ(list.Count(), 149);
  // The bucket count is twice the number of names plus one: 2 * 149 + 1 = 299.
  EXPECT_EQ(list.BucketCount(), 299);
  std::set<std::string_view> names;
  for (const TColorConst& entry : colors) {
    EXPECT_EQ(entry.ColorName, LowerCaseAscii(entry.ColorName));
    EXPECT_TRUE(names.insert(entry.ColorName).second) << entry.ColorName;
    // These two names stand for special values and not for opaque colours, so the alpha check
    // leaves them out.
    if (entry.ColorName != "none" && entry.ColorName != "currentcolor") {
      EXPECT_EQ(entry.ColorValue >> 24, 0xFFu) << entry.ColorName;
    }
    // Every name is found through the index, in any case.
    TColor32 found = 1;
    ASSERT_TRUE(list.GetColorValue(LowerCaseAscii(entry.ColorName), found));
    EXPECT_EQ(found, entry.ColorValue);
    std::string upper(entry.ColorName);
    for (char& ch : upper) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    ASSERT_TRUE(list.GetColorValue(upper, found)) << upper;
    EXPECT_EQ(found, entry.ColorValue);
  }
  // A failed lookup must leave the caller's value alone, both for an empty name and for one that
  // merely begins like a known colour.
  TColor32 untouched = 7;
  EXPECT_FALSE(list.GetColorValue("", untouched));
  EXPECT_FALSE(list.GetColorValue("redd", untouched));
  EXPECT_EQ(untouched, 7u);
}

TEST(NamedColors, SpotValues) {
  // A value of 0 marks a name that must not be found, as for "rebeccapurple"; the other names must
  // give exactly the value listed.
  const std::pair<std::string_view, TColor32> spots[] = {
      {"aliceblue", 0xFFF0F8FF}, {"lightgoldenrodyellow", 0xFFFAFAD2},
      {"rebeccapurple", 0},      {"grey", 0xFF808080},
      {"yellowgreen", 0xFF9ACD32}, {"currentcolor", ColorCurrent},
  };
  for (const auto& [name, value] : spots) {
    TColor32 c = 1;
    EXPECT_EQ(ColorConstList().GetColorValue(name, c), value != 0) << name;
    if (value != 0) {
      EXPECT_EQ(c, value) << name;
    }
  }
}

}  // namespace
}  // namespace engine::svg
