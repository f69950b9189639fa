#include "apps/Png.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <latch>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "apps/FileIO.h"
#include "apps/PaintTarget.h"

namespace apps {
namespace {

std::uint32_t Premultiplied(unsigned a, unsigned r, unsigned g, unsigned b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

std::vector<std::uint8_t> Rgba(const TPngImage& image, int x, int y) {
  const auto* p = image.Rgba.data() + (static_cast<std::size_t>(y) * image.Width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(BitmapToPngTest, UnpremultipliesWithHalvesToEven) {
  PaintTarget target(4, 1);
  target.Pixels()[0] = 0;
  target.Pixels()[1] = Premultiplied(128, 128, 0, 0);
  target.Pixels()[2] = Premultiplied(128, 64, 32, 0);  // 127.5 -> 128, 63.75 -> 64
  target.Pixels()[3] = Premultiplied(1, 1, 0, 0);      // 255
  const TPngImage image = BitmapToPng(target);
  ASSERT_EQ(image.Width, 4);
  EXPECT_EQ(Rgba(image, 0, 0), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(Rgba(image, 1, 0), (std::vector<std::uint8_t>{255, 0, 0, 128}));
  EXPECT_EQ(Rgba(image, 2, 0), (std::vector<std::uint8_t>{128, 64, 0, 128}));
  EXPECT_EQ(Rgba(image, 3, 0), (std::vector<std::uint8_t>{255, 0, 0, 1}));
}

TEST(BitmapToPngTest, HalfCasesRoundToEvenAndOverflowCaps) {
  // 1 * 255 / 2 = 127.5 -> 128; 3 * 255 / 2 = 382.5 -> capped 255;
  // 1 * 255 / 6 = 42.5 -> 42 (even); colour over alpha also caps at 255.
  PaintTarget target(3, 1);
  target.Pixels()[0] = Premultiplied(2, 1, 3, 0);
  target.Pixels()[1] = Premultiplied(6, 1, 0, 0);
  target.Pixels()[2] = Premultiplied(10, 200, 0, 0);
  const TPngImage image = BitmapToPng(target);
  EXPECT_EQ(Rgba(image, 0, 0), (std::vector<std::uint8_t>{128, 255, 0, 2}));
  EXPECT_EQ(Rgba(image, 1, 0), (std::vector<std::uint8_t>{42, 0, 0, 6}));
  EXPECT_EQ(Rgba(image, 2, 0), (std::vector<std::uint8_t>{255, 0, 0, 10}));
}

// Rows mixing runs of opaque, transparent and translucent pixels (and
// invalid premultiplied ones: colour above alpha), at every offset of the
// groups of four and with short tails, against the per-pixel rule.
TEST(BitmapToPngTest, RunsOfOpaqueAndTransparentPixelsConvertLikeSinglePixels) {
  std::mt19937 random(9);
  for (int width : {1, 3, 4, 7, 33}) {
    PaintTarget target(width, 40);
    for (auto& pixel : target.Pixels()) {
      const int kind = int(random() % 3);
      const std::uint32_t a = kind == 0 ? 255 : kind == 1 ? 0 : random() % 256;
      pixel = (a << 24) | (random() & 0xFFFFFF);
    }
    const TPngImage image = BitmapToPng(target);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < width; ++x) {
        const std::uint32_t p = target.Pixels()[std::size_t(y) * width + x];
        const unsigned a = p >> 24;
        const auto channel = [a](unsigned c) -> std::uint8_t {
          if (a == 0) return 0;
          const unsigned q = c * 255 / a, twiceRest = 2 * (c * 255 % a);
          const unsigned rounded = q + (twiceRest > a || (twiceRest == a && (q & 1) != 0));
          return std::uint8_t(std::min(rounded, 255u));
        };
        ASSERT_EQ(Rgba(image, x, y), (std::vector<std::uint8_t>{channel((p >> 16) & 255), channel((p >> 8) & 255),
                                                                channel(p & 255), std::uint8_t(a)}))
            << width << ": " << x << "," << y;
      }
  }
}

TEST(BitmapToPngTest, EmptyTargetGivesOneTransparentPixel) {
  const TPngImage image = BitmapToPng(PaintTarget(0, 7));
  EXPECT_EQ(image.Width, 1);
  EXPECT_EQ(image.Height, 1);
  EXPECT_EQ(image.Rgba, (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

struct TChunk {
  std::string type;
  std::vector<std::uint8_t> data;
};

std::uint32_t ReadU32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Splits a PNG file into its chunks, checking every CRC on the way.
std::vector<TChunk> Chunks(const std::vector<std::uint8_t>& png) {
  std::vector<TChunk> chunks;
  std::size_t at = 8;
  while (at + 12 <= png.size()) {
    const std::uint32_t length = ReadU32(&png[at]);
    EXPECT_LE(at + 12 + length, png.size());
    if (at + 12 + length > png.size()) break;
    TChunk chunk{std::string(reinterpret_cast<const char*>(&png[at + 4]), 4),
                 std::vector<std::uint8_t>(png.begin() + at + 8, png.begin() + at + 8 + length)};
    EXPECT_EQ(ReadU32(&png[at + 8 + length]), crc32(0, &png[at + 4], length + 4)) << chunk.type;
    chunks.push_back(std::move(chunk));
    at += 12 + length;
  }
  EXPECT_EQ(at, png.size());
  return chunks;
}

std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t>& data, std::size_t expectedSize) {
  std::vector<std::uint8_t> out(expectedSize + 1);
  uLongf size = static_cast<uLongf>(out.size());
  EXPECT_EQ(uncompress(out.data(), &size, data.data(), static_cast<uLong>(data.size())), Z_OK);
  out.resize(size);
  return out;
}

// Decodes with libpng to 8-bit RGBA; fails the test on any libpng error.
TPngImage DecodeWithLibpng(const std::vector<std::uint8_t>& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  EXPECT_NE(png_image_begin_read_from_memory(&image, png.data(), png.size()), 0) << image.message;
  image.format = PNG_FORMAT_RGBA;
  TPngImage decoded;
  decoded.Width = static_cast<int>(image.width);
  decoded.Height = static_cast<int>(image.height);
  decoded.Rgba.resize(PNG_IMAGE_SIZE(image));
  EXPECT_NE(png_image_finish_read(&image, nullptr, decoded.Rgba.data(), 0, nullptr), 0)
      << image.message;
  return decoded;
}

// Checks signature, chunk order, header, IDAT sizes and the Sub filter byte of
// every row; returns the decoded image.
TPngImage CheckLayout(const TPngImage& source, int threads = engine::raster::kPngThreadsBySize) {
  const std::vector<std::uint8_t> png = EncodePng(source, threads);
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_EQ(std::memcmp(png.data(), kSignature, 8), 0);
  const std::vector<TChunk> chunks = Chunks(png);
  EXPECT_GE(chunks.size(), 3u);
  if (chunks.size() < 3) return {};
  EXPECT_EQ(chunks.front().type, "IHDR");
  EXPECT_EQ(chunks.back().type, "IEND");
  EXPECT_TRUE(chunks.back().data.empty());
  const std::vector<std::uint8_t>& ihdr = chunks.front().data;
  EXPECT_EQ(ihdr.size(), 13u);
  EXPECT_EQ(ReadU32(&ihdr[0]), static_cast<std::uint32_t>(source.Width));
  EXPECT_EQ(ReadU32(&ihdr[4]), static_cast<std::uint32_t>(source.Height));
  EXPECT_EQ(std::vector<std::uint8_t>(ihdr.begin() + 8, ihdr.end()),
            (std::vector<std::uint8_t>{8, 6, 0, 0, 0}));
  std::vector<std::uint8_t> stream;
  for (std::size_t i = 1; i + 1 < chunks.size(); ++i) {
    EXPECT_EQ(chunks[i].type, "IDAT");
    if (i + 2 < chunks.size()) {
      EXPECT_EQ(chunks[i].data.size(), 65535u) << "IDAT " << i;
    } else {
      EXPECT_LE(chunks[i].data.size(), 65535u);
    }
    stream.insert(stream.end(), chunks[i].data.begin(), chunks[i].data.end());
  }
  const std::size_t stride = static_cast<std::size_t>(source.Width) * 4 + 1;
  const std::vector<std::uint8_t> raw = Inflate(stream, stride * source.Height);
  EXPECT_EQ(raw.size(), stride * source.Height);
  for (int y = 0; y < source.Height && (y + 1) * stride <= raw.size(); ++y) {
    EXPECT_EQ(raw[y * stride], 1) << "row " << y;
  }
  return DecodeWithLibpng(png);
}

TEST(EncodePngTest, LargeImageHasFullIdatChunksThenAShorterOne) {
  TPngImage source{300, 200, std::vector<std::uint8_t>(300 * 200 * 4)};
  std::mt19937 random(7);
  for (auto& byte : source.Rgba) byte = static_cast<std::uint8_t>(random());
  const TPngImage decoded = CheckLayout(source);
  EXPECT_EQ(decoded.Rgba, source.Rgba);
  EXPECT_GT(EncodePng(source).size(), 3 * 65535u);  // random data: several chunks
}

// Seeded random rows, each repeated three rows further down, so that matches
// reach back across band boundaries into the data a band is primed with.
TPngImage RepeatingRandomImage(int width, int height, unsigned seed) {
  TPngImage image{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
  std::mt19937 random(seed);
  const std::size_t stride = std::size_t(width) * 4;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = image.Rgba.data() + y * stride;
    if (y >= 3 && y % 4 != 0) std::memcpy(row, row - 3 * stride, stride);
    else for (std::size_t i = 0; i < stride; ++i) row[i] = static_cast<std::uint8_t>(random());
  }
  return image;
}

TEST(EncodePngTest, LargeImageInBandsDecodesLikeOneStream) {
  // Above the size where bands are used by default.
  const TPngImage source = RepeatingRandomImage(640, 480, 11);
  ASSERT_GE(std::int64_t{source.Width} * source.Height, engine::raster::kPngParallelMinPixels);
  const TPngImage oneStream = CheckLayout(source, 1);
  EXPECT_EQ(oneStream.Rgba, source.Rgba);
  const TPngImage bySize = CheckLayout(source);
  EXPECT_EQ(bySize.Rgba, source.Rgba);
  const std::vector<std::uint8_t> single = EncodePng(source, 1);
  if (std::thread::hardware_concurrency() > 1) {
    EXPECT_NE(EncodePng(source), single);  // bands taken
  }
  // Matches reaching into the primed data keep the banded file close to one stream's size.
  EXPECT_LT(double(EncodePng(source, 8).size()) / double(single.size()), 1.01);
}

// `source` encoded through a row source that calls `onRow` for every row it fills.
std::vector<std::uint8_t> EncodeRows(const TPngImage& source, const std::function<void(int)>& onRow) {
  const std::size_t stride = std::size_t(source.Width) * 4;
  return engine::raster::EncodePngRows(source.Width, source.Height, [&](int y, std::uint8_t* out) {
    onRow(y);
    std::memcpy(out, source.Rgba.data() + y * stride, stride);
  });
}

TEST(EncodePngTest, BandedRowsAreAllFilledAndErrorsPassOn) {
  const TPngImage source = RepeatingRandomImage(640, 480, 13);
  std::vector<std::atomic<int>> calls(480);
  EXPECT_EQ(EncodeRows(source, [&](int y) { ++calls[y]; }), EncodePng(source));
  // Rows just above a band are filled again for the band's dictionary.
  int twice = 0;
  for (int y = 0; y < 480; ++y) {
    EXPECT_GE(calls[y].load(), 1) << "row " << y;
    EXPECT_LE(calls[y].load(), 2) << "row " << y;
    twice += calls[y].load() == 2;
  }
  EXPECT_LT(twice, 480 / 4);
  // A row that cannot be made fails the whole image, on whichever thread it was asked for.
  EXPECT_THROW(EncodeRows(source, [](int y) { if (y == 400) throw std::runtime_error("row 400"); }),
               std::runtime_error);
}

TEST(EncodePngTest, ImagesEncodedAtOnceShareTheBandThreads) {
  // Enough bands for each image alone to take every band thread.
  const TPngImage source = RepeatingRandomImage(1024, 1024, 17);
  const std::vector<std::uint8_t> expected = EncodePng(source);
  constexpr int kImages = 4;
  std::atomic<int> inRow{0}, peak{0};
  std::vector<std::vector<std::uint8_t>> written(kImages);
  std::latch start(kImages);
  {
    std::vector<std::jthread> encoders;
    for (int i = 0; i < kImages; ++i) {
      encoders.emplace_back([&, i] {
        start.arrive_and_wait();
        written[i] = EncodeRows(source, [&](int) {
          const int now = ++inRow;
          for (int seen = peak; now > seen && !peak.compare_exchange_weak(seen, now);) {}
          std::this_thread::sleep_for(std::chrono::microseconds(50));
          --inRow;
        });
      });
    }
  }
  // The same file whatever share of the threads each image got.
  for (const auto& png : written) EXPECT_EQ(png, expected);
  // Each image alone may take up to min(cores, 8) threads; together they take
  // one thread each and share the helpers, not four times as many.
  const int limit = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
  EXPECT_LE(peak.load(), kImages + limit - 1);
}

TEST(EncodePngTest, RandomImagesRoundTripAcrossBandBoundaries) {
  struct TCase {
    int width, height, threads;
  };
  // Even and uneven bands, more threads than rows, single rows, one column.
  for (const TCase c : {TCase{300, 200, 2}, TCase{300, 200, 7}, TCase{301, 97, 8}, TCase{37, 5, 8},
                        TCase{1, 40, 3}, TCase{64, 1, 4}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " on " << c.threads);
    const TPngImage source = RepeatingRandomImage(c.width, c.height, 5 + c.threads);
    EXPECT_EQ(CheckLayout(source, c.threads).Rgba, source.Rgba);
  }
}

TEST(EncodePngTest, OnePixelWideAndSinglePixelImagesUseSubToo) {
  TPngImage column{1, 5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}};
  EXPECT_EQ(CheckLayout(column).Rgba, column.Rgba);
  const TPngImage transparent = BitmapToPng(PaintTarget());
  EXPECT_EQ(CheckLayout(transparent).Rgba, transparent.Rgba);
}

TEST(EncodePngTest, TargetEncodesLikeItsBitmap) {
  PaintTarget target(70, 9);
  std::mt19937 random(3);
  for (auto& pixel : target.Pixels()) {
    const std::uint32_t a = random() % 256;
    const std::uint32_t r = a ? random() % (a + 1) : 0, g = a ? random() % (a + 1) : 0, b = a ? random() % (a + 1) : 0;
    pixel = (a << 24) | (r << 16) | (g << 8) | b;
  }
  EXPECT_EQ(EncodePng(target), EncodePng(BitmapToPng(target)));
  EXPECT_EQ(EncodePng(PaintTarget(0, 3)), EncodePng(BitmapToPng(PaintTarget(0, 3))));
}

TEST(EncodePngTest, RowsAreToldDoneOnceAfterTheirLastUse) {
  // One stream, bands (rows shorter than the 32 KiB a band is primed with, so
  // that priming reaches across several rows), and bands of one row each.
  struct TCase {
    int width, height, threads;
  };
  for (const TCase c : {TCase{300, 200, 1}, TCase{300, 200, 8}, TCase{1000, 700, engine::raster::kPngThreadsBySize},
                        TCase{4000, 12, 12}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " on " << c.threads);
    const TPngImage source = RepeatingRandomImage(c.width, c.height, 23);
    const std::size_t stride = std::size_t(c.width) * 4;
    std::vector<std::atomic<int>> done(static_cast<std::size_t>(c.height));
    std::atomic<int> filledAfterDone{0};
    const std::vector<std::uint8_t> png = engine::raster::EncodePngRows(
        c.width, c.height,
        [&](int y, std::uint8_t* out) {
          if (done[y].load() != 0) ++filledAfterDone;
          std::memcpy(out, source.Rgba.data() + y * stride, stride);
        },
        c.threads, [&](int first, int end) {
          for (int y = first; y < end; ++y) ++done[y];
        });
    EXPECT_EQ(png, EncodePng(source, c.threads));
    EXPECT_EQ(filledAfterDone.load(), 0);
    for (int y = 0; y < c.height; ++y) EXPECT_EQ(done[y].load(), 1) << "row " << y;
  }
}

TEST(EncodePngTest, ReleasingTargetGivesTheSameFileAndEndsEmpty) {
  for (const int side : {40, 700}) {  // one stream and bands
    PaintTarget target(side, side / 2);
    std::mt19937 random(side);
    for (auto& pixel : target.Pixels()) pixel = random() % 3 == 0 ? 0 : 0xFF000000u | (random() & 0xFFFFFF);
    const std::vector<std::uint8_t> expected = EncodePng(target);
    EXPECT_EQ(EncodePngReleasing(target), expected);
    EXPECT_TRUE(target.IsEmpty());
  }
  PaintTarget none;
  EXPECT_EQ(EncodePngReleasing(none), EncodePng(PaintTarget()));
}

TEST(SavePngToFileTest, ReplacesWholeFilesAndReportsUnwritableOnes) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(TEST_BINARY_DIR) / "pngsave";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / "out.png").string();
  std::ofstream(path) << "old content";
  const TPngImage image{2, 2, std::vector<std::uint8_t>(16, 200)};
  SavePngToFile(image, path);
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> written((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(written, EncodePng(image));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  // A file where a directory should be gives ENOTDIR even for root.
  EXPECT_THROW(SavePngToFile(image, path + "/inner.png"), EFileError);
  // A directory under the final name: the rename fails and nothing is left behind.
  fs::create_directories(dir / "taken.png");
  EXPECT_THROW(SavePngToFile(image, (dir / "taken.png").string()), EFileError);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace apps
