#include <engine/svg/XmlParser.h>

#include <algorithm>
#include <array>
#include <iterator>

#include "XmlText.h"

namespace engine::svg {
namespace {

struct TNamedRef {
  std::string_view name;
  char32_t codePoint;
};

// The named character references understood in text; values as in HTML,
// except "nbsp", which gives a plain space.
constexpr TNamedRef kNamedRefs[] = {
    {"nbsp", 0x20},      {"quot", 0x22},    {"amp", 0x26},     {"apos", 0x27},
    {"lt", 0x3C},        {"gt", 0x3E},      {"euro", 0x20AC},  {"iexcl", 0xA1},
    {"cent", 0xA2},      {"pound", 0xA3},   {"curren", 0xA4},  {"yen", 0xA5},
    {"brvbar", 0xA6},    {"sect", 0xA7},    {"uml", 0xA8},     {"copy", 0xA9},
    {"ordf", 0xAA},      {"laquo", 0xAB},   {"not", 0xAC},     {"shy", 0xAD},
    {"reg", 0xAE},       {"macr", 0xAF},    {"deg", 0xB0},     {"plusmn", 0xB1},
    {"sup2", 0xB2},      {"sup3", 0xB3},    {"acute", 0xB4},   {"micro", 0xB5},
    {"para", 0xB6},      {"middot", 0xB7},  {"cedil", 0xB8},   {"sup1", 0xB9},
    {"ordm", 0xBA},      {"raquo", 0xBB},   {"frac14", 0xBC},  {"frac12", 0xBD},
    {"frac34", 0xBE},    {"iquest", 0xBF},  {"Agrave", 0xC0},  {"Aacute", 0xC1},
    {"Acirc", 0xC2},     {"Atilde", 0xC3},  {"Auml", 0xC4},    {"Aring", 0xC5},
    {"AElig", 0xC6},     {"Egrave", 0xC8},  {"Eacute", 0xC9},  {"Ecirc", 0xCA},
    {"Euml", 0xCB},      {"Igrave", 0xCC},  {"Iacute", 0xCD},  {"Icirc", 0xCE},
    {"Iuml", 0xCF},      {"Ograve", 0xD2},  {"Oacute", 0xD3},  {"Ocirc", 0xD4},
    {"Otilde", 0xD5},    {"Ouml", 0xD6},    {"times", 0xD7},   {"Ugrave", 0xD9},
    {"Uacute", 0xDA},    {"Ucirc", 0xDB},   {"Uuml", 0xDC},    {"szlig", 0xDF},
    {"agrave", 0xE0},    {"aacute", 0xE1},  {"acirc", 0xE2},   {"atilde", 0xE3},
    {"auml", 0xE4},      {"aring", 0xE5},   {"aelig", 0xE6},   {"ccedil", 0xE7},
    {"egrave", 0xE8},    {"eacute", 0xE9},  {"ecirc", 0xEA},   {"euml", 0xEB},
    {"igrave", 0xEC},    {"iacute", 0xED},  {"icirc", 0xEE},   {"iuml", 0xEF},
    {"eth", 0xF0},       {"ntilde", 0xF1},  {"ograve", 0xF2},  {"oacute", 0xF3},
    {"ocirc", 0xF4},     {"otilde", 0xF5},  {"ouml", 0xF6},    {"divide", 0xF7},
    {"oslash", 0xF8},    {"ugrave", 0xF9},  {"uacute", 0xFA},  {"ucirc", 0xFB},
    {"uuml", 0xFC},      {"yacute", 0xFD},  {"thorn", 0xFE},   {"Alpha", 0x391},
    {"alpha", 0x3B1},    {"bull", 0x2022},  {"alefsym", 0x2135}, {"cap", 0x2229},
    {"cup", 0x222A},     {"int", 0x222B},   {"le", 0x2264},    {"ge", 0x2265},
    {"spades", 0x2660},  {"clubs", 0x2663}, {"hearts", 0x2665}, {"diams", 0x2666},
    {"ast", 0x2A},
};
static_assert(std::size(kNamedRefs) == 109);

struct THashedRef {
  std::uint32_t hash;
  std::uint16_t index;
};

// The references sorted by their case-sensitive name hash, built by the compiler.
constexpr auto kRefsByHash = [] {
  std::array<THashedRef, std::size(kNamedRefs)> table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i] = {NameHashCaseSensitive(kNamedRefs[i].name), static_cast<std::uint16_t>(i)};
  }
  std::sort(table.begin(), table.end(),
            [](const THashedRef& a, const THashedRef& b) { return a.hash < b.hash; });
  return table;
}();

// The code point of a named reference, or -1.
long LookUpNamedRef(std::string_view refName) noexcept {
  const std::uint32_t h = NameHashCaseSensitive(refName);
  auto it = std::lower_bound(kRefsByHash.begin(), kRefsByHash.end(), h,
                             [](const THashedRef& ref, std::uint32_t value) { return ref.hash < value; });
  for (; it != kRefsByHash.end() && it->hash == h; ++it) {
    if (kNamedRefs[it->index].name == refName) return static_cast<long>(kNamedRefs[it->index].codePoint);
  }
  return -1;
}

// Code point of the reference body between "&#" and ';', or -1 when unusable.
// Only a lower-case 'x' introduces hexadecimal digits; the decimal form takes
// every byte as a digit of value (byte - '0') unchecked, as written documents
// expect. Empty references, U+0000 and surrogates are unusable too, so that
// the text never carries a NUL or invalid UTF-8.
long NumericRefValue(std::string_view body) noexcept {
  constexpr long long kOutOfRange = 0x110000;
  long long value = 0;
  bool overflow = false;
  if (!body.empty() && body[0] == 'x') {
    body.remove_prefix(1);
    if (body.empty()) return -1;
    for (const char ch : body) {
      int digit;
      if (ch >= '0' && ch <= '9') {
        digit = ch - '0';
      } else if (ch >= 'a' && ch <= 'f') {
        digit = ch - 'a' + 10;
      } else if (ch >= 'A' && ch <= 'F') {
        digit = ch - 'A' + 10;
      } else {
        return -1;
      }
      value = value * 16 + digit;
      if (value >= kOutOfRange) overflow = true;
    }
  } else {
    if (body.empty()) return -1;
    for (const char ch : body) {
      value = value * 10 + (static_cast<std::uint8_t>(ch) - '0');
      // Digits below '0' may bring a large value back down; keep the sum bounded.
      if (value >= (1LL << 40) || value <= -(1LL << 40)) overflow = true;
      if (overflow) break;
    }
  }
  if (overflow || value <= 0 || value >= kOutOfRange) return -1;
  if (value >= 0xD800 && value <= 0xDFFF) return -1;
  return static_cast<long>(value);
}

}  // namespace

// reference: '&' ( "#x" hexdigits | '#' digits | name ) ';'
std::string DecodeCharRefs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(text, i);
      break;
    }
    out.append(text, i, amp - i);
    const std::size_t semicolon = text.find(';', amp + 1);
    if (semicolon == std::string_view::npos) {
      out.append(text, amp);
      break;
    }
    const std::string_view body = text.substr(amp + 1, semicolon - amp - 1);
    const long cp = !body.empty() && body[0] == '#' ? NumericRefValue(body.substr(1)) : LookUpNamedRef(body);
    if (cp < 0) {
      out.append(text, amp, semicolon + 1 - amp);
    } else {
      xmltext::AppendUtf8(out, static_cast<char32_t>(cp));
    }
    i = semicolon + 1;
  }
  return out;
}

void InitXml() noexcept {
  // Every table of the tokenizer is built by the compiler; nothing to do at start-up.
}

}  // namespace engine::svg
