#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

// Counting, size and formatted texts of the programs.
namespace apps {

// The locale's number punctuation.
struct TNumberFormat {
  char ThousandSeparator = ',';
  char DecimalSeparator = '.';
};

// The punctuation used when none is passed; English until the language is chosen.
const TNumberFormat& DefaultNumberFormat();
void SetDefaultNumberFormat(const TNumberFormat& format);

// "1 " and `singular` for 1; otherwise the number, a space and `plural`. Numbers
// above 9999 get thousands separators.
std::string CountText(std::int64_t n, std::string_view singular, std::string_view plural,
                      const TNumberFormat& format = DefaultNumberFormat());

enum class TByteUnits : std::uint8_t { buBinary, buDecimal };  // KiB (1024) or kB (1000)

// "1023 B", "4.88 KiB", "146 KiB", "11.50 GiB": the largest unit (at most GiB/GB)
// in which the value is at least 1; 2 decimals below 10, 1 below 100, none above,
// always 2 in GiB and GB.
std::string FormatByteSize(std::uint64_t bytes, TByteUnits units,
                           const TNumberFormat& format = DefaultNumberFormat());

// One value of SafeFormat: a signed or unsigned integer, a double or a text.
using TFormatArg = std::variant<std::int64_t, std::uint64_t, double, std::string>;

// Fills `format` with `values`. Conversions: %d %u %x %X (integers), %f %e %g
// (numbers), %s (texts), %% (a percent sign), each with optional "-", width and
// ".precision". A format that does not fit its values gives the translated
// "Format error: " followed by the format itself.
std::string SafeFormat(std::string_view format, std::initializer_list<TFormatArg> values);

// `text` with its control characters written as escapes, so that a file name
// can neither break nor forge a log line or a message: "\n", "\r" and "\t",
// other bytes below 0x20 and DEL as "\xNN", the UTF-8 controls U+0080 to U+009F
// as "\u0085". Everything else stays as it is.
std::string EscapeControlChars(std::string_view text);

}  // namespace apps
