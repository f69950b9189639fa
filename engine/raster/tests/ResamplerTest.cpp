#include <gtest/gtest.h>

#include <random>
#include <vector>

#include <engine/Error.h>
#include <engine/raster/Resampler.h>

namespace engine::raster {
namespace {

using vector::IdentityMatrix;
using vector::MakeMatrix;

class ResamplerTest : public testing::Test {
protected:
  static void SetUpTestSuite() { InitRasterCore(); }
};

TRaster32 RandomImage(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  TRaster32 img(w, h);
  for (TColor32& p : img.Pixels()) p = rng() | 0xFF000000u;
  return img;
}

TEST_F(ResamplerTest, RegistryHoldsTheFourSamplersInOrder) {
  InitRasterCore();  // a second call changes nothing
  EXPECT_EQ(GetResamplerId("NearestNeighbor"), 1);
  EXPECT_EQ(GetResamplerId("Bilinear"), 2);
  EXPECT_EQ(GetResamplerId("HermiteBicubic"), 3);
  EXPECT_EQ(GetResamplerId("WeightedBilinear"), 4);
  EXPECT_EQ(FindResampler(3), &HermiteBicubic);
  EXPECT_EQ(FindResampler(0), nullptr);
  EXPECT_EQ(FindResampler(99), nullptr);
  EXPECT_EQ(DefaultResampler(), BilinearResampler());
  EXPECT_EQ(TRaster32(1, 1).Resampler(), BilinearResampler());
}

TEST_F(ResamplerTest, SmoothStepTableValues) {
  const auto& t = SmoothStepTable();
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[64], 37);
  EXPECT_EQ(t[128], 128);
  EXPECT_EQ(t[192], 218);
  EXPECT_EQ(t[255], 255);
}

TEST_F(ResamplerTest, WeightedColorSum) {
  TWeightedColorSum sum;
  sum.AddWeight(100);
  sum.Add(0x00FFFFFF, 100);
  EXPECT_EQ(sum.GetColor(), 0u);  // only transparent contributions
  sum.Reset();
  sum.Add(0xFFFF0000, 1);
  sum.Add(0xFF0000FF, 1);
  sum.AddWeight(2);
  // Alpha is the mean over all weight, colour the alpha-weighted mean.
  EXPECT_EQ(sum.GetColor(), 0x80800080u);
}

TEST_F(ResamplerTest, BilinearAtPixelCentresAndEdges) {
  TRaster32 img(4, 4);
  img.SetPixel(0, 2, 0xFF204060);
  img.SetPixel(2, 1, 0xFFA0B0C0);
  EXPECT_EQ(Bilinear(img, 2, 1), 0xFFA0B0C0u);
  // Within half a pixel before the image: the edge pixel unchanged.
  EXPECT_EQ(Bilinear(img, -0.25, 2), 0xFF204060u);
  // Further out: weight 0.75 transparent, 0.25 the pixel.
  EXPECT_EQ(Bilinear(img, -0.75, 2), 0x40204060u);
  EXPECT_EQ(Bilinear(img, -2, 2), 0u);
  // Between two pixels: the mean of transparent black and the colour.
  EXPECT_EQ(Bilinear(img, 2, 1.5), 0x80A0B0C0u);
  // The weighted form passes its weights through the smooth ramp: the same at
  // centres and midpoints, steeper in between (weights 191 and 64 become 217
  // and 37: alpha 255 * 217 / 254 = 218).
  EXPECT_EQ(WeightedBilinear(img, 2, 1), 0xFFA0B0C0u);
  EXPECT_EQ(WeightedBilinear(img, 2, 1.5), 0x80A0B0C0u);
  EXPECT_EQ(Bilinear(img, 2, 1.25), 0xBFA0B0C0u);
  EXPECT_EQ(WeightedBilinear(img, 2, 1.25), 0xDAA0B0C0u);
}

TEST_F(ResamplerTest, NearestNeighbourRoundsHalvesToEven) {
  const TRaster32 img = RandomImage(3, 3, 1);
  EXPECT_EQ(NearestNeighbor(img, 0.5, 0), img.GetPixel(0, 0));
  EXPECT_EQ(NearestNeighbor(img, 1.5, 2.4), img.GetPixel(2, 2));
  EXPECT_EQ(NearestNeighbor(img, 2.6, 0), 0u);
  EXPECT_EQ(NearestNeighbor(img, -0.6, 0), 0u);
}

TEST_F(ResamplerTest, BicubicReproducesPixelsAtTheirCentres) {
  const TRaster32 img = RandomImage(5, 4, 7);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(HermiteBicubic(img, x, y), img.GetPixel(x, y)) << x << "," << y;
}

TEST_F(ResamplerTest, BicubicInterpolatesAndFadesOutsideWithoutReadingPastTheImage) {
  TRaster32 ramp(6, 1);
  for (int x = 0; x < 6; ++x) ramp.SetPixel(x, 0, Color32(255, std::uint8_t(x * 40), 0, 0));
  // A linear ramp stays linear under Catmull-Rom.
  EXPECT_EQ(RedOf(HermiteBicubic(ramp, 2.5, 0)), 100);
  // Past the right edge the image fades to transparent; before the top-left it is 0.
  EXPECT_LT(AlphaOf(HermiteBicubic(ramp, 5.75, 0)), 255);
  EXPECT_EQ(HermiteBicubic(ramp, -40, -40), 0u);
  HermiteBicubic(ramp, 40, 0);  // far outside: any value, but no read past the pixels
  const TRaster32 one = RandomImage(1, 1, 3);
  EXPECT_EQ(HermiteBicubic(one, 0.2, 0.2), one.GetPixel(0, 0));
  for (double v : {-1e300, -3.0, -0.7, 0.7, 1.2, 1e300}) HermiteBicubic(one, v, v);
}

TEST_F(ResamplerTest, AreaDownsampleAveragesBlocksByAlpha) {
  TRaster32 img(100, 100);
  img.SetPixel(0, 0, 0xFFFF0000);
  img.SetPixel(1, 0, 0xFFFF0000);
  img.SetPixel(2, 0, 0xFF0000FF);
  img.SetPixel(3, 0, 0xFF0000FF);
  img.SetPixel(2, 1, 0xFF0000FF);
  img.SetPixel(3, 1, 0xFF0000FF);
  TRaster32 target;
  TPoint offset{5, 5};
  TransformImage(img, target, MakeMatrix(0.5, 0, 0, 0.5, 0, 0), offset);
  EXPECT_EQ(offset, (TPoint{0, 0}));
  ASSERT_EQ(target.Width(), 50);
  ASSERT_EQ(target.Height(), 50);
  EXPECT_EQ(target.GetPixel(0, 0), 0x80FF0000u);  // two red, two transparent
  EXPECT_EQ(target.GetPixel(1, 0), 0xFF0000FFu);
  EXPECT_EQ(target.GetPixel(2, 0), 0u);
}

TEST_F(ResamplerTest, AreaDownsampleCoversFractionalBoxes) {
  TRaster32 img(3, 1);
  img.Clear(0xFF000000);
  img.SetPixel(1, 0, 0xFFFFFFFF);
  TRaster32 target;
  AreaDownsampleTo(img, target, 2, 1);
  // Boxes of 1.5 pixels: the middle pixel counts half in each.
  EXPECT_EQ(target.GetPixel(0, 0), 0xFF555555u);
  EXPECT_EQ(target.GetPixel(1, 0), 0xFF555555u);
  AreaDownsample(img, target, 0.001, 0.001);
  EXPECT_EQ(target.Width(), 1);
  EXPECT_EQ(target.GetPixel(0, 0), 0xFF555555u);
}

TEST_F(ResamplerTest, MixedScaleGoesThroughTheResampler) {
  TRaster32 img(100, 100);
  img.Clear(0xFF00FF00);
  TRaster32 target;
  TPoint offset;
  TransformImage(img, target, MakeMatrix(0.5, 0, 0, 2, 0, 0), offset);
  EXPECT_EQ(target.Width(), 50);
  EXPECT_EQ(target.Height(), 200);
  EXPECT_EQ(target.GetPixel(25, 100), 0xFF00FF00u);
}

TEST_F(ResamplerTest, TranslationRoundsTheBoundsOutwards) {
  const TRaster32 img = RandomImage(8, 4, 5);
  TRaster32 target;
  TPoint offset;
  TransformImage(img, target, MakeMatrix(1, 0, 0, 1, 10.5, 0), offset);
  EXPECT_EQ(offset, (TPoint{10, 0}));
  EXPECT_EQ(target.Width(), 9);
  EXPECT_EQ(target.Height(), 4);
}

TEST_F(ResamplerTest, UntransformableCasesCopyTheImage) {
  const TRaster32 img = RandomImage(4, 3, 9);
  const std::vector<TColor32> original(img.Pixels().begin(), img.Pixels().end());
  const auto check = [&](const TMatrixD& m, int resampler) {
    TRaster32 target;
    target.SetResampler(resampler);
    TPoint offset{1, 1};
    TransformImage(img, target, m, offset);
    EXPECT_EQ(offset, (TPoint{0, 0}));
    EXPECT_EQ(std::vector<TColor32>(target.Pixels().begin(), target.Pixels().end()), original);
  };
  check(IdentityMatrix, BilinearResampler());
  check(MakeMatrix(2, 0, 0, 2, 0, 0), 0);   // never resampled
  check(MakeMatrix(2, 0, 0, 2, 0, 0), 77);  // not registered
  check(MakeMatrix(1, 1, 1, 1, 0, 0), BilinearResampler());  // singular
}

TEST_F(ResamplerTest, HugeTransformRaisesTheSizeError) {
  const TRaster32 img(10, 10);
  TRaster32 target;
  TPoint offset;
  EXPECT_THROW(TransformImage(img, target, MakeMatrix(5000, 0, 0, 1, 0, 0), offset), EEngineError);
}

TEST_F(ResamplerTest, NearestPixelResizeTakesLeadingColumns) {
  const TRaster32 img = RandomImage(3, 1, 11);
  TRaster32 target;
  NearestPixelResize(img, target, 2, 1);
  EXPECT_EQ(target.GetPixel(0, 0), img.GetPixel(0, 0));
  EXPECT_EQ(target.GetPixel(1, 0), img.GetPixel(1, 0));
}

TEST_F(ResamplerTest, ResizeAndScaleGiveTheRequestedSize) {
  TRaster32 img = RandomImage(10, 6, 13);
  TRaster32 target;
  int resizes = 0;
  target.SetOnResize([&](TRaster32&) { ++resizes; });
  for (int id : {NearestNeighborResampler(), BilinearResampler(), HermiteBicubicResampler(),
                 WeightedBilinearResampler(), 0}) {
    target.SetResampler(id);
    img.ResizeTo(target, 17, 5);
    EXPECT_EQ(target.Width(), 17);
    EXPECT_EQ(target.Height(), 5);
    img.ScaleTo(target, 1.0004);  // too close to 1 for a matrix scale, still a resize
    EXPECT_EQ(target.Width(), 10);
  }
  EXPECT_EQ(resizes, 5);  // the same-size copies notify a change, not a resize
  img.Scale(0.5);
  EXPECT_EQ(img.Width(), 5);
  EXPECT_EQ(img.Height(), 3);
  img.Scale(-1);
  EXPECT_EQ(img.Width(), 5);
  img.Resize(0, 4);
  EXPECT_TRUE(img.IsEmpty());
}

}  // namespace
}  // namespace engine::raster
