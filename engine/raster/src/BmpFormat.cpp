/*
 * Reads Windows bitmaps into a TRaster32 and writes them out again. A load takes the rest of the
 * stream into memory, parses the headers, prepares channel masks or a palette, sizes the image and
 * lets a decoder fill it in stored row order, flipping bottom-up images at the end. Pixel data
 * that ends early stops the decoder without failing the load, so the rows already decoded are
 * kept. A save picks the depth from the transparency and the number of colours, builds the whole
 * output in one buffer and writes it in a single call. The probing methods put the stream back
 * where they found it, so a load can follow them.
 */
#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>
#include <span>
#include <vector>

#include <engine/raster/ImageFormat.h>

#include "RasterInternal.h"

namespace engine::raster {

namespace {

constexpr std::uint16_t kBmSignature = 19778;  // "BM"
// Largest width or height accepted from a header. At 16383 x 16383 the image has 268402689 pixels,
// so even its size at 4 bytes per pixel still fits a signed 32-bit integer.
constexpr std::uint32_t kMaxBmpSide = 16383;
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
// The longer header is written only for images with transparency: it has room for the alpha mask
// at offset 52, which lies beyond the 40-byte header.
constexpr std::uint32_t kV4HeaderSize = 108;

// Bytes of one stored row: rows are padded to whole 32-bit words.
constexpr std::uint64_t RowSize(std::uint64_t bitsPerPixel, std::uint64_t width) noexcept {
  // Adding 31 before the division rounds up to a whole word. For 24 bits and width 3: (72 + 31) /
  // 32 = 3 words, so 12 bytes, of which 9 hold pixels and 3 are padding.
  return (bitsPerPixel * width + 31) / 32 * 4;
}

// Little-endian reads from a byte block; bytes past its end read as 0.
class TBytes {
public:
  explicit TBytes(std::span<const std::uint8_t> data) noexcept : fData(data) {}
  std::uint64_t Size() const noexcept { return fData.size(); }
  // Header and palette parsing lean on the 0 returned here and do no length checks of their own.
  // The decoders have to call Has first where a missing byte must be told from a real 0.
  std::uint8_t U8(std::uint64_t at) const noexcept { return at < fData.size() ? fData[at] : 0; }
  std::uint16_t U16(std::uint64_t at) const noexcept { return std::uint16_t(U8(at) | (U8(at + 1) << 8)); }
  std::uint32_t U32(std::uint64_t at) const noexcept { return std::uint32_t(U16(at)) | (std::uint32_t(U16(at + 2)) << 16); }
  // Whether count bytes are present from at.
  bool Has(std::uint64_t at, std::uint64_t count) const noexcept {
    // The first test keeps the subtraction from wrapping, and at + count is never formed, so huge
    // offsets from a header cannot overflow. A count of 0 is present even at the very end.
    return at <= fData.size() && fData.size() - at >= count;
  }
  const std::uint8_t* Data() const noexcept { return fData.data(); }

private:
  // Only a view: the buffer behind it must outlive this object and must not be resized meanwhile.
  std::span<const std::uint8_t> fData;
};

// Position and size of a stream; false when it cannot seek.
bool StreamExtent(std::istream& stream, std::streamoff& pos, std::streamoff& size) {
  // tellg returns -1 while the fail bit is set, so state left by an earlier read is cleared before
  // asking for the position.
  stream.clear();
  pos = stream.tellg();
  if (pos < 0) return false;
  stream.seekg(0, std::ios::end);
  size = stream.tellg();
  stream.clear();
  stream.seekg(pos);
  return size >= 0 && static_cast<bool>(stream);
}

// A channel value is (pixel & mask) >> shift and runs from 0 to max. Until PrepareMask succeeds
// only mask is meaningful.
struct TMaskChannel {
  std::uint32_t mask = 0;
  int shift = 0;
  int max = 0;
};

// A mask usable for decoding: one run of at most 8 set bits.
bool PrepareMask(std::uint32_t mask, TMaskChannel& ch) noexcept {
  // For 0x7C00 the shift is 10, the run 0x1F, its length 5 and max 31. A split mask such as 0x5
  // has a run of length 1 with bits left above it and is refused. ch may already be partly changed
  // when the result is false.
  if (mask == 0) return false;
  ch.mask = mask;
  ch.shift = std::countr_zero(mask);
  const std::uint32_t run = mask >> ch.shift;
  const int len = std::countr_one(run);
  if (len > 8 || (len < 32 && (run >> len) != 0)) return false;
  ch.max = (1 << len) - 1;
  return true;
}

// Works on references to the caller's buffer, palette and image, so it must not outlive the load.
// The image has to be sized to width x height beforehand, because the decoders write through row
// pointers without checking them. Pixels they don't reach keep what SetSize left there.
struct TBmpDecoder {
  const TBytes& bytes;
  // Needed only by DecodeRle, whose padding depends on the position in the stream and not on the
  // position in the buffer.
  std::uint64_t streamBase;  // stream position of byte 0 of bytes
  std::uint64_t pos;         // next byte to decode
  int width;
  int height;
  int bitCount;
  const std::vector<TColor32>& palette;
  TRaster32& image;

  // An index beyond a short palette gives the fully transparent colour 0 instead of reading
  // outside the vector.
  TColor32 PaletteColor(unsigned index) const noexcept { return index < palette.size() ? palette[index] : 0; }

  void DecodeMasked(const TMaskChannel (&ch)[3]) {
    const int bpp = bitCount / 8;
    // Masks may come with any bit count up to 32, and fewer than 8 bits would give pixels of zero
    // bytes.
    if (bpp <= 0 || bpp > 4) return;
    const std::uint64_t rowSize = RowSize(bitCount, width);
    for (int y = 0; y < height; ++y) {
      TColor32* row = image.PixelRow(y);
      std::uint64_t at = pos + std::uint64_t(y) * rowSize;
      for (int x = 0; x < width; ++x, at += bpp) {
        // Offsets only grow, so once one pixel is cut off all later ones are missing too and the
        // decoding can stop.
        if (!bytes.Has(at, bpp)) return;
        std::uint32_t v = 0;
        for (int k = 0; k < bpp; ++k) v |= std::uint32_t(bytes.U8(at + k)) << (8 * k);
        const auto channel = [v](const TMaskChannel& c) -> TColor32 {
          // Both indices are at most 255, because PrepareMask accepts no more than 8 bits per
          // channel. With the mask 0x3E0 and the pixel 0x03E0 this looks up [31][31].
          return ByteDivTable[(v & c.mask) >> c.shift][c.max];
        };
        row[x] = 0xFF000000u | (channel(ch[0]) << 16) | (channel(ch[1]) << 8) | channel(ch[2]);
      }
    }
  }

  // 32-bit rows are whole words and have no padding, so the pixels are read as one run over the
  // entire image. A little-endian word already has the 0xAARRGGBB layout of TColor32.
  void Decode32() {
    const std::uint64_t total = std::uint64_t(width) * std::uint64_t(height);
    // The data offset may point past the end of the buffer; without the Has test the subtraction
    // would wrap to a huge count. The division drops an incomplete last pixel.
    const std::uint64_t avail = bytes.Has(pos, 0) ? (bytes.Size() - pos) / 4 : 0;
    const std::uint64_t n = std::min(total, avail);
    TColor32* px = image.PixelBase();
    bool anyAlpha = false;
    for (std::uint64_t i = 0; i < n; ++i) {
      px[i] = bytes.U32(pos + 4 * i);
      // One non-zero alpha anywhere is enough to keep the alpha of all pixels as stored, including
      // those with alpha 0.
      anyAlpha = anyAlpha || (px[i] >> 24) != 0;
    }
    // Plain 32-bit bitmaps often leave the fourth byte 0: they are opaque.
    if (!anyAlpha)
      for (std::uint64_t i = 0; i < n; ++i) px[i] |= 0xFF000000u;
  }

  void DecodeIndexed() {
    if (bitCount != 1 && bitCount != 2 && bitCount != 4 && bitCount != 8) return;
    const std::uint64_t rowSize = RowSize(bitCount, width);
    const unsigned indexMask = (1u << bitCount) - 1;
    for (int y = 0; y < height; ++y) {
      TColor32* row = image.PixelRow(y);
      const std::uint64_t rowStart = pos + std::uint64_t(y) * rowSize;
      for (int x = 0; x < width; ++x) {
        const std::uint64_t bit = std::uint64_t(x) * bitCount;
        if (!bytes.Has(rowStart + bit / 8, 1)) return;
        const unsigned b = bytes.U8(rowStart + bit / 8);
        // The first pixel sits in the top bits of a byte. With 4 bits and x = 3, bit is 12, so
        // byte 1 is shifted by 8 - 4 - 4 = 0 and gives the low nibble; x = 2 is shifted by 4 and
        // gives the high one.
        row[x] = PaletteColor((b >> (8 - bitCount - int(bit & 7))) & indexMask);
      }
    }
  }

  // Reads byte pairs: a non-zero first byte repeats the second one as a run, a zero first byte
  // introduces an escape or a run of literal indices. p moves only through next and the alignment
  // step, so running out of data ends the decoding wherever it happens.
  void DecodeRle() {
    const bool nibbles = bitCount == 4;
    std::uint64_t p = pos;
    const auto next = [&](std::uint8_t& b) {
      if (!bytes.Has(p, 1)) return false;
      b = bytes.U8(p++);
      return true;
    };
    for (int y = 0; y < height; ++y) {
      TColor32* row = image.PixelRow(y);
      int count = 0;
      unsigned last = 0;
      while (count < width) {
        std::uint8_t n = 0, v = 0;
        if (!next(n) || !next(v)) return;
        if (n > 0) {
          // With 4 bits the value holds two alternating indices: the pair 5, 0x12 gives 1, 2, 1,
          // 2, 1. The test on count cuts a run at the row's end, so it cannot write past the row.
          for (int k = 0; k < n && count < width; ++k)
            row[count++] = PaletteColor(nibbles ? ((k & 1) != 0 ? v & 15u : unsigned(v) >> 4) : v);
        } else if (v == 0 || v == 1) {
          return;  // end of line or of bitmap
        } else if (v == 2) {
          std::uint8_t dx = 0, dy = 0;
          if (!next(dx) || !next(dy) || dy != 0) return;
          for (int k = 0; k < dx && count < width; ++k) row[count++] = PaletteColor(last);
        } else {
          std::uint8_t b = 0;
          for (int k = 0; k < v && count < width; ++k) {
            unsigned index;
            if (nibbles) {
              // A new byte is fetched for even k only, since it serves two pixels. A run of 3
              // therefore reads 2 bytes and ignores the last low nibble.
              if ((k & 1) == 0 && !next(b)) return;
              index = (k & 1) != 0 ? b & 15u : unsigned(b) >> 4;
            } else {
              if (!next(b)) return;
              index = b;
            }
            row[count++] = PaletteColor(index);
            last = index;
          }
          // For example, 3 literal bytes starting at an even stream position leave p on an odd
          // one, and the single padding byte is skipped.
          if (((streamBase + p) & 1) != 0) ++p;  // absolute runs are word aligned
        }
      }
      std::uint8_t a = 0, b = 0;
      // A filled row must be followed by the pair 0, 0. The end-of-bitmap pair 0, 1 also stops
      // here, which costs nothing after the last row.
      if (!next(a) || !next(b) || a != 0 || b != 0) return;
    }
  }
};

// Overwrites bytes in place without a bounds check, so the buffer must already reach at + 2.
void PutU16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  out[at] = std::uint8_t(v);
  out[at + 1] = std::uint8_t(v >> 8);
}
void PutU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  PutU16(out, at, v & 0xFFFF);
  PutU16(out, at + 2, v >> 16);
}

// The distinct 24-bit colours of the image, sorted; empty when there are more than 256.
std::vector<TColor32> GatherPalette(const TRaster32& image) {
  // Alpha is dropped before comparing, so colours differing only in alpha share an entry. The
  // order is kept at each insertion because SaveToStream finds indices by binary search.
  // Remembering the last colour skips that search for runs of equal pixels.
  std::vector<TColor32> palette;
  TColor32 last = 0;
  bool haveLast = false;
  for (TColor32 c : image.Pixels()) {
    c &= 0x00FFFFFFu;
    if (haveLast && c == last) continue;
    last = c;
    haveLast = true;
    const auto it = std::lower_bound(palette.begin(), palette.end(), c);
    if (it != palette.end() && *it == c) continue;
    // Reached on the 257th distinct colour. SaveToStream takes the empty result as the sign to
    // write 24 bits.
    if (palette.size() == 256) return {};
    palette.insert(it, c);
  }
  return palette;
}

}  // namespace

bool TImageFormat_BMP::IsValidImageStream(std::istream& stream) {
  std::streamoff pos = 0, size = 0;
  if (!StreamExtent(stream, pos, size) || size - pos <= 4) return false;
  std::uint8_t head[4] = {};
  stream.read(reinterpret_cast<char*>(head), 4);
  const bool ok = static_cast<bool>(stream);
  stream.clear();
  stream.seekg(pos);
  if (!ok) return false;
  const TBytes b(head);
  const std::uint32_t first = b.U32(0);
  // Besides the file signature, a bare info header is recognised by its size field, which is how a
  // bitmap without a file header begins.
  return b.U16(0) == kBmSignature || first == 40 || first == 108 || first == 124;
}

std::optional<TImageSize> TImageFormat_BMP::GetDeclaredSize(std::istream& stream) {
  std::streamoff pos = 0, size = 0;
  if (!StreamExtent(stream, pos, size)) return std::nullopt;
  // 26 bytes reach just past the height field when a file header comes first: 14 + 8 + 4. The zero
  // fill stands in for whatever a short stream cannot supply.
  std::uint8_t head[kFileHeaderSize + 12] = {};
  stream.read(reinterpret_cast<char*>(head), sizeof head);
  stream.clear();
  stream.seekg(pos);
  const TBytes b(head);
  const std::uint64_t info = b.U16(0) == kBmSignature ? kFileHeaderSize : 0;
  const std::uint32_t headerSize = b.U32(info);
  if (headerSize < 12) return std::nullopt;
  // The 12-byte header stores its sides as unsigned 16-bit values; longer headers use signed
  // 32-bit ones at other offsets.
  std::int64_t width = b.U16(info + 4), height = b.U16(info + 6);
  if (headerSize != 12) {
    width = std::int32_t(b.U32(info + 4));
    height = std::int32_t(b.U32(info + 8));
  }
  if (height < 0) height = -height;
  if (width <= 0 || height <= 0 || width > kMaxBmpSide || height > kMaxBmpSide) return std::nullopt;
  return TImageSize{int(width), int(height)};
}

bool TImageFormat_BMP::LoadFromStream(std::istream& stream, TRaster32& image, int /*imgIndex*/) {
  std::streamoff start = 0, size = 0;
  if (!StreamExtent(stream, start, size) || size < 40) return false;
  std::vector<std::uint8_t> data(std::size_t(std::max<std::streamoff>(size - start, 0)));
  stream.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size()));
  // Trimmed to what was actually read, so that the length checks in the decoders see the true end
  // of the data.
  data.resize(std::size_t(std::max<std::streamsize>(stream.gcount(), 0)));
  stream.clear();
  const TBytes bytes(data);

  // Optional file header; its pixel-data offset counts from its own start.
  std::uint64_t info = 0;
  std::uint64_t dataOffset = 0;
  if (bytes.U16(0) == kBmSignature) {
    info = kFileHeaderSize;
    dataOffset = bytes.U32(10);
  }
  const std::uint32_t headerSize = bytes.U32(info);
  if (headerSize < 12) {
    stream.seekg(start);
    return false;
  }
  std::uint8_t hdr[kInfoHeaderSize] = {};
  // Copies no more than the header claims to hold. Fields beyond a short header then read as 0
  // instead of picking up palette or pixel bytes.
  for (std::size_t i = 0; i < kInfoHeaderSize && i < headerSize; ++i) hdr[i] = bytes.U8(info + i);
  const TBytes h(hdr);

  std::int64_t width, height;
  std::uint32_t bitCount, compression, colorsUsed;
  std::uint64_t paletteEntrySize = 4;
  if (headerSize == 12) {
    width = h.U16(4);
    height = h.U16(6);
    bitCount = h.U16(10);
    compression = 0;
    colorsUsed = 0;
    paletteEntrySize = 3;
  } else {
    width = std::int32_t(h.U32(4));
    height = std::int32_t(h.U32(8));
    bitCount = h.U16(14);
    compression = h.U32(16);
    colorsUsed = h.U32(32);
  }
  // A negative height means rows stored top-down. The side limit holds for its
  // magnitude too (64-bit, so the most negative 32-bit value negates safely),
  // so no header asks for more than 16383 x 16383 pixels.
  const bool topDown = height < 0;
  height = height < 0 ? -height : height;
  // Headers are refused before the image is touched, so it keeps its old content. Compression
  // values above 3 have no decoder here.
  if (bitCount > 32 || width > kMaxBmpSide || height > kMaxBmpSide || compression > 3) {
    stream.seekg(start);
    return false;
  }
  width = std::max<std::int64_t>(width, 0);

  std::uint64_t pos;
  TMaskChannel channels[3];
  bool masksUsable = false;
  if (compression == 3) {
    // The masks sit 40 bytes from the start of the info header in either case: right behind a
    // 40-byte header, or inside a longer one.
    const std::uint32_t r = bytes.U32(info + 40), g = bytes.U32(info + 44), b = bytes.U32(info + 48);
    masksUsable = r != 0 && g != 0 && b != 0 && (r & g) == 0 && (r & b) == 0 && (g & b) == 0;
    if (masksUsable) {
      channels[0].mask = r;
      channels[1].mask = g;
      channels[2].mask = b;
    }
    // A 40-byte header is followed by 12 bytes of masks, so the data goes on at 52; a 108-byte
    // header already contains them and it goes on at 108.
    pos = std::max<std::uint64_t>(info + 52, info + headerSize);
  } else {
    pos = info + headerSize;
  }
  // Default layouts when no usable masks were given: 8 bits per channel for 24-bit pixels, 5 per
  // channel for 16-bit ones. From here on both depths go through DecodeMasked.
  if (!masksUsable && (bitCount == 24 || bitCount == 16)) {
    masksUsable = true;
    const bool wide = bitCount == 24;
    channels[0].mask = wide ? 0xFF0000u : 0x7C00u;
    channels[1].mask = wide ? 0xFF00u : 0x3E0u;
    channels[2].mask = wide ? 0xFFu : 0x1Fu;
  }

  if (colorsUsed > 256) colorsUsed = 0;
  // A count of 0 means a full palette, such as 16 entries for 4 bits. Deeper images may carry a
  // palette as well; the loop below still reads it, which moves pos past it.
  if (colorsUsed == 0 && bitCount < 16) colorsUsed = 1u << bitCount;
  std::vector<TColor32> palette(colorsUsed);
  for (std::uint32_t i = 0; i < colorsUsed; ++i, pos += paletteEntrySize)
    palette[i] = 0xFF000000u | (std::uint32_t(bytes.U8(pos + 2)) << 16) | (std::uint32_t(bytes.U8(pos + 1)) << 8) |
                 bytes.U8(pos);

  image.BeginUpdate();
  try {
    image.SetSize(static_cast<int>(width), static_cast<int>(height));
    // The offset is used only when it lies beyond the headers and the palette. Without a file
    // header it is 0, and the pixels follow directly.
    if (dataOffset > pos) pos = dataOffset;
    TBmpDecoder decoder{bytes, std::uint64_t(start), pos, static_cast<int>(width), static_cast<int>(height),
                        static_cast<int>(bitCount), palette, image};
    if (!image.IsEmpty()) {
      if (masksUsable) {
        if (PrepareMask(channels[0].mask, channels[0]) && PrepareMask(channels[1].mask, channels[1]) &&
            PrepareMask(channels[2].mask, channels[2]))
          decoder.DecodeMasked(channels);
      } else if (bitCount == 32) {
        decoder.Decode32();
      } else if (compression == 1 || compression == 2) {
        decoder.DecodeRle();
      } else {
        decoder.DecodeIndexed();
      }
      // The decoders fill rows from the top in stored order, so an ordinary bottom-up bitmap is
      // upside down until this point.
      if (!topDown) image.FlipVertical();
    }
  } catch (...) {
    // Pairs with BeginUpdate above; without it an exception would leave the image stuck in its
    // updating state.
    image.EndUpdate();
    stream.seekg(start);
    throw;
  }
  image.EndUpdate();
  stream.seekg(start + std::streamoff(data.size()));
  return true;
}

void TImageFormat_BMP::SaveToStream(std::ostream& stream, const TRaster32& image, int /*quality*/) {
  // The clipboard form is always 32 bits with the 40-byte header. Otherwise transparency selects
  // 32 bits with masks, and opaque images go by their colours: up to 2 take 1 bit, up to 16 take
  // 4, up to 256 take 8, and more take 24.
  const bool transparent = !fUseClipboardFormat && image.HasTransparency();
  std::vector<TColor32> palette;
  int bitCount = 32;
  if (!transparent && !fUseClipboardFormat) {
    palette = GatherPalette(image);
    if (palette.empty())
      bitCount = 24;
    else if (palette.size() > 16)
      bitCount = 8;
    else if (palette.size() < 3)
      bitCount = 1;
    else
      bitCount = 4;
  }
  const std::uint32_t width = std::uint32_t(image.Width()), height = std::uint32_t(image.Height());
  const std::uint64_t rowSize = RowSize(bitCount, width);
  const std::uint32_t imageSize = std::uint32_t(rowSize * height);
  const std::uint32_t headerSize = transparent ? kV4HeaderSize : kInfoHeaderSize;
  const std::size_t fileHeader = fIncludeFileHeaderInSaveStream ? kFileHeaderSize : 0;

  std::vector<std::uint8_t> out(fileHeader + headerSize, 0);
  const std::size_t h = fileHeader;
  PutU32(out, h, headerSize);
  PutU32(out, h + 4, width);
  PutU32(out, h + 8, height);
  PutU16(out, h + 12, 1);
  PutU16(out, h + 14, std::uint32_t(bitCount));
  PutU32(out, h + 16, transparent ? 3 : 0);
  PutU32(out, h + 20, imageSize);
  PutU32(out, h + 32, std::uint32_t(palette.size()));
  if (transparent) {
    PutU32(out, h + 40, 0x00FF0000u);
    PutU32(out, h + 44, 0x0000FF00u);
    PutU32(out, h + 48, 0x000000FFu);
    PutU32(out, h + 52, 0xFF000000u);
  }
  if (bitCount <= 8) {
    for (TColor32 c : palette) {
      out.push_back(BlueOf(c));
      out.push_back(GreenOf(c));
      out.push_back(RedOf(c));
      out.push_back(0);
    }
  }

  const std::size_t pixelStart = out.size();
  // The zero fill matters twice: it supplies the row padding, and the index packing below only
  // sets bits with |=.
  out.resize(pixelStart + std::size_t(imageSize), 0);
  for (std::uint32_t y = 0; y < height; ++y) {
    // Rows bottom-up.
    const TColor32* src = image.PixelRow(int(height - 1 - y));
    std::uint8_t* row = out.data() + pixelStart + std::size_t(y) * rowSize;
    if (bitCount == 32) {
      for (std::uint32_t x = 0; x < width; ++x, row += 4) {
        row[0] = BlueOf(src[x]);
        row[1] = GreenOf(src[x]);
        row[2] = RedOf(src[x]);
        row[3] = AlphaOf(src[x]);
      }
    } else if (bitCount == 24) {
      for (std::uint32_t x = 0; x < width; ++x, row += 3) {
        row[0] = BlueOf(src[x]);
        row[1] = GreenOf(src[x]);
        row[2] = RedOf(src[x]);
      }
    } else {
      // Indices packed from the most significant bits; a partly filled last
      // byte keeps its pixels at the top.
      const int perByte = 8 / bitCount;
      TColor32 lastColor = 0;
      unsigned lastIndex = 0;
      bool haveLast = false;
      for (std::uint32_t x = 0; x < width; ++x) {
        const TColor32 c = src[x] & 0x00FFFFFFu;
        if (!haveLast || c != lastColor) {
          // The search always finds an exact match, because GatherPalette collected every colour
          // of this image under the same 24-bit mask.
          lastIndex = unsigned(std::lower_bound(palette.begin(), palette.end(), c) - palette.begin());
          lastColor = c;
          haveLast = true;
        }
        const int slot = int(x % perByte);
        // With 1 bit and x = 10 the pixel goes to byte 1, slot 2, shifted left by 8 - 3 = 5.
        row[x / perByte] |= std::uint8_t(lastIndex << (8 - bitCount * (slot + 1)));
      }
    }
  }

  if (fIncludeFileHeaderInSaveStream) {
    const std::uint32_t fileSize = std::uint32_t(out.size());
    out[0] = 'B';
    out[1] = 'M';
    if (width != 0 && height != 0) {
      PutU32(out, 2, fileSize);
      // Everything before the pixels: 14 + 40 = 54 for a 24-bit image.
      PutU32(out, 10, fileSize - imageSize);
    }
  }
  stream.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

bool TImageFormat_BMP::SaveToFile(const std::string& filename, const TRaster32& image, int quality) {
  // Tested before the file is opened, since opening it discards any existing content.
  if (image.IsEmpty()) return false;
  std::ofstream stream(filename, std::ios::binary | std::ios::trunc);
  if (!stream) return false;
  const bool oldInclude = fIncludeFileHeaderInSaveStream;
  const bool oldClipboard = fUseClipboardFormat;
  // SaveToStream reads these settings from the object, so they are switched for the call and put
  // back afterwards: a file needs its header and must not take the clipboard form.
  fIncludeFileHeaderInSaveStream = true;
  fUseClipboardFormat = false;
  SaveToStream(stream, image, quality);
  fIncludeFileHeaderInSaveStream = oldInclude;
  fUseClipboardFormat = oldClipboard;
  return static_cast<bool>(stream);
}

}  // namespace engine::raster
