#pragma once

// The number grammar, inline for the readers that call it per number (path
// data, point lists); Values.cpp exports the same functions. The routines a
// number passes through are always inlined: left to itself the compiler calls
// them, which costs a path-data reader a tenth of its time.

#include <array>
#include <cmath>
#include <cstdint>

#include <engine/svg/Values.h>

namespace engine::svg::detail {

// 10^0 .. 10^18 and 10^0 .. 10^-18: numbers are scaled by one lookup.
inline constexpr std::array<double, 19> kPowersOf10 = {
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9,
    1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
inline constexpr std::array<double, 19> kNegPowersOf10 = {
    1e-0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9,
    1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18};

// An exponent beyond this already gives 0 or infinity; capping it keeps the
// accumulation free of integer overflow.
inline constexpr int kMaxExponent = 100000;

constexpr bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

inline double PowerOf10(int n) noexcept {
  if (n >= 0) return n < 19 ? kPowersOf10[n] : std::pow(10.0, n);
  return -n < 19 ? kNegPowersOf10[-n] : std::pow(10.0, n);
}

// Digits accumulated exactly: 9 in 32 bits, 18 in all in 64 bits, the rest in
// floating point. Returns the value; digitCount receives the number of digits.
[[gnu::always_inline]] inline double ReadDigits(const char*& c, const char* end, int& digitCount) noexcept {
  const char* const start = c;
  const char* const stop9 = end - start > 9 ? start + 9 : end;
  std::uint32_t small = 0;
  while (c < stop9 && IsDigit(*c)) {
    small = small * 10 + static_cast<std::uint32_t>(*c - '0');
    ++c;
  }
  if (c >= end || !IsDigit(*c)) {
    digitCount = static_cast<int>(c - start);
    return static_cast<double>(small);
  }
  const char* const stop18 = end - start > 18 ? start + 18 : end;
  std::uint64_t big = small;
  while (c < stop18 && IsDigit(*c)) {
    big = big * 10 + static_cast<std::uint64_t>(*c - '0');
    ++c;
  }
  double value = static_cast<double>(big);
  while (c < end && IsDigit(*c)) {
    value = value * 10 + (*c - '0');
    ++c;
  }
  digitCount = static_cast<int>(c - start);
  return value;
}

// The value of a run of fraction digits too long for a double (more than
// 308 digits): its first 18 significant digits decide it.
double LongFraction(const char* c, const char* end) noexcept;

// Unit suffix directly after a number (a letter or '%' follows it).
TUnitType ReadUnit(const char*& c, const char* end) noexcept;

[[gnu::always_inline]] inline bool ReadNumberWithUnitImpl(const char*& cursor, const char* end,
                                                          bool allowComma, double& val,
                                                          TUnitType& unitType) noexcept {
  const char* c = cursor;
  SkipBlanks(c, end);
  if (allowComma && c < end && *c == ',') {
    ++c;
    SkipBlanks(c, end);
  }
  if (c >= end) return false;

  const bool isNeg = *c == '-';
  if (isNeg) ++c;
  const char* const digitsStart = c;

  // Integer part; leading zeros add nothing.
  while (c < end && *c == '0') ++c;
  int count = 0;
  double value = ReadDigits(c, end, count);

  // Fraction: its digits as an integer times 10^-n.
  if (c < end && *c == '.') {
    ++c;
    const char* const fracStart = c;
    const double fraction = ReadDigits(c, end, count);
    if (c > fracStart) {
      value += std::isfinite(fraction) ? fraction * PowerOf10(-static_cast<int>(c - fracStart))
                                       : LongFraction(fracStart, c);
    }
  }

  // Exponent: only when a '-' or a digit follows the 'e' ("2e+3" stops at 'e').
  if (c + 1 < end && (*c == 'e' || *c == 'E') && (c[1] == '-' || IsDigit(c[1]))) {
    ++c;
    const bool expIsNeg = *c == '-';
    if (expIsNeg) ++c;
    int exponent = 0;
    while (c < end && IsDigit(*c)) {
      if (exponent < kMaxExponent) exponent = exponent * 10 + (*c - '0');
      ++c;
    }
    // 0 and infinity stay as they are (never 0 * infinity).
    if (value != 0 && std::isfinite(value)) value *= PowerOf10(expIsNeg ? -exponent : exponent);
  }

  if (c == digitsStart) return false;
  // Unit suffix: most numbers have none.
  unitType = TUnitType::utNumber;
  if (c < end && (*c == '%' || (*c >= 'a' && *c <= 'z') || *c == 'R')) unitType = ReadUnit(c, end);
  val = isNeg ? -value : value;
  cursor = c;
  return true;
}

[[gnu::always_inline]] inline bool ReadNumberImpl(const char*& cursor, const char* end,
                                                  bool allowComma, double& val) noexcept {
  TUnitType unit = TUnitType::utNumber;
  if (!ReadNumberWithUnitImpl(cursor, end, allowComma, val, unit)) {
    val = 0;
    return false;
  }
  // GetValue(1, 1): a plain number stays as it is, units convert against 1.
  if (unit != TUnitType::utNumber && val != 0) val = ConvertUnit(val, unit, 1);
  return true;
}

inline bool NumberFollowsImpl(const char*& cursor, const char* end, bool allowComma) noexcept {
  SkipBlanks(cursor, end);
  if (allowComma && cursor < end && *cursor == ',') {
    ++cursor;
    SkipBlanks(cursor, end);
  }
  const char* c = cursor;
  if (c < end && *c == '-') ++c;
  if (c < end && *c == '.') ++c;
  return c < end && IsDigit(*c);
}

}  // namespace engine::svg::detail
