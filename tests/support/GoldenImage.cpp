/*
 * Compares a rendered image with a PNG on disk and leaves a picture of the difference when they
 * disagree. ExpectMatchesGolden first brings the result to straight alpha, the form PNG stores,
 * then loads the golden file with ReadPng and counts the pixels whose PixelDiff exceeds the
 * tolerance. On a mismatch it writes a three-part sheet to the folder of the test binary and
 * records a test failure. With UPDATE_GOLDEN=1 it writes the result as the new golden file and
 * compares nothing.
 */
#include "GoldenImage.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

namespace engine::test {

namespace {

using raster::TColor32;
using raster::TRaster32;

// Folder of the running test binary (the failure images go there).
std::filesystem::path BinaryDir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Where /proc cannot be read, the failure images go to the current folder.
  if (ec) return std::filesystem::current_path();
  return exe.parent_path();
}

bool UpdateRequested() {
  const char* value = std::getenv("UPDATE_GOLDEN");
  return value != nullptr && std::string(value) == "1";
}

int ChannelDiff(TColor32 a, TColor32 b, int shift) {
  // Both channels become int before the subtraction; as unsigned values 3 - 5 would wrap to a huge
  // number.
  return std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
}

// Largest channel difference of two straight-alpha pixels; colours of
// pixels with alpha 0 are meaningless and not compared.
int PixelDiff(TColor32 a, TColor32 b) {
  const int alphaDiff = ChannelDiff(a, b, 24);
  // Opaque red against fully transparent red gives 255 from alpha alone, while two transparent
  // pixels with different colours give 0.
  if ((a >> 24) == 0 || (b >> 24) == 0) return alphaDiff;
  return std::max({alphaDiff, ChannelDiff(a, b, 16), ChannelDiff(a, b, 8), ChannelDiff(a, b, 0)});
}

}  // namespace

// The image is replaced on success and left as it was on failure. The error pointer may be null.
bool ReadPng(const std::string& path, TRaster32& image, std::string* error) {
  // The simplified libpng interface expects the structure zeroed, with the version set, before the
  // first call.
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
    if (error != nullptr) *error = std::string("cannot read ") + path + ": " + png.message;
    return false;
  }
  // BGRA in memory is TColor32 on a little-endian machine; 8-bit sRGB output
  // of the simplified reader is not premultiplied.
  png.format = PNG_FORMAT_BGRA;
  // The format was set between the begin and finish calls, so grey or palette files are converted
  // to four bytes per pixel too and fit this buffer. The size_t cast keeps the product from
  // wrapping in 32 bits.
  engine::raster::TArrayOfColor32 pixels(std::size_t(png.width) * png.height);
  if (png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr) == 0) {
    if (error != nullptr) *error = std::string("cannot decode ") + path + ": " + png.message;
    png_image_free(&png);
    return false;
  }
  image = TRaster32(std::move(pixels), int(png.width), int(png.height));
  return true;
}

TRaster32 StraightAlphaCopy(const TRaster32& image) {
  // The copy must not count as premultiplied. ExpectMatchesGolden passes its converted image on to
  // WritePng, which calls this function again, and a second division would brighten the colours.
  TRaster32 copy(image.Width(), image.Height());
  std::copy(image.Pixels().begin(), image.Pixels().end(), copy.Pixels().begin());
  if (!image.IsPreMultiplied()) return copy;
  for (TColor32& p : copy.Pixels()) {
    const std::uint8_t a = raster::AlphaOf(p);
    if (a == 0) {
      // At alpha 0 the original colour cannot be recovered, so the whole pixel is cleared.
      p = 0;
      continue;
    }
    const auto& div = raster::ByteDivTable;
    // The table is indexed by colour, then alpha, and undoes the multiplication: a stored 64 at
    // alpha 128 comes back as about 127.
    p = raster::Color32(a, div[raster::RedOf(p)][a], div[raster::GreenOf(p)][a], div[raster::BlueOf(p)][a]);
  }
  return copy;
}

bool WritePng(const std::string& path, const TRaster32& image, std::string* error) {
  const TRaster32 straight = StraightAlphaCopy(image);
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // An error here is not reported on its own; if the folder is missing, the write below fails and
  // gives the message.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(straight.Width());
  png.height = png_uint_32(straight.Height());
  png.format = PNG_FORMAT_BGRA;
  if (png_image_write_to_file(&png, path.c_str(), 0, straight.PixelBase(), 0, nullptr) == 0) {
    if (error != nullptr) *error = std::string("cannot write ") + path + ": " + png.message;
    return false;
  }
  return true;
}

void ExpectMatchesGolden(const TRaster32& actualImage, const std::string& goldenPngPath,
                         int channelTolerance) {
  const TRaster32 actual = StraightAlphaCopy(actualImage);
  if (UpdateRequested()) {
    std::string error;
    EXPECT_TRUE(WritePng(goldenPngPath, actual, &error)) << error;
    std::cout << "[ golden   ] wrote " << goldenPngPath << "\n";
    return;
  }

  TRaster32 expected;
  std::string readError;
  const bool haveGolden = ReadPng(goldenPngPath, expected, &readError);
  // An unreadable golden file also counts as a different size, which skips the comparison and
  // leads to the failure report.
  const bool sameSize = haveGolden && expected.Width() == actual.Width() &&
                        expected.Height() == actual.Height();
  int differing = 0;
  int largest = 0;
  const int w = actual.Width();
  const int h = actual.Height();
  if (sameSize) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int d = PixelDiff(expected.Pixel(x, y), actual.Pixel(x, y));
        largest = std::max(largest, d);
        // The tolerance is inclusive: with 2, a difference of 2 passes and 3 counts. The largest
        // difference is kept for tolerated pixels too.
        if (d > channelTolerance) ++differing;
      }
    }
    if (differing == 0) return;
  }

  // expected | diff | actual, with a 4-pixel transparent gap between them.
  const int ew = haveGolden ? expected.Width() : 0;
  const int eh = haveGolden ? expected.Height() : 0;
  constexpr int kGap = 4;
  const int cellW = std::max(ew, w);
  // All three cells take the larger width. For a golden image 100 wide and a result 120 wide the
  // sheet is 3 * 120 + 8 = 368 wide, with the diff starting at 124 and the result at 248.
  TRaster32 sheet(cellW * 3 + kGap * 2, std::max(eh, h));
  for (int y = 0; y < sheet.Height(); ++y) {
    for (int x = 0; x < cellW; ++x) {
      const TColor32 e = haveGolden ? expected.Pixel(x, y) : 0;
      const TColor32 a = actual.Pixel(x, y);
      sheet.SetPixel(x, y, e);
      sheet.SetPixel(x + 2 * (cellW + kGap), y, a);
      TColor32 diff;
      if (!sameSize || PixelDiff(e, a) > channelTolerance) {
        // Opaque red marks a pixel beyond the tolerance; with different sizes the whole middle
        // cell is red. Matching pixels become faint grey at a quarter of their alpha, so the red
        // stands out.
        diff = 0xFFFF0000;
      } else {
        const std::uint8_t grey = std::uint8_t(
            (raster::RedOf(e) + raster::GreenOf(e) + raster::BlueOf(e)) / 3);
        diff = raster::Color32(std::uint8_t(raster::AlphaOf(e) / 4), grey, grey, grey);
      }
      sheet.SetPixel(x + cellW + kGap, y, diff);
    }
  }
  const std::filesystem::path failedPath =
      BinaryDir() / (std::filesystem::path(goldenPngPath).stem().string() + ".failed.png");
  std::string writeError;
  // A failed write does not replace the comparison result; its text goes into the same message.
  const bool wrote = WritePng(failedPath.string(), sheet, &writeError);

  std::ostringstream message;
  if (!haveGolden) {
    message << "golden image unreadable (" << readError
            << "); run with UPDATE_GOLDEN=1 to create it";
  } else if (!sameSize) {
    message << "golden image " << goldenPngPath << " is " << expected.Width() << "x"
            << expected.Height() << ", the result is " << w << "x" << h;
  } else {
    message << differing << " of " << w * h << " pixels differ from " << goldenPngPath
            << " by more than " << channelTolerance << " (largest difference " << largest << ")";
  }
  message << "; expected | diff | actual: "
          << (wrote ? failedPath.string() : "not written (" + writeError + ")");
  // This failure is not fatal, so a test can go on to compare further images.
  ADD_FAILURE() << message.str();
}

}  // namespace engine::test
