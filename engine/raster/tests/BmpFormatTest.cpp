/*
 * Checks reading and writing of BMP images. Load tests build files byte by byte with TBytesOut and
 * compare the decoded pixels; save tests read fields back out of the written bytes or load them
 * again. The suites share the format registry of the process, which InitRasterCore fills before
 * their first test, so a test that alters it has to put it back. The file tests also switch the
 * working directory for their duration.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <engine/raster/ImageFormat.h>

namespace engine::raster {
namespace {

namespace fs = std::filesystem;

class BmpFormatTest : public testing::Test {
protected:
  static void SetUpTestSuite() { InitRasterCore(); }
};

// Little-endian byte builder for hand-made bitmaps.
struct TBytesOut {
  std::string s;
  TBytesOut& U8(std::initializer_list<int> bytes) {
    for (int b : bytes) s.push_back(char(b));
    return *this;
  }
  TBytesOut& U16(std::uint32_t v) { return U8({int(v & 0xFF), int((v >> 8) & 0xFF)}); }
  TBytesOut& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  // 14 bytes. The size field stays 0; offset is counted from the file start, so pixels directly
  // after a 40-byte header begin at 54.
  TBytesOut& FileHeader(std::uint32_t offset) { return U8({'B', 'M'}).U32(0).U32(0).U32(offset); }
  // Writes the 40-byte header. A negative height keeps its bits through the unsigned cast, which
  // is how top-down rows are marked.
  TBytesOut& Info(std::int32_t w, std::int32_t h, int bits, std::uint32_t compression = 0, std::uint32_t colorsUsed = 0) {
    return U32(40).U32(std::uint32_t(w)).U32(std::uint32_t(h)).U16(1).U16(bits).U32(compression).U32(0).U32(0).U32(0)
        .U32(colorsUsed).U32(0);
  }
  TBytesOut& Pad(std::size_t to) {
    s.resize(std::max(s.size(), to), '\0');
    return *this;
  }
};

// The step through uint8_t matters where char is signed: a byte 0xFF would otherwise widen to
// 0xFFFFFFFF and overwrite the higher bytes.
std::uint32_t U32At(const std::string& s, std::size_t at) {
  return std::uint32_t(std::uint8_t(s[at])) | std::uint32_t(std::uint8_t(s[at + 1])) << 8 |
         std::uint32_t(std::uint8_t(s[at + 2])) << 16 | std::uint32_t(std::uint8_t(s[at + 3])) << 24;
}

bool Load(const std::string& data, TRaster32& img) {
  std::istringstream in(data);
  return img.LoadFromStream(in);
}

std::string Save(const TRaster32& img, bool fileHeader = true) {
  TImageFormat_BMP fmt;
  fmt.SetIncludeFileHeaderInSaveStream(fileHeader);
  std::ostringstream out;
  fmt.SaveToStream(out, img);
  return out.str();
}

std::vector<TColor32> PixelsOf(const TRaster32& img) { return {img.Pixels().begin(), img.Pixels().end()}; }

struct RoundTripCase {
  const char* name;
  int colours;
  bool transparent;
  int bits;
  std::uint32_t headerSize;
};

// The counts sit around the palette limits: 2 colours fit one bit, 10 fit four, 17 no longer do,
// and 300 exceed the 256 of eight bits. The 21 x 15 image has 315 pixels, enough for all 300 to
// occur.
const RoundTripCase kRoundTrips[] = {
    {"TwoColoursOneBit", 2, false, 1, 40},     {"TenColoursFourBits", 10, false, 4, 40},
    {"SeventeenColoursEightBits", 17, false, 8, 40}, {"ManyColours24Bits", 300, false, 24, 40},
    {"TransparentIs32BitsV4Header", 5, true, 32, 108},
};

class BmpRoundTripTest : public BmpFormatTest, public testing::WithParamInterface<RoundTripCase> {};

TEST_P(BmpRoundTripTest, SavesSmallestFormAndLoadsBack) {
  const RoundTripCase& c = GetParam();
  TRaster32 img(21, 15);  // odd width: packed rows end in a partly filled byte
  int i = 0;
  for (TColor32& p : img.Pixels()) {
    const int k = i++ % c.colours;
    // Cut to a byte, k * 7 and 255 - k repeat after 256 steps but k / 3 doesn't, so all 300
    // colours differ.
    p = Color32(c.transparent && k == 0 ? 0x40 : 0xFF, std::uint8_t(k * 7), std::uint8_t(k / 3), std::uint8_t(255 - k));
  }
  const std::string data = Save(img);
  // Guards the header fields read below: file size at 2, pixel start at 10, header size at 14, bit
  // count at 28, compression at 30 and image size at 34.
  ASSERT_GT(data.size(), 54u);
  EXPECT_EQ(data.substr(0, 2), "BM");
  EXPECT_EQ(U32At(data, 2), data.size());
  EXPECT_EQ(U32At(data, 14), c.headerSize);
  EXPECT_EQ(data[28], char(c.bits));
  const std::uint32_t imageSize = U32At(data, 34);
  EXPECT_EQ(U32At(data, 10), data.size() - imageSize);
  if (c.transparent) {
    EXPECT_EQ(U32At(data, 30), 3u);  // channel masks
    EXPECT_EQ(U32At(data, 54), 0x00FF0000u);
    EXPECT_EQ(U32At(data, 66), 0xFF000000u);
  }

  TRaster32 back;
  ASSERT_TRUE(Load(data, back));
  ASSERT_EQ(back.Width(), 21);
  ASSERT_EQ(back.Height(), 15);
  std::vector<TColor32> expected = PixelsOf(img);
  // The masked 32-bit form has no alpha mask on reading: it loads opaque.
  if (c.transparent)
    for (TColor32& p : expected) p |= 0xFF000000u;
  EXPECT_EQ(PixelsOf(back), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, BmpRoundTripTest, testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BmpFormatTest, OddWidthFourBitRowKeepsLastPixelInHighNibble) {
  TRaster32 img(3, 1);
  img.SetPixel(0, 0, 0xFF000001);
  img.SetPixel(1, 0, 0xFF000002);
  img.SetPixel(2, 0, 0xFF000003);
  const std::string data = Save(img, false);
  ASSERT_EQ(data[14], 4);
  // Without the file header the info header starts at 0. Three colours take 4 bytes each in the
  // palette; the row holds indices 0, 1, 2 as 0x01, 0x20 and is filled up to 4 bytes.
  const std::size_t pixels = 40 + 3 * 4;
  ASSERT_EQ(data.size(), pixels + 4);
  EXPECT_EQ(std::uint8_t(data[pixels]), 0x01);
  EXPECT_EQ(std::uint8_t(data[pixels + 1]), 0x20);
  EXPECT_EQ(std::uint8_t(data[pixels + 2]), 0);
}

TEST_F(BmpFormatTest, HeaderlessDibIsRecognisedAndLoads) {
  TRaster32 img(2, 2);
  img.Clear(0xFF102030);
  img.SetPixel(1, 0, 0xFF405060);
  img.SetPixel(0, 1, 0xFF708090);
  const std::string data = Save(img, false);
  std::istringstream in(data);
  TImageFormat_BMP fmt;
  EXPECT_TRUE(fmt.IsValidImageStream(in));
  // The check has to put the read position back, as the same stream is loaded next.
  EXPECT_EQ(in.tellg(), 0);
  TRaster32 back;
  ASSERT_TRUE(back.LoadFromStream(in));
  EXPECT_EQ(PixelsOf(back), PixelsOf(img));
}

TEST_F(BmpFormatTest, BottomUpAndTopDownRowsLoadUpright) {
  // One 24-bit pixel, stored blue, green, red, plus a pad byte makes each row 4 bytes. With height
  // 2 the first stored row is the bottom one and red lands at y = 1; with -2 it is the top one and
  // red lands at y = 0.
  const auto make = [](int height) {
    TBytesOut b;
    b.FileHeader(54).Info(1, height, 24);
    b.U8({0, 0, 255, 0}).U8({255, 0, 0, 0});  // first stored row red, second blue
    return b.s;
  };
  TRaster32 up, down;
  ASSERT_TRUE(Load(make(2), up));
  EXPECT_EQ(up.GetPixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(up.GetPixel(0, 1), 0xFFFF0000u);
  ASSERT_TRUE(Load(make(-2), down));
  EXPECT_EQ(down.GetPixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(down.GetPixel(0, 1), 0xFF0000FFu);
}

TEST_F(BmpFormatTest, ThirtyTwoBitsWithoutAlphaLoadOpaque) {
  TBytesOut b;
  // With the fourth byte 0 in both pixels it is taken as unused. One non-zero value, the 9 further
  // down, makes it alpha for the whole image, so the first pixel then turns out fully transparent.
  b.FileHeader(54).Info(2, 1, 32).U8({1, 2, 3, 0, 4, 5, 6, 0});
  TRaster32 img;
  ASSERT_TRUE(Load(b.s, img));
  EXPECT_EQ(img.GetPixel(0, 0), 0xFF030201u);
  EXPECT_EQ(img.GetPixel(1, 0), 0xFF060504u);
  TBytesOut withAlpha;
  withAlpha.FileHeader(54).Info(2, 1, 32).U8({1, 2, 3, 0, 4, 5, 6, 9});
  ASSERT_TRUE(Load(withAlpha.s, img));
  EXPECT_EQ(img.GetPixel(0, 0), 0x00030201u);
  EXPECT_EQ(img.GetPixel(1, 0), 0x09060504u);
}

TEST_F(BmpFormatTest, PaletteIndexBeyondPaletteIsTransparentBlack) {
  TBytesOut b;
  // Two palette entries at 54, pixels at 62. Index 5 has no entry; 1 and 0 around it show that its
  // neighbours still decode.
  b.FileHeader(54 + 8).Info(3, 1, 8, 0, 2).U8({10, 20, 30, 0, 40, 50, 60, 0}).U8({1, 5, 0, 0});
  TRaster32 img;
  ASSERT_TRUE(Load(b.s, img));
  EXPECT_EQ(img.GetPixel(0, 0), 0xFF3C3228u);
  EXPECT_EQ(img.GetPixel(1, 0), 0u);
  EXPECT_EQ(img.GetPixel(2, 0), 0xFF1E140Au);
}

TEST_F(BmpFormatTest, CoreHeaderWithThreeBytePalette) {
  TBytesOut b;
  // The 12-byte header has 16-bit sides and 3-byte palette entries. In the pixel byte 0x40 the top
  // bit is pixel 0 and the next is pixel 1, giving indices 0 and 1.
  b.FileHeader(14 + 12 + 6).U32(12).U16(2).U16(1).U16(1).U16(1);
  b.U8({255, 0, 0}).U8({0, 255, 0}).U8({0x40, 0, 0, 0});
  TRaster32 img;
  ASSERT_TRUE(Load(b.s + std::string(20, '\0'), img));  // padded: the loader wants 40 bytes
  ASSERT_EQ(img.Width(), 2);
  EXPECT_EQ(img.GetPixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(img.GetPixel(1, 0), 0xFF00FF00u);
}

TEST_F(BmpFormatTest, SixteenBitDefaultAndMaskedChannels) {
  TBytesOut plain;
  // Without masks the layout is five bits a channel: 0x7C00 is full red, 0x03FF full green and
  // blue.
  plain.FileHeader(54).Info(2, 1, 16).U16(0x7C00).U16(0x03FF);
  TRaster32 img;
  ASSERT_TRUE(Load(plain.s, img));
  EXPECT_EQ(img.GetPixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(img.GetPixel(1, 0), 0xFF00FFFFu);

  TBytesOut masked;
  // The three masks follow the header, so the pixels start at 66. 0x0010 is 16 in five blue bits:
  // 16 * 255 / 31 = 131.6, rounded to 132 = 0x84.
  masked.FileHeader(66).Info(2, 1, 16, 3).U32(0xF800).U32(0x07E0).U32(0x001F).U16(0x07E0).U16(0x0010);
  ASSERT_TRUE(Load(masked.s, img));
  EXPECT_EQ(img.GetPixel(0, 0), 0xFF00FF00u);
  EXPECT_EQ(img.GetPixel(1, 0), 0xFF000084u);  // 16 of 31

  // Masks whose bits are not one run: the image stays transparent black.
  TBytesOut broken;
  broken.FileHeader(66).Info(2, 1, 16, 3).U32(0x0F0F).U32(0xF000).U32(0x00F0).U16(0xFFFF).U16(0xFFFF);
  ASSERT_TRUE(Load(broken.s, img));
  EXPECT_EQ(img.Width(), 2);
  EXPECT_TRUE(img.IsBlank());
}

TEST_F(BmpFormatTest, RunLengthEightBit) {
  TBytesOut b;
  b.FileHeader(70).Info(5, 2, 8, 1, 4);
  b.U8({0, 0, 0, 0}).U8({0, 0, 255, 0}).U8({0, 255, 0, 0}).U8({255, 0, 0, 0});
  // Stored bottom row: a run, then an absolute run of three with its pad byte.
  b.U8({2, 1}).U8({0, 3, 2, 3, 1, 0}).U8({0, 0});
  // Stored top row: a delta of three (colour of the last index), a run of two, end of bitmap.
  b.U8({0, 2, 3, 0}).U8({2, 2}).U8({0, 1});
  TRaster32 img;
  ASSERT_TRUE(Load(b.s, img));
  const TColor32 black = 0xFF000000, red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF;
  // Rows are listed top down, the reverse of the stored order. The three pixels skipped by the
  // delta are expected as opaque black, not transparent.
  EXPECT_EQ(PixelsOf(img), (std::vector<TColor32>{black, black, black, green, green,  //
                                                  red, red, green, blue, red}));
}

TEST_F(BmpFormatTest, RunLengthFourBitNibbles) {
  TBytesOut b;
  b.FileHeader(14 + 40 + 64).Info(7, 1, 4, 2);
  // Grey palette in which entry i has the value i, so a decoded colour shows its index.
  for (int i = 0; i < 16; ++i) b.U8({i, i, i, 0});
  // Run of three alternating 1, 2; absolute 3, 4, 5 (odd: low nibble unused); run of one 6.
  b.U8({3, 0x12}).U8({0, 3, 0x34, 0x50}).U8({1, 0x60}).U8({0, 0});
  TRaster32 img;
  ASSERT_TRUE(Load(b.s, img));
  std::vector<TColor32> expected;
  for (int v : {1, 2, 1, 3, 4, 5, 6}) expected.push_back(Color32(255, std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)));
  EXPECT_EQ(PixelsOf(img), expected);
}

struct RejectCase {
  const char* name;
  std::uint32_t headerSize;
  std::int32_t width, height;
  int bits;
  std::uint32_t compression;
};

const RejectCase kRejects[] = {
    {"HeaderBelowTwelve", 11, 2, 2, 8, 0}, {"BitCountAbove32", 40, 2, 2, 33, 0},
    {"WidthAbove16383", 40, 16384, 1, 24, 0}, {"HeightAbove16383", 40, 1, 16384, 24, 0},
    {"CompressionAbove3", 40, 2, 2, 8, 4},
    // Top-down rows (negative height): the limit holds for the magnitude.
    {"TopDownHeightAbove16383", 40, 1, -16384, 24, 0},
    {"TopDownHeightWouldTakeGigabytes", 40, 16383, -20000, 32, 0},
    {"TopDownHeightBeyondImageLimit", 40, 1, -20001, 24, 0},
    {"TopDownHeightMostNegative", 40, 1, std::numeric_limits<std::int32_t>::min(), 24, 0},
};

class BmpRejectTest : public BmpFormatTest, public testing::WithParamInterface<RejectCase> {};

TEST_P(BmpRejectTest, GivesFalseAndLeavesImageUnchanged) {
  const RejectCase& c = GetParam();
  TBytesOut b;
  // Written field by field because Info fixes the header size at 40. The padding to 80 bytes keeps
  // a short stream from being the reason for the refusal.
  b.FileHeader(54).U32(c.headerSize).U32(std::uint32_t(c.width)).U32(std::uint32_t(c.height)).U16(1).U16(c.bits)
      .U32(c.compression).Pad(80);
  TRaster32 img(3, 3);
  img.Clear(0xFF123456);
  EXPECT_FALSE(Load(b.s, img));
  EXPECT_EQ(img.Width(), 3);
  EXPECT_EQ(img.GetPixel(2, 2), 0xFF123456u);
}

INSTANTIATE_TEST_SUITE_P(Cases, BmpRejectTest, testing::ValuesIn(kRejects),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BmpFormatTest, ShortStreamsAreRejectedOrLoadPartially) {
  TRaster32 img(2, 2);
  img.Clear(0xFF00FF00);
  const std::string data = Save(img, false);
  TImageFormat_BMP fmt;
  TRaster32 back(1, 1);
  // One byte short of the 40-byte header: refused, and back keeps its size.
  std::istringstream in39(data.substr(0, 39));
  EXPECT_FALSE(fmt.LoadFromStream(in39, back));
  EXPECT_EQ(back.Width(), 1);
  // A header with its pixels cut off: the right size, the missing pixels 0.
  std::istringstream in40(data.substr(0, 40));
  EXPECT_TRUE(fmt.LoadFromStream(in40, back));
  EXPECT_EQ(back.Width(), 2);
  EXPECT_TRUE(back.IsBlank());
}

class BmpFileTest : public BmpFormatTest {
protected:
  void SetUp() override {
    fDir = fs::path(TEST_BINARY_DIR) / "bmp_files";
    fs::remove_all(fDir);
    fs::create_directories(fDir);
    // Relative names in the tests resolve against the working directory. It belongs to the whole
    // process, so the old one is kept here and restored in TearDown.
    fOldCwd = fs::current_path();
    fs::current_path(fDir);
  }
  void TearDown() override { fs::current_path(fOldCwd); }
  fs::path fDir, fOldCwd;
};

TEST_F(BmpFileTest, SaveToFileNamesAndLoadFromFile) {
  TRaster32 img(3, 2);
  img.Clear(0xFF336699);
  EXPECT_TRUE(img.SaveToFile("a.bmp"));
  EXPECT_TRUE(fs::exists(fDir / "a.bmp"));
  EXPECT_TRUE(img.SaveToFile((fDir / "B.BMP").string()));
  // Refused are a name with nothing before the extension, an unregistered extension, a folder that
  // doesn't exist and an empty image, which must not leave a file behind.
  EXPECT_FALSE(img.SaveToFile(".bmp"));
  EXPECT_FALSE(img.SaveToFile("a.gif"));
  EXPECT_FALSE(img.SaveToFile("missing/a.bmp"));
  EXPECT_FALSE(TRaster32().SaveToFile("empty.bmp"));
  EXPECT_FALSE(fs::exists(fDir / "empty.bmp"));

  TRaster32 back;
  ASSERT_TRUE(back.LoadFromFile("B.BMP"));
  EXPECT_EQ(PixelsOf(back), PixelsOf(img));
  EXPECT_FALSE(back.LoadFromFile("none.bmp"));
}

// Adds nothing to its base; it provides a class value different from that of TImageFormat_BMP.
class OtherFormat : public TImageFormat_BMP {};

TEST_F(BmpFormatTest, RegistryIgnoresBadExtensionsAndReplacesClasses) {
  const TImageFormatClass bmp = TRaster32::GetImageFormatClass("BMP");
  ASSERT_EQ(bmp, ImageFormatClassOf<TImageFormat_BMP>());
  EXPECT_EQ(TRaster32::GetImageFormatClass(".bMp"), bmp);
  EXPECT_EQ(TRaster32::GetImageFormatClass(""), nullptr);
  EXPECT_EQ(TRaster32::GetImageFormatClass("."), nullptr);

  TRaster32::RegisterImageFormatClass("1ab", ImageFormatClassOf<OtherFormat>(), TClipboardPriority::cpLow);
  EXPECT_FALSE(TRaster32::IsRegisteredFormat("1ab"));
  TRaster32::RegisterImageFormatClass(".bmp", ImageFormatClassOf<OtherFormat>(), TClipboardPriority::cpHigh);
  EXPECT_EQ(TRaster32::GetImageFormatClass("BMP"), ImageFormatClassOf<OtherFormat>());
  // Puts the original class back, since other tests in the same process use the registry too.
  TRaster32::RegisterImageFormatClass("BMP", bmp, TClipboardPriority::cpLow);
  EXPECT_EQ(TRaster32::GetImageFormatClass("bmp"), bmp);

  std::ostringstream out;
  EXPECT_FALSE(TRaster32(1, 1).SaveToStream(out, "gif"));
  std::istringstream notBmp(std::string(64, 'x'));
  EXPECT_EQ(TRaster32::GetImageFormatClass(notBmp), nullptr);
}

}  // namespace
}  // namespace engine::raster
