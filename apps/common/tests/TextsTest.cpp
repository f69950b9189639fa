/*
 * Runs the text helpers through one table: counted nouns, byte sizes, checked formatting and the
 * escaping of control characters. A row holds a callable and the string it must return, and a
 * single parameterized body calls the one and compares it with the other. Rows that pass no number
 * format rely on the default, which groups with a comma and has a decimal point.
 */
#include "apps/Texts.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace apps {
namespace {

constexpr TNumberFormat kGerman{'.', ','};

// The call is stored, not its result, so the helper runs inside its own test and not while the
// table is being built.
struct TextCase {
  const char* name;
  std::function<std::string()> call;
  const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TextCase; without it a failure shows the object's raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// Decimals shrink as the KiB value grows: 5000 / 1024 = 4.88, 50000 / 1024 = 48.8, 150000 / 1024 =
// 146; GiB keeps two even at 2000.00. Counts are grouped at 12345 but not at 9999. A failed format
// returns the error prefix and the raw pattern. The explicit length 9 carries the embedded NUL
// into the string, where a plain literal would end at it.
const TextCase kTextCases[] = {
    {"CountOne", [] { return CountText(1, "image of", "images of"); }, "1 image of"},
    {"CountZero", [] { return CountText(0, "image", "images"); }, "0 images"},
    {"CountNoSeparator", [] { return CountText(9999, "image", "images"); }, "9999 images"},
    {"CountSeparator", [] { return CountText(12345, "image", "images"); }, "12,345 images"},
    {"CountGerman", [] { return CountText(12345, "Bild", "Bilder", kGerman); }, "12.345 Bilder"},
    {"CountMillions", [] { return CountText(1234567, "a", "b"); }, "1,234,567 b"},

    {"BytesBelowUnit", [] { return FormatByteSize(1023, TByteUnits::buBinary); }, "1023 B"},
    {"BytesTwoDecimals", [] { return FormatByteSize(5000, TByteUnits::buBinary); }, "4.88 KiB"},
    {"BytesNoDecimals", [] { return FormatByteSize(150000, TByteUnits::buBinary); }, "146 KiB"},
    {"BytesOneDecimal", [] { return FormatByteSize(50000, TByteUnits::buBinary); }, "48.8 KiB"},
    {"BytesMiB", [] { return FormatByteSize(1500000, TByteUnits::buBinary); }, "1.43 MiB"},
    {"BytesGiB", [] { return FormatByteSize(12345678901, TByteUnits::buBinary); }, "11.50 GiB"},
    {"BytesHugeGiB", [] { return FormatByteSize(2000ull << 30, TByteUnits::buBinary); }, "2000.00 GiB"},
    {"BytesDecimal", [] { return FormatByteSize(5000, TByteUnits::buDecimal); }, "5.00 kB"},
    {"BytesDecimalBelow", [] { return FormatByteSize(999, TByteUnits::buDecimal); }, "999 B"},
    {"BytesGermanComma", [] { return FormatByteSize(5000, TByteUnits::buBinary, kGerman); }, "4,88 KiB"},

    {"FormatUnsigned", [] { return SafeFormat("%u png images were created", {std::uint64_t{3}}); },
     "3 png images were created"},
    {"FormatMixed", [] { return SafeFormat("%s: %d%%", {std::string("a"), std::int64_t{-5}}); },
     "a: -5%"},
    {"FormatWidth", [] { return SafeFormat("[%-4d|%5.1f]", {std::int64_t{7}, 2.25}); }, "[7   |  2.2]"},
    {"FormatMissingValue", [] { return SafeFormat("%u of %u", {std::uint64_t{1}}); },
     "Format error: %u of %u"},
    {"FormatWrongType", [] { return SafeFormat("%d", {std::string("x")}); }, "Format error: %d"},
    {"FormatUnknownConversion", [] { return SafeFormat("%q", {std::int64_t{1}}); }, "Format error: %q"},
    {"FormatDanglingPercent", [] { return SafeFormat("100%", {}); }, "Format error: 100%"},

    // A name must not break the line it is shown in.
    {"EscapeNewlineForgesNoLine", [] { return EscapeControlChars("a.svg -> Done\nConverting: b.svg"); },
     "a.svg -> Done\\nConverting: b.svg"},
    {"EscapeOtherControls", [] { return EscapeControlChars(std::string("\r\t\x1B[2J\x7F\0z", 9)); },
     "\\r\\t\\x1B[2J\\x7F\\x00z"},
    {"EscapeUtf8Controls", [] { return EscapeControlChars("a\xC2\x85\xC2\x9F\xC2\xA0\xC3\xA4"); },
     "a\\u0085\\u009F\xC2\xA0\xC3\xA4"},
    {"EscapeKeepsPlainText", [] { return EscapeControlChars("Ordner/Bild \\ 1.svg"); },
     "Ordner/Bild \\ 1.svg"},
    {"FormatAbsurdWidth", [] { return SafeFormat("%99999999d", {std::int64_t{1}}); },
     "Format error: %99999999d"},
};

class TextFunctionTest : public testing::TestWithParam<TextCase> {};

TEST_P(TextFunctionTest, GivesExpectedText) { EXPECT_EQ(GetParam().call(), GetParam().expected); }

// The row name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TextFunctionTest, testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace apps
