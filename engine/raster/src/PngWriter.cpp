// The PNG writer: 8-bit RGBA, Sub filter on every row, deflate level 7, IDAT
// chunks of 65535 bytes; large images filtered and compressed in row bands on
// several threads. Written with zlib alone: libpng picks filter type 0 for
// one-pixel-wide images whatever it is asked for.

#include <engine/raster/Png.h>
#include <engine/raster/Parallel.h>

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

// Sub: each byte minus the byte of the pixel to its left (0 left of the row).
// `filtered` gets the filter type byte, then the row.
void FilterRow(const std::uint8_t* raw, std::size_t stride, std::uint8_t* filtered) {
  filtered[0] = kFilterSub;
  for (std::size_t i = 0; i < 4; ++i) filtered[1 + i] = raw[i];
  for (std::size_t i = 4; i < stride; ++i) filtered[1 + i] = static_cast<std::uint8_t>(raw[i] - raw[i - 4]);
}

// The largest band a zlib call takes at once (its lengths are 32-bit).
constexpr std::size_t kDeflateStep = std::size_t{1} << 30;
// Back references reach this far, so each band is primed with this much of what
// precedes it.
constexpr std::size_t kDeflateWindow = 32768;
// Images are cut into bands of about this size, several per thread, so that
// threads done with an easy band take the next one.
constexpr std::size_t kBandBytes = 256 * 1024;
constexpr std::size_t kMaxBands = 32;
// Very large images take more bands than that, so that no band holds more
// than this much filtered data while it is compressed (each running band
// holds its own): a 20000 x 20000 picture would otherwise add 50 MB per
// helper thread beside the 1.6 GB of the picture.
constexpr std::size_t kMaxBandBytes = 16 * 1024 * 1024;

// One band of a zlib stream cut into bands: a raw deflate stream primed with
// the data before the band, ended with a sync flush (the last band finishes
// the stream), so that the bands' outputs concatenate into one stream.
struct TBand {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool last = false;
  std::vector<std::uint8_t> out;
  uLong adler = 0;
};

// Compresses the band's filtered bytes at `data` (band.end - band.begin of
// them), primed with the `primed` bytes before them.
void DeflateBand(const std::uint8_t* data, std::size_t primed, TBand& band) {
  z_stream stream{};
  // Raw deflate (negative window bits): the one zlib header and check value are
  // written around all the bands.
  if (deflateInit2(&stream, kDeflateLevel, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK) {
    throw EPngError("PNG error: the compressor cannot start.");
  }
  struct TEnd {
    z_stream& s;
    ~TEnd() { deflateEnd(&s); }
  } end{stream};
  if (primed > 0 && deflateSetDictionary(&stream, data - primed, static_cast<uInt>(primed)) != Z_OK) {
    throw EPngError("PNG error: compression failed.");
  }
  const std::size_t size = band.end - band.begin;
  band.out.resize(size / 8 + 1024);  // grown as needed
  std::size_t written = 0;
  for (std::size_t at = 0; at < size;) {
    const std::size_t step = std::min(kDeflateStep, size - at);
    const bool final = at + step == size;
    const int flush = !final ? Z_NO_FLUSH : band.last ? Z_FINISH : Z_SYNC_FLUSH;
    stream.next_in = const_cast<Bytef*>(data + at);
    stream.avail_in = static_cast<uInt>(step);
    int result = Z_OK;
    do {
      if (band.out.size() - written < 64) band.out.resize(band.out.size() * 2);
      const std::size_t room = std::min(band.out.size() - written, kDeflateStep);
      stream.next_out = band.out.data() + written;
      stream.avail_out = static_cast<uInt>(room);
      result = deflate(&stream, flush);
      if (result == Z_STREAM_ERROR) throw EPngError("PNG error: compression failed.");
      written += room - stream.avail_out;
      // Done with this step once the input is taken and, when flushing, the
      // output had room to spare (zlib's sign that the flush is complete).
    } while (stream.avail_out == 0 || stream.avail_in > 0 || (band.last && final && result != Z_STREAM_END));
    at += step;
  }
  band.out.resize(written);
  band.out.shrink_to_fit();  // the bands wait for each other with their output only
  band.adler = adler32_z(adler32_z(0L, Z_NULL, 0), data, size);
}

// The PNG image data of a width x height image whose rows `fillRow` writes, in
// `bands` row bands compressed on several threads into one zlib stream. Each
// band fills and filters its own rows, after the rows before it that its 32 KiB
// dictionary reaches into, so no filtered copy of the whole image is held.
std::vector<std::uint8_t> DeflateInBands(int height, std::size_t stride, const TPngRowSource& fillRow,
                                         int bands) {
  const std::size_t rowSize = stride + 1;
  const auto rows = static_cast<std::size_t>(height);
  std::vector<TBand> parts(static_cast<std::size_t>(bands));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    parts[i].begin = rows * i / parts.size() * rowSize;
    parts[i].end = rows * (i + 1) / parts.size() * rowSize;
    parts[i].last = i + 1 == parts.size();
  }
  RunInParallel(parts.size(), bands - 1, [&](std::size_t i) {
    TBand& band = parts[i];
    const std::size_t primed = std::min(band.begin, kDeflateWindow);
    const std::size_t from = (band.begin - primed) / rowSize * rowSize;
    std::vector<std::uint8_t> filtered(band.end - from);
    std::vector<std::uint8_t> raw(stride);
    for (std::size_t at = from; at < band.end; at += rowSize) {
      fillRow(static_cast<int>(at / rowSize), raw.data());
      FilterRow(raw.data(), stride, filtered.data() + (at - from));
    }
    DeflateBand(filtered.data() + (band.begin - from), primed, band);
  });

  std::size_t total = 6;
  for (const TBand& band : parts) total += band.out.size();
  // zlib header: deflate with a 32 KiB window, the level flags of level 7.
  std::vector<std::uint8_t> out{0x78, 0xDA};
  out.reserve(total);
  uLong adler = adler32_z(0L, Z_NULL, 0);
  for (const TBand& band : parts) {
    out.insert(out.end(), band.out.begin(), band.out.end());
    adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.end - band.begin));
  }
  PutU32(out, static_cast<std::uint32_t>(adler));
  return out;
}

// The zlib stream of the filtered rows, compressed on one thread. Rows are
// filtered and compressed one at a time, so no second copy of the image is needed.
std::vector<std::uint8_t> DeflateRows(int height, std::size_t stride, const TPngRowSource& fillRow) {
  std::vector<std::uint8_t> compressed;
  compressed.reserve(stride * height / 4 + 1024);
  TDeflater deflater((stride + 1) * static_cast<std::size_t>(height));
  std::vector<std::uint8_t> raw(stride);
  std::vector<std::uint8_t> filtered(stride + 1);
  for (int y = 0; y < height; ++y) {
    fillRow(y, raw.data());
    FilterRow(raw.data(), stride, filtered.data());
    deflater.Add(filtered.data(), filtered.size(), y + 1 == height, compressed);
  }
  return compressed;
}

// The number of bands to compress a width x height image in. Chosen by size
// alone, so that the file does not depend on how many threads are free.
int BandCount(int width, int height, int threads) {
  if (threads == kPngThreadsBySize) {
    if (static_cast<std::int64_t>(width) * height < kPngParallelMinPixels || ParallelThreads() == 1) return 1;
    const std::size_t bytes = (static_cast<std::size_t>(width) * 4 + 1) * static_cast<std::size_t>(height);
    threads = static_cast<int>(
        std::max(std::clamp<std::size_t>(bytes / kBandBytes, 2, kMaxBands), (bytes + kMaxBandBytes - 1) / kMaxBandBytes));
  }
  return std::clamp(threads, 1, height);
}

}  // namespace

std::vector<std::uint8_t> EncodePngRows(int width, int height, const TPngRowSource& fillRow, int threads) {
  if (width <= 0 || height <= 0) throw EPngError("PNG error: the image has no pixels.");
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  const int bands = BandCount(width, height, threads);
  std::vector<std::uint8_t> compressed;
  if (bands <= 1) {
    compressed = DeflateRows(height, stride, fillRow);
  } else {
    compressed = DeflateInBands(height, stride, fillRow, bands);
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


std::vector<std::uint8_t> EncodePng(const TPngImage& image, int threads) {
  if (image.Width <= 0 || image.Height <= 0 ||
      image.Rgba.size() != static_cast<std::size_t>(image.Width) * image.Height * 4) {
    throw EPngError("PNG error: the image has no pixels.");
  }
  const std::size_t stride = static_cast<std::size_t>(image.Width) * 4;
  return EncodePngRows(image.Width, image.Height, [&](int y, std::uint8_t* out) {
    std::memcpy(out, image.Rgba.data() + y * stride, stride);
  }, threads);
}

}  // namespace engine::raster
