// The PNG reader, through libpng, and the PNG entry of the format registry.
//
// libpng reports errors by longjmp. Every call that can fail runs inside a
// small function that holds its own setjmp and owns nothing with a destructor,
// so the jump never skips one; buffers belong to the caller.

#include <engine/raster/Png.h>

#include "RasterInternal.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <istream>
#include <iterator>
#include <ostream>
#include <string>

namespace engine::raster {
namespace {

constexpr std::size_t kErrorTextSize = 160;

struct TReadSource {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
  char error[kErrorTextSize] = {};
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<TReadSource*>(png_get_io_ptr(png));
  if (count > source->size - source->pos) png_error(png, "the data ends early");
  std::memcpy(out, source->data + source->pos, count);
  source->pos += count;
}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  auto* source = static_cast<TReadSource*>(png_get_error_ptr(png));
  std::snprintf(source->error, sizeof source->error, "%s", message != nullptr ? message : "");
  png_longjmp(png, 1);
}

// Warnings (a damaged ancillary chunk, extra data after the image) change nothing
// that is read here; libpng would print them.
void OnWarning(png_structp, png_const_charp) {}

// Ancillary chunks that the reader never uses: skipped unread, so that neither
// their checks nor compressed text in them cost anything. Gamma and colour
// profiles are not applied.
constexpr png_byte kIgnoredChunks[] = {
    'b', 'K', 'G', 'D', 0, 'c', 'H', 'R', 'M', 0, 'e', 'X', 'I', 'f', 0, 'g', 'A', 'M', 'A', 0,
    'h', 'I', 'S', 'T', 0, 'i', 'C', 'C', 'P', 0, 'i', 'T', 'X', 't', 0, 'o', 'F', 'F', 's', 0,
    'p', 'C', 'A', 'L', 0, 'p', 'H', 'Y', 's', 0, 's', 'B', 'I', 'T', 0, 's', 'C', 'A', 'L', 0,
    's', 'P', 'L', 'T', 0, 's', 'R', 'G', 'B', 0, 't', 'E', 'X', 't', 0, 't', 'I', 'M', 'E', 0,
    'z', 'T', 'X', 't', 0};

// libpng's read and info structures for one decode.
class TPngReadStruct {
public:
  explicit TPngReadStruct(TReadSource& source) {
    fPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, OnError, OnWarning);
    if (fPng == nullptr) throw EPngError("PNG error: the decoder cannot start.");
    fInfo = png_create_info_struct(fPng);
    if (fInfo == nullptr) {
      png_destroy_read_struct(&fPng, nullptr, nullptr);
      throw EPngError("PNG error: the decoder cannot start.");
    }
    png_set_read_fn(fPng, &source, ReadFromMemory);
  }
  ~TPngReadStruct() { png_destroy_read_struct(&fPng, &fInfo, nullptr); }
  TPngReadStruct(const TPngReadStruct&) = delete;
  TPngReadStruct& operator=(const TPngReadStruct&) = delete;
  png_structp Png() const noexcept { return fPng; }
  png_infop Info() const noexcept { return fInfo; }

private:
  png_structp fPng = nullptr;
  png_infop fInfo = nullptr;
};

struct THeader {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int colorType = 0;
  int interlace = 0;
};

// Reads the chunks up to the image data. False on a libpng error.
bool ReadHeader(png_structp png, png_infop info, THeader& header) {
  if (setjmp(png_jmpbuf(png))) return false;
  // The size limit is checked by the caller, with the image buffer's message.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks,
                              static_cast<int>(sizeof kIgnoredChunks / 5));
  png_read_info(png, info);
  png_get_IHDR(png, info, &header.width, &header.height, &header.bitDepth, &header.colorType,
               &header.interlace, nullptr, nullptr);
  return true;
}

// Asks for 8-bit B, G, R, A per pixel (TColor32 in memory) from any kind of file.
bool SetTransforms(png_structp png, png_infop info, const THeader& header) {
  if (setjmp(png_jmpbuf(png))) return false;
  const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (header.colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (header.colorType == PNG_COLOR_TYPE_GRAY && header.bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (hasTrns) png_set_tRNS_to_alpha(png);
  if (header.bitDepth == 16) png_set_scale_16(png);
  if ((header.colorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  if ((header.colorType & PNG_COLOR_MASK_ALPHA) == 0 && !hasTrns) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

// Reads the rows into `pixels`. Plain files grow the buffer a row at a time, so
// data that ends early costs memory only for the rows it held; interlaced ones
// need every row from the first pass on.
bool ReadRows(png_structp png, std::vector<TColor32>& pixels, png_uint_32 width, png_uint_32 height,
              bool interlaced, std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  if (interlaced) {
    pixels.resize(std::size_t{width} * height);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = reinterpret_cast<png_bytep>(&pixels[std::size_t{y} * width]);
    png_read_image(png, rows.data());
  } else {
    pixels.reserve(std::size_t{width} * height);
    for (png_uint_32 y = 0; y < height; ++y) {
      pixels.resize(pixels.size() + width);
      png_read_row(png, reinterpret_cast<png_bytep>(&pixels[std::size_t{y} * width]), nullptr);
    }
  }
  return true;
}

[[noreturn]] void Fail(const TReadSource& source) {
  throw EPngError(std::string("PNG error: ") + (source.error[0] != 0 ? source.error : "the data cannot be read") +
                  ".");
}

// A sample of `depth` bits scaled to 0..255 the way the pixels are: 16-bit
// values rounded, fewer bits replicated.
std::uint32_t SampleTo8(std::uint32_t value, int depth) noexcept {
  if (depth == 16) return (value * 255 + 32895) >> 16;
  if (depth == 8) return value & 0xFF;
  const std::uint32_t max = (1u << depth) - 1;
  return (value & max) * 255 / max;
}

// Palette, transparency count and transparent colour as the file gives them.
void ReadColorInfo(png_structp png, png_infop info, const THeader& header, TDecodedPng& out) {
  png_bytep transAlpha = nullptr;
  int transCount = 0;
  png_color_16p transColor = nullptr;
  const bool hasTrns = png_get_tRNS(png, info, &transAlpha, &transCount, &transColor) != 0;
  if (header.colorType == PNG_COLOR_TYPE_PALETTE) {
    png_colorp palette = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &palette, &count) != 0) {
      for (int i = 0; i < count; ++i) {
        const std::uint32_t alpha = hasTrns && transAlpha != nullptr && i < transCount ? transAlpha[i] : 255;
        out.Palette.push_back((alpha << 24) | (std::uint32_t{palette[i].red} << 16) |
                              (std::uint32_t{palette[i].green} << 8) | palette[i].blue);
      }
    }
    out.TransparencyCount = hasTrns ? transCount : 0;
  } else if (hasTrns && transColor != nullptr) {
    const int depth = header.bitDepth;
    if ((header.colorType & PNG_COLOR_MASK_COLOR) == 0) {
      const std::uint32_t g = SampleTo8(transColor->gray, depth);
      out.TransparentColor = 0xFF000000u | (g << 16) | (g << 8) | g;
    } else {
      out.TransparentColor = 0xFF000000u | (SampleTo8(transColor->red, depth) << 16) |
                             (SampleTo8(transColor->green, depth) << 8) | SampleTo8(transColor->blue, depth);
    }
  }
}

}  // namespace

bool HasPngSignature(std::span<const std::uint8_t> data) noexcept {
  return data.size() >= sizeof kPngSignature && std::equal(std::begin(kPngSignature), std::end(kPngSignature), data.begin());
}

TDecodedPng DecodePng(std::span<const std::uint8_t> data) {
  if (!HasPngSignature(data)) throw EPngError("PNG error: the data is not a PNG image.");
  TReadSource source;
  source.data = data.data();
  source.size = data.size();
  TPngReadStruct reader(source);
  png_structp png = reader.Png();
  png_infop info = reader.Info();

  THeader header;
  if (!ReadHeader(png, info, header)) Fail(source);
  if (header.width > static_cast<png_uint_32>(kMaxImageSide) ||
      header.height > static_cast<png_uint_32>(kMaxImageSide)) {
    throw EEngineError(kErrImageTooLarge);
  }
  TDecodedPng out;
  out.Width = static_cast<int>(header.width);
  out.Height = static_cast<int>(header.height);
  out.ColorType = static_cast<TPngColorType>(header.colorType);
  out.BitDepth = header.bitDepth;
  out.Interlaced = header.interlace != PNG_INTERLACE_NONE;
  ReadColorInfo(png, info, header, out);

  if (!SetTransforms(png, info, header)) Fail(source);
  if (png_get_rowbytes(png, info) != std::size_t{header.width} * 4) {
    throw EPngError("PNG error: the pixel format cannot be converted.");
  }
  std::vector<png_bytep> rows;
  if (!ReadRows(png, out.Pixels, header.width, header.height, out.Interlaced, rows)) Fail(source);
  // What follows the image data (IEND, text) is not needed.
  return out;
}

// ---- Format class -----------------------------------------------------------------------

namespace {

// Up to `size` bytes from the stream's position, which is left unchanged.
std::size_t PeekBytes(std::istream& stream, std::uint8_t* out, std::size_t size) {
  stream.clear();
  const std::streampos start = stream.tellg();
  if (start < 0) return 0;
  stream.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(size));
  const std::size_t count = static_cast<std::size_t>(std::max<std::streamsize>(stream.gcount(), 0));
  stream.clear();
  stream.seekg(start);
  return count;
}

}  // namespace

bool TImageFormat_PNG::IsValidImageStream(std::istream& stream) {
  std::uint8_t head[sizeof kPngSignature] = {};
  const std::size_t count = PeekBytes(stream, head, sizeof head);
  return HasPngSignature(std::span(head, count));
}

std::optional<TImageSize> TImageFormat_PNG::GetDeclaredSize(std::istream& stream) {
  // Signature, then the IHDR chunk: length, type, width, height (big-endian).
  std::uint8_t head[24] = {};
  if (PeekBytes(stream, head, sizeof head) < sizeof head || !HasPngSignature(head) ||
      std::memcmp(head + 12, "IHDR", 4) != 0) {
    return std::nullopt;
  }
  const auto be32 = [&](std::size_t at) {
    return (std::uint32_t{head[at]} << 24) | (std::uint32_t{head[at + 1]} << 16) |
           (std::uint32_t{head[at + 2]} << 8) | head[at + 3];
  };
  const std::uint32_t width = be32(16), height = be32(20);
  if (width == 0 || height == 0 || width > static_cast<std::uint32_t>(kMaxImageSide) ||
      height > static_cast<std::uint32_t>(kMaxImageSide)) {
    return std::nullopt;
  }
  return TImageSize{static_cast<int>(width), static_cast<int>(height)};
}

bool TImageFormat_PNG::LoadFromStream(std::istream& stream, TRaster32& image, int /*imgIndex*/) {
  stream.clear();
  const std::streampos start = stream.tellg();
  const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  stream.clear();
  TDecodedPng decoded;
  try {
    decoded = DecodePng(data);
  } catch (const EPngError&) {
    if (start >= 0) stream.seekg(start);
    return false;
  }
  image.BeginUpdate();
  try {
    image.SetSize(decoded.Width, decoded.Height);
    std::copy(decoded.Pixels.begin(), decoded.Pixels.end(), image.Pixels().begin());
  } catch (...) {
    image.EndUpdate();
    throw;
  }
  image.EndUpdate();
  return true;
}

void TImageFormat_PNG::SaveToStream(std::ostream& stream, const TRaster32& image, int /*quality*/) {
  if (image.IsEmpty()) return;
  const int width = image.Width();
  const std::vector<std::uint8_t> png = EncodePngRows(width, image.Height(), [&](int y, std::uint8_t* out) {
    const TColor32* row = image.PixelRow(y);
    for (int x = 0; x < width; ++x, out += 4) {
      out[0] = static_cast<std::uint8_t>(row[x] >> 16);
      out[1] = static_cast<std::uint8_t>(row[x] >> 8);
      out[2] = static_cast<std::uint8_t>(row[x]);
      out[3] = static_cast<std::uint8_t>(row[x] >> 24);
    }
  });
  stream.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

void RegisterPngFormat() {
  TRaster32::RegisterImageFormatClass("PNG", ImageFormatClassOf<TImageFormat_PNG>(), TClipboardPriority::cpLow);
}

}  // namespace engine::raster
