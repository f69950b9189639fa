#include <engine/svg/Colors.h>

#include <algorithm>
#include <cmath>

#include <engine/svg/NameHash.h>

namespace engine::svg {

namespace {

constexpr bool IsRealColor(TColor32 color) noexcept {
  return color != 0 && color != ColorUnset && color != ColorCurrent;
}

// A byte that is not a hexadecimal digit counts as 0.
constexpr std::uint32_t HexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
  return 0;
}

constexpr std::uint32_t HexByte(const char* c) noexcept { return HexValue(c[0]) * 16 + HexValue(c[1]); }

std::string_view TrimBlanks(std::string_view text) noexcept {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  return text;
}

// A channel value of rgb(): a fraction below 1 (other than 0) means that
// share of 255; rounded half to even and clamped to a byte.
std::uint32_t ChannelByte(double v) noexcept {
  if (v != 0 && std::fabs(v) < 1) v *= 255;
  v = std::nearbyint(v);
  if (!(v > 0)) return 0;  // NaN included
  return v >= 255 ? 255u : static_cast<std::uint32_t>(v);
}

// The "/" that separates the alpha in the space-separated form "rgb(r g b / a)".
void SkipAlphaSlash(const char*& c, const char* end) noexcept {
  SkipBlanks(c, end);
  if (c < end && *c == '/') ++c;
}

// hsl(h, s%, l%) or hsla(h, s%, l%, a) after the "hsl", as rgb and alpha the
// way ReadRgb gives them (alpha 256 when not given).
bool ReadHsl(const char* c, const char* end, std::uint32_t& rgb, std::uint32_t& alpha) noexcept {
  if (c < end && (*c == 'a' || *c == 'A')) ++c;
  SkipBlanks(c, end);
  if (c >= end || *c != '(') return false;
  ++c;
  double values[3] = {0, 0, 0};
  double a = 1;
  TUnitType unit = TUnitType::utNumber;
  for (int i = 0; i < 3; ++i) {
    if (!ReadNumberWithUnit(c, end, i > 0, values[i], unit)) return false;
    if (unit == TUnitType::utRadian) values[i] *= 180 / 3.14159265358979323846;
  }
  SkipBlanks(c, end);
  const bool hasAlpha = c < end && *c != ')';
  if (hasAlpha) {
    SkipAlphaSlash(c, end);
    if (!ReadNumberWithUnit(c, end, true, a, unit)) return false;
    if (unit == TUnitType::utPercent) a /= 100;
    SkipBlanks(c, end);
  }
  if (c >= end || *c != ')') return false;
  if (!std::isfinite(values[0]) || !std::isfinite(values[1]) || !std::isfinite(values[2])) return false;
  const double h = std::fmod(std::fmod(values[0], 360) + 360, 360) / 60;
  const double sat = std::clamp(values[1] / 100, 0.0, 1.0);
  const double light = std::clamp(values[2] / 100, 0.0, 1.0);
  const double chroma = (1 - std::fabs(2 * light - 1)) * sat;
  const double x = chroma * (1 - std::fabs(std::fmod(h, 2) - 1));
  const double m = light - chroma / 2;
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h)) {
    case 0: r = chroma, g = x; break;
    case 1: r = x, g = chroma; break;
    case 2: g = chroma, b = x; break;
    case 3: g = x, b = chroma; break;
    case 4: r = x, b = chroma; break;
    default: r = chroma, b = x; break;
  }
  const auto byte = [](double v) {
    return static_cast<std::uint32_t>(std::clamp(std::nearbyint(v * 255), 0.0, 255.0));
  };
  rgb = byte(r + m) << 16 | byte(g + m) << 8 | byte(b + m);
  alpha = hasAlpha ? (std::isfinite(a) ? byte(a) : 255u) : 256u;
  return true;
}

// rgb(r, g, b) or rgba(r, g, b, a) after the "rgb"; alpha is 256 when not given.
bool ReadRgb(const char* c, const char* end, std::uint32_t& rgb, std::uint32_t& alpha) noexcept {
  // Function names are case-insensitive in CSS: "RGBA(" is "rgba(".
  if (c < end && (*c == 'a' || *c == 'A')) ++c;
  SkipBlanks(c, end);
  if (c >= end || *c != '(') return false;
  ++c;
  double values[4] = {0, 0, 0, 255};
  TUnitType unit = TUnitType::utNumber;
  for (int i = 0; i < 3; ++i) {
    if (!ReadNumberWithUnit(c, end, i > 0, values[i], unit)) return false;
    if (unit == TUnitType::utPercent) values[i] = values[i] * 255 / 100;
  }
  SkipBlanks(c, end);
  const bool hasAlpha = c < end && *c != ')';
  if (hasAlpha) {
    SkipAlphaSlash(c, end);
    if (!ReadNumberWithUnit(c, end, true, values[3], unit)) return false;
    // A percentage alpha is a share of full opacity like the channels.
    if (unit == TUnitType::utPercent) {
      values[3] = values[3] * 255 / 100;
    } else if (values[3] == 1) {
      // Alpha is a fraction of full opacity: exactly 1 is opaque, not 1 of 255.
      values[3] = 255;
    }
    SkipBlanks(c, end);
  }
  if (c >= end || *c != ')') return false;
  rgb = ChannelByte(values[0]) << 16 | ChannelByte(values[1]) << 8 | ChannelByte(values[2]);
  alpha = hasAlpha ? ChannelByte(values[3]) : 256;
  return true;
}

}  // namespace

bool ReadColor(std::string_view text, TColor32& color) noexcept {
  text = TrimBlanks(text);
  if (text.size() < 3) return false;

  // Alpha retained from the colour being replaced.
  std::uint32_t retained = IsRealColor(color) ? color >> 24 : 255;
  TColor32 result = 0;
  bool isName = false;

  if (SameTextAscii(text, "transparent")) {
    // Paints nothing, like none.
    result = 0;
    isName = true;
  } else if (SameTextAscii(text.substr(0, 3), "rgb") || SameTextAscii(text.substr(0, 3), "hsl")) {
    std::uint32_t rgb = 0;
    std::uint32_t alpha = 0;
    const bool hsl = text[0] == 'h' || text[0] == 'H';
    if (!(hsl ? ReadHsl : ReadRgb)(text.data() + 3, text.data() + text.size(), rgb, alpha)) return false;
    if (alpha <= 255) {
      retained = 255;  // an alpha of its own
      result = alpha << 24 | rgb;
    } else {
      result = 0xFF000000u | rgb;
    }
  } else if (text.front() == '#') {
    const char* h = text.data() + 1;
    switch (text.size() - 1) {
      case 8:
        result = 0xFF000000u | HexByte(h) << 16 | HexByte(h + 2) << 8 | HexByte(h + 4);
        retained = HexByte(h + 6);
        break;
      case 6:
        result = 0xFF000000u | HexByte(h) << 16 | HexByte(h + 2) << 8 | HexByte(h + 4);
        break;
      case 4:
        result = 0xFF000000u | HexValue(h[0]) * 17 << 16 | HexValue(h[1]) * 17 << 8 |
                 HexValue(h[2]) * 17;
        retained = HexValue(h[3]) * 17;
        break;
      case 3:
        result = 0xFF000000u | HexValue(h[0]) * 17 << 16 | HexValue(h[1]) * 17 << 8 |
                 HexValue(h[2]) * 17;
        break;
      default: return false;
    }
  } else {
    if (!ColorConstList().GetColorValue(text, result)) return false;
    isName = true;
  }

  if (retained != 255 && result != 0 && result != ColorCurrent) {
    result = (result & 0x00FFFFFFu) | retained << 24;
  }
  // A fully transparent colour must not turn into one of the markers: its
  // blue byte moves by one instead.
  if (result == ColorUnset) result = 0x00010000u;
  else if (result == ColorCurrent && !isName) result = 0x00010003u;
  color = result;
  return true;
}

}  // namespace engine::svg
