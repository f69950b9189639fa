#pragma once

// PNG reading and writing. The reader takes every colour type and bit depth
// (palette, grey, grey with alpha, RGB, RGBA; 1 to 16 bits; transparency
// chunks; interlaced or not) and gives straight 8-bit ARGB; gamma and colour
// profiles are not applied. The writer makes 8-bit RGBA files.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include <engine/Error.h>
#include <engine/raster/ImageFormat.h>
#include <engine/raster/Raster32.h>

namespace engine::raster {

// PNG data that cannot be decoded: a bad signature or header, a damaged chunk,
// compressed data that is corrupt or ends early. The message says which.
class EPngError : public EEngineError {
public:
  using EEngineError::EEngineError;
};

// Colour types of the PNG header.
enum class TPngColorType : std::uint8_t {
  pcGrey = 0,
  pcRgb = 2,
  pcPalette = 3,
  pcGreyAlpha = 4,
  pcRgba = 6,
};

// A decoded PNG: the pixels and what the file said about them.
struct TDecodedPng {
  int Width = 0;
  int Height = 0;
  TPngColorType ColorType = TPngColorType::pcRgba;
  int BitDepth = 8;  // as stored: 1, 2, 4, 8 or 16
  bool Interlaced = false;
  // Palette images: the palette entries, opaque unless the transparency chunk
  // gives them an alpha.
  std::vector<TColor32> Palette;
  // Palette images: the number of alpha values of the transparency chunk.
  int TransparencyCount = 0;
  // Grey and RGB images with a transparency chunk: the colour it names,
  // reduced to 8 bits per channel like the pixels (opaque).
  std::optional<TColor32> TransparentColor;
  // Straight ARGB, rows top first. Samples of 16 bits are rounded to 8, grey
  // levels below 8 bits scaled to 0..255, the transparency chunk applied as alpha.
  std::vector<TColor32> Pixels;
};

inline constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Whether `data` begins with the 8-byte PNG signature.
bool HasPngSignature(std::span<const std::uint8_t> data) noexcept;

// Decodes a whole PNG file held in memory. Raises EPngError for data that
// cannot be decoded (also when it ends before the last row) and EEngineError
// with kErrImageTooLarge when a side of the declared size is above
// kMaxImageSide, before any pixel memory is taken.
TDecodedPng DecodePng(std::span<const std::uint8_t> data);

// An 8-bit RGBA image with straight alpha, rows top first, 4 bytes per pixel.
struct TPngImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Rgba;
};

// Fills row `y` (0 = top) of an RGBA image: width * 4 bytes at `rgba`. Large
// images call it from several threads at once, and some rows twice.
using TPngRowSource = std::function<void(int y, std::uint8_t* rgba)>;
// Told (from any thread) that rows firstRow to endRow - 1 will not be asked
// for again, so that their pixels can be let go while the rest is encoded.
using TPngRowsDone = std::function<void(int firstRow, int endRow)>;

// Images of at least this many pixels have their rows filtered and compressed
// in row bands on several threads. Deflate at level 7 takes 10 to 30 ms of a
// 384 x 384 icon's conversion (96 px at 400 %), enough to pay for four bands'
// own cost (their compressor states, the 32 KiB each is primed with, waking
// helpers); at 192 x 192 that cost ate the gain on a loaded machine.
inline constexpr std::int64_t kPngParallelMinPixels = 384 * 384;
// The band count that picks by size: one stream below kPngParallelMinPixels
// (or on one core), otherwise bands of about 256 KiB, 4 to 32 of them.
inline constexpr int kPngThreadsBySize = 0;

// The PNG file of a width x height RGBA image (both above 0) whose rows
// `fillRow` writes: IHDR (8-bit RGBA, no interlace), the deflated data (level
// 7, every row with filter type 1, Sub) in IDAT chunks of 65535 bytes with a
// shorter last one, then IEND; no other chunk. `threads` above 1 cuts the rows
// into that many bands, each primed with the 32 KiB before it, compressed into
// one zlib stream on the calling thread and the shared helper threads
// (Parallel.h); each band filters and compresses its rows one at a time and
// holds only its output. The decoded pixels are the same either way; the
// bytes depend on the image and `threads` alone (by size: also on whether
// there is more than one core). `rowsDone`, when given, hears of every row
// once no band needs it any more.
std::vector<std::uint8_t> EncodePngRows(int width, int height, const TPngRowSource& fillRow,
                                        int threads = kPngThreadsBySize, const TPngRowsDone& rowsDone = {});
// The same for an image in memory; raises EPngError when it has no pixels.
std::vector<std::uint8_t> EncodePng(const TPngImage& image, int threads = kPngThreadsBySize);

// The PNG entry of the image format registry: recognised by its signature,
// loaded with DecodePng, saved as 8-bit RGBA. Data that cannot be decoded
// gives false and leaves the image unchanged; the size error is passed on.
class TImageFormat_PNG : public TImageFormat {
public:
  bool IsValidImageStream(std::istream& stream) override;
  void SaveToStream(std::ostream& stream, const TRaster32& image, int quality = 0) override;
  bool LoadFromStream(std::istream& stream, TRaster32& image, int imgIndex = 0) override;
  std::optional<TImageSize> GetDeclaredSize(std::istream& stream) override;
};

}  // namespace engine::raster
