/*
 * Checks the pixel routines behind SVG filters on small rasters whose results can be worked out by
 * hand or compared with a second run. Blurs are tested through properties, namely variance,
 * symmetry, conserved weight, and equal pixels from the small and large image and from the vector
 * and plain passes. The colour, transfer, composite and copy tests compare exact 0xAARRGGBB
 * values, in which colours are straight, not multiplied by alpha. Several tests run a routine in
 * place or reuse its output in the next step, so the order of their calls matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include <engine/svg/FilterPixels.h>

namespace engine::svg {
namespace {

using engine::raster::AlphaOf;

TRaster32 Filled(int w, int h, TColor32 c) {
  TRaster32 img(w, h);
  img.Clear(c);
  return img;
}

TEST(BoxBlurRadiiTest, PassesAddUpToTheRequestedVariance) {
  for (double sigma : {0.5, 1.0, 2.0, 3.3, 10.0, 40.0, 160.0}) {
    SCOPED_TRACE(sigma);
    const std::vector<int> radii = BoxBlurRadii(sigma, 3);
    ASSERT_EQ(radii.size(), 3u);
    double variance = 0;
    // A box of width w = 2r + 1 has variance (w * w - 1) / 12, and the variances of successive
    // passes add. Radius 1 gives (9 - 1) / 12 = 2/3, so three such passes give 2, a deviation of
    // about 1.41.
    for (int r : radii) variance += ((2.0 * r + 1) * (2.0 * r + 1) - 1) / 12;
    // One box step of 2 pixels changes the variance by (r + 1) / 3.
    EXPECT_NEAR(std::sqrt(variance), sigma, 0.5 + sigma * 0.05);
    EXPECT_LE(radii.front(), radii.back());
  }
}

TEST(BoxGaussianBlurTest, LeavesThinRectanglesFlatImagesAndZeroDeviationAlone) {
  TRaster32 img(10, 10);
  img.SetPixel(4, 4, 0xFFFF0000);
  const TRaster32 before = img;
  // Right and bottom edges are exclusive, so this is row 4 alone. The red pixel lies in this strip
  // and in the next one, so a blur along either would show.
  BoxGaussianBlur(img, {0, 4, 10, 5}, 3, 2);  // one pixel high
  BoxGaussianBlur(img, {4, 0, 5, 10}, 3, 2);  // one pixel wide
  BoxGaussianBlur(img, img.Bounds(), 0, 2);
  EXPECT_TRUE(std::equal(img.Pixels().begin(), img.Pixels().end(), before.Pixels().begin()));

  TRaster32 flat = Filled(40, 30, 0xFF336699);
  // Windows are cut off at the image's edges here. Exact equality requires averaging over the
  // covered part only: counting outside pixels as transparent would lower the alpha near the
  // border.
  BoxGaussianBlur(flat, flat.Bounds(), 40, 2);  // window far wider than the image
  for (TColor32 c : flat.Pixels()) ASSERT_EQ(c, 0xFF336699u);
}

TEST(BoxGaussianBlurTest, SpreadsAPointSymmetricallyKeepingItsColourAndItsWeight) {
  TRaster32 img(41, 41);
  // Columns and rows 18 to 22 are centred on 20, as are the image and the blurred rectangle. That
  // is why pixel x must equal pixel 40 - x below.
  img.FillRect({18, 18, 23, 23}, 0xFFFF0000);  // 25 opaque red pixels
  BoxGaussianBlur(img, {1, 1, 40, 40}, 3, 2);
  EXPECT_EQ(img.Pixel(0, 0), 0u);  // outside the rectangle: untouched
  long total = 0;
  for (int y = 0; y < 41; ++y)
    for (int x = 0; x < 41; ++x) {
      const TColor32 c = img.Pixel(x, y);
      total += AlphaOf(c);
      // Transparent neighbours do not darken the colour.
      if (AlphaOf(c) > 0) {
        ASSERT_EQ(c & 0xFFFFFF, 0xFF0000u) << x << "," << y;
      }
      ASSERT_EQ(c, img.Pixel(40 - x, y));
      ASSERT_EQ(c, img.Pixel(x, 40 - y));
    }
  // Blurring spreads alpha without creating or losing it. The sum stays near 25 * 255 = 6375, with
  // 3 percent allowed for rounding in each pixel.
  EXPECT_NEAR(double(total), 25 * 255.0, 25 * 255.0 * 0.03);
  EXPECT_LT(AlphaOf(img.Pixel(20, 20)), 255);
  EXPECT_GT(AlphaOf(img.Pixel(20, 26)), 0);
  // Row 35 is 13 rows below the square's last row, beyond the reach of two passes at deviation 3.
  // Row 26, only 4 below, must still receive some alpha.
  EXPECT_EQ(AlphaOf(img.Pixel(20, 35)), 0);
}

TEST(BoxGaussianBlurTest, LargeImagesBlurOnThreadsWithTheSamePixels) {
  // Random translucent pixels in a 40 x 40 square with transparent margins wider
  // than the blur reaches: blurred alone in a small image (one thread) and at
  // several places of a large one (rows in groups and columns in stripes on
  // several threads, the square across their boundaries), the pixels agree.
  std::srand(5);
  TRaster32 patch(120, 120);
  for (int y = 40; y < 80; ++y)
    for (int x = 40; x < 80; ++x) {
      const TColor32 a = TColor32(std::rand() % 256);
      patch.SetPixel(x, y, (a << 24) | (TColor32(std::rand()) & 0xFFFFFF));
    }
  TRaster32 large(700, 500);
  // The copies are 120 pixels wide and high, fit into 700 x 500 (575 + 120 = 695, 361 + 120 = 481)
  // and do not overlap.
  const int places[][2] = {{0, 0}, {300, 200}, {575, 361}};
  for (const auto& at : places)
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 120; ++x) large.SetPixel(at[0] + x, at[1] + y, patch.Pixel(x, y));
  BoxGaussianBlur(patch, patch.Bounds(), 5, 2);
  BoxGaussianBlur(large, large.Bounds(), 5, 2);
  EXPECT_NE(patch.Pixel(60, 60), 0u);
  // If the blur reached the patch's border, edge handling would differ from that in the large
  // image, and a mismatch would no longer point to the threads.
  EXPECT_EQ(patch.Pixel(20, 60), 0u);  // the margin is wide enough
  for (const auto& at : places) {
    SCOPED_TRACE(testing::Message() << "square at " << at[0] << "," << at[1]);
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 120; ++x) ASSERT_EQ(large.Pixel(at[0] + x, at[1] + y), patch.Pixel(x, y)) << x << "," << y;
  }
}

// The vector passes against the plain ones on seeded random pixels: widths
// that leave 1 to 3 columns after the groups of four, lines shorter than the
// window, transparent stretches (windows summing to nothing), opaque and
// nearly transparent pixels, and an image large enough for threads.
struct TBlurCase {
  const char* name;
  int width, height;
  double stdDev;
  int transparentPercent;
};
// Leftover columns: 37 = 9 * 4 + 1, 150 = 37 * 4 + 2, and 3 has no full group. The names become
// test names, so they must be unique and made of letters and digits.
constexpr TBlurCase kBlurCases[] = {
    {"Tiny", 3, 2, 0.7, 0},          {"OddWidths", 37, 23, 2.5, 20},
    {"WindowPastTheEdges", 9, 6, 30, 10}, {"MostlyTransparent", 64, 50, 4, 90},
    {"Threads", 301, 203, 6, 30},    {"WideWindow", 150, 11, 400, 0},
};
class BoxBlurVectorTest : public testing::TestWithParam<TBlurCase> {};
TEST_P(BoxBlurVectorTest, MatchesThePlainPasses) {
  const TBlurCase& c = GetParam();
  std::srand(11);
  TRaster32 img(c.width, c.height);
  for (TColor32& p : img.Pixels()) {
    const int kind = std::rand() % 100;
    // The tests run in order, on one draw from 0 to 99. At 30 percent, 12 gives alpha 0, 35 gives
    // 255 (7 is tried before 5), 40 gives 1 and 41 a random alpha.
    const TColor32 a = kind < c.transparentPercent ? 0 : kind % 7 == 0 ? 255 : kind % 5 == 0 ? 1 : TColor32(std::rand() % 256);
    p = (a << 24) | (TColor32(std::rand()) & 0xFFFFFF);
  }
  // Copied before the blur, which overwrites its input; both versions must start from the same
  // pixels.
  TRaster32 plain = img;
  BoxGaussianBlur(img, img.Bounds(), c.stdDev, 2);
  BoxGaussianBlurPlain(plain, plain.Bounds(), c.stdDev, 2);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) ASSERT_EQ(img.Pixel(x, y), plain.Pixel(x, y)) << x << "," << y;
}
INSTANTIATE_TEST_SUITE_P(Cases, BoxBlurVectorTest, testing::ValuesIn(kBlurCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ColorMatrixTest, SignedCoefficientsInvertAndResultsClamp) {
  TRaster32 img = Filled(3, 1, 0xFF0A141E);
  img.SetPixel(1, 0, 0x80FFFFFF);
  img.SetPixel(2, 0, 0);
  // Four rows, for red, green, blue and alpha, each with four factors and an offset in which 1
  // means 255. Red 10 becomes 255 - 10 = 245, or 0xF5.
  const double invert[20] = {-1, 0, 0, 0, 1, 0, -1, 0, 0, 1, 0, 0, -1, 0, 1, 0, 0, 0, 1, 0};
  TRaster32 out(3, 1);
  ColorMatrix(img, out, invert);
  EXPECT_EQ(out.Pixel(0, 0), 0xFFF5EBE1u);
  EXPECT_EQ(out.Pixel(1, 0), 0x80000000u);
  EXPECT_EQ(out.Pixel(2, 0), 0u);  // stays transparent black, not transparent white

  const double boost[20] = {2, 0, 0, 0, 0, 0, 0, 0, 0, -0.5, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
  ColorMatrix(img, img, boost);  // in place
  // Red doubles from 10 to 20, green is -0.5 and clamps to 0, blue stays 30. In the next pixel red
  // would be 510 and clamps to 255.
  EXPECT_EQ(img.Pixel(0, 0), 0xFF14001Eu);
  EXPECT_EQ(img.Pixel(1, 0), 0x80FF00FFu);

  const TRaster32 before = img;
  // Applying the inversion here would turn 0xFF14001E into 0xFFEBFFE1.
  ColorMatrix(before, img, std::span<const double>(invert, 19));  // too few values
  EXPECT_EQ(img.Pixel(0, 0), before.Pixel(0, 0));
}

TEST(TransferTableTest, TableDiscreteLinearAndTheUnfilledEntries) {
  // Seven values: six segments of 42 entries reach entry 252; 253..255 take the last value.
  const double seven[] = {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.2};
  const auto table = BuildTransferTable(TFuncType::ftTable, seven, 1, 0);
  ASSERT_TRUE(table);
  EXPECT_EQ((*table)[0], 0);
  // 0.05 * 255 = 12.75 rounds to 13; entry 42 holds 0.1 * 255 = 25.5, rounded to 26.
  EXPECT_EQ((*table)[21], 13);  // halfway along the first segment: 0.05
  EXPECT_EQ((*table)[42], 26);
  EXPECT_EQ((*table)[252], 51);
  EXPECT_EQ((*table)[253], 51);
  EXPECT_EQ((*table)[255], 51);

  const double six[] = {0, 0.2, 0.4, 0.6, 0.8, 1};
  const auto discrete = BuildTransferTable(TFuncType::ftDiscrete, six, 1, 0);
  ASSERT_TRUE(discrete);
  // Discrete values are held, not blended: entry 41 still has the first value, while 43 has the
  // second, 0.2 * 255 = 51.
  EXPECT_EQ((*discrete)[41], 0);
  EXPECT_EQ((*discrete)[43], 51);
  EXPECT_EQ((*discrete)[252], 255);
  EXPECT_EQ((*discrete)[255], 255);

  const auto linear = BuildTransferTable(TFuncType::ftLinear, {}, 0.5, 0.25);
  ASSERT_TRUE(linear);
  // Slope 0.5 and intercept 0.25: 100 * 0.5 + 0.25 * 255 = 113.75, rounded to 114.
  EXPECT_EQ((*linear)[100], 114);
  EXPECT_EQ((*linear)[255], 191);
  EXPECT_EQ((*BuildTransferTable(TFuncType::ftLinear, {}, -1, 1))[0], 255);

  // One value spans no segment, so there is no table. Identity and gamma yield none even with
  // usable values.
  EXPECT_FALSE(BuildTransferTable(TFuncType::ftTable, std::span<const double>(six, 1), 1, 0));
  EXPECT_FALSE(BuildTransferTable(TFuncType::ftDiscrete, {}, 1, 0));
  EXPECT_FALSE(BuildTransferTable(TFuncType::ftIdentity, six, 1, 0));
  EXPECT_FALSE(BuildTransferTable(TFuncType::ftGamma, six, 1, 0));
}

TEST(ComponentTransferTest, OnlyChannelsWithTablesChange) {
  const TRaster32 img = Filled(1, 1, 0x80102030);
  std::array<std::optional<TTransferTable>, 4> tables;
  tables[1] = BuildTransferTable(TFuncType::ftLinear, {}, 0, 1);     // green := 255
  // 128 * 2 = 256 clamps to 255. Red and blue have no table and keep their straight values
  // although alpha changes.
  tables[3] = BuildTransferTable(TFuncType::ftLinear, {}, 2, 0);     // alpha doubled
  TRaster32 out(1, 1);
  ComponentTransfer(img, out, tables);
  EXPECT_EQ(out.Pixel(0, 0), 0xFF10FF30u);
}

TEST(CompositeTest, OperatorsOnOpaqueAndHalfTransparentPixels) {
  const TRaster32 red = Filled(1, 1, 0xFFFF0000);
  const TRaster32 halfBlue = Filled(1, 1, 0x800000FF);
  const TRaster32 none = Filled(1, 1, 0);
  struct TCase {
    TCompositeOp op;
    const TRaster32* in1;
    const TRaster32* in2;
    TColor32 expected;
  };
  // in1 is the upper picture. Half blue over red keeps 255 - 128 = 127 (0x7F) of the red and adds
  // 128 (0x80) of blue.
  const TCase cases[] = {
      {TCompositeOp::coOver, &halfBlue, &red, 0xFF7F0080},
      {TCompositeOp::coOver, &none, &red, 0xFFFF0000},
      {TCompositeOp::coIn, &red, &halfBlue, 0x80FF0000},
      {TCompositeOp::coIn, &red, &none, 0},
      {TCompositeOp::coOut, &red, &halfBlue, 0x7FFF0000},
      {TCompositeOp::coOut, &red, &red, 0},
      {TCompositeOp::coAtop, &halfBlue, &red, 0xFF7F0080},
      {TCompositeOp::coAtop, &red, &halfBlue, 0x80FF0000},
      {TCompositeOp::coXOR, &red, &red, 0},
      {TCompositeOp::coXOR, &red, &none, 0xFFFF0000},
  };
  const std::array<double, 4> noK{ValueUnset, ValueUnset, ValueUnset, ValueUnset};
  for (const TCase& c : cases) {
    TRaster32 out(1, 1);
    Composite(*c.in1, *c.in2, out, c.op, noK);
    EXPECT_EQ(out.Pixel(0, 0), c.expected) << int(c.op);
  }
}

TEST(CompositeTest, ArithmeticTakesMissingKAsZeroAndKeepsNegativeK) {
  const TRaster32 a = Filled(1, 1, 0xFFC08040);
  const TRaster32 b = Filled(1, 1, 0xFF4080C0);
  TRaster32 out(1, 1);
  Composite(a, b, out, TCompositeOp::coArithmetic, {ValueUnset, 0.5, 0.5, ValueUnset});  // no k4
  EXPECT_EQ(out.Pixel(0, 0), 0xFF808080u);
  // A negative k subtracts (alpha too); colours stay within their alpha.
  Composite(a, b, out, TCompositeOp::coArithmetic, {0, 1, -0.5, 0});
  // Alpha is 255 - 127.5, about 128. On colours multiplied by alpha, red is 192 - 32 = 160,
  // limited to alpha and so full; green is 128 - 64 = 64, half of alpha; blue is 64 - 96, clamped
  // to 0.
  EXPECT_EQ(out.Pixel(0, 0), 0x80FF8000u);
  Composite(a, b, out, TCompositeOp::coArithmetic, {0, 1, -1, 0});
  EXPECT_EQ(out.Pixel(0, 0), 0u);
  Composite(a, b, out, TCompositeOp::coArithmetic, {ValueUnset, ValueUnset, ValueUnset, ValueUnset});
  EXPECT_EQ(out.Pixel(0, 0), 0u);
  Composite(a, b, out, TCompositeOp::coArithmetic, {0, 0, 0, 1});
  // k4 is added to all four channels, alpha included, which gives opaque white.
  EXPECT_EQ(out.Pixel(0, 0), 0xFFFFFFFFu);
}

TEST(FilterPixelsTest, FloodOffsetAndShadowColour) {
  TRaster32 img = Filled(6, 4, 0xFF0000FF);
  // The rectangle reaches below the image and is clipped to rows 1 to 3. The flood replaces pixels
  // instead of blending over the blue.
  Flood(img, {1, 1, 3, 9}, 0x8000FF00);
  EXPECT_EQ(img.Pixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(img.Pixel(2, 3), 0x8000FF00u);

  TRaster32 dot(6, 4);
  dot.SetPixel(1, 1, 0xFFFF0000);
  OffsetImage(dot, dot, 3, 2);  // in place
  EXPECT_EQ(dot.Pixel(4, 3), 0xFFFF0000u);
  EXPECT_EQ(dot.Pixel(1, 1), 0u);
  OffsetImage(dot, dot, -100, 0);  // moved out entirely
  for (TColor32 c : dot.Pixels()) ASSERT_EQ(c, 0u);

  TRaster32 shadow(6, 4);
  ShadowColor(img, shadow, 0x80102030);
  EXPECT_EQ(shadow.Pixel(0, 0), 0x80102030u);
  // The shadow's alpha is scaled by the source's, here the flooded 0x80: 128 * 128 / 255 = 64, or
  // 0x40. The source's colour is dropped.
  EXPECT_EQ(shadow.Pixel(2, 3), 0x40102030u);

  TRaster32 alpha(6, 4);
  // With true, only alpha is copied and the colour becomes black.
  CopyImage(img, alpha, true);
  EXPECT_EQ(alpha.Pixel(2, 3), 0x80000000u);
}

}  // namespace
}  // namespace engine::svg
