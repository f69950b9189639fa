#pragma once

// Byte-level helpers shared by the tokenizer, the style-sheet reader and the
// character-reference decoder.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine::svg::xmltext {

// Whitespace is any byte of value 32 or less.
inline bool IsWhite(char c) noexcept { return static_cast<std::uint8_t>(c) <= 32; }

inline bool IsAsciiLetter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

inline bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Skips whitespace and "/* ... */" comments; an unterminated comment runs to the end.
inline void SkipBlanksAndComments(std::string_view text, std::size_t& i) noexcept {
  for (;;) {
    while (i < text.size() && IsWhite(text[i])) ++i;
    if (i + 1 < text.size() && text[i] == '/' && text[i + 1] == '*') {
      const std::size_t close = text.find("*/", i + 2);
      i = close == std::string_view::npos ? text.size() : close + 2;
      continue;
    }
    return;
  }
}

inline std::string_view Trimmed(std::string_view s) noexcept {
  while (!s.empty() && IsWhite(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsWhite(s.back())) s.remove_suffix(1);
  return s;
}

// One code point (at most U+10FFFF) as UTF-8.
inline void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace engine::svg::xmltext
