#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine::svg {

// Lower-casing table of the name hash: 'A'..'Z' map to 'a'..'z', every other
// byte to itself (names are compared case-insensitively for ASCII only).
inline constexpr std::array<std::uint8_t, 256> kLowerCaseTable = [] {
  std::array<std::uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    table[i] = static_cast<std::uint8_t>(i >= 'A' && i <= 'Z' ? i + ('a' - 'A') : i);
  }
  return table;
}();

constexpr char LowerAscii(char c) noexcept {
  return static_cast<char>(kLowerCaseTable[static_cast<std::uint8_t>(c)]);
}

// One-at-a-time hash over the bytes of a name, each folded to lower case first.
// Every element name, attribute name and keyword is identified by this value;
// an empty name hashes to 0.
constexpr std::uint32_t NameHash(std::string_view name) noexcept {
  std::uint32_t a = 0;
  for (const char ch : name) {
    a += kLowerCaseTable[static_cast<std::uint8_t>(ch)];
    a += a << 10;
    a ^= a >> 6;
  }
  a += a << 3;
  a ^= a >> 11;
  a += a << 15;
  return a;
}

// The same hash without the case folding (named character references only).
constexpr std::uint32_t NameHashCaseSensitive(std::string_view name) noexcept {
  std::uint32_t a = 0;
  for (const char ch : name) {
    a += static_cast<std::uint8_t>(ch);
    a += a << 10;
    a ^= a >> 6;
  }
  a += a << 3;
  a ^= a >> 11;
  a += a << 15;
  return a;
}

static_assert(NameHash("svg") == 0xED67C37Eu);
static_assert(NameHash("SVG") == 0xED67C37Eu);
static_assert(NameHash("id") == 0x1B60404Du);
static_assert(NameHash("style") == 0xA9473AB4u);
static_assert(NameHash("") == 0);

// Copy of `text` with 'A'..'Z' folded to lower case.
inline std::string LowerCaseAscii(std::string_view text) {
  std::string result(text);
  for (char& ch : result) ch = LowerAscii(ch);
  return result;
}

// True when a and b are equal with ASCII letters folded.
constexpr bool SameTextAscii(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace engine::svg
