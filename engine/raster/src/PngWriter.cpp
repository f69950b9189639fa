// The PNG writer: 8-bit RGBA, Sub filter on every row, deflate level 7, IDAT
// chunks of 65535 bytes; large images filtered and compressed in row bands on
// several threads. Written with zlib alone: libpng picks filter type 0 for
// one-pixel-wide images whatever it is asked for.

#include <engine/raster/Png.h>
#include <engine/raster/Parallel.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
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
// Fewest bands of an image cut into bands: a mid-sized image (384 x 384
// pixels) in four quarters.
constexpr std::size_t kMinBands = 4;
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

// Compresses the band's rows (filtered bytes band.begin to band.end of the
// image data), each filled, filtered and fed in on its own, so that a band
// holds one row and its output rather than all its rows. The deflater is
// primed with the filtered bytes before the band that its window reaches.
void DeflateBand(std::size_t stride, const TPngRowSource& fillRow, TBand& band) {
  const std::size_t rowSize = stride + 1;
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
  std::vector<std::uint8_t> raw(stride);
  const std::size_t primed = std::min(band.begin, kDeflateWindow);
  if (primed > 0) {
    const std::size_t from = (band.begin - primed) / rowSize * rowSize;
    std::vector<std::uint8_t> before(band.begin - from);
    for (std::size_t at = from; at < band.begin; at += rowSize) {
      fillRow(static_cast<int>(at / rowSize), raw.data());
      FilterRow(raw.data(), stride, before.data() + (at - from));
    }
    if (deflateSetDictionary(&stream, before.data() + (before.size() - primed), static_cast<uInt>(primed)) !=
        Z_OK) {
      throw EPngError("PNG error: compression failed.");
    }
  }
  std::vector<std::uint8_t> filtered(rowSize);
  // The output goes into a buffer that is not cleared first (its pages are
  // taken only as they are written), doubled when nearly full. zlib repeats
  // a flush marker when a flush ends exactly at the end of its output space,
  // so the sizes it is given are part of what makes the file: they grow from
  // an eighth of the band, as they always have.
  std::size_t capacity = (band.end - band.begin) / 8 + 1024;
  auto out = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
  std::size_t written = 0;
  uLong adler = adler32_z(0L, Z_NULL, 0);
  for (std::size_t at = band.begin; at < band.end; at += rowSize) {
    fillRow(static_cast<int>(at / rowSize), raw.data());
    FilterRow(raw.data(), stride, filtered.data());
    adler = adler32_z(adler, filtered.data(), rowSize);
    const bool final = at + rowSize == band.end;
    const int flush = !final ? Z_NO_FLUSH : band.last ? Z_FINISH : Z_SYNC_FLUSH;
    stream.next_in = filtered.data();
    stream.avail_in = static_cast<uInt>(rowSize);
    int result = Z_OK;
    do {
      if (capacity - written < 64) {
        auto larger = std::make_unique_for_overwrite<std::uint8_t[]>(capacity * 2);
        std::memcpy(larger.get(), out.get(), written);
        out = std::move(larger);
        capacity *= 2;
      }
      const std::size_t room = std::min(capacity - written, kDeflateStep);
      stream.next_out = out.get() + written;
      stream.avail_out = static_cast<uInt>(room);
      result = deflate(&stream, flush);
      if (result == Z_STREAM_ERROR) throw EPngError("PNG error: compression failed.");
      written += room - stream.avail_out;
      // Done with this row once it is taken and, when flushing, the output
      // had room to spare (zlib's sign that the flush is complete).
    } while (stream.avail_out == 0 || stream.avail_in > 0 || (band.last && final && result != Z_STREAM_END));
  }
  band.out.assign(out.get(), out.get() + written);  // the bands wait for each other with their output only
  band.adler = adler;
}

// Appends IDAT chunks of kIdatChunkSize bytes (a shorter last one) to a PNG
// file from image data given in pieces of any size.
class TIdatWriter {
public:
  explicit TIdatWriter(std::vector<std::uint8_t>& png) : fPng(png) {}

  void Add(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
      if (fFilled == kIdatChunkSize) Close();
      if (fLengthAt == kNone) {
        fLengthAt = fPng.size();
        PutU32(fPng, 0);  // the length, written when the chunk is closed
        fPng.insert(fPng.end(), {'I', 'D', 'A', 'T'});
      }
      const std::size_t take = std::min(size, kIdatChunkSize - fFilled);
      fPng.insert(fPng.end(), data, data + take);
      fFilled += take;
      data += take;
      size -= take;
    }
  }

  void Finish() {
    if (fLengthAt != kNone) Close();
  }

private:
  static constexpr std::size_t kNone = ~std::size_t{0};

  void Close() {
    for (int i = 0; i < 4; ++i) fPng[fLengthAt + i] = static_cast<std::uint8_t>(fFilled >> (24 - 8 * i));
    const uLong crc = crc32(0L, fPng.data() + fLengthAt + 4, static_cast<uInt>(fFilled + 4));
    PutU32(fPng, static_cast<std::uint32_t>(crc));
    fLengthAt = kNone;
    fFilled = 0;
  }

  std::vector<std::uint8_t>& fPng;
  std::size_t fLengthAt = kNone;  // of the open chunk
  std::size_t fFilled = 0;        // data bytes in the open chunk
};

// The PNG image data of a width x height image whose rows `fillRow` writes, in
// `bands` row bands compressed on several threads into one zlib stream,
// appended to `png` as IDAT chunks. No filtered copy of the image is held, and
// each band's output is freed once it is in the file.
void DeflateInBands(int height, std::size_t stride, const TPngRowSource& fillRow, int bands,
                    const TPngRowsDone& rowsDone, std::vector<std::uint8_t>& png) {
  const std::size_t rowSize = stride + 1;
  const auto rows = static_cast<std::size_t>(height);
  std::vector<TBand> parts(static_cast<std::size_t>(bands));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    parts[i].begin = rows * i / parts.size() * rowSize;
    parts[i].end = rows * (i + 1) / parts.size() * rowSize;
    parts[i].last = i + 1 == parts.size();
  }
  // A band's rows are done once it and every later band whose dictionary
  // reaches back into them are finished.
  std::mutex doneMutex;
  std::vector<char> finished(parts.size(), 0), told(parts.size(), 0);
  const auto finish = [&](std::size_t i) {
    if (!rowsDone) return;
    std::lock_guard lock(doneMutex);
    finished[i] = 1;
    for (std::size_t b = 0; b < parts.size(); ++b) {
      if (told[b] || !finished[b]) continue;
      bool free = true;
      for (std::size_t later = b + 1; free && later < parts.size(); ++later) {
        const std::size_t from = (parts[later].begin - std::min(parts[later].begin, kDeflateWindow)) / rowSize * rowSize;
        if (from >= parts[b].end) break;
        free = finished[later] != 0;
      }
      if (!free) continue;
      told[b] = 1;
      if (parts[b].end > parts[b].begin) {
        rowsDone(static_cast<int>(parts[b].begin / rowSize), static_cast<int>(parts[b].end / rowSize));
      }
    }
  };
  RunInParallel(parts.size(), bands - 1, [&](std::size_t i) {
    DeflateBand(stride, fillRow, parts[i]);
    finish(i);
  });

  std::size_t total = 6;
  for (const TBand& band : parts) total += band.out.size();
  png.reserve(png.size() + total + (total / kIdatChunkSize + 1) * 12 + 12);
  TIdatWriter idat(png);
  // zlib header: deflate with a 32 KiB window, the level flags of level 7.
  const std::uint8_t header[] = {0x78, 0xDA};
  idat.Add(header, sizeof header);
  uLong adler = adler32_z(0L, Z_NULL, 0);
  for (TBand& band : parts) {
    idat.Add(band.out.data(), band.out.size());
    adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.end - band.begin));
    std::vector<std::uint8_t>().swap(band.out);
  }
  std::vector<std::uint8_t> check;
  PutU32(check, static_cast<std::uint32_t>(adler));
  idat.Add(check.data(), check.size());
  idat.Finish();
}

// Rows told done at once on one thread: few calls, and whole memory pages
// between them.
constexpr int kRowsDoneAtOnce = 64;

// The zlib stream of the filtered rows, compressed on one thread. Rows are
// filtered and compressed one at a time, so no second copy of the image is needed.
std::vector<std::uint8_t> DeflateRows(int height, std::size_t stride, const TPngRowSource& fillRow,
                                      const TPngRowsDone& rowsDone) {
  std::vector<std::uint8_t> compressed;
  compressed.reserve(stride * height / 4 + 1024);
  TDeflater deflater((stride + 1) * static_cast<std::size_t>(height));
  std::vector<std::uint8_t> raw(stride);
  std::vector<std::uint8_t> filtered(stride + 1);
  int done = 0;  // rows before it told done
  for (int y = 0; y < height; ++y) {
    fillRow(y, raw.data());
    FilterRow(raw.data(), stride, filtered.data());
    deflater.Add(filtered.data(), filtered.size(), y + 1 == height, compressed);
    if (rowsDone && (y + 1 - done >= kRowsDoneAtOnce || y + 1 == height)) {
      rowsDone(done, y + 1);
      done = y + 1;
    }
  }
  return compressed;
}

// The number of bands to compress a width x height image in. Chosen by size
// alone, so that the file does not depend on how many threads are free.
int BandCount(int width, int height, int threads) {
  if (threads == kPngThreadsBySize) {
    if (static_cast<std::int64_t>(width) * height < kPngParallelMinPixels || HardwareParallelThreads() == 1) return 1;
    const std::size_t bytes = (static_cast<std::size_t>(width) * 4 + 1) * static_cast<std::size_t>(height);
    threads = static_cast<int>(
        std::max(std::clamp<std::size_t>(bytes / kBandBytes, kMinBands, kMaxBands), (bytes + kMaxBandBytes - 1) / kMaxBandBytes));
  }
  return std::clamp(threads, 1, height);
}

}  // namespace

std::vector<std::uint8_t> EncodePngRows(int width, int height, const TPngRowSource& fillRow, int threads,
                                        const TPngRowsDone& rowsDone) {
  if (width <= 0 || height <= 0) throw EPngError("PNG error: the image has no pixels.");
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  const int bands = BandCount(width, height, threads);

  std::vector<std::uint8_t> png(std::begin(kPngSignature), std::end(kPngSignature));
  std::vector<std::uint8_t> header;
  PutU32(header, static_cast<std::uint32_t>(width));
  PutU32(header, static_cast<std::uint32_t>(height));
  header.push_back(8);  // bit depth
  header.push_back(6);  // colour type: RGB with alpha
  header.push_back(0);  // compression method
  header.push_back(0);  // filter method
  header.push_back(0);  // no interlace
  PutChunk(png, "IHDR", header.data(), header.size());
  if (bands <= 1) {
    const std::vector<std::uint8_t> compressed = DeflateRows(height, stride, fillRow, rowsDone);
    png.reserve(png.size() + compressed.size() + (compressed.size() / kIdatChunkSize + 1) * 12 + 12);
    TIdatWriter idat(png);
    idat.Add(compressed.data(), compressed.size());
    idat.Finish();
  } else {
    DeflateInBands(height, stride, fillRow, bands, rowsDone, png);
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
