// How much memory the image buffer holds while it changes size: counted
// through operator new, so large pictures need not be allocated to show it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <vector>

#include <engine/raster/Png.h>
#include <engine/raster/Raster32.h>

#include "HeapCounter.h"

namespace engine::raster {
namespace {

std::size_t Bytes(int w, int h) { return std::size_t(w) * std::size_t(h) * sizeof(TColor32); }

struct TResizeCase {
  const char* name;
  int fromW, fromH, toW, toH;
};

// Growing, shrinking, the same pixel count in another shape, and nothing.
constexpr TResizeCase kResizes[] = {
    {"grow", 1000, 1000, 1000, 1200},
    {"shrink", 1000, 1200, 800, 800},
    {"same count", 1000, 1000, 500, 2000},
    {"to empty", 1000, 1000, 0, 0},
    {"from empty", 0, 0, 700, 700},
};

TEST(Raster32Memory, SetSizeNeverHoldsTheOldAndTheNewPixelsAtOnce) {
  for (const TResizeCase& c : kResizes) {
    SCOPED_TRACE(c.name);
    TRaster32 img(c.fromW, c.fromH);
    img.Clear(0xFF102030);
    const TColor32* oldBase = img.PixelBase();
    const std::size_t before = test_heap::LiveBytes();
    const std::size_t oldBytes = Bytes(c.fromW, c.fromH);
    const std::size_t newBytes = Bytes(c.toW, c.toH);
    const std::size_t peak = test_heap::PeakGrowth([&] { img.SetSize(c.toW, c.toH, 0x80FFFFFF); });
    // At most what the new pixels add over the old ones, at any moment.
    EXPECT_LE(peak, newBytes > oldBytes ? newBytes - oldBytes : 0);
    EXPECT_EQ(test_heap::LiveBytes(), before - oldBytes + newBytes);
    EXPECT_EQ(img.Width(), c.toW);
    EXPECT_EQ(img.Height(), c.toH);
    if (newBytes == oldBytes && newBytes > 0) {
      EXPECT_EQ(img.PixelBase(), oldBase);  // refilled in place
    }
    for (const TColor32 p : img.Pixels()) ASSERT_EQ(p, 0x80FFFFFFu);
  }
}

TEST(Raster32Memory, PixelsAreHandedOverAndBackByMove) {
  TRaster32 img(600, 500);
  img.SetPixel(5, 7, 0xFF00FF00);
  const TColor32* base = img.PixelBase();
  TArrayOfColor32 taken;
  EXPECT_EQ(test_heap::PeakGrowth([&] { taken = img.TakePixels(); }), 0u);
  EXPECT_TRUE(img.IsEmpty());
  EXPECT_EQ(img.Width(), 0);
  ASSERT_EQ(taken.size(), 600u * 500u);
  EXPECT_EQ(taken.data(), base);

  TRaster32 other;
  EXPECT_EQ(test_heap::PeakGrowth([&] { other.AssignPixelArray(std::move(taken), 600, 500); }), 0u);
  EXPECT_EQ(other.PixelBase(), base);
  EXPECT_EQ(other.GetPixel(5, 7), 0xFF00FF00u);
}

// The process's resident memory (pages of the shared zero page, which
// untouched memory reads from, are not counted).
std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

TEST(Raster32Memory, TransparentPixelsTakeMemoryOnlyWhereDrawnOn) {
  // 64 MiB of pixels: only the rows painted (and the few pages the allocator
  // itself may fill) are in memory, also after a resize to another size;
  // ZeroPixels hands the pages back and the pixels read as zero.
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator and shadow memory decide what is resident";
#endif
  constexpr int kSide = 4096;
  constexpr std::size_t kRowBytes = kSide * sizeof(TColor32);
  constexpr std::size_t kSlack = 2 * 1024 * 1024;
  const std::size_t before = ResidentBytes();
  TRaster32 img(kSide, kSide);
  EXPECT_TRUE(AllZeroPixels(img.Pixels()));
  EXPECT_LT(ResidentBytes(), before + kSlack);
  img.FillRect({0, 100, kSide, 164}, 0xFF336699);
  EXPECT_GE(ResidentBytes(), before + 64 * kRowBytes - kSlack);
  EXPECT_LT(ResidentBytes(), before + 64 * kRowBytes + kSlack);
  img.SetSize(kSide, kSide / 2 + 1);
  EXPECT_LT(ResidentBytes(), before + kSlack);
  img.FillRect({0, 0, kSide, kSide / 2 + 1}, 0x80FFFFFF);
  EXPECT_GE(ResidentBytes(), before + kSide / 2 * kRowBytes);
  ZeroPixels(img.Pixels());
  EXPECT_LT(ResidentBytes(), before + kSlack);
  EXPECT_TRUE(AllZeroPixels(img.Pixels()));
}

TEST(PngWriterMemory, BandsHoldRowsAndOutputNotTheirFilteredData) {
  // 32 MB of filtered rows in bands (every row alike, so the file is small):
  // what is held at once stays far below that whatever the thread count,
  // and the file is the same on one thread.
  constexpr int kWidth = 4096, kHeight = 2048;
  const auto fill = [](int y, std::uint8_t* rgba) {
    for (int x = 0; x < kWidth * 4; ++x) rgba[x] = static_cast<std::uint8_t>(x * 7 + (y & 3));
  };
  const std::size_t filtered = (std::size_t(kWidth) * 4 + 1) * kHeight;
  std::vector<std::uint8_t> png;
  const std::size_t peak = test_heap::PeakGrowth([&] { png = EncodePngRows(kWidth, kHeight, fill); });
  EXPECT_LT(peak, filtered / 16);
  std::vector<std::uint8_t> bands = EncodePngRows(kWidth, kHeight, fill, 8);
  EXPECT_LT(bands.size(), filtered / 100);
  EXPECT_EQ(EncodePngRows(kWidth, kHeight, fill, 8), bands);
}

}  // namespace
}  // namespace engine::raster
