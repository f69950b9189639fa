#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <engine/raster/ImageFormat.h>

#include <PictureFixtures.h>

namespace engine::raster {
namespace {

// The picture fixtures are the seeds of the picture fuzz corpus: 16 x 12,
// quadrants red, green (top), blue, white (bottom).
std::string Fixture(const std::string& name) { return test_support::ReadPicture(PICTURE_CORPUS_DIR, name); }

bool Near(TColor32 a, TColor32 b, int tol) { return test_support::ChannelsNear(a, b, tol); }

class JpegFormatTest : public testing::Test {
protected:
  static void SetUpTestSuite() { InitRasterCore(); }
};

TEST_F(JpegFormatTest, EveryKindLoadsThroughTheRegistryByContent) {
  struct TCase {
    const char* file;
    TColor32 topLeft, topRight, bottomLeft, bottomRight;
  };
  // Greyscale holds the quadrants' luma.
  static constexpr TCase kCases[] = {
      {"jpeg_baseline.jpg", 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF},
      {"jpeg_progressive.jpg", 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF},
      {"jpeg_subsampled.jpg", 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF},
      {"jpeg_cmyk.jpg", 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF},
      {"jpeg_grey.jpg", 0xFF363636, 0xFFB6B6B6, 0xFF121212, 0xFFFFFFFF},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.file);
    std::istringstream in(Fixture(c.file));
    TRaster32 img;
    ASSERT_TRUE(img.LoadFromStream(in));
    ASSERT_EQ(img.Width(), 16);
    ASSERT_EQ(img.Height(), 12);
    // Pixels away from the quadrant edges, where the lossy blocks are flat.
    EXPECT_PRED3(Near, img.Pixel(2, 2), c.topLeft, 24);
    EXPECT_PRED3(Near, img.Pixel(13, 2), c.topRight, 24);
    EXPECT_PRED3(Near, img.Pixel(2, 9), c.bottomLeft, 24);
    EXPECT_PRED3(Near, img.Pixel(13, 9), c.bottomRight, 24);
  }
}

TEST_F(JpegFormatTest, SignatureCheckLeavesThePositionAndRejectsOtherData) {
  TImageFormat_JPG fmt;
  std::istringstream jpeg(Fixture("jpeg_baseline.jpg"));
  EXPECT_TRUE(fmt.IsValidImageStream(jpeg));
  EXPECT_EQ(jpeg.tellg(), 0);
  for (const std::string& data : {std::string("\xFF\xD8"), std::string("BM\0\0\0\0", 6), std::string()}) {
    std::istringstream in(data);
    EXPECT_FALSE(fmt.IsValidImageStream(in));
  }
}

// Cut-short data is refused, never padded out: the target stays as it was.
TEST_F(JpegFormatTest, EveryTruncationIsRefusedAndLeavesTheImage) {
  for (const char* file : {"jpeg_baseline.jpg", "jpeg_progressive.jpg"}) {
    const std::string data = Fixture(file);
    for (std::size_t n = 0; n < data.size(); ++n) {
      std::istringstream in(data.substr(0, n));
      TImageFormat_JPG fmt;
      TRaster32 img(3, 2);
      img.Clear(0xFF123456);
      ASSERT_FALSE(fmt.LoadFromStream(in, img)) << file << " cut at " << n;
      ASSERT_EQ(img.Width(), 3);
      ASSERT_EQ(img.Pixel(1, 1), 0xFF123456u);
    }
  }
}

// The frame header's height and width (big-endian) set to the given values.
std::string WithDeclaredSize(std::string data, int width, int height) {
  for (std::size_t i = 2; i + 9 < data.size(); ++i) {
    const auto m = static_cast<unsigned char>(data[i + 1]);
    if (static_cast<unsigned char>(data[i]) == 0xFF && (m == 0xC0 || m == 0xC2)) {
      data[i + 5] = char(height >> 8);
      data[i + 6] = char(height);
      data[i + 7] = char(width >> 8);
      data[i + 8] = char(width);
      return data;
    }
  }
  ADD_FAILURE() << "no frame header";
  return data;
}

TEST_F(JpegFormatTest, DeclaredSizeOverTheImageLimitIsRefusedWithoutAnError) {
  const std::string data = WithDeclaredSize(Fixture("jpeg_progressive.jpg"), 30000, 12);
  TImageFormat_JPG fmt;
  std::istringstream peek(data);
  const auto size = fmt.GetDeclaredSize(peek);
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 30000);
  EXPECT_EQ(peek.tellg(), 0);
  TRaster32 img;
  std::istringstream in(data);
  EXPECT_FALSE(img.LoadFromStream(in));
  EXPECT_TRUE(img.IsEmpty());
}

TEST_F(JpegFormatTest, SavedPictureLoadsBackOpaqueWithItsColours) {
  TRaster32 img(16, 16);
  img.FillRect({0, 0, 8, 16}, 0x80FF8000);  // alpha is dropped
  img.FillRect({8, 0, 16, 16}, 0xFF2040C0);
  std::ostringstream out;
  ASSERT_TRUE(img.SaveToStream(out, "jpg", 95));
  ASSERT_TRUE(out.good());
  std::istringstream in(out.str());
  TRaster32 back;
  ASSERT_TRUE(back.LoadFromStream(in));
  EXPECT_PRED3(Near, back.Pixel(2, 8), 0xFFFF8000, 12);
  EXPECT_PRED3(Near, back.Pixel(13, 8), 0xFF2040C0, 12);

  // An empty image writes nothing and marks the stream failed.
  std::ostringstream none;
  TRaster32().SaveToStream(none, "jpg");
  EXPECT_TRUE(none.fail());
  EXPECT_TRUE(none.str().empty());
}

TEST_F(JpegFormatTest, PixelBudgetBoundsWhatIsDecoded) {
  const std::string jpeg = Fixture("jpeg_baseline.jpg");
  TRaster32 img;
  std::int64_t budget = 16 * 12 - 1;
  std::istringstream tooSmall(jpeg);
  EXPECT_FALSE(LoadFromStreamWithinBudget(img, tooSmall, budget));
  EXPECT_EQ(budget, 16 * 12 - 1);
  EXPECT_TRUE(img.IsEmpty());

  budget = 1000;
  std::istringstream fits(jpeg);
  ASSERT_TRUE(LoadFromStreamWithinBudget(img, fits, budget));
  EXPECT_EQ(budget, 1000 - 16 * 12);
  EXPECT_EQ(img.Width(), 16);

  // A header that declares more than its data holds still costs nothing
  // when refused, and the image limit is checked before any allocation.
  budget = std::int64_t{1} << 40;
  std::istringstream huge(WithDeclaredSize(jpeg, 20001, 20001));
  EXPECT_FALSE(LoadFromStreamWithinBudget(img, huge, budget));
  EXPECT_EQ(budget, std::int64_t{1} << 40);

  // BMP headers tell their size too.
  TRaster32 bmp(5, 4);
  bmp.Clear(0xFF00FF00);
  std::ostringstream bmpOut;
  ASSERT_TRUE(bmp.SaveToStream(bmpOut, "bmp"));
  budget = 20;
  std::istringstream bmpIn(bmpOut.str());
  ASSERT_TRUE(LoadFromStreamWithinBudget(img, bmpIn, budget));
  EXPECT_EQ(budget, 0);
  EXPECT_EQ(img.Pixel(4, 3), 0xFF00FF00u);
}

}  // namespace
}  // namespace engine::raster
