#include <engine/vector/MappedRenderers.h>

#include <cmath>

#include <gtest/gtest.h>

#include <engine/vector/Rasterizer.h>

namespace engine::vector {
namespace {

using raster::TColor32;
using raster::TRaster32;

constexpr TColor32 kRed = 0xFFFF0000;
constexpr TColor32 kBlue = 0xFF0000FF;

int Channel(TColor32 c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

void FillAll(TRaster32& image, TCustomRenderer& renderer) {
  FillPathsWith(image, {RectanglePath(0.0, 0.0, image.Width(), image.Height())},
                TFillRule::frNonZero, &renderer);
}

TEST(MappedLinearGradientTest, PositionFollowsTheMappedAxis) {
  TMappedLinearGradientRenderer r;
  ASSERT_TRUE(r.SetGeometry({0, 0}, {10, 0}, IdentityMatrix));
  EXPECT_NEAR(r.PositionAt({5, 7}), 0.5, 1e-12);
  // Skewed: x' = x + y. Lines of equal colour are the images of vertical
  // lines, slanted on the device.
  ASSERT_TRUE(r.SetGeometry({0, 0}, {10, 0}, MakeMatrix(1, 0, 1, 1, 0, 0)));
  EXPECT_NEAR(r.PositionAt({5, 0}), 0.5, 1e-12);
  EXPECT_NEAR(r.PositionAt({10, 5}), 0.5, 1e-12);
  // Scaled by 4 and moved: the end lands at device x = 42.
  ASSERT_TRUE(r.SetGeometry({0, 0}, {10, 0}, MakeMatrix(4, 0, 0, 4, 2, 0)));
  EXPECT_NEAR(r.PositionAt({42, 3}), 1, 1e-12);
}

TEST(MappedLinearGradientTest, PixelCentresAndSpreadAndNoLength) {
  struct Case {
    TGradientFillStyle style;
    int x;
    int blue;  // blue channel at pixel x of a red-blue gradient over 0 .. 8
  } cases[] = {
      {TGradientFillStyle::gfsClamp, 0, 16},   // centre 0.5: 1/16
      {TGradientFillStyle::gfsClamp, 7, 239},
      {TGradientFillStyle::gfsClamp, 12, 255},
      {TGradientFillStyle::gfsRepeat, 12, 143},  // 12.5 / 8 = 1.5625
      {TGradientFillStyle::gfsMirror, 12, 112},
  };
  for (const Case& c : cases) {
    TRaster32 image(16, 1);
    TMappedLinearGradientRenderer r;
    r.SetParameters(kRed, kBlue, c.style);
    ASSERT_TRUE(r.SetGeometry({0, 0}, {8, 0}, IdentityMatrix));
    FillAll(image, r);
    EXPECT_NEAR(Channel(image.Pixel(c.x, 0), 0), c.blue, 2) << c.x;
  }
  TRaster32 image(4, 1);
  TMappedLinearGradientRenderer r;
  r.SetParameters(kRed, kBlue);
  ASSERT_TRUE(r.SetGeometry({2, 0}, {2, 0}, IdentityMatrix));
  FillAll(image, r);
  EXPECT_EQ(image.Pixel(0, 0), kBlue);
}

TEST(MappedRadialGradientTest, PositionIsDistanceOverRadiusFromACentredFocus) {
  TMappedRadialGradientRenderer r;
  ASSERT_TRUE(r.SetGeometry({10, 10}, 10, {10, 10}, IdentityMatrix));
  EXPECT_DOUBLE_EQ(r.PositionAt({10, 10}), 0);
  EXPECT_NEAR(r.PositionAt({15, 10}), 0.5, 1e-12);
  EXPECT_NEAR(r.PositionAt({10, 0}), 1, 1e-12);
  EXPECT_NEAR(r.PositionAt({30, 10}), 2, 1e-12);
}

TEST(MappedRadialGradientTest, OffCentreFocusReachesOneOnTheCircle) {
  TMappedRadialGradientRenderer r;
  ASSERT_TRUE(r.SetGeometry({0, 0}, 10, {5, 0}, IdentityMatrix));
  for (const double angle : {0.0, 1.0, 2.0, 3.0, 4.5}) {
    EXPECT_NEAR(r.PositionAt({10 * std::cos(angle), 10 * std::sin(angle)}), 1, 1e-9) << angle;
  }
  EXPECT_NEAR(r.PositionAt({7.5, 0}), 0.5, 1e-12);
  // A focus outside the circle is moved inside: still finite everywhere.
  ASSERT_TRUE(r.SetGeometry({0, 0}, 10, {50, 0}, IdentityMatrix));
  EXPECT_TRUE(std::isfinite(r.PositionAt({-10, 3})));
}

TEST(MappedRadialGradientTest, SpreadModesAndMatrixOfTheCircle) {
  // A circle of radius 1 stretched to an ellipse 8 wide and 2 high.
  const TMatrixD toDevice = MakeMatrix(8, 0, 0, 2, 8, 2.5);
  struct Case {
    TGradientFillStyle style;
    int x, y;  // positions: hypot((x + 0.5 - 8) / 8, (y + 0.5 - 2.5) / 2)
    TColor32 expected;
  } cases[] = {
      {TGradientFillStyle::gfsClamp, 15, 2, 0xFF1000EF},   // 0.9375
      {TGradientFillStyle::gfsClamp, 0, 0, kBlue},         // 1.37: outside, last stop
      {TGradientFillStyle::gfsRepeat, 0, 0, 0xFFA1005E},   // 0.37
      {TGradientFillStyle::gfsMirror, 0, 0, 0xFF5E00A1},   // 0.63
  };
  for (const Case& c : cases) {
    TRaster32 image(16, 4);
    TMappedRadialGradientRenderer r;
    r.SetParameters(kRed, kBlue, c.style);
    ASSERT_TRUE(r.SetGeometry({0, 0}, 1, {0, 0}, toDevice));
    FillAll(image, r);
    const TColor32 got = image.Pixel(c.x, c.y);
    EXPECT_NEAR(Channel(got, 16), Channel(c.expected, 16), 3) << c.x << "," << c.y;
    EXPECT_NEAR(Channel(got, 0), Channel(c.expected, 0), 3) << c.x << "," << c.y;
  }
  // The vertical axis is four times shorter: the centre of row 1 lies half
  // a unit above the centre.
  TRaster32 image(16, 4);
  TMappedRadialGradientRenderer r;
  r.SetParameters(kRed, kBlue);
  ASSERT_TRUE(r.SetGeometry({0, 0}, 1, {0, 0}, toDevice));
  FillAll(image, r);
  EXPECT_NEAR(Channel(image.Pixel(8, 1), 0), 255 * 0.504, 3);
}

TEST(MappedRadialGradientTest, ZeroRadiusPaintsTheLastColour) {
  TRaster32 image(4, 4);
  TMappedRadialGradientRenderer r;
  r.SetParameters(kRed, kBlue);
  ASSERT_TRUE(r.SetGeometry({2, 2}, 0, {2, 2}, IdentityMatrix));
  FillAll(image, r);
  EXPECT_EQ(image.Pixel(2, 2), kBlue);
  EXPECT_FALSE(r.SetGeometry({2, 2}, 1, {2, 2}, MakeMatrix(0, 0, 0, 0, 0, 0)));
  EXPECT_FALSE(r.BeginRender(image));
}

TEST(MappedImageRendererTest, PixelAlignedTileIsCopiedExactly) {
  TRaster32 tile(2, 2);
  tile.SetPixel(0, 0, kRed);
  tile.SetPixel(1, 1, 0x80FF0000);
  TMappedImageRenderer r;
  ASSERT_TRUE(r.SetTile(tile, MakeMatrix(1, 0, 0, 1, 1, 0)));  // starts at x = 1
  TRaster32 image(5, 3);
  FillAll(image, r);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(image.Pixel(x, y), tile.Pixel(((x - 1) % 2 + 2) % 2, y % 2)) << x << "," << y;
    }
  }
}

TEST(MappedImageRendererTest, RotatedTileFollowsTheRotation) {
  // A 2 x 1 tile (red, blue) turned by 90 degrees: columns become rows.
  TRaster32 tile(2, 1);
  tile.SetPixel(0, 0, kRed);
  tile.SetPixel(1, 0, kBlue);
  TMappedImageRenderer r;
  ASSERT_TRUE(r.SetTile(tile, MakeMatrix(0, 1, -1, 0, 4, 0)));
  TRaster32 image(4, 4);
  FillAll(image, r);
  EXPECT_EQ(image.Pixel(0, 0), kRed);
  EXPECT_EQ(image.Pixel(3, 1), kBlue);
  EXPECT_EQ(image.Pixel(1, 2), kRed);
  // Half a pixel between red and transparent keeps the colour (premultiplied
  // interpolation) and halves the alpha.
  TRaster32 half(2, 1);
  half.SetPixel(0, 0, kRed);
  ASSERT_TRUE(r.SetTile(half, MakeMatrix(1, 0, 0, 1, 0.5, 0)));
  TRaster32 image2(2, 1);
  FillAll(image2, r);
  EXPECT_EQ(image2.Pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_NEAR(raster::AlphaOf(image2.Pixel(0, 0)), 128, 1);
}

}  // namespace
}  // namespace engine::vector
