#pragma once

// Installed fonts of the host (fontconfig): the TrueType faces of a family
// and the complete file of a face. Safe to call from any thread; the first
// call loads fontconfig's configuration and font list, later calls reuse it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct THostFontFace {
  std::string family;    // the family as installed ("Liberation Sans")
  std::string style;     // "Regular", "Bold Italic", ...
  std::string fullName;  // "Liberation Sans Bold Italic"
  int weight = 400;      // OpenType scale, 100..900
  bool italic = false;   // italic or oblique
  std::string file;      // path of the font file
};

// Files larger than this are not read (no TrueType font of ordinary use
// comes near it; a hostile or broken file cannot make us allocate more).
inline constexpr std::size_t kMaxFontFileSize = 64u << 20;

// The TrueType faces (sfnt version 0x00010000 with a glyf table, first face
// of the file, not variable) of the family `name`. When no installed family
// of that name has one, the faces of fontconfig's best substitute that does
// (Arial gives Liberation Sans when that is installed; the generic names
// serif, sans-serif and monospace give fontconfig's choice). Sorted: normal
// width first, then upright, then by distance of the weight from 400, then
// by file name.
// Empty when nothing fits or fontconfig cannot start.
std::vector<THostFontFace> EnumerateFamily(std::string_view name);

// The whole file of the face; false (data empty) when it cannot be read or is
// larger than kMaxFontFileSize.
bool ReadFontFile(const THostFontFace& face, std::vector<std::uint8_t>& data);

}  // namespace host
