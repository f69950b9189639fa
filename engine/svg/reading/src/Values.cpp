/*
 * Turns attribute text into numbers with units and resolves them to plain lengths or angles once a
 * reference size is known. The readers move a cursor through the text, and ReadUnit takes the
 * suffix that follows the digits. A TValue keeps the raw number and its unit apart, so one parsed
 * value can be resolved against different sizes; GetValue does that and leaves the unit arithmetic
 * to ConvertUnit. Reference names and Base64 data are decoded here too, independently of the
 * number code.
 */
#include <engine/svg/Values.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include <engine/svg/NameHash.h>

#include "ValuesNumber.h"

namespace engine::svg {

namespace detail {

// Skipped zeros are counted, not accumulated, so they use up none of the 18 digits, which always
// fit in 64 bits. "00123" gives zeros = 2, digits = 3 and 123 * 10^-5 = 0.00123.
double LongFraction(const char* c, const char* end) noexcept {
  int zeros = 0;
  while (c < end && *c == '0') {
    ++zeros;
    ++c;
  }
  std::uint64_t significant = 0;
  int digits = 0;
  for (; c < end && IsDigit(*c) && digits < 18; ++c, ++digits) {
    significant = significant * 10 + static_cast<std::uint64_t>(*c - '0');
  }
  return static_cast<double>(significant) * std::pow(10.0, -(zeros + digits));
}

// Unit suffix directly after a number: lower case only, except "rad".
TUnitType ReadUnit(const char*& c, const char* end) noexcept {
  if (c >= end) return TUnitType::utNumber;
  if (*c == '%') {
    ++c;
    return TUnitType::utPercent;
  }
  // 'R' is let through only for the "rad" test below; the other units match lower case alone.
  if (!((*c >= 'a' && *c <= 'z') || *c == 'R')) return TUnitType::utNumber;
  const std::ptrdiff_t left = end - c;
  if (left >= 3 && LowerAscii(c[0]) == 'r' && LowerAscii(c[1]) == 'a' &&
      LowerAscii(c[2]) == 'd') {
    c += 3;
    return TUnitType::utRadian;
  }
  if (left >= 3 && c[0] == 'd' && c[1] == 'e' && c[2] == 'g') {
    c += 3;
    return TUnitType::utDegree;
  }
  if (left < 2) return TUnitType::utNumber;
  TUnitType unit = TUnitType::utNumber;
  switch (c[0]) {
    case 'c': if (c[1] == 'm') unit = TUnitType::utCm; break;
    case 'e':
      if (c[1] == 'm') unit = TUnitType::utEm;
      else if (c[1] == 'x') unit = TUnitType::utEx;
      break;
    case 'i': if (c[1] == 'n') unit = TUnitType::utInch; break;
    case 'm': if (c[1] == 'm') unit = TUnitType::utMm; break;
    case 'p':
      if (c[1] == 'c') unit = TUnitType::utPica;
      else if (c[1] == 't') unit = TUnitType::utPt;
      else if (c[1] == 'x') unit = TUnitType::utPixel;
      break;
    default: break;
  }
  // The cursor moves only past a recognised unit. In "10c5" the 'c' stays unread for the caller,
  // and 10 counts as a plain number.
  if (unit != TUnitType::utNumber) c += 2;
  return unit;
}

}  // namespace detail

// Lengths come out in pixels at 96 to the inch (72pt gives 96), angles in degrees. Plain numbers,
// pixels and degrees pass through unchanged.
double ConvertUnit(double value, TUnitType unit, double relSize) noexcept {
  switch (unit) {
    case TUnitType::utPercent: return value * 0.01 * relSize;
    // For em and ex, relSize acts as the font size; without a positive one, 16 is assumed, and ex
    // is half an em either way.
    case TUnitType::utEm: return relSize > 0 ? value * relSize : value * 16;
    case TUnitType::utEx: return relSize > 0 ? value * relSize * 0.5 : value * 8;
    case TUnitType::utCm: return value * 96 / 2.54;
    case TUnitType::utMm: return value * 96 / 25.4;
    case TUnitType::utInch: return value * 96;
    case TUnitType::utPt: return value * 4 / 3;
    case TUnitType::utPica: return value * 16;
    case TUnitType::utRadian: return value * 180 / std::numbers::pi;
    case TUnitType::utUnknown:
    case TUnitType::utNumber:
    case TUnitType::utPixel:
    case TUnitType::utDegree: break;
  }
  return value;
}

// ---- TValue --------------------------------------------------------------------

bool TValue::IsValid() const noexcept {
  return unitType != TUnitType::utUnknown && rawVal != ValueUnset && !std::isnan(rawVal);
}

// The limit is inclusive and applies to the magnitude: with a limit of 1, both 1 and -0.5 are
// relative, while 1px is not. A negative limit turns this off.
bool TValue::IsRelativeValue(double assumeRelValBelow) const noexcept {
  return unitType == TUnitType::utNumber && std::fabs(rawVal) <= assumeRelValBelow;
}

// An unset value gives 0, the same as a real zero, so callers that must tell them apart need
// IsValid. With relSize 200 and a limit of 1, 0.5 gives 100 but 5 stays 5.
double TValue::GetValue(double relSize, double assumeRelValBelow) const noexcept {
  if (!IsValid() || rawVal == 0) return 0;
  if (IsRelativeValue(assumeRelValBelow)) return rawVal * relSize;
  return ConvertUnit(rawVal, unitType, relSize);
}

// The reference for lengths tied to neither axis is the diagonal over the square root of 2: a
// square gives its own side, 300 by 400 about 353.6.
double TValue::GetValueXY(const TRectD& relSize, double assumeRelValBelow) const noexcept {
  const double ref = std::hypot(relSize.Width(), relSize.Height()) / 1.4142135623731;
  return GetValue(ref, assumeRelValBelow);
}

TPointD TValuePt::GetPoint(double relSize, double assumeRelValBelow) const noexcept {
  return {X.GetValue(relSize, assumeRelValBelow), Y.GetValue(relSize, assumeRelValBelow)};
}

TPointD TValuePt::GetPoint(const TRectD& relSize, double assumeRelValBelow) const noexcept {
  return {X.GetValue(relSize.Width(), assumeRelValBelow),
          Y.GetValue(relSize.Height(), assumeRelValBelow)};
}

// Horizontal values resolve against the width and vertical ones against the height. Only the size
// of relSize counts; its own Left and Top are not added.
TRectWH TValueRecWH::GetRectWH(const TRectD& relSize, double assumeRelValBelow) const noexcept {
  const double w = relSize.Width();
  const double h = relSize.Height();
  TRectWH result;
  result.Left = left.IsValid() ? left.GetValue(w, assumeRelValBelow) : 0;
  result.Top = top.IsValid() ? top.GetValue(h, assumeRelValBelow) : 0;
  result.Width = width.GetValue(w, assumeRelValBelow);
  result.Height = height.GetValue(h, assumeRelValBelow);
  return result;
}

TRectD TValueRecWH::GetRectD(const TRectD& relSize, double assumeRelValBelow) const noexcept {
  const TRectWH r = GetRectWH(relSize, assumeRelValBelow);
  return {r.Left, r.Top, r.Left + r.Width, r.Top + r.Height};
}

// One size serves as the reference for both axes here.
TRectD TValueRecWH::GetRectD(double relSize, double assumeRelValBelow) const noexcept {
  const double l = left.IsValid() ? left.GetValue(relSize, assumeRelValBelow) : 0;
  const double t = top.IsValid() ? top.GetValue(relSize, assumeRelValBelow) : 0;
  return {l, t, l + width.GetValue(relSize, assumeRelValBelow),
          t + height.GetValue(relSize, assumeRelValBelow)};
}

// ---- Numbers ---------------------------------------------------------------------

bool ReadNumberWithUnit(const char*& cursor, const char* end, bool allowComma, double& val,
                        TUnitType& unitType) noexcept {
  return detail::ReadNumberWithUnitImpl(cursor, end, allowComma, val, unitType);
}

// On failure both the cursor and value keep their former state.
bool ReadNumberWithUnit(const char*& cursor, const char* end, bool allowComma,
                        TValue& value) noexcept {
  double v = 0;
  TUnitType unit = TUnitType::utNumber;
  if (!ReadNumberWithUnit(cursor, end, allowComma, v, unit)) return false;
  value.SetValue(v, unit);
  return true;
}

// Units convert against 1, so "50%" gives 0.5 and "2em" gives 2. On failure val becomes 0 and the
// cursor stays put.
bool ReadNumber(const char*& cursor, const char* end, bool allowComma, double& val) noexcept {
  return detail::ReadNumberImpl(cursor, end, allowComma, val);
}

// Blanks, and one comma if allowed, are consumed even when the answer is false.
bool NumberFollows(const char*& cursor, const char* end, bool allowComma) noexcept {
  return detail::NumberFollowsImpl(cursor, end, allowComma);
}

// ---- References and binary data -------------------------------------------------------

std::string ReadUrlRef(std::string_view text) {
  if (text.size() >= 4 && SameTextAscii(text.substr(0, 4), "url(")) {
    text.remove_prefix(4);
    // Without a ')' find returns npos, and the whole remainder is kept.
    text = text.substr(0, text.find(')'));
    // CSS also allows the reference quoted and padded: url( "#name" ).
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
        text.back() == text.front()) {
      text = text.substr(1, text.size() - 2);
    }
  }
  // This also serves text without "url(", so "url(#a)", "#a" and "a" all give "a".
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  return std::string(text.substr(0, text.find(')')));
}

namespace {

// Base64 alphabet value of every byte; 0xFF outside it.
constexpr std::array<std::uint8_t, 256> kBase64Values = [] {
  std::array<std::uint8_t, 256> table{};
  // Zero cannot mark an invalid byte, as it is the value of 'A'.
  table.fill(0xFF);
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<std::uint8_t>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return table;
}();

}  // namespace

// Blanks and line breaks are rejected like any other foreign byte. Decoding goes into a local
// buffer, so stream is replaced only on success.
bool Base64Decode(const char* text, std::size_t length, std::vector<std::uint8_t>& stream) {
  if (text == nullptr || length == 0 || length % 4 != 0) return false;
  std::size_t padding = 0;
  if (text[length - 2] == '=') padding = 2;
  else if (text[length - 1] == '=') padding = 1;
  const std::size_t outSize = length / 4 * 3 - padding;
  const std::size_t dataLength = length - padding;  // bytes that must be in the alphabet

  std::vector<std::uint8_t> out(outSize);
  std::size_t o = 0;
  for (std::size_t i = 0; i < length; i += 4) {
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      std::uint32_t v = 0;
      // Padding positions add zero bits but still shift, which keeps the group 24 bits wide.
      if (i + k < dataLength) {
        v = kBase64Values[static_cast<std::uint8_t>(text[i + k])];
        if (v == 0xFF) return false;  // corrupted encoded text
      }
      group = (group << 6) | v;
    }
    // Bytes leave highest first, and outSize cuts off those that padding stands for: "TWE=" has
    // outSize 2 and gives 0x4D, 0x61.
    for (int shift = 16; shift >= 0 && o < outSize; shift -= 8) {
      out[o++] = static_cast<std::uint8_t>(group >> shift);
    }
  }
  stream = std::move(out);
  return true;
}

}  // namespace engine::svg
