/*
 * Turns decoded PNG images into a Windows icon: a header, a directory with one entry per image,
 * then each image as a bottom-up bitmap followed by its 1-bit mask. EmitIcon does the assembly and
 * asks its `decode` callback for one image at a time; TIconBitmap picks the bit depth, colour
 * table and transparent colour, and streams its bytes through TChunker. The directory holds sizes
 * and offsets, so Size must agree exactly with what Emit writes. WriteIcon sends the result to an
 * atomic file and IconFileBytes to memory, both through the same template.
 */
#include "apps/IconFile.h"

#include <algorithm>
#include <limits>

#include "apps/FileIO.h"
#include "apps/Texts.h"
#include "apps/Translate.h"

namespace apps {
namespace {

using engine::raster::TColor32;
using engine::raster::TDecodedPng;
using engine::raster::TPngColorType;

constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kDirEntrySize = 16;
constexpr std::size_t kInfoHeaderSize = 40;
// Written in every directory entry whatever the depth; readers take the depth
// from the bitmap's own header.
constexpr std::uint8_t kColorCountByte = 32;
// Drops the alpha byte. The table and fTransparent hold colours in this form, so a raw pixel has
// to be masked before it is compared with them.
constexpr std::uint32_t kRgbMask = 0x00FFFFFF;

// Low byte first whatever the host's byte order: 0x1234 becomes 34 12. Higher bits are dropped,
// which PutU32 relies on for its first half.
void PutU16(std::uint8_t* at, std::uint32_t v) noexcept {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutU32(std::uint8_t* at, std::uint32_t v) noexcept {
  PutU16(at, v);
  PutU16(at + 2, v >> 16);
}

// `count` grey levels from black to white.
std::vector<TColor32> GreyRamp(int count) {
  std::vector<TColor32> ramp;
  for (int i = 0; i < count; ++i) {
    // `count` must be at least 2, because the step divides by count - 1. Four levels come out as
    // 0, 85, 170 and 255.
    const std::uint32_t g = static_cast<std::uint32_t>(i * 255 / (count - 1));
    ramp.push_back((g << 16) | (g << 8) | g);
  }
  return ramp;
}

// Collects the entry's bytes and hands them on in pieces of kIconCopyChunk.
class TChunker {
public:
  // Keeps only a reference to the sink, so the function object must outlive the chunker, as it
  // does inside Emit.
  explicit TChunker(const std::function<bool(std::span<const std::uint8_t>)>& sink) : fSink(sink) {
    fBuffer.reserve(kIconCopyChunk);
  }
  bool Add(std::span<const std::uint8_t> data) {
    while (!data.empty()) {
      // A full buffer is flushed at the end of each round, so there is room here, `take` is at
      // least 1 and the loop ends.
      const std::size_t take = std::min(data.size(), kIconCopyChunk - fBuffer.size());
      fBuffer.insert(fBuffer.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(take));
      data = data.subspan(take);
      if (fBuffer.size() == kIconCopyChunk && !Flush()) return false;
    }
    return true;
  }
  // Has to be called after the last Add, or the final partial piece never reaches the sink. An
  // empty buffer counts as success and the sink is not called.
  bool Flush() {
    if (fBuffer.empty()) return true;
    const bool written = fSink(fBuffer);
    fBuffer.clear();
    return written;
  }

private:
  const std::function<bool(std::span<const std::uint8_t>)>& fSink;
  std::vector<std::uint8_t> fBuffer;
};

}  // namespace

// Chooses the format from the PNG's colour type, then the transparent colour that FillMaskRow
// compares with. fIndexed tells whether pixels are stored as table indices; a table can also
// accompany 24-bit or 32-bit pixels, where it is written but not indexed. `single` records that
// the image itself names one transparent colour, which keeps the bottom-left pixel from being
// used.
TIconBitmap::TIconBitmap(const TDecodedPng& png) : fPng(png) {
  const int depth = png.BitDepth;
  bool single = false;
  switch (png.ColorType) {
    case TPngColorType::pcRgba:
      fBitCount = 32;
      break;
    case TPngColorType::pcRgb:
      fBitCount = 24;
      break;
    case TPngColorType::pcGreyAlpha:
      fBitCount = 32;
      fTable = GreyRamp(256);
      break;
    case TPngColorType::pcGrey:
      // 2-bit grey widens to 4 bits, and grey deeper than 4 bits is stored as 24-bit colour. The
      // ramp follows the source's levels, not the stored depth: 2-bit grey gets 4 entries.
      fBitCount = depth == 1 ? 1 : depth <= 4 ? 4 : 24;
      fIndexed = depth <= 4;
      fTable = GreyRamp(depth <= 4 ? 1 << depth : 256);
      break;
    case TPngColorType::pcPalette: {
      // One fully transparent entry is a transparent colour; any other use of
      // alpha keeps the alpha in a 32-bit bitmap.
      int translucent = 0;
      bool clear = false;
      for (const TColor32 c : png.Palette) {
        if ((c >> 24) == 255) continue;
        ++translucent;
        clear = (c >> 24) == 0;
      }
      // Alphas 255, 0, 255 hold one clear entry, so the image stays indexed. Alphas 255, 128 or 0,
      // 0 are partial and go to 32 bits. `clear` describes the last non-opaque entry, which
      // matters only when it is the sole one.
      const bool partial = translucent > 1 || (translucent == 1 && !clear);
      single = translucent == 1 && clear;
      fBitCount = partial ? 32 : depth == 1 ? 1 : depth <= 4 ? 4 : 8;
      fIndexed = !partial;
      for (const TColor32 c : png.Palette) fTable.push_back(c & kRgbMask);
      if (single) {
        const auto entry = std::find_if(png.Palette.begin(), png.Palette.end(),
                                        [](TColor32 c) { return (c >> 24) == 0; });
        // The search cannot fail: `single` means that exactly one entry has alpha 0.
        fTransparent = *entry & kRgbMask;
      }
      break;
    }
  }
  if (png.TransparentColor) {
    single = true;
    fTransparent = *png.TransparentColor & kRgbMask;
  }
  // Without a declared transparent colour, the bottom-left pixel supplies it. Pixels run from the
  // top row down, so a 16 by 16 image reads element 15 * 16 = 240. An indexed image takes the
  // colour from the table, the same lookup FillMaskRow makes.
  if (!single && !png.Pixels.empty()) {
    const TColor32 bottomLeft = png.Pixels[static_cast<std::size_t>(png.Height - 1) * png.Width];
    fTransparent = fIndexed ? fTable[IndexOf(bottomLeft)] : bottomLeft & kRgbMask;
  }
}

std::uint8_t TIconBitmap::IndexOf(TColor32 pixel) const noexcept {
  if (fPng.ColorType == TPngColorType::pcGrey) {
    // Grey levels below 8 bits were scaled up by an exact factor.
    const int max = (1 << fPng.BitDepth) - 1;
    // For 2 bits the factor is 85, so 170 gives 170 * 3 / 255 = 2; for 4 bits it is 17, so 51
    // gives 3.
    return static_cast<std::uint8_t>((pixel & 0xFF) * max / 255);
  }
  // The first palette entry of that colour and alpha; a pixel whose index was
  // beyond the palette matches none and takes entry 0.
  const auto& palette = fPng.Palette;
  const auto found = std::find(palette.begin(), palette.end(), pixel);
  return found == palette.end() ? 0 : static_cast<std::uint8_t>(found - palette.begin());
}

// Rows are padded to a multiple of 4 bytes. 17 pixels at 24 bits are 408 bits, (408 + 31) / 32 =
// 13 words, hence 52 bytes. The 64-bit product keeps wide images from overflowing.
std::uint64_t TIconBitmap::ColorRowSize() const noexcept {
  return (static_cast<std::uint64_t>(fBitCount) * fPng.Width + 31) / 32 * 4;
}

std::uint64_t TIconBitmap::MaskRowSize() const noexcept {
  return (static_cast<std::uint64_t>(fPng.Width) + 31) / 32 * 4;
}

// Computes the length of Emit's output without producing it: a 16 by 16 image at 32 bits with no
// table takes 40 + (64 + 4) * 16 = 1128 bytes. EmitIcon derives the directory's sizes and offsets
// from this, so a change to Emit's layout must be matched here.
std::uint64_t TIconBitmap::Size() const noexcept {
  return kInfoHeaderSize + 4 * fTable.size() + (ColorRowSize() + MaskRowSize()) * fPng.Height;
}

// `out` must hold ColorRowSize() zeroed bytes: the packed depths OR their bits in, and padding is
// left untouched.
void TIconBitmap::FillColorRow(int y, std::uint8_t* out) const {
  const TColor32* row = fPng.Pixels.data() + static_cast<std::size_t>(y) * fPng.Width;
  const int width = fPng.Width;
  switch (fBitCount) {
    case 32:
      for (int x = 0; x < width; ++x) PutU32(out + 4 * x, row[x]);  // blue, green, red, alpha
      break;
    case 24:
      for (int x = 0; x < width; ++x) {
        out[3 * x] = static_cast<std::uint8_t>(row[x]);
        out[3 * x + 1] = static_cast<std::uint8_t>(row[x] >> 8);
        out[3 * x + 2] = static_cast<std::uint8_t>(row[x] >> 16);
      }
      break;
    default: {
      // Indices packed from the most significant bits of each byte.
      const int perByte = 8 / fBitCount;
      // The complement differs from the first pixel, which forces a lookup at x = 0. Later runs of
      // one colour reuse the index and spare IndexOf's palette search.
      TColor32 last = ~row[0];
      std::uint8_t index = 0;
      for (int x = 0; x < width; ++x) {
        if (row[x] != last) {
          last = row[x];
          index = IndexOf(last);
        }
        // At 4 bits, x = 0 shifts by 4 and x = 1 by 0; at 1 bit, x = 0 shifts by 7.
        const int shift = 8 - fBitCount * (x % perByte + 1);
        out[x / perByte] |= static_cast<std::uint8_t>(index << shift);
      }
    }
  }
}

void TIconBitmap::FillMaskRow(int y, std::uint8_t* out) const {
  const TColor32* row = fPng.Pixels.data() + static_cast<std::size_t>(y) * fPng.Width;
  for (int x = 0; x < fPng.Width; ++x) {
    // Compares the colour as stored, not the index, so two table entries of the same colour are
    // treated alike. Alpha plays no part.
    const std::uint32_t written = fIndexed ? fTable[IndexOf(row[x])] : row[x] & kRgbMask;
    if (written == fTransparent) out[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  }
}

// The format fixes the order: header, colour table, colour rows, mask rows. Stops with false as
// soon as the sink refuses a piece, and success includes the final Flush.
bool TIconBitmap::Emit(const std::function<bool(std::span<const std::uint8_t>)>& sink) const {
  TChunker chunker(sink);
  const std::uint64_t colorRow = ColorRowSize();
  std::uint8_t header[kInfoHeaderSize] = {};
  PutU32(header, kInfoHeaderSize);
  PutU32(header + 4, static_cast<std::uint32_t>(fPng.Width));
  PutU32(header + 8, static_cast<std::uint32_t>(2 * fPng.Height));  // colour rows and mask rows
  PutU16(header + 12, 1);                                          // planes
  PutU16(header + 14, static_cast<std::uint32_t>(fBitCount));
  PutU32(header + 20, static_cast<std::uint32_t>(colorRow * fPng.Height));
  PutU32(header + 32, static_cast<std::uint32_t>(fTable.size()));
  if (!chunker.Add(header)) return false;
  for (const TColor32 c : fTable) {
    std::uint8_t entry[4];
    PutU32(entry, c & kRgbMask);  // blue, green, red, 0
    if (!chunker.Add(entry)) return false;
  }
  std::vector<std::uint8_t> row(colorRow);
  for (int y = fPng.Height - 1; y >= 0; --y) {
    // One buffer serves each row in turn and bits are ORed in, so the previous row has to be
    // cleared first.
    std::fill(row.begin(), row.end(), 0);
    FillColorRow(y, row.data());
    if (!chunker.Add(row)) return false;
  }
  row.assign(MaskRowSize(), 0);
  for (int y = fPng.Height - 1; y >= 0; --y) {
    std::fill(row.begin(), row.end(), 0);
    FillMaskRow(y, row.data());
    if (!chunker.Add(row)) return false;
  }
  return chunker.Flush();
}

std::vector<std::uint8_t> TIconBitmap::Bytes() const {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(Size());
  // This sink accepts every piece, so Emit's result can be ignored.
  Emit([&](std::span<const std::uint8_t> piece) {
    bytes.insert(bytes.end(), piece.begin(), piece.end());
    return true;
  });
  return bytes;
}

namespace {

// The header's count field has 16 bits; 65536 images would be stored as 0.
void CheckIconCount(const std::string& fileName, std::size_t count) {
  if (count > std::numeric_limits<std::uint16_t>::max()) {
    throw EFileError(
        SafeFormat(Translate("units", "An icon file holds at most 65535 images: \"%s\"."), {fileName}));
  }
}

// Bytes collected in memory, in the form of a file's writes.
class TMemoryOutput {
public:
  explicit TMemoryOutput(std::vector<std::uint8_t>& bytes) : fBytes(bytes) {}
  bool Write(std::span<const std::uint8_t> data) { return WriteAt(fSize, data); }
  // Overwriting earlier bytes leaves fSize alone, so EmitIcon can patch the directory and go on
  // appending with Write. After 38 bytes, 16 bytes at offset 6 end at 22 and fSize stays 38.
  bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) {
    const std::size_t end = static_cast<std::size_t>(offset) + data.size();
    if (end > fBytes.size()) fBytes.resize(end);
    std::copy(data.begin(), data.end(), fBytes.begin() + static_cast<std::ptrdiff_t>(offset));
    fSize = std::max(fSize, end);
    return true;
  }

private:
  std::vector<std::uint8_t>& fBytes;
  std::size_t fSize = 0;
};

// The icon of `count` images (`decode(i)` gives image i) written to `out`, a
// file or memory with Write and WriteAt; false when a write comes up short.
template <class TOutput>
bool EmitIcon(const std::string& fileName, std::size_t count,
              const std::function<TDecodedPng(std::size_t)>& decode, TOutput& out) {
  // Header, then a placeholder directory that each entry fills in once its size is known.
  std::vector<std::uint8_t> head(kHeaderSize + kDirEntrySize * count);
  PutU16(&head[2], 1);  // icon
  PutU16(&head[4], static_cast<std::uint32_t>(count));
  for (std::size_t i = 0; i < count; ++i) head[kHeaderSize + kDirEntrySize * i + 2] = kColorCountByte;
  if (!out.Write(head)) return false;
  // Offset of the next bitmap. With 2 images the first one starts at 6 + 2 * 16 = 38.
  std::uint64_t end = head.size();
  for (std::size_t i = 0; i < count; ++i) {
    const TDecodedPng png = decode(i);
    const TIconBitmap bitmap(png);
    const std::uint64_t size = bitmap.Size();
    // The directory's size and offset fields have 32 bits. The sum is taken in 64, so the test
    // itself cannot wrap.
    if (end + size > std::numeric_limits<std::uint32_t>::max()) {
      throw EFileError(
          SafeFormat(Translate("units", "An icon file cannot exceed 4 GB: \"%s\"."), {fileName}));
    }
    std::uint8_t entry[kDirEntrySize] = {};
    // Each side has one byte: 256 is stored as 0, which icon readers take as 256.
    entry[0] = static_cast<std::uint8_t>(png.Width % 256);
    entry[1] = static_cast<std::uint8_t>(png.Height % 256);
    entry[2] = kColorCountByte;
    PutU32(entry + 8, static_cast<std::uint32_t>(size));
    PutU32(entry + 12, static_cast<std::uint32_t>(end));
    if (!out.WriteAt(kHeaderSize + kDirEntrySize * i, entry)) return false;
    if (!bitmap.Emit([&](std::span<const std::uint8_t> piece) { return out.Write(piece); })) return false;
    end += size;
  }
  return true;
}

// The writer for both kinds of source: `decode(i)` gives image i.
bool WriteIcon(const std::string& fileName, std::size_t count,
               const std::function<TDecodedPng(std::size_t)>& decode) {
  if (count == 0) return false;
  CheckIconCount(fileName, count);
  // Commit is reached only once every image has been decoded and written; a short write or an
  // exception leaves before it.
  TAtomicFile file(fileName);
  if (!EmitIcon(fileName, count, decode, file)) return false;
  file.Commit();
  return true;
}

}  // namespace

// `fileName` serves only the error messages; the icon stays in memory. EmitIcon's result is
// ignored because TMemoryOutput reports success for each write. No images give no bytes, which
// WriteIconFileBytes then refuses.
std::vector<std::uint8_t> IconFileBytes(const std::string& fileName,
                                        const std::vector<std::vector<std::uint8_t>>& pngImages) {
  std::vector<std::uint8_t> bytes;
  if (pngImages.empty()) return bytes;
  CheckIconCount(fileName, pngImages.size());
  TMemoryOutput out(bytes);
  EmitIcon(fileName, pngImages.size(), [&](std::size_t i) { return engine::raster::DecodePng(pngImages[i]); },
           out);
  return bytes;
}

bool WriteIconFileBytes(const std::string& fileName, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return false;
  TAtomicFile file(fileName);
  if (!file.Write(bytes)) return false;
  file.Commit();
  return true;
}

bool WriteIconFile(const std::string& fileName, const std::vector<std::vector<std::uint8_t>>& pngImages) {
  return WriteIcon(fileName, pngImages.size(),
                   [&](std::size_t i) { return engine::raster::DecodePng(pngImages[i]); });
}

bool WriteIconFileFromFiles(const std::string& fileName, const std::vector<std::string>& pngFiles) {
  return WriteIcon(fileName, pngFiles.size(), [&](std::size_t i) {
    // Each file is read when its turn comes, so one PNG's bytes are held at a time. The read stays
    // outside the `try`: its errors pass unchanged, while decoding errors gain the file's path.
    const std::vector<std::uint8_t> data = ReadWholeFile(pngFiles[i], kMaxPngFileBytes);
    try {
      return engine::raster::DecodePng(data);
    } catch (const engine::EEngineError& error) {
      throw engine::raster::EPngError("\"" + pngFiles[i] + "\": " + Translate(error.what()));
    }
  });
}

}  // namespace apps
