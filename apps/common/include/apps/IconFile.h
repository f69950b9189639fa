#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <engine/raster/Png.h>

// Windows icon files: every PNG becomes one entry, a device-independent bitmap
// with a one-bit mask, in list order and at its own size.
namespace apps {

// Bytes handed to the file at a time.
inline constexpr std::size_t kIconCopyChunk = 262144;
// PNG files larger than this are refused before they are read.
inline constexpr std::uint64_t kMaxPngFileBytes = 512ull << 20;

// The bitmap of one icon entry: information header (height doubled for the
// mask), colour table, colour rows bottom-up, then the mask rows bottom-up.
// The depth and the colour table follow the kind of PNG:
//   RGBA                                   32 bits, no table
//   RGB, 8 or 16 bits                      24 bits, no table
//   grey with alpha                        32 bits, grey ramp
//   palette with partial transparency      32 bits, the palette
//   otherwise 1 bit (palette or grey)       1 bit, the palette or black and white
//   otherwise 2 or 4 bits                   4 bits, the palette or a grey ramp
//   otherwise palette, 8 bits               8 bits, the palette
//   otherwise grey, 8 or 16 bits           24 bits, grey ramp
// A mask bit is 1 where the pixel's colour (red, green, blue) equals the
// transparent colour: the one the transparency chunk names when it names a
// single one, otherwise the bottom-left pixel's.
class TIconBitmap {
public:
  explicit TIconBitmap(const engine::raster::TDecodedPng& png);

  int Width() const noexcept { return fPng.Width; }
  int Height() const noexcept { return fPng.Height; }
  int BitCount() const noexcept { return fBitCount; }
  const std::vector<engine::raster::TColor32>& ColorTable() const noexcept { return fTable; }
  // The red, green and blue of the transparent colour.
  std::uint32_t TransparentColor() const noexcept { return fTransparent; }
  // Bytes of the whole entry.
  std::uint64_t Size() const noexcept;

  // Hands the entry's bytes to `sink` in order, in pieces of at most
  // kIconCopyChunk bytes; stops at the first piece that `sink` refuses (false).
  bool Emit(const std::function<bool(std::span<const std::uint8_t>)>& sink) const;
  // The whole entry in memory.
  std::vector<std::uint8_t> Bytes() const;

private:
  std::uint64_t ColorRowSize() const noexcept;
  std::uint64_t MaskRowSize() const noexcept;
  void FillColorRow(int y, std::uint8_t* out) const;
  void FillMaskRow(int y, std::uint8_t* out) const;
  std::uint8_t IndexOf(engine::raster::TColor32 pixel) const noexcept;

  const engine::raster::TDecodedPng& fPng;
  int fBitCount = 32;
  bool fIndexed = false;
  std::vector<engine::raster::TColor32> fTable;
  std::uint32_t fTransparent = 0;
};

// Writes the icon file `fileName` from PNG images held in memory (one entry
// each, in order). The file is written under a temporary name in its folder
// and renamed when complete, so an existing file is replaced only by a whole
// new one. False (nothing written) for an empty list or when a write comes up
// short; raises engine::raster::EPngError or the size error for a PNG that
// cannot be decoded and EFileError when the file cannot be created.
bool WriteIconFile(const std::string& fileName, const std::vector<std::vector<std::uint8_t>>& pngImages);

// The bytes WriteIconFile(fileName, pngImages) would write, built in memory
// (empty for an empty list); raises as it does, except for file errors.
std::vector<std::uint8_t> IconFileBytes(const std::string& fileName,
                                        const std::vector<std::vector<std::uint8_t>>& pngImages);
// Writes icon bytes from IconFileBytes the way WriteIconFile writes: false
// (nothing written) when they are empty or a write comes up short; raises
// EFileError when the file cannot be created.
bool WriteIconFileBytes(const std::string& fileName, std::span<const std::uint8_t> bytes);

// The same for PNG files; an error names the file that caused it.
bool WriteIconFileFromFiles(const std::string& fileName, const std::vector<std::string>& pngFiles);

}  // namespace apps
