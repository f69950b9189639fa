/*
 * Checks pixel arithmetic and the image class on small pictures whose results can be worked out by
 * hand. The byte tables and blend functions come first, the latter driven by case tables; the
 * image tests build on the same arithmetic, so one wrong table entry can show up in many of them.
 * Expected values are either literal pixels (alpha in the top byte, then red, green and blue) or
 * come from a second route to the same result, such as a loop over single pixels or a copy from a
 * separate image. No image is shared between tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <engine/Error.h>
#include <engine/raster/Raster32.h>

namespace engine::raster {
namespace {

class Raster32Test : public testing::Test {
protected:
  // GoogleTest calls this once before the first test of the suite, not before each one, so the
  // tests must not change what it sets up.
  static void SetUpTestSuite() { InitRasterCore(); }
};

// A w x h image whose pixel (x, y) is Color32(255, x, y, 0) unless given.
TRaster32 Numbered(int w, int h) {
  TRaster32 img(w, h);
  // Red is x * 16 + y, green is y and blue is 7, so (2, 1) gets red 33 and green 1. Up to 16 x 16
  // no two pixels are alike, which lets a copy test tell exactly where a pixel came from.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.SetPixel(x, y, Color32(255, std::uint8_t(x * 16 + y), std::uint8_t(y), 7));
  return img;
}

std::vector<TColor32> RandomPixels(std::mt19937& rng, int n) {
  // Alphas drawn from a small set so that the special cases (0, 255) and
  // repeated alpha pairs are frequent.
  static constexpr std::uint8_t kAlphas[] = {0, 1, 64, 128, 200, 254, 255};
  // Both ends of the range are included, so 0 to 6 covers the seven alphas; it must change along
  // with the list. The bytes are drawn as int because the distribution is not defined for 8-bit
  // types.
  std::uniform_int_distribution<int> pick(0, 6), byte(0, 255);
  std::vector<TColor32> px(n);
  for (auto& p : px)
    p = Color32(kAlphas[pick(rng)], std::uint8_t(byte(rng)), std::uint8_t(byte(rng)), std::uint8_t(byte(rng)));
  return px;
}

TEST_F(Raster32Test, ByteTablesFollowTheirFormulas) {
  for (int i = 0; i < 256; ++i)
    for (int j = 0; j < 256; ++j) {
      // Rounds to the nearest integer: 128 * 128 / 255 = 64.25 gives 64. A tie cannot occur here,
      // since 2 * i * j is even and an odd multiple of 255 is odd.
      ASSERT_EQ(ByteMulTable[i][j], std::nearbyint(i * j / 255.0)) << i << "," << j;
      // A zero on either side gives 0, which also keeps the division away from j = 0. A quotient
      // of one or more is capped at 255, so that every entry fits a byte.
      const int div = i == 0 || j == 0 ? 0 : i >= j ? 255 : int(std::nearbyint(i * 255.0 / j));
      ASSERT_EQ(ByteDivTable[i][j], div) << i << "," << j;
    }
  EXPECT_EQ(ByteDivTable[1][2], 128);  // 127.5 rounds to even
}

// One background and foreground pair with its result. The name becomes part of the test's name, so
// it must be unique and made of letters, digits and underscores.
struct BlendCase {
  const char* name;
  TBlendFunction func;
  TColor32 bg, fg, expected;
};

// In OverTwoHalves the alpha is 255 - 127 * 127 / 255 = 192 (C0); red's share is 128 / 192 of 255
// = 170 (AA), and blue gets the remaining 85 (55). In AlphaMask 192 * 128 / 255 gives 96 (60),
// with the colour bits kept. A result of zero alpha is expected as a fully zero pixel there.
const BlendCase kBlendCases[] = {
    {"OverHalfRedOnGreen", BlendOver, 0xFF00FF00, 0x80FF0000, 0xFF807F00},
    {"OverTransparentBackgroundGivesForeground", BlendOver, 0x00123456, 0x80FF0000, 0x80FF0000},
    {"OverTransparentForegroundKeepsBackground", BlendOver, 0x80123456, 0x00FFFFFF, 0x80123456},
    {"OverOpaqueForeground", BlendOver, 0x80123456, 0xFF654321, 0xFF654321},
    {"OverTwoHalves", BlendOver, 0x800000FF, 0x80FF0000, 0xC0AA0055},
    {"OntoOpaque", BlendOntoOpaque, 0xFF0000FF, 0x80FF0000, 0xFF80007F},
    {"OntoOpaqueTransparentForeground", BlendOntoOpaque, 0xFF0000FF, 0x00FF0000, 0xFF0000FF},
    {"AlphaMask", BlendAlphaMask, 0xC0112233, 0x80000000, 0x60112233},
    {"AlphaMaskToZero", BlendAlphaMask, 0xC0112233, 0x00000000, 0x00000000},
};

class BlendFunctionTest : public testing::TestWithParam<BlendCase> {};

TEST_P(BlendFunctionTest, GivesExpectedPixel) {
  const BlendCase& c = GetParam();
  EXPECT_EQ(c.func(c.bg, c.fg), c.expected) << std::hex << c.func(c.bg, c.fg);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlendFunctionTest, testing::ValuesIn(kBlendCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The line function must agree bit for bit with the single-pixel one, so a change to the rounding
// of either has to be made in both.
TEST_F(Raster32Test, BlendOverLineMatchesBlendOver) {
  std::mt19937 rng(42);
  for (int round = 0; round < 20; ++round) {
    // The generator runs on from round to round, so each round sees new pixels while the fixed
    // seed keeps a run repeatable.
    std::vector<TColor32> dst = RandomPixels(rng, 257), src = RandomPixels(rng, 257);
    // Runs of equal alpha pairs exercise the reuse of table rows.
    for (int i = 100; i < 140; ++i) {
      // Only the alpha byte is replaced; the colours stay random, so reuse of a row for the pair
      // (80, 40) is checked with differing colours.
      dst[i] = (dst[i] & 0x00FFFFFF) | 0x80000000;
      src[i] = (src[i] & 0x00FFFFFF) | 0x40000000;
    }
    std::vector<TColor32> expected(dst.size());
    // Has to come before the line call, which overwrites dst, one of the two inputs.
    for (std::size_t i = 0; i < dst.size(); ++i) expected[i] = BlendOver(dst[i], src[i]);
    BlendOverLine(dst.data(), src.data(), int(dst.size()));
    ASSERT_EQ(dst, expected);
  }
}

struct LineCase {
  const char* name;
  TBlendLineFunction func;
  TColor32 dst, src, expected;
};

// The masks differ in what they leave at alpha 0: the alpha masks clear the whole pixel
// (MaskProductZero: 1 * 1 / 255 rounds to 0), while the blue mask keeps the colour bits
// (BlueMaskZero). The inverse mask scales by 255 minus the source alpha: 80 leaves 127 (7F), but
// FE, which leaves 1, already counts as fully erased.
const LineCase kLineCases[] = {
    {"MaskSkipsZero", BlendAlphaMaskLine, 0x00000000, 0xFF000000, 0x00000000},
    {"MaskTransparentDestinationBecomesZero", BlendAlphaMaskLine, 0x00ABCDEF, 0xFF000000, 0x00000000},
    {"MaskOpaqueDestinationTakesSourceAlpha", BlendAlphaMaskLine, 0xFF112233, 0x40FFFFFF, 0x40112233},
    {"MaskTransparentSource", BlendAlphaMaskLine, 0x80112233, 0x00FFFFFF, 0x00000000},
    {"MaskOpaqueSource", BlendAlphaMaskLine, 0x80112233, 0xFF000000, 0x80112233},
    {"MaskMultiplies", BlendAlphaMaskLine, 0x80112233, 0x80000000, 0x40112233},
    {"MaskProductZero", BlendAlphaMaskLine, 0x01112233, 0x01000000, 0x00000000},
    {"OutOpaqueSourceClears", BlendInverseAlphaMaskLine, 0xFF112233, 0xFF000000, 0x00000000},
    {"OutTransparentSourceKeeps", BlendInverseAlphaMaskLine, 0xFF112233, 0x00000000, 0xFF112233},
    {"OutBelowTwoClears", BlendInverseAlphaMaskLine, 0xFF112233, 0xFE000000, 0x00000000},
    {"OutHalf", BlendInverseAlphaMaskLine, 0xFF112233, 0x80000000, 0x7F112233},
    {"BlueMask", BlendBlueMaskLine, 0xFF112233, 0x00000080, 0x80112233},
    {"BlueMaskZero", BlendBlueMaskLine, 0xFF112233, 0xFFFFFF00, 0x00112233},
};

class LineBlendTest : public testing::TestWithParam<LineCase> {};

TEST_P(LineBlendTest, GivesExpectedPixel) {
  const LineCase& c = GetParam();
  // The function writes its result over the destination, so it works on a copy of the constant
  // case.
  TColor32 d = c.dst;
  c.func(&d, &c.src, 1);
  EXPECT_EQ(d, c.expected) << std::hex << d;
}

INSTANTIATE_TEST_SUITE_P(Cases, LineBlendTest, testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Raster32Test, PremultiplyPixelsInPlace) {
  TColor32 px[] = {0x00FFFFFF, 0xFF123456, 0x80FF8040};
  // Source and destination are the same array. For the third pixel, alpha 128 turns FF into 128
  // (80), 80 into 64 (40) and 40 into 32 (20).
  PremultiplyPixels(px, px, 3);
  EXPECT_EQ(px[0], 0u);
  EXPECT_EQ(px[1], 0xFF123456u);
  EXPECT_EQ(px[2], 0x80804020u);
}

TEST_F(Raster32Test, PreMultiplyOfAnImageMatchesThePixelRun) {
  std::mt19937 rng(7);
  std::vector<TColor32> px = RandomPixels(rng, 4000);
  px[0] = 0;
  px[1] = 0x00FFFFFF;  // transparent with colour bits: becomes 0
  std::vector<TColor32> expected(px.size());
  // Written to a separate array because the unmultiplied pixels are still needed to build the
  // image below.
  PremultiplyPixels(px.data(), expected.data(), static_cast<int>(px.size()));
  TRaster32 img(TArrayOfColor32(px.begin(), px.end()), 40, 100);
  img.PreMultiply();
  EXPECT_TRUE(img.IsPreMultiplied());
  EXPECT_EQ(std::vector<TColor32>(img.Pixels().begin(), img.Pixels().end()), expected);
}

TEST_F(Raster32Test, EmptyImages) {
  // One zero side is enough to make the image empty, whatever the other says. With no pixels it
  // counts as both blank and transparent.
  TRaster32 img(0, 5);
  EXPECT_TRUE(img.IsEmpty());
  EXPECT_EQ(img.PixelBase(), nullptr);
  EXPECT_TRUE(img.IsBlank());
  EXPECT_TRUE(img.HasTransparency());
  EXPECT_EQ(img.GetPixel(0, 0), 0u);
  img.SetPixel(0, 0, 0xFFFFFFFF);  // ignored, no crash
}

// The limit applies to each side: 20000 is accepted and 20001 refused, for width and height, in
// SetSize and in the constructor. The check has to come before the old pixels are given up, or the
// image could not survive the error.
TEST_F(Raster32Test, SizeLimitRaisesAndLeavesImageUnchanged) {
  TRaster32 img(3, 2);
  img.SetPixel(1, 1, 0xFF010203);
  try {
    img.SetSize(20001, 1, 0);
    FAIL() << "no error";
  } catch (const EEngineError& e) {
    EXPECT_STREQ(e.what(), "Raster32 error: the image is too large.");
  }
  EXPECT_EQ(img.Width(), 3);
  EXPECT_EQ(img.GetPixel(1, 1), 0xFF010203u);
  EXPECT_NO_THROW(img.SetSize(20000, 1, 0));
  EXPECT_EQ(img.Width(), 20000);
  EXPECT_THROW(TRaster32(1, 20001), EEngineError);
}

TEST_F(Raster32Test, PixelArrayLengthMustMatchSize) {
  try {
    // 2 x 3 needs six pixels and gets five.
    TRaster32 img(TArrayOfColor32(5), 2, 3);
    FAIL() << "no error";
  } catch (const EEngineError& e) {
    EXPECT_STREQ(e.what(), "Raster32 error: the specified pixels array and the size does not match.");
  }
  TRaster32 img(2, 2);
  // A refused array must leave the old size and the old four pixels in place.
  EXPECT_THROW(img.AssignPixelArray(TArrayOfColor32(3), 2, 2), EEngineError);
  EXPECT_EQ(img.Pixels().size(), 4u);
  img.AssignPixelArray(TArrayOfColor32(6, 0xFF000000), 3, 2);
  EXPECT_EQ(img.Width(), 3);
  EXPECT_EQ(img.GetPixel(2, 1), 0xFF000000u);
}

TEST_F(Raster32Test, UpdateBracketsNotifyOnceAndBlockedBracketsNever) {
  TRaster32 img(4, 4);
  int changes = 0;
  img.SetOnChange([&](TRaster32&) { ++changes; });
  // Brackets nest: the inner EndUpdate only lowers the count, and the outer one sends a single
  // notification for both edits.
  img.BeginUpdate();
  img.BeginUpdate();
  img.Clear(0xFF000000);
  img.FillRect(TRect{0, 0, 2, 2}, 0xFFFFFFFF);
  img.EndUpdate();
  EXPECT_EQ(changes, 0);
  img.EndUpdate();
  EXPECT_EQ(changes, 1);

  // Blocking encloses the whole bracket. The notification is dropped, not postponed: unblocking
  // sends nothing, although the pixels did change, as the green read further down shows.
  img.BlockNotify();
  img.BeginUpdate();
  img.Clear(0xFF00FF00);
  img.EndUpdate();
  img.UnblockNotify();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(img.UpdateCount(), 0);

  img.ReduceOpacity(255);  // no change at all, no notification
  EXPECT_EQ(changes, 1);
  img.ReduceOpacity(128);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(img.GetPixel(0, 0), 0x8000FF00u);
  img.FillRect(TRect{10, 10, 20, 20}, 0);  // outside: nothing, nobody told
  EXPECT_EQ(changes, 2);
}

TEST_F(Raster32Test, ResizeNotifiesResizeHandlerInsteadOfChange) {
  TRaster32 img(2, 2);
  int changes = 0, resizes = 0;
  img.SetOnChange([&](TRaster32&) { ++changes; });
  // Without a resize handler a new size is reported as an ordinary change; once one is set, it is
  // called instead, not in addition.
  img.SetSize(3, 3);
  EXPECT_EQ(changes, 1);
  img.SetOnResize([&](TRaster32&) { ++resizes; });
  img.SetSize(4, 4, 0xFF0000FF);
  EXPECT_EQ(resizes, 1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(img.GetPixel(3, 3), 0xFF0000FFu);
}

TEST_F(Raster32Test, AssignCopiesPixelsAndSettingsButNotHandlers) {
  TRaster32 src = Numbered(3, 2);
  src.SetAntiAliased(false);
  src.SetResampler(3);
  TRaster32 dst(1, 1);
  int changes = 0;
  dst.SetOnChange([&](TRaster32&) { ++changes; });
  // The handler set on dst survives the assignment and is called once for it, even though size,
  // pixels and settings all change.
  dst = src;
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(dst.Width(), 3);
  EXPECT_FALSE(dst.AntiAliased());
  EXPECT_EQ(dst.Resampler(), 3);
  EXPECT_EQ(std::vector<TColor32>(dst.Pixels().begin(), dst.Pixels().end()),
            std::vector<TColor32>(src.Pixels().begin(), src.Pixels().end()));
  // The rectangle is cut to the 3 x 2 source, leaving columns 1 and 2 of row 1, so source (1, 1)
  // becomes (0, 0) of a 2 x 1 image.
  const TRaster32 part(src, TRect{1, 1, 10, 10});
  EXPECT_EQ(part.Width(), 2);
  EXPECT_EQ(part.Height(), 1);
  EXPECT_EQ(part.GetPixel(0, 0), src.GetPixel(1, 1));
}

TEST_F(Raster32Test, CopyDifferingByOnePixelDropsTheSurplusColumn) {
  const TRaster32 src = Numbered(3, 2);
  TRaster32 dst(4, 2);
  // Three columns into two would normally mean scaling; a difference of a single pixel is copied
  // one to one instead, so source column 2 is left out.
  ASSERT_TRUE(dst.Copy(src, TRect{0, 0, 3, 2}, TRect{0, 0, 2, 2}));
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(dst.GetPixel(0, y), src.GetPixel(0, y));
    EXPECT_EQ(dst.GetPixel(1, y), src.GetPixel(1, y));
    EXPECT_EQ(dst.GetPixel(2, y), 0u);
  }
  // One pixel wider destination: three columns copied, the fourth untouched.
  TRaster32 wide(4, 2);
  ASSERT_TRUE(wide.Copy(src, TRect{0, 0, 3, 2}, TRect{0, 0, 4, 2}));
  EXPECT_EQ(wide.GetPixel(2, 1), src.GetPixel(2, 1));
  EXPECT_EQ(wide.GetPixel(3, 1), 0u);
}

TEST_F(Raster32Test, CopyClipsBothRectanglesConsistently) {
  const TRaster32 src = Numbered(4, 4);
  TRaster32 dst(4, 4);
  // Cutting the target's first row and column must cut the source's as well: target (x, y) takes
  // source (x + 1, y + 1), and nothing reaches row or column 3.
  ASSERT_TRUE(dst.Copy(src, TRect{0, 0, 4, 4}, TRect{-1, -1, 3, 3}));
  EXPECT_EQ(dst.GetPixel(0, 0), src.GetPixel(1, 1));
  EXPECT_EQ(dst.GetPixel(2, 2), src.GetPixel(3, 3));
  EXPECT_EQ(dst.GetPixel(3, 3), 0u);

  TRaster32 dst2(4, 4);
  // The reverse case: source columns -2 and -1 do not exist, so target columns 0 and 1 stay
  // untouched and column x takes source column x - 2.
  ASSERT_TRUE(dst2.Copy(src, TRect{-2, 0, 2, 4}, TRect{0, 0, 4, 4}));
  EXPECT_EQ(dst2.GetPixel(0, 0), 0u);
  EXPECT_EQ(dst2.GetPixel(2, 0), src.GetPixel(0, 0));
  EXPECT_EQ(dst2.GetPixel(3, 3), src.GetPixel(1, 3));

  TRaster32 dst3(4, 4);
  // A source outside the image, a target outside it and an empty source each report false.
  EXPECT_FALSE(dst3.Copy(src, TRect{5, 5, 8, 8}, TRect{0, 0, 3, 3}));
  EXPECT_FALSE(dst3.Copy(src, TRect{0, 0, 2, 2}, TRect{4, 4, 6, 6}));
  EXPECT_FALSE(dst3.Copy(src, TRect{2, 0, 2, 2}, TRect{0, 0, 2, 2}));
  // Extreme rectangles: no overflow, no oversized scratch image, no error.
  EXPECT_FALSE(dst3.Copy(src, TRect{-2147483647, 0, 2147483647, 4}, TRect{0, 0, 4, 4}));
  EXPECT_FALSE(dst3.Copy(src, TRect{0, 0, 1, 1}, TRect{0, 0, 30000, 30000}));
  // The width here is 4294967294, more than a 32-bit int holds, so plain int subtraction would
  // overflow.
  EXPECT_FALSE(dst3.Copy(src, src.Bounds(), TRect{-2147483647, -2147483647, 2147483647, 2147483647}));
}

TEST_F(Raster32Test, OverlappingSelfCopyMatchesCopyFromSeparateImage) {
  TRaster32 img = Numbered(6, 6);
  const TRaster32 original = img;
  TRaster32 expected = img;
  ASSERT_TRUE(expected.Copy(original, TRect{0, 0, 4, 4}, TRect{1, 2, 5, 6}));
  // The block moves down two rows within the same image, so source row 0 lands on row 2, which is
  // itself still to be read. Copying from the top down without a buffer would spread rows 0 and 1
  // further.
  ASSERT_TRUE(img.Copy(img, TRect{0, 0, 4, 4}, TRect{1, 2, 5, 6}));
  EXPECT_EQ(std::vector<TColor32>(img.Pixels().begin(), img.Pixels().end()),
            std::vector<TColor32>(expected.Pixels().begin(), expected.Pixels().end()));
}

TEST_F(Raster32Test, CopyBlendWithLineAndPixelFunctions) {
  TRaster32 src(4, 3);
  src.Clear(0x80FF0000);
  TRaster32 dst(4, 3);
  dst.Clear(0xFF00FF00);
  // Whole-width rows go through the line function in one call.
  ASSERT_TRUE(dst.CopyBlend(src, src.Bounds(), dst.Bounds(), BlendOverLine));
  EXPECT_EQ(dst.GetPixel(3, 2), 0xFF807F00u);
  TRaster32 dst2(6, 3);
  dst2.Clear(0xFF00FF00);
  // Takes the single-pixel function, for a block narrower than both images; columns 1 and 4 beside
  // it must keep the old green.
  ASSERT_TRUE(dst2.CopyBlend(src, TRect{1, 1, 3, 3}, TRect{2, 0, 4, 2}, BlendOver));
  EXPECT_EQ(dst2.GetPixel(2, 0), 0xFF807F00u);
  EXPECT_EQ(dst2.GetPixel(1, 0), 0xFF00FF00u);
  EXPECT_EQ(dst2.GetPixel(4, 0), 0xFF00FF00u);
}

TEST_F(Raster32Test, CopyWithDifferentSizesScalesTheSource) {
  TRaster32 src(2, 2);
  // With a single colour the result does not depend on how the resampler weighs neighbours, so
  // only the placement is tested.
  src.Clear(0xFFFF0000);
  TRaster32 dst(6, 6);
  ASSERT_TRUE(dst.Copy(src, src.Bounds(), TRect{1, 1, 5, 5}));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool inside = x >= 1 && x < 5 && y >= 1 && y < 5;
      EXPECT_EQ(dst.GetPixel(x, y), inside ? 0xFFFF0000u : 0u) << x << "," << y;
    }
}

TEST_F(Raster32Test, SetRGBFormsTreatTransparentPixelsDifferently) {
  TRaster32 img(2, 1);
  img.SetPixel(0, 0, 0x00123456);
  img.SetPixel(1, 0, 0x80123456);
  // Taken before the first SetRGB, so that both forms start from the same pixels.
  TRaster32 copy = img;
  img.SetRGB(0x00FF8000);
  EXPECT_EQ(img.GetPixel(0, 0), 0u);
  EXPECT_EQ(img.GetPixel(1, 0), 0x80FF8000u);
  // With a rectangle, a transparent pixel takes the new colour and keeps alpha 0; without one it
  // becomes 0. In both forms the alpha of the argument is ignored.
  copy.SetRGB(0xFFFF8000, copy.Bounds());
  EXPECT_EQ(copy.GetPixel(0, 0), 0x00FF8000u);
  EXPECT_EQ(copy.GetPixel(1, 0), 0x80FF8000u);
}

TEST_F(Raster32Test, FullDesaturationGivesGreyAndKeepsBlackAndAlpha) {
  TRaster32 img(3, 1);
  img.SetPixel(0, 0, Color32(200, 200, 100, 50));
  img.SetPixel(1, 0, 0x80000000);
  img.SetPixel(2, 0, Color32(255, 200, 100, 50));
  // The grey is the midpoint of the highest and lowest channel, (200 + 50) / 2 = 125, not the mean
  // of all three, which would be about 117.
  img.Grayscale(TGrayscaleMode::gsmSaturation, 1);
  EXPECT_EQ(img.GetPixel(0, 0), Color32(200, 125, 125, 125));
  EXPECT_EQ(img.GetPixel(1, 0), 0x80000000u);
  EXPECT_EQ(img.GetPixel(2, 0), Color32(255, 125, 125, 125));
}

TEST_F(Raster32Test, HslConversionKeepsHueSectorsAndAlpha) {
  struct HslCase { TColor32 rgb; std::uint8_t hue, sat, lum; };
  // Hue runs over a byte, so green, a third of the way round, is 85. For C86432 (200, 100, 50) the
  // luminance is 250 / 2 = 125, the saturation 150 * 255 / 250 = 153 and the hue 50 / 150 / 6 of
  // 255, cut to 14.
  const HslCase cases[] = {
      {0xFFFF0000, 0, 255, 127}, {0xFF00FF00, 85, 255, 127}, {0x400000FF, 170, 255, 127},
      {0xFF808080, 0, 0, 128},   {0xFFC86432, 14, 153, 125},
  };
  for (const HslCase& c : cases) {
    const THsl h = RgbToHsl(c.rgb);
    EXPECT_EQ(h.hue, c.hue) << std::hex << c.rgb;
    EXPECT_EQ(h.sat, c.sat) << std::hex << c.rgb;
    EXPECT_EQ(h.lum, c.lum) << std::hex << c.rgb;
    EXPECT_EQ(h.alpha, AlphaOf(c.rgb));
    // The integer round trip stays within a few levels of the original.
    const TARGB back(HslToRgb(h)), orig(c.rgb);
    EXPECT_EQ(back.A, orig.A);
    EXPECT_NEAR(back.R, orig.R, 4);
    EXPECT_NEAR(back.G, orig.G, 4);
    EXPECT_NEAR(back.B, orig.B, 4);
  }
}

TEST_F(Raster32Test, BackgroundColourFlattensOntoOpaque) {
  TRaster32 img(2, 1);
  img.SetPixel(0, 0, 0x80FF0000);
  img.SetBackgroundColor(0xFF0000FF);
  EXPECT_EQ(img.GetPixel(0, 0), 0xFF80007Fu);
  EXPECT_EQ(img.GetPixel(1, 0), 0xFF0000FFu);  // transparent pixel: the background
}

TEST_F(Raster32Test, FlipVerticalReversesRows) {
  TRaster32 img = Numbered(2, 3);
  // Read before the flip, which works in place. The rows differ in red and green, so an unflipped
  // image would be noticed.
  const TColor32 top = img.GetPixel(1, 0), bottom = img.GetPixel(1, 2);
  img.FlipVertical();
  EXPECT_EQ(img.GetPixel(1, 0), bottom);
  EXPECT_EQ(img.GetPixel(1, 2), top);
}

TEST_F(Raster32Test, CopyToBufferBlendsPremultipliedOrCopies) {
  // Half-transparent red over a premultiplied half-transparent blue target.
  TRaster32 img(2, 2);
  img.Clear(0x80FF0000);
  std::vector<TColor32> target(9, 0x80000080);
  // Placed at column 1, row -1 of a 3 x 3 buffer, so only the image's bottom row lands, on indexes
  // 1 and 2. Alpha becomes 128 + 64 = 192 (C0).
  img.CopyToBuffer(target, 3, 3, 1, -1);
  // s = (128, 128, 0, 0) premultiplied; t*(255-128)/255 = 64 for 128.
  EXPECT_EQ(target[1], 0xC0800040u);
  EXPECT_EQ(target[2], 0xC0800040u);
  EXPECT_EQ(target[0], 0x80000080u);
  EXPECT_EQ(target[4], 0x80000080u);

  // Alpha 254 and 255 only: copied as they are (not premultiplied).
  TRaster32 opaque(1, 1);
  opaque.Clear(0xFE102030);
  std::vector<TColor32> t2(1, 0xFFFFFFFF);
  opaque.CopyToBuffer(t2, 1, 1, 0, 0);
  EXPECT_EQ(t2[0], 0xFE102030u);

  // Outside the buffer: nothing, and no access out of it.
  std::vector<TColor32> t3(4, 0);
  img.CopyToBuffer(t3, 2, 2, 5, 5);
  // The image is two pixels wide, so at column -2 it ends exactly where the buffer begins.
  img.CopyToBuffer(t3, 2, 2, -2, 0);
  EXPECT_EQ(t3, std::vector<TColor32>(4, 0));
}

}  // namespace
}  // namespace engine::raster
