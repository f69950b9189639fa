/*
 * Checks how pictures embedded in links are decoded, first by calling LoadImageFromHref directly
 * and then by loading a whole document. Payloads are made from corpus pictures or a generated BMP,
 * encoded as Base64 and put behind a data link. The fixture starts the raster core once for the
 * suite and hands each test a fresh pixel budget, which successful loads reduce through the
 * reference they are given. A refused link gives null.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <engine/raster/ImageFormat.h>
#include <engine/svg/Elements.h>
#include <engine/svg/EngineStartup.h>
#include <engine/svg/ImageLoading.h>
#include <engine/svg/SvgReader.h>

#include <PictureFixtures.h>

namespace engine::svg {
namespace {

using engine::raster::TRaster32;

using test_support::Base64;

std::string Picture(const std::string& name) { return test_support::ReadPicture(PICTURE_CORPUS_DIR, name); }

// Encodes a one-colour picture in memory and returns the raw file bytes, so tests can pair BMP
// content with another declared type.
std::string Bmp(int w, int h, engine::raster::TColor32 c) {
  TRaster32 img(w, h);
  img.Clear(c);
  std::ostringstream out;
  img.SaveToStream(out, "bmp");
  return out.str();
}

class ImageLoadingTest : public testing::Test {
protected:
  static void SetUpTestSuite() { engine::raster::InitRasterCore(); }
  // The test framework builds a new fixture for each test, so what one test spends is not missing
  // in the next.
  std::int64_t budget = kDocumentPicturePixels;
};

// The declared type must be an accepted one, which gif and bmp are not, but the decoder then goes
// by the bytes and not by the type.
TEST_F(ImageLoadingTest, DeclaredTypeGatesAndContentDecides) {
  const std::string bmp = Base64(Bmp(3, 2, 0xFF00FF00));
  const std::string jpeg = Base64(Picture("jpeg_baseline.jpg"));
  struct TCase {
    std::string href;
    int width;  // 0: refused
  };
  // Letter case in the prefix and white space around or inside the payload do not matter. The
  // base64 marker is required, and links that are not data links are refused.
  const TCase cases[] = {
      {"data:image/png;base64," + bmp, 3},  // BMP bytes declared as PNG
      {"data:image/jpeg;base64," + jpeg, 16},
      {"DATA:IMAGE/JPG;BASE64," + jpeg, 16},
      {" data:image/jpeg;base64,\n  " + jpeg.substr(0, 20) + "\r\n\t " + jpeg.substr(20), 16},
      {"data:image/gif;base64," + bmp, 0},
      {"data:image/bmp;base64," + bmp, 0},
      {"data:image/png," + bmp, 0},
      {"data:image/png;base64," + bmp.substr(1), 0},  // length no longer a multiple of 4
      {"data:image/png;base64,@@@@", 0},
      {"data:image/png;base64,", 0},
      {"data:image/png;base64," + Base64("not a picture at all"), 0},
      {"picture.png", 0},
      {"file:///etc/passwd", 0},
      {"", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.href.substr(0, 40));
    const auto img = LoadImageFromHref(c.href, budget);
    if (c.width == 0) {
      EXPECT_EQ(img, nullptr);
    } else {
      ASSERT_NE(img, nullptr);
      EXPECT_EQ(img->Width(), c.width);
    }
  }
}

TEST_F(ImageLoadingTest, CutShortPicturesAndPicturesOverTheBudgetAreRefused) {
  const std::string jpeg = Picture("jpeg_progressive.jpg");
  // The first two thirds still begin like a proper file, and a progressive JPEG can yield a coarse
  // picture early, so the loss must be noticed later in the data.
  EXPECT_EQ(LoadImageFromHref("data:image/jpeg;base64," + Base64(jpeg.substr(0, jpeg.size() * 2 / 3)), budget),
            nullptr);
  EXPECT_EQ(budget, kDocumentPicturePixels);

  // The budget is shared: the second picture no longer fits.
  budget = 16 * 12 + 5;
  const std::string href = "data:image/jpeg;base64," + Base64(jpeg);
  EXPECT_NE(LoadImageFromHref(href, budget), nullptr);
  // The budget was 16 * 12 + 5 = 197 pixels and the picture takes 192, leaving 5. The second load
  // needs 192 again, is refused and costs nothing.
  EXPECT_EQ(budget, 5);
  EXPECT_EQ(LoadImageFromHref(href, budget), nullptr);
  EXPECT_EQ(budget, 5);
}

TEST_F(ImageLoadingTest, PngPayloadsDecodeAndCutShortOnesDoNot) {
  for (const char* name : {"png_rgba.png", "png_palette.png", "png_interlaced.png"}) {
    SCOPED_TRACE(name);
    const auto img = LoadImageFromHref(std::string("data:image/png;base64,") + Base64(Picture(name)), budget);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->Width(), 16);
  }
  const std::string png = Picture("png_rgb.png");
  // Half a file keeps its opening bytes, so this one also has to fail while the picture data is
  // read.
  EXPECT_EQ(LoadImageFromHref("data:image/png;base64," + Base64(png.substr(0, png.size() / 2)), budget), nullptr);
}

// Pictures are decoded once while the document loads (drawing only reads
// them), image and feImage alike, a file link never.
TEST_F(ImageLoadingTest, LoadingDecodesEveryEmbeddedPicture) {
  // The fixture starts only the raster core; a reader needs the engine's own start-up first.
  InitEngine();
  const std::string jpeg = Base64(Picture("jpeg_grey.jpg"));
  const std::string doc = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
                          "<image href='data:image/jpeg;base64," + jpeg + "'/>"
                          "<image href='picture.png'/>"
                          "<filter><feImage href='data:image/png;base64," + Base64(Picture("png_trns.png")) +
                          "'/></filter></svg>";
  TSvgReader reader;
  ASSERT_TRUE(reader.LoadFromString(doc));
  const TBaseElement& root = *reader.RootElement();
  ASSERT_EQ(root.ChildCount(), 3u);
  // The casts are unchecked and rely on the order of the elements in the document above.
  const auto& img = static_cast<const TImageElement&>(*root.Child(0));
  ASSERT_NE(img.fImage, nullptr);
  EXPECT_EQ(img.fImage->Width(), 16);
  // The file link keeps its element in the tree, just without a picture.
  EXPECT_EQ(static_cast<const TImageElement&>(*root.Child(1)).fImage, nullptr);
  const auto& fe = static_cast<const TFeImageElement&>(*root.Child(2)->Child(0));
  ASSERT_NE(fe.fImage, nullptr);
  EXPECT_EQ(fe.fImage->Height(), 12);
}

}  // namespace
}  // namespace engine::svg
