#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GoldenImage.h"
#include <engine/vector/Rasterizer.h>
#include <engine/vector/Renderers.h>
#include <engine/vector/Stroke.h>

namespace engine::vector {
namespace {

using raster::TRaster32;

TPathD Star(TPointD c, double outer, double inner, int points) {
  TPathD star;
  for (int i = 0; i < points * 2; ++i) {
    const double r = i % 2 == 0 ? outer : inner;
    const double a = -std::numbers::pi / 2 + i * std::numbers::pi / points;
    star.push_back({c.X + r * std::cos(a), c.Y + r * std::sin(a)});
  }
  return star;
}

// Paths, fills through every renderer kind, strokes with each join and cap,
// and dashes, on a transparent 128 x 128 image.
TRaster32 RenderScene() {
  TRaster32 image(128, 128);
  TCustomRendererCache cache;

  TLinearGradientRenderer linear;
  linear.SetParameters({8, 0}, {120, 20}, 0xFFE03020, 0xFF2040E0, TGradientFillStyle::gfsClamp);
  linear.InsertColorStop(0.5, 0xFF40C040);
  FillPathsWith(image, {RoundedRectPath({6, 6, 122, 34}, {8, 8})}, TFillRule::frNonZero, &linear);

  TSvgRadialGradientRenderer radial;
  radial.SetParameters(TRect{8, 40, 56, 88}, TPoint{24, 56}, 0xFFFFF080, 0x40C06000,
                       TGradientFillStyle::gfsMirror);
  radial.InsertColorStop(0.6, 0xFFFF9000);
  FillPathsWith(image, {EllipsePath(TRectD{8, 40, 56, 88}, 1.0)}, TFillRule::frNonZero, &radial);

  // A self-intersecting star under both rules: the centre is a hole only for even-odd.
  const TPathD star = Star({88, 64}, 24, 9, 5);
  const TPathD pentagram = {star[0], star[4], star[8], star[2], star[6]};
  FillPaths(image, {pentagram}, TFillRule::frEvenOdd, 0xC08020C0, &cache);
  FillPaths(image, {TranslatePath(pentagram, 0, 0)}, TFillRule::frNonZero, 0x30000000, &cache);

  TRaster32 checker(4, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) checker.SetPixel(x, y, (x / 2 + y / 2) % 2 == 0 ? 0xFF303030 : 0xFFF0F0F0);
  }
  TImageRenderer pattern(TTileFillStyle::tfsRepeat, checker);
  pattern.SetOffset({64, 96});
  FillPathsWith(image, {RectanglePath(64.5, 96.5, 122.0, 122.0)}, TFillRule::frNonZero, &pattern);

  TColorRenderer blue(0xFF1030A0);
  const TPathD zigzag = MakePath({10, 100, 24, 116, 38, 98, 52, 118});
  StrokePaths(image, {zigzag}, 5, &blue, TJoinStyle::jsRound, TEndCap::ecRound, 0);
  TColorRenderer red(0xE0C02020);
  StrokePaths(image, {TranslatePath(zigzag, 0, -8)}, 2.5, &red, TJoinStyle::jsMiter, TEndCap::ecSquare, 4);
  TColorRenderer black(0xFF000000);
  StrokePaths(image, {RectanglePath(62.0, 94.0, 124.0, 124.0)}, 1.5, &black, TJoinStyle::jsMiter,
              TEndCap::ecPolygon, 4);

  std::vector<double> dashes{6, 3, 1, 3};
  double phase = 2;
  StrokeDashedPaths(image, {EllipsePath(TRectD{60, 38, 118, 92}, 1.0)}, dashes, &cache, TJoinStyle::jsRound,
                    TEndCap::ecPolygon, 0xFF006040, 2, phase);
  return image;
}

TEST(DrawingGoldenTest, SceneMatchesReference) {
  const TRaster32 image = RenderScene();
  // Coverage is truncated from double sums: a compiler that contracts or
  // reorders floating-point operations may move an alpha by one step, and
  // a blend by a step or two.
  constexpr int kChannelTolerance = 2;
  test::ExpectMatchesGolden(image, std::string(TEST_DATA_DIR) + "/golden/drawing/scene.png",
                            kChannelTolerance);
}

}  // namespace
}  // namespace engine::vector
