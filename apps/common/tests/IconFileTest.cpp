/*
 * Builds PNG images in memory, has them written as icon files and checks the bytes on disk: first
 * against offsets worked out by hand, then against the pixels of the engine's own PNG decoder, and
 * last through icotool and ImageMagick. Small helpers read fields, mask bits and colours back by
 * position, following the header of each entry. The table of image kinds feeds both the
 * parameterised test and the one with outside readers, so a kind added there is covered by both.
 * The failure tests check that an icon already on disk survives.
 */
#include "apps/IconFile.h"

#include <gtest/gtest.h>

#include "TestFolder.h"
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "apps/FileIO.h"

#include <PngSamples.h>
#include <RunCommand.h>

namespace apps {
namespace {

namespace fs = std::filesystem;
using engine::raster::DecodePng;
using engine::raster::TColor32;
using test_support::MakePng;
using test_support::PngSample;
using test_support::TPngSample;

using TBytes = std::vector<std::uint8_t>;

// Little-endian, as icon files are. The checked `at` makes a file that is too short throw instead
// of being read past its end.
std::uint32_t U16(const TBytes& d, std::size_t at) { return d.at(at) | (std::uint32_t(d.at(at + 1)) << 8); }
std::uint32_t U32(const TBytes& d, std::size_t at) { return U16(d, at) | (U16(d, at + 2) << 16); }

TBytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An RGBA image of straight pixels, rows top first.
TBytes RgbaPng(int width, int height, const std::vector<TColor32>& pixels = {}) {
  TPngSample s = PngSample(width, height, 6, 8);
  // Splits 0xAARRGGBB into the sample order of a PNG: 0x80000000 becomes 0, 0, 0, 128. With no
  // pixels given, the samples stay as PngSample made them.
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const TColor32 c = pixels[i];
    s.Samples[4 * i] = (c >> 16) & 0xFF;
    s.Samples[4 * i + 1] = (c >> 8) & 0xFF;
    s.Samples[4 * i + 2] = c & 0xFF;
    s.Samples[4 * i + 3] = c >> 24;
  }
  return MakePng(s);
}

class IconFileTest : public test_support::TTestFolder {
protected:
  IconFileTest() : TTestFolder("icon-file") {}
};

TEST_F(IconFileTest, TwoRgbaImagesGiveTheDocumentedLayout) {
  ASSERT_TRUE(WriteIconFile(Path("a.ico"), {RgbaPng(32, 32), RgbaPng(48, 48)}));
  const TBytes ico = ReadFile(Path("a.ico"));
  // A 6-byte file header and two 16-byte directory entries come first, then each image as header,
  // colours and mask. For 32 x 32 that is 40 + 32 * 32 * 4 + 32 * 4. A mask row of 48 pixels takes
  // 6 bytes but is padded to 8, which gives 48 * 8 = 384.
  ASSERT_EQ(ico.size(), 6 + 32 + (40 + 4096 + 128) + (40 + 9216 + 384));
  EXPECT_EQ(U16(ico, 0), 0u);
  EXPECT_EQ(U16(ico, 2), 1u);
  EXPECT_EQ(U16(ico, 4), 2u);
  const std::uint32_t sizes[] = {40 + 4096 + 128, 40 + 9216 + 384};
  // The first image follows the directory at 6 + 32 = 38, and the second follows the 4264 bytes of
  // the first.
  const std::uint32_t offsets[] = {38, 4302};
  const int sides[] = {32, 48};
  for (int i = 0; i < 2; ++i) {
    const std::size_t e = 6 + 16 * i;
    EXPECT_EQ(ico[e], sides[i]);
    EXPECT_EQ(ico[e + 1], sides[i]);
    EXPECT_EQ(ico[e + 2], 32) << "colour count";
    EXPECT_EQ(ico[e + 3], 0);
    EXPECT_EQ(U16(ico, e + 4), 0u) << "planes";
    EXPECT_EQ(U16(ico, e + 6), 0u) << "bits per pixel";
    EXPECT_EQ(U32(ico, e + 8), sizes[i]);
    EXPECT_EQ(U32(ico, e + 12), offsets[i]);
    // The information header.
    const std::size_t h = offsets[i];
    EXPECT_EQ(U32(ico, h), 40u);
    EXPECT_EQ(U32(ico, h + 4), std::uint32_t(sides[i]));
    // The height field counts the colour rows and the mask rows together, hence twice the side.
    EXPECT_EQ(U32(ico, h + 8), std::uint32_t(2 * sides[i]));
    EXPECT_EQ(U16(ico, h + 12), 1u);
    EXPECT_EQ(U16(ico, h + 14), 32u);
    EXPECT_EQ(U32(ico, h + 16), 0u);
    // The size field covers the colour rows alone, without the mask.
    EXPECT_EQ(U32(ico, h + 20), std::uint32_t(sides[i] * sides[i] * 4));
    EXPECT_EQ(U32(ico, h + 24), 0u);
    EXPECT_EQ(U32(ico, h + 28), 0u);
    EXPECT_EQ(U32(ico, h + 32), 0u);
    EXPECT_EQ(U32(ico, h + 36), 0u);
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"a.ico"});
}

TEST_F(IconFileTest, SizeBytesAreTheSidesModulo256) {
  // The size fields are single bytes: 256 is stored as 0 and 300 as 300 - 256 = 44.
  ASSERT_TRUE(WriteIconFile(Path("s.ico"), {RgbaPng(256, 256), RgbaPng(48, 48), RgbaPng(300, 20)}));
  const TBytes ico = ReadFile(Path("s.ico"));
  EXPECT_EQ((TBytes{ico[6], ico[7], ico[22], ico[23], ico[38], ico[39]}), (TBytes{0, 0, 48, 48, 44, 20}));
  // The 300 x 20 image is stored unscaled.
  EXPECT_EQ(U32(ico, U32(ico, 6 + 32 + 12) + 4), 300u);
}

// The mask bit of pixel (x, y) (y from the top) of the entry at `offset`.
bool MaskBit(const TBytes& ico, std::size_t offset, int x, int y) {
  const int width = int(U32(ico, offset + 4));
  // The stored height includes the mask rows, so half of it is the height of the image.
  const int height = int(U32(ico, offset + 8)) / 2;
  const std::size_t colorBits = U32(ico, offset + 20);
  const std::size_t table = 4 * U32(ico, offset + 32);
  // One bit per pixel, padded to whole groups of 4 bytes: 3 pixels take 4 bytes and 300 pixels
  // take 40.
  const std::size_t maskRow = std::size_t((width + 31) / 32 * 4);
  // The mask lies after the header, the colour table and the colour rows. Its rows run bottom-up,
  // so y is flipped.
  const std::size_t at = offset + 40 + table + colorBits + maskRow * std::size_t(height - 1 - y) + x / 8;
  // The leftmost pixel of each byte is its highest bit.
  return (ico.at(at) >> (7 - x % 8)) & 1;
}

TEST_F(IconFileTest, RgbaMaskMarksTheBottomLeftColourWhateverItsAlpha) {
  // 3 x 2: top row black opaque, red, black half transparent; bottom row
  // transparent black (the bottom-left pixel), white, black opaque.
  const std::vector<TColor32> pixels = {0xFF000000, 0xFFFF0000, 0x80000000, 0x00000000, 0xFFFFFFFF, 0xFF000000};
  // With a single image the bitmap starts at 6 + 16 = 22, the offset the checks below use.
  ASSERT_TRUE(WriteIconFile(Path("m.ico"), {RgbaPng(3, 2, pixels)}));
  const TBytes ico = ReadFile(Path("m.ico"));
  // The bottom-left pixel is black, so every black pixel is marked, with alpha 255, 128 and 0
  // alike.
  const bool expected[2][3] = {{true, false, true}, {true, false, true}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(MaskBit(ico, 22, x, y), expected[y][x]) << x << "," << y;
  // Colour rows bottom-up, blue, green, red, alpha, straight.
  EXPECT_EQ(U32(ico, 22 + 40), 0x00000000u);   // bottom-left
  EXPECT_EQ(U32(ico, 22 + 40 + 4), 0xFFFFFFFFu);
  // One row takes 3 * 4 = 12 bytes, so the top row starts at 12 and its third pixel is 8 bytes
  // further on.
  EXPECT_EQ(U32(ico, 22 + 40 + 12 + 8), 0x80000000u);  // top right
}

TEST_F(IconFileTest, RgbMaskMarksEveryPixelOfTheBottomLeftColour) {
  TPngSample s = PngSample(2, 2, 2, 8);
  s.Samples = {255, 255, 255, 10, 20, 30,    // top: white, dark
               255, 255, 255, 255, 255, 254};  // bottom: white, nearly white
  ASSERT_TRUE(WriteIconFile(Path("w.ico"), {MakePng(s)}));
  const TBytes ico = ReadFile(Path("w.ico"));
  EXPECT_EQ(U16(ico, 22 + 14), 24u);
  EXPECT_TRUE(MaskBit(ico, 22, 0, 0));
  EXPECT_FALSE(MaskBit(ico, 22, 1, 0));
  EXPECT_TRUE(MaskBit(ico, 22, 0, 1));
  // A blue value of 254 instead of 255 is enough to leave the pixel unmarked: the colours are
  // compared exactly.
  EXPECT_FALSE(MaskBit(ico, 22, 1, 1));
  // The bottom row first, blue-green-red, padded to 8 bytes.
  EXPECT_EQ((TBytes(ico.begin() + 62, ico.begin() + 70)), (TBytes{255, 255, 255, 254, 255, 255, 0, 0}));
}

// One PNG of each kind of the depth table, with what its bitmap must be.
struct TKindCase {
  const char* name;
  TPngSample png;
  int bitCount;
  // Number of colour table entries named in the header, 4 bytes each; 0 when there is no table.
  int tableSize;
};

void PrintTo(const TKindCase& c, std::ostream* os) { *os << c.name; }

// The images are all 5 x 3, so rows below 32 bits need padding, and an uneven number of rows keeps
// a flipped image from going unnoticed. The outside reader test builds the list twice and matches
// the two by index, so the order and content must be the same on every call.
std::vector<TKindCase> KindCases() {
  std::vector<TKindCase> cases;
  auto add = [&](const char* name, TPngSample s, int bits, int table) { cases.push_back({name, std::move(s), bits, table}); };
  TPngSample rgba = PngSample(5, 3, 6, 8);
  for (std::size_t i = 0; i < rgba.Samples.size(); ++i) rgba.Samples[i] = std::uint16_t(i * 17 % 256);
  add("Rgba", rgba, 32, 0);
  TPngSample rgba16 = PngSample(5, 3, 6, 16);
  // The cast wraps at 65536: i = 16 gives 65584, stored as 48.
  for (std::size_t i = 0; i < rgba16.Samples.size(); ++i) rgba16.Samples[i] = std::uint16_t(i * 4099);
  add("Rgba16", rgba16, 32, 0);
  TPngSample rgb = PngSample(5, 3, 2, 8);
  for (std::size_t i = 0; i < rgb.Samples.size(); ++i) rgb.Samples[i] = std::uint16_t(i * 31 % 256);
  add("Rgb", rgb, 24, 0);
  TPngSample rgb16 = PngSample(5, 3, 2, 16);
  for (std::size_t i = 0; i < rgb16.Samples.size(); ++i) rgb16.Samples[i] = std::uint16_t(i * 3001);
  add("Rgb16", rgb16, 24, 0);
  TPngSample rgbTrns = rgb;
  // Takes the colour of the second pixel, 93, 124, 155, so that the image really contains a
  // transparent pixel.
  rgbTrns.TransparentColor = {rgb.Samples[3], rgb.Samples[4], rgb.Samples[5]};
  add("RgbWithTransparentColour", rgbTrns, 24, 0);
  TPngSample greyAlpha = PngSample(5, 3, 4, 8);
  for (std::size_t i = 0; i < greyAlpha.Samples.size(); ++i) greyAlpha.Samples[i] = std::uint16_t(i * 23 % 256);
  // The pixels carry their own colours at 32 bits, yet a table of 256 entries is still written,
  // which moves the rows 1024 bytes further back.
  add("GreyAlpha", greyAlpha, 32, 256);
  TPngSample palette = PngSample(5, 3, 3, 8);
  for (int i = 0; i < 20; ++i) palette.Palette.push_back({std::uint8_t(i * 12), std::uint8_t(200 - i), std::uint8_t(i)});
  for (std::size_t i = 0; i < palette.Samples.size(); ++i) palette.Samples[i] = std::uint16_t(i % 20);
  TPngSample partial = palette;
  // The alpha of 100 is neither clear nor opaque, which a one-bit mask cannot express, so the
  // entry goes to 32 bits. Palette entries past the end of this list are opaque.
  partial.TransparencyAlpha = {0, 100, 255};
  add("PaletteWithPartialTransparency", partial, 32, 20);
  TPngSample paletteSingle = palette;
  // One fully clear entry among opaque ones fits into the mask, so the image keeps its 8 bits.
  paletteSingle.TransparencyAlpha = {255, 255, 0};
  add("Palette8WithOneClearEntry", paletteSingle, 8, 20);
  add("Palette8", palette, 8, 20);
  TPngSample palette4 = PngSample(5, 3, 3, 4);
  for (int i = 0; i < 9; ++i) palette4.Palette.push_back({std::uint8_t(i * 30), 0, std::uint8_t(255 - i)});
  for (std::size_t i = 0; i < palette4.Samples.size(); ++i) palette4.Samples[i] = std::uint16_t(i % 9);
  add("Palette4", palette4, 4, 9);
  TPngSample palette2 = PngSample(5, 3, 3, 2);
  palette2.Palette = {{1, 2, 3}, {40, 50, 60}, {200, 0, 0}};
  for (std::size_t i = 0; i < palette2.Samples.size(); ++i) palette2.Samples[i] = std::uint16_t(i % 3);
  // Two-bit images are widened to 4 bits, but the table keeps its three entries and is not filled
  // up.
  add("Palette2", palette2, 4, 3);
  TPngSample palette1 = PngSample(5, 3, 3, 1);
  palette1.Palette = {{0, 0, 255}, {255, 255, 0}};
  for (std::size_t i = 0; i < palette1.Samples.size(); ++i) palette1.Samples[i] = std::uint16_t(i % 2);
  add("Palette1", palette1, 1, 2);
  TPngSample grey1 = PngSample(5, 3, 0, 1);
  for (std::size_t i = 0; i < grey1.Samples.size(); ++i) grey1.Samples[i] = std::uint16_t(i % 3 == 0);
  add("Grey1", grey1, 1, 2);
  TPngSample grey2 = PngSample(5, 3, 0, 2);
  for (std::size_t i = 0; i < grey2.Samples.size(); ++i) grey2.Samples[i] = std::uint16_t(i % 4);
  add("Grey2", grey2, 4, 4);
  TPngSample grey4 = PngSample(5, 3, 0, 4);
  for (std::size_t i = 0; i < grey4.Samples.size(); ++i) grey4.Samples[i] = std::uint16_t(i % 16);
  TPngSample grey4Trns = grey4;
  // This is a raw 4-bit level from 0 to 15, not one scaled to 255.
  grey4Trns.TransparentColor = {2};
  add("Grey4WithTransparentLevel", grey4Trns, 4, 16);
  TPngSample grey8 = PngSample(5, 3, 0, 8);
  for (std::size_t i = 0; i < grey8.Samples.size(); ++i) grey8.Samples[i] = std::uint16_t(i * 13);
  add("Grey8", grey8, 24, 256);
  TPngSample grey16 = PngSample(5, 3, 0, 16);
  for (std::size_t i = 0; i < grey16.Samples.size(); ++i) grey16.Samples[i] = std::uint16_t(i * 4111);
  add("Grey16", grey16, 24, 256);
  // Has the same samples as Palette4, so the interlaced storage must not show in the written rows.
  TPngSample interlaced = palette4;
  interlaced.Interlaced = true;
  add("InterlacedPalette4", interlaced, 4, 9);
  return cases;
}

class IconKindTest : public IconFileTest, public testing::WithParamInterface<TKindCase> {};

// The written colour of each pixel, read back from the bitmap: the table
// entry of its index, or its own bytes.
std::vector<std::uint32_t> WrittenColours(const TBytes& ico, std::size_t offset) {
  const int width = int(U32(ico, offset + 4));
  const int height = int(U32(ico, offset + 8)) / 2;
  const int bits = int(U16(ico, offset + 14));
  const std::size_t tableSize = U32(ico, offset + 32);
  // Rows are padded to whole groups of 4 bytes: five pixels take 4 bytes at 4 bits (20 bits used)
  // and 16 bytes at 24 bits (15 used).
  const std::size_t rowSize = std::size_t((bits * width + 31) / 32 * 4);
  const std::size_t rows = offset + 40 + 4 * tableSize;
  std::vector<std::uint32_t> colours;
  for (int y = 0; y < height; ++y) {
    const std::size_t row = rows + rowSize * std::size_t(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      if (bits == 32) {
        colours.push_back(U32(ico, row + 4 * x) & 0xFFFFFF);
      } else if (bits == 24) {
        // Reads one byte more than the pixel has; the mask drops it. For the last pixel of a
        // five-pixel row that byte is padding.
        colours.push_back(U32(ico, row + 3 * x) & 0xFFFFFF);
      } else {
        const std::size_t bit = std::size_t(x) * bits;
        // The leftmost pixel sits in the high bits. At 4 bits and x = 3 the bit position is 12, so
        // byte 1 is shifted by 8 - 4 - 4 = 0 and its low half is the index.
        const unsigned index = (ico.at(row + bit / 8) >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        EXPECT_LT(index, tableSize);
        colours.push_back(U32(ico, offset + 40 + 4 * index) & 0xFFFFFF);
      }
    }
  }
  return colours;
}

TEST_P(IconKindTest, DepthTableAndPixels) {
  const TKindCase& c = GetParam();
  const TBytes png = MakePng(c.png);
  ASSERT_TRUE(WriteIconFile(Path("k.ico"), {png}));
  const TBytes ico = ReadFile(Path("k.ico"));
  EXPECT_EQ(U16(ico, 22 + 14), std::uint32_t(c.bitCount));
  EXPECT_EQ(U32(ico, 22 + 32), std::uint32_t(c.tableSize));
  // The size field of the first directory entry, at 6 + 8. The only image must fill the rest of
  // the file after the 22 bytes of headers.
  EXPECT_EQ(U32(ico, 14), ico.size() - 22) << "entry size";
  const engine::raster::TDecodedPng decoded = DecodePng(png);
  std::vector<std::uint32_t> expected;
  for (const TColor32 p : decoded.Pixels) expected.push_back(p & 0xFFFFFF);
  EXPECT_EQ(WrittenColours(ico, 22), expected);
  // 32-bit entries keep the alpha as it is.
  if (c.bitCount == 32) {
    for (std::size_t i = 0; i < decoded.Pixels.size(); ++i) {
      const int x = int(i % 5), y = int(i / 5);
      // A row has 5 * 4 = 20 bytes, 2 - y turns the three rows upside down, and alpha is the
      // fourth byte of a pixel.
      EXPECT_EQ(ico.at(22 + 40 + 4 * c.tableSize + 20 * (2 - y) + 4 * x + 3), decoded.Pixels[i] >> 24);
    }
  }
  // Single-colour transparency masks the named colour; otherwise the bottom-left colour.
  const bool named = c.png.TransparencyAlpha.size() == 3 && c.bitCount != 32;
  // Index 10 is row 2, column 0: the bottom-left pixel.
  std::uint32_t transparent = expected[10];
  if (!c.png.TransparentColor.empty() || named) {
    for (const TColor32 p : decoded.Pixels)
      if ((p >> 24) == 0) transparent = p & 0xFFFFFF;
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(MaskBit(ico, 22, int(i % 5), int(i / 5)), expected[i] == transparent) << "pixel " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, IconKindTest, testing::ValuesIn(KindCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IconFileTest, CopiesInChunksOf262144Bytes) {
  const TBytes png = RgbaPng(300, 300);
  const engine::raster::TDecodedPng decoded = DecodePng(png);
  const TIconBitmap bitmap(decoded);
  std::vector<std::size_t> pieces;
  EXPECT_TRUE(bitmap.Emit([&](std::span<const std::uint8_t> piece) {
    pieces.push_back(piece.size());
    return true;
  }));
  // A mask row of 300 pixels needs 38 bytes and is padded to 40. The total is 372040 bytes, so the
  // second piece holds the remaining 109896.
  const std::uint64_t total = 40 + 300 * 300 * 4 + 40 * 300;
  EXPECT_EQ(bitmap.Size(), total);
  EXPECT_EQ(pieces, (std::vector<std::size_t>{262144, total - 262144}));
  // A refused piece stops the copying.
  int calls = 0;
  // The first call returns false and a second would return true, so a count of 1 shows that
  // nothing was offered after the refusal.
  EXPECT_FALSE(bitmap.Emit([&](std::span<const std::uint8_t>) { return ++calls > 1; }));
  EXPECT_EQ(calls, 1);
}

TEST_F(IconFileTest, EmptyListWritesNothing) {
  EXPECT_FALSE(WriteIconFile(Path("e.ico"), {}));
  EXPECT_FALSE(WriteIconFileFromFiles(Path("e.ico"), {}));
  EXPECT_TRUE(Names().empty());
}

TEST_F(IconFileTest, ShortWriteGivesFalseAndKeepsTheOldIcon) {
  WriteFileAtomically(Path("old.ico"), TBytes{1, 2, 3});
  // A child process with a file size limit: the write past it comes up short.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal ends the process; ignored, it lets the write itself report the
    // failure.
    signal(SIGXFSZ, SIG_IGN);
    // Well below the 22 + 40 + 16384 + 512 = 16958 bytes the icon needs, so the write cannot
    // complete.
    const rlimit limit{5000, 5000};
    setrlimit(RLIMIT_FSIZE, &limit);
    bool result = true;
    try {
      result = WriteIconFile(Path("old.ico"), {RgbaPng(64, 64)});
    } catch (...) {
      _exit(3);
    }
    // Leaves without running the test framework's exit code a second time. The result is inverted:
    // 0 stands for the expected false.
    _exit(result ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported success, 3: raised";
  EXPECT_EQ(ReadFile(Path("old.ico")), (TBytes{1, 2, 3}));
  EXPECT_EQ(Names(), std::vector<std::string>{"old.ico"});
}

TEST_F(IconFileTest, UndecodablePngRaisesNamesTheFileAndKeepsTheOldIcon) {
  WriteFileAtomically(Path("old.ico"), TBytes{1, 2, 3});
  TBytes cut = RgbaPng(16, 16);
  cut.resize(cut.size() / 2);
  // The first image is good and the second is broken, so the old icon must still be in place after
  // part of the input has been accepted.
  EXPECT_THROW(WriteIconFile(Path("old.ico"), {RgbaPng(16, 16), cut}), engine::raster::EPngError);
  WriteFileAtomically(Path("cut.png"), cut);
  try {
    WriteIconFileFromFiles(Path("old.ico"), {Path("cut.png")});
    // Without this the test would pass when nothing is thrown.
    ADD_FAILURE() << "no error";
  } catch (const engine::raster::EPngError& error) {
    EXPECT_NE(std::string(error.what()).find(Path("cut.png")), std::string::npos) << error.what();
  }
  EXPECT_THROW(WriteIconFileFromFiles(Path("old.ico"), {Path("missing.png")}), EFileError);
  EXPECT_THROW(WriteIconFile(Path("no-such-dir/x.ico"), {RgbaPng(16, 16)}), EFileError);
  EXPECT_EQ(ReadFile(Path("old.ico")), (TBytes{1, 2, 3}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"cut.png", "old.ico"}));
}

// icotool lists every entry with its size and depth, and ImageMagick reads the
// pixels back: the written files open in readers that share no code with ours.
TEST_F(IconFileTest, IndependentReadersOpenTheFiles) {
  std::vector<TBytes> pngs;
  // Entry i of the icon belongs to cases[i]; the 256 x 256 image added after them is the last
  // entry.
  for (const TKindCase& c : KindCases()) pngs.push_back(MakePng(c.png));
  pngs.push_back(RgbaPng(256, 256));
  ASSERT_TRUE(WriteIconFile(Path("all.ico"), pngs));
  const TBytes ico = ReadFile(Path("all.ico"));
  const auto [listStatus, listing] = test_support::RunCommand("icotool -l " + test_support::ShellQuoted(Path("all.ico")), true);
  ASSERT_EQ(listStatus, 0) << listing;
  std::istringstream lines(listing);
  std::string line;
  std::size_t index = 0;
  const std::vector<TKindCase> cases = KindCases();
  while (std::getline(lines, line)) {
    // Stops before `index` runs past the list if icotool reports more entries than were written.
    ASSERT_LT(index, pngs.size()) << listing;
    const int side = index < cases.size() ? 5 : 256;
    const int height = index < cases.size() ? 3 : 256;
    const int bits = index < cases.size() ? cases[index].bitCount : 32;
    // The trailing space keeps a width of 5 from matching a longer number such as 56.
    EXPECT_NE(line.find("--width=" + std::to_string(side) + " "), std::string::npos) << line;
    EXPECT_NE(line.find("--height=" + std::to_string(height) + " "), std::string::npos) << line;
    EXPECT_NE(line.find("--bit-depth=" + std::to_string(bits) + " "), std::string::npos) << line;
    ++index;
  }
  // Catches entries missing from the listing, which the loop alone would not notice.
  EXPECT_EQ(index, pngs.size());

  // ImageMagick: every entry as 8-bit RGBA; colours where the pixel is
  // visible must be the PNG's.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::string out = Path("entry" + std::to_string(i) + ".rgba");
    // The number in brackets picks one image of the icon; quoting it keeps the shell from treating
    // the brackets as a pattern.
    const auto [status, text] = test_support::RunCommand(
        "convert " + test_support::ShellQuoted(Path("all.ico") + "[" + std::to_string(i) + "]") + " -depth 8 rgba:" +
            test_support::ShellQuoted(out),
        true);
    ASSERT_EQ(status, 0) << text;
    const TBytes rgba = ReadFile(out);
    const engine::raster::TDecodedPng decoded = DecodePng(pngs[i]);
    ASSERT_EQ(rgba.size(), decoded.Pixels.size() * 4);
    // The offset field lies 12 bytes into the directory entry.
    const std::size_t offset = U32(ico, 6 + 16 * i + 12);
    for (std::size_t p = 0; p < decoded.Pixels.size(); ++p) {
      const TColor32 c = decoded.Pixels[p];
      // Below 32 bits the reader takes transparency from the mask alone.
      if (cases[i].bitCount != 32) {
        // A set mask bit means transparent.
        EXPECT_EQ(rgba[4 * p + 3], MaskBit(ico, offset, int(p % 5), int(p / 5)) ? 0 : 255) << "pixel " << p;
      }
      if (rgba[4 * p + 3] == 0) continue;
      EXPECT_EQ((TBytes{rgba[4 * p], rgba[4 * p + 1], rgba[4 * p + 2]}),
                (TBytes{std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)}))
          << "pixel " << p;
      if (cases[i].bitCount == 32) {
        EXPECT_EQ(rgba[4 * p + 3], c >> 24) << "pixel " << p;
      }
    }
  }
}

}  // namespace
}  // namespace apps
