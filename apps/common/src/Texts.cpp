/*
 * Builds display texts from counts, byte sizes, printf-like formats and raw strings. Counts and
 * sizes take their separators from the number format passed in, while a process-wide default sits
 * in one function-local static shared by its getter and setter. Formatting rebuilds each directive
 * from checked parts and picks the length modifier from the value's own type, so a format that
 * does not match its values yields an error text.
 */
#include "apps/Texts.h"

#include <cinttypes>
#include <cstdio>
#include <optional>
#include <vector>

#include "apps/Translate.h"

namespace apps {
namespace {

TNumberFormat& DefaultFormatSlot() {
  static TNumberFormat format;
  return format;
}

std::string GroupThousands(std::uint64_t value, char separator) {
  std::string digits = std::to_string(value);
  std::string result;
  result.reserve(digits.size() + digits.size() / 3);
  const std::size_t lead = digits.size() % 3;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // With 1234567, seven digits give lead 1, so separators go before indexes 1 and 4: 1,234,567.
    // The i != 0 test stops a leading separator when the length is a multiple of three, and adding
    // 3 first keeps the unsigned subtraction from wrapping while i is below lead.
    if (i != 0 && (i + 3 - lead) % 3 == 0) result += separator;
    result += digits[i];
  }
  return result;
}

std::string FixedText(double value, int decimals, char decimalSeparator) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string text = buffer;
  for (char& c : text) {
    if (c == '.') c = decimalSeparator;
  }
  return text;
}

// Widths and precisions above this are treated as a broken format: they would only
// pad a text to an absurd length.
constexpr int kMaxFormatWidth = 1000;

// Reads the digits of a width or precision; nullopt when the number is too large.
std::optional<int> ReadCount(std::string_view format, std::size_t& pos) {
  int value = 0;
  while (pos < format.size() && format[pos] >= '0' && format[pos] <= '9') {
    value = value * 10 + (format[pos] - '0');
    // Testing after every digit keeps value at 1000 or less before the next multiplication, so no
    // run of digits can overflow. No digits at all give 0.
    if (value > kMaxFormatWidth) return std::nullopt;
    ++pos;
  }
  return value;
}

// Formats `format` into `out`; false when the format does not fit the values.
bool FormatInto(std::string_view format, std::initializer_list<TFormatArg> values,
                std::string& out) {
  auto next = values.begin();
  std::size_t pos = 0;
  while (pos < format.size()) {
    const char c = format[pos++];
    if (c != '%') {
      out += c;
      continue;
    }
    if (pos >= format.size()) return false;
    if (format[pos] == '%') {
      out += '%';
      ++pos;
      continue;
    }
    std::string directive = "%";
    if (format[pos] == '-') {
      directive += '-';
      ++pos;
    }
    const std::optional<int> width = ReadCount(format, pos);
    if (!width) return false;
    if (*width > 0) directive += std::to_string(*width);
    if (pos < format.size() && format[pos] == '.') {
      ++pos;
      const std::optional<int> precision = ReadCount(format, pos);
      if (!precision) return false;
      directive += '.' + std::to_string(*precision);
    }
    // A directive cut off before its letter, or one with no value left, fails; surplus values are
    // ignored.
    if (pos >= format.size() || next == values.end()) return false;
    const char conversion = format[pos++];
    const TFormatArg& arg = *next++;
    // Width and precision are at most 1000 each, and the longest double has 309 digits before the
    // point, so any numeric result fits.
    std::vector<char> buffer(2 * kMaxFormatWidth + 64);
    int written = -1;
    switch (conversion) {
      case 'd': case 'u': case 'x': case 'X': {
        const bool isSigned = std::holds_alternative<std::int64_t>(arg);
        if (!isSigned && !std::holds_alternative<std::uint64_t>(arg)) return false;
        // Only a signed value under %d prints with its sign. An unsigned one under %d prints as
        // unsigned, so large values do not turn negative, and a signed one under %u or %x is taken
        // as 64 unsigned bits: -1 with %x gives ffffffffffffffff.
        if (conversion == 'd' && isSigned) {
          directive += PRId64;
          written = std::snprintf(buffer.data(), buffer.size(), directive.c_str(),
                                  std::get<std::int64_t>(arg));
        } else {
          const std::uint64_t value = isSigned
                                          ? static_cast<std::uint64_t>(std::get<std::int64_t>(arg))
                                          : std::get<std::uint64_t>(arg);
          if (conversion == 'x') directive += PRIx64;
          else if (conversion == 'X') directive += PRIX64;
          else directive += PRIu64;
          written = std::snprintf(buffer.data(), buffer.size(), directive.c_str(), value);
        }
        break;
      }
      case 'f': case 'e': case 'g': {
        if (!std::holds_alternative<double>(arg)) return false;
        directive += conversion;
        written = std::snprintf(buffer.data(), buffer.size(), directive.c_str(), std::get<double>(arg));
        break;
      }
      case 's': {
        if (!std::holds_alternative<std::string>(arg)) return false;
        directive += 's';
        const std::string& text = std::get<std::string>(arg);
        // Texts may be longer than the buffer: measure first.
        const int length = std::snprintf(nullptr, 0, directive.c_str(), text.c_str());
        if (length < 0) return false;
        buffer.resize(static_cast<std::size_t>(length) + 1);
        written = std::snprintf(buffer.data(), buffer.size(), directive.c_str(), text.c_str());
        break;
      }
      default:
        return false;
    }
    if (written < 0) return false;
    out.append(buffer.data(), static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

const TNumberFormat& DefaultNumberFormat() { return DefaultFormatSlot(); }

void SetDefaultNumberFormat(const TNumberFormat& format) { DefaultFormatSlot() = format; }

// Zero and negative counts take the plural. Grouping starts at 10000, so 9999 stays ungrouped and
// 12345 becomes 12,345 with a comma separator; the unsigned cast holds because n is positive
// there.
std::string CountText(std::int64_t n, std::string_view singular, std::string_view plural,
                      const TNumberFormat& format) {
  if (n == 1) return "1 " + std::string(singular);
  std::string number;
  if (n > 9999) number = GroupThousands(static_cast<std::uint64_t>(n), format.ThousandSeparator);
  else number = std::to_string(n);
  return number + ' ' + std::string(plural);
}

std::string FormatByteSize(std::uint64_t bytes, TByteUnits units, const TNumberFormat& format) {
  const bool binary = units == TByteUnits::buBinary;
  const double unit = binary ? 1024.0 : 1000.0;
  static constexpr std::string_view kBinaryUnits[] = {"KiB", "MiB", "GiB"};
  static constexpr std::string_view kDecimalUnits[] = {"kB", "MB", "GB"};
  if (static_cast<double>(bytes) < unit) return std::to_string(bytes) + " B";
  double value = static_cast<double>(bytes) / unit;
  int index = 0;
  // Stops at the third unit, so larger sizes stay in GiB or GB. In decimal units 1500000 bytes go
  // to 1500, then 1.5, shown as 1.50 MB with a point separator.
  while (index < 2 && value >= unit) {
    value /= unit;
    ++index;
  }
  int decimals = value < 10 ? 2 : value < 100 ? 1 : 0;
  if (index == 2) decimals = 2;
  const std::string_view name = binary ? kBinaryUnits[index] : kDecimalUnits[index];
  return FixedText(value, decimals, format.DecimalSeparator) + ' ' + std::string(name);
}

// On a mismatch the partly filled output is dropped and the raw format follows the translated
// prefix, so the caller still gets a text to show.
std::string SafeFormat(std::string_view format, std::initializer_list<TFormatArg> values) {
  std::string out;
  if (FormatInto(format, values, out)) return out;
  return Translate("units", "Format error: ") + std::string(format);
}

std::string EscapeControlChars(std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because as a signed char bytes from 0x80 up would be negative and match the c <
    // 0x20 test.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      const auto low = static_cast<unsigned char>(text[++i]);
      out += "\\u00";
      out += kHex[low >> 4];
      out += kHex[low & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace apps
