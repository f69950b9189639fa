// The PNG writer: 8-bit RGBA, Sub filter on every row, deflate level 7, IDAT
// chunks of 65535 bytes. Written with zlib alone: libpng picks filter type 0
// for one-pixel-wide images whatever it is asked for.

#include <engine/raster/Png.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <ostream>

namespace engine::raster {
namespace {

constexpr int kDeflateLevel = 7;
constexpr std::size_t kIdatChunkSize = 65535;
constexpr std::uint8_t kFilterSub = 1;

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// Appends one chunk: length, type, data, CRC over type and data.
void PutChunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data,
              std::size_t size) {
  PutU32(out, static_cast<std::uint32_t>(size));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  if (size > 0) out.insert(out.end(), data, data + size);
  const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(size + 4));
  PutU32(out, static_cast<std::uint32_t>(crc));
}

// Deflate stream over the filtered rows; frees zlib's state on every path.
class TDeflater {
public:
  // `inputSize` is the number of bytes that will be fed in. Small inputs get a
  // window no larger than themselves (nothing farther back can match anyway)
  // and a hash table of the window's size, as the defaults pair them; this spares
  // a 16 x 16 icon clearing and allocating 300 KB of compressor state.
  explicit TDeflater(std::size_t inputSize) {
    int windowBits = 9;
    while (windowBits < 15 && (std::size_t{1} << windowBits) < inputSize + 262) ++windowBits;
    const int memLevel = windowBits - 7;
    // Filtered image data compresses best with the strategy made for it.
    if (deflateInit2(&fStream, kDeflateLevel, Z_DEFLATED, windowBits, memLevel, Z_FILTERED) != Z_OK) {
      throw EPngError("PNG error: the compressor cannot start.");
    }
  }
  ~TDeflater() { deflateEnd(&fStream); }
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;

  void Add(const std::uint8_t* data, std::size_t size, bool last, std::vector<std::uint8_t>& out) {
    fStream.next_in = const_cast<Bytef*>(data);
    fStream.avail_in = static_cast<uInt>(size);
    const int flush = last ? Z_FINISH : Z_NO_FLUSH;
    int result = Z_OK;
    do {
      std::uint8_t buffer[16384];
      fStream.next_out = buffer;
      fStream.avail_out = sizeof buffer;
      result = deflate(&fStream, flush);
      if (result == Z_STREAM_ERROR) throw EPngError("PNG error: compression failed.");
      out.insert(out.end(), buffer, buffer + (sizeof buffer - fStream.avail_out));
    } while (fStream.avail_out == 0 || (last && result != Z_STREAM_END));
  }

private:
  z_stream fStream{};
};

}  // namespace

// Rows are filtered and compressed one at a time, so no second copy of the
// image is needed.
std::vector<std::uint8_t> EncodePngRows(int width, int height, const TPngRowSource& fillRow) {
  if (width <= 0 || height <= 0) throw EPngError("PNG error: the image has no pixels.");
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> compressed;
  compressed.reserve(stride * height / 4 + 1024);
  {
    TDeflater deflater((stride + 1) * static_cast<std::size_t>(height));
    std::vector<std::uint8_t> raw(stride);
    std::vector<std::uint8_t> filtered(stride + 1);
    filtered[0] = kFilterSub;
    for (int y = 0; y < height; ++y) {
      fillRow(y, raw.data());
      // Sub: each byte minus the byte of the pixel to its left (0 left of the row).
      for (std::size_t i = 0; i < 4; ++i) filtered[1 + i] = raw[i];
      for (std::size_t i = 4; i < stride; ++i) {
        filtered[1 + i] = static_cast<std::uint8_t>(raw[i] - raw[i - 4]);
      }
      deflater.Add(filtered.data(), filtered.size(), y + 1 == height, compressed);
    }
  }

  std::vector<std::uint8_t> png(std::begin(kPngSignature), std::end(kPngSignature));
  png.reserve(compressed.size() + compressed.size() / kIdatChunkSize * 12 + 64);
  std::vector<std::uint8_t> header;
  PutU32(header, static_cast<std::uint32_t>(width));
  PutU32(header, static_cast<std::uint32_t>(height));
  header.push_back(8);  // bit depth
  header.push_back(6);  // colour type: RGB with alpha
  header.push_back(0);  // compression method
  header.push_back(0);  // filter method
  header.push_back(0);  // no interlace
  PutChunk(png, "IHDR", header.data(), header.size());
  for (std::size_t at = 0; at < compressed.size(); at += kIdatChunkSize) {
    PutChunk(png, "IDAT", compressed.data() + at, std::min(kIdatChunkSize, compressed.size() - at));
  }
  PutChunk(png, "IEND", nullptr, 0);
  return png;
}


std::vector<std::uint8_t> EncodePng(const TPngImage& image) {
  if (image.Width <= 0 || image.Height <= 0 ||
      image.Rgba.size() != static_cast<std::size_t>(image.Width) * image.Height * 4) {
    throw EPngError("PNG error: the image has no pixels.");
  }
  const std::size_t stride = static_cast<std::size_t>(image.Width) * 4;
  return EncodePngRows(image.Width, image.Height, [&](int y, std::uint8_t* out) {
    std::memcpy(out, image.Rgba.data() + y * stride, stride);
  });
}

}  // namespace engine::raster
