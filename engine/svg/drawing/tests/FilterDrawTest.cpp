// Filters and embedded pictures in whole documents: exact pixels where the
// drawing rules fix them.

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <engine/raster/Raster32.h>
#include <engine/svg/EngineStartup.h>
#include <engine/svg/SvgReader.h>

#include <PictureFixtures.h>

#include "SvgReaderTestSupport.h"

namespace engine::svg {
namespace {

using raster::AlphaOf;
using raster::TColor32;
using raster::TRaster32;
using testing_support::Load;
using testing_support::Render;

TRaster32 RenderDoc(const std::string& body, const char* viewBox = "0 0 40 40") {
  auto r = Load(std::string("<svg xmlns='http://www.w3.org/2000/svg' viewBox='") + viewBox + "'>" + body +
                "</svg>");
  return Render(*r);
}

TRaster32 RenderScaled(const std::string& body, int size) {
  auto r = Load("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 40 40'>" + body + "</svg>");
  TRaster32 img(size, size);
  r->DrawImage(img, true);
  return img;
}

// ---- Filters ----------------------------------------------------------------------------------

TEST(FilterDrawTest, OffsetMovesByTheScaledDistanceAndLeavesTransparency) {
  // Drawn at twice the size: dx 5 moves 10 pixels.
  const TRaster32 img = RenderScaled(
      "<filter id='f' x='0' y='0' width='2' height='1'><feOffset dx='5'/></filter>"
      "<rect x='10' y='10' width='10' height='10' fill='#ff0000' filter='url(#f)'/>",
      80);
  EXPECT_EQ(img.Pixel(21, 30), 0u);            // where the rectangle began
  EXPECT_EQ(img.Pixel(29, 30), 0u);
  EXPECT_EQ(img.Pixel(30, 30), 0xFFFF0000u);   // pixels 20..39, moved by 10
  EXPECT_EQ(img.Pixel(49, 30), 0xFFFF0000u);
  EXPECT_EQ(img.Pixel(50, 30), 0u);
}

TEST(FilterDrawTest, PrimitivesWithoutResultFeedTheNextOne) {
  // The inversion works on the moved picture, not on the source.
  const TRaster32 img = RenderDoc(
      "<filter id='f' x='0' y='0' width='2' height='1'><feOffset dx='10'/>"
      "<feColorMatrix values='-1 0 0 0 1  0 -1 0 0 1  0 0 -1 0 1  0 0 0 1 0'/></filter>"
      "<rect x='5' y='5' width='10' height='10' fill='#ff0000' filter='url(#f)'/>");
  EXPECT_EQ(img.Pixel(8, 8), 0u);
  EXPECT_EQ(img.Pixel(18, 8), 0xFF00FFFFu);
}

TEST(FilterDrawTest, NamedResultsAndTheStandardInputs) {
  // SourceAlpha in black, moved; the source over it; a result read twice.
  const TRaster32 img = RenderDoc(
      "<filter id='f' x='0' y='0' width='2' height='2'>"
      "<feOffset in='SourceAlpha' dx='4' dy='4' result='shadow'/>"
      "<feFlood flood-color='#0000ff' result='blue'/>"
      "<feComposite in='blue' in2='shadow' operator='in' result='blueShadow'/>"
      "<feMerge><feMergeNode in='blueShadow'/><feMergeNode in='SourceGraphic'/></feMerge></filter>"
      "<rect x='5' y='5' width='10' height='10' fill='#ff0000' filter='url(#f)'/>");
  EXPECT_EQ(img.Pixel(7, 7), 0xFFFF0000u);
  EXPECT_EQ(img.Pixel(17, 17), 0xFF0000FFu);
  EXPECT_EQ(img.Pixel(7, 17), 0u);
}

TEST(FilterDrawTest, ArithmeticWithoutK4AndFloodDefaultColour) {
  const TRaster32 img = RenderDoc(
      "<filter id='k' x='0' y='0' width='1' height='1'>"
      "<feFlood flood-color='#ffffff' result='white'/>"
      "<feComposite in='SourceGraphic' in2='white' operator='arithmetic' k2='0.5' k3='0.5'/></filter>"
      "<filter id='black' x='0' y='0' width='1' height='1'><feFlood/></filter>"
      "<rect x='0' y='0' width='10' height='10' fill='#000000' filter='url(#k)'/>"
      "<rect x='20' y='0' width='10' height='10' fill='#ff0000' filter='url(#black)'/>");
  EXPECT_EQ(img.Pixel(5, 5), 0xFF808080u);   // half black, half white; k4 counts as 0
  EXPECT_EQ(img.Pixel(25, 5), 0xFF000000u);  // feFlood's colour defaults to opaque black
}

TEST(FilterDrawTest, BlurRegionGrowthIsCappedAtAFifthOfTheShape) {
  // stdDeviation 4 would reach 12 units; the 20 x 20 shape grows by 4 per side.
  const TRaster32 img = RenderDoc(
      "<filter id='b'><feGaussianBlur stdDeviation='4'/></filter>"
      "<rect x='10' y='10' width='20' height='20' fill='#00ff00' filter='url(#b)'/>");
  EXPECT_GT(AlphaOf(img.Pixel(7, 20)), 0);
  EXPECT_EQ(img.Pixel(5, 20), 0u);
  EXPECT_EQ(img.Pixel(20, 5), 0u);
  EXPECT_EQ(img.Pixel(35, 20), 0u);
  EXPECT_GT(AlphaOf(img.Pixel(32, 20)), 0);
  EXPECT_LT(AlphaOf(img.Pixel(11, 20)), 255);
}

TEST(FilterDrawTest, GroupFilterWorksOnTheGroupsLayer) {
  // Halving the alpha of the group's layer: the overlap is as light as the rest.
  const TRaster32 img = RenderDoc(
      "<filter id='half' x='0' y='0' width='1' height='1'>"
      "<feColorMatrix values='1 0 0 0 0  0 1 0 0 0  0 0 1 0 0  0 0 0 0.5 0'/></filter>"
      "<g filter='url(#half)'><rect x='0' y='0' width='20' height='10' fill='#0000ff'/>"
      "<rect x='10' y='0' width='20' height='10' fill='#0000ff'/></g>");
  EXPECT_EQ(img.Pixel(5, 5), img.Pixel(15, 5));
  EXPECT_EQ(AlphaOf(img.Pixel(15, 5)), 128);
}

TEST(FilterDrawTest, NestedGroupsWithEffectsWalkTheirContentOnce) {
  // Each group with effects computes its content's bounds; a level that
  // walked them twice (a filter without primitives, inherited by every
  // nested viewport; a clip path with a mask) doubled the work per level,
  // 2^40 walks here. The content is drawn as without the effects.
  struct TCase {
    const char* name;
    std::string defs, open, close;
  };
  std::string nestedSvgs, closeSvgs, clippedGroups, closeGroups;
  for (int i = 0; i < 40; ++i) {
    nestedSvgs += "<svg>";
    closeSvgs += "</svg>";
    clippedGroups += "<g clip-path='url(#c)' mask='url(#m)'>";
    closeGroups += "</g>";
  }
  const TCase cases[] = {
      {"filter without primitives", "<filter id='none'><desc/></filter>", "<g filter='url(#none)'>" + nestedSvgs,
       closeSvgs + "</g>"},
      {"clip path and mask", "<clipPath id='c'><rect width='40' height='40'/></clipPath>"
       "<mask id='m'><rect width='40' height='40' fill='#fff'/></mask>", clippedGroups, closeGroups},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TRaster32 img =
        RenderDoc(c.defs + c.open + "<rect x='10' y='10' width='20' height='20' fill='#ff0000'/>" + c.close);
    EXPECT_EQ(img.Pixel(20, 20), 0xFFFF0000u);
    EXPECT_EQ(img.Pixel(5, 5), 0u);
  }
}

// ---- Pictures ---------------------------------------------------------------------------------

using test_support::Base64;

// Corpus pictures: 16 x 12, quadrants red, green / blue, white; png_trns has
// its white quadrant transparent.
std::string Picture(const std::string& name) { return test_support::ReadPicture(PICTURE_CORPUS_DIR, name); }

std::string ImageTag(const std::string& type, const std::string& bytes, const char* place) {
  return std::string("<image ") + place + " href='data:image/" + type + ";base64," + Base64(bytes) + "'/>";
}

bool Near(TColor32 a, TColor32 b, int tol) { return test_support::ChannelsNear(a, b, tol); }

TEST(ImageDrawTest, BmpPngAndJpegPayloadsAreDrawnAndFileLinksAreNot) {
  InitEngine();  // the BMP writer is registered by the engine's start-up
  TRaster32 bmp(16, 12);
  bmp.FillRect({0, 0, 8, 6}, 0xFFFF0000);
  std::ostringstream bmpBytes;
  bmp.SaveToStream(bmpBytes, "bmp");
  struct TCase {
    const char* type;
    std::string bytes;
  };
  const TCase cases[] = {{"png", bmpBytes.str()}, {"png", Picture("png_rgb.png")},
                         {"jpeg", Picture("jpeg_baseline.jpg")}, {"png", Picture("png_interlaced.png")}};
  for (const TCase& c : cases) {
    const TRaster32 img = RenderDoc(ImageTag(c.type, c.bytes, "x='4' y='4' width='32' height='24'"));
    EXPECT_EQ(img.Pixel(1, 1), 0u);
    EXPECT_PRED3(Near, img.Pixel(8, 8), 0xFFFF0000u, 24);
    EXPECT_EQ(img.Pixel(38, 38), 0u);
  }
  const TRaster32 linked = RenderDoc("<image x='0' y='0' width='40' height='40' href='pic.png'/>");
  for (TColor32 c : linked.Pixels()) ASSERT_EQ(c, 0u);
}

TEST(ImageDrawTest, TransparentPicturePixelsLeaveWhatIsBelow) {
  const TRaster32 img = RenderDoc("<rect width='40' height='40' fill='#ffff00'/>" +
                                  ImageTag("png", Picture("png_trns.png"), "x='0' y='0' width='40' height='30'"));
  EXPECT_PRED3(Near, img.Pixel(5, 5), 0xFFFF0000u, 8);
  EXPECT_EQ(img.Pixel(35, 25), 0xFFFFFF00u);  // transparent quadrant: the rectangle shows
  EXPECT_EQ(img.Pixel(20, 35), 0xFFFFFF00u);  // below the picture
}

TEST(ImageDrawTest, OpacityOfThePictureApplies) {
  const TRaster32 img = RenderDoc(ImageTag("png", Picture("png_rgb.png"), "x='0' y='0' width='40' height='30' opacity='0.5'"));
  EXPECT_PRED3(Near, img.Pixel(5, 5), 0x80FF0000u, 2);
}

TEST(ImageDrawTest, CutShortPictureDrawsNothingAndTheNextShapeDraws) {
  const std::string png = Picture("png_rgb.png");
  const TRaster32 img = RenderDoc(ImageTag("png", png.substr(0, png.size() / 2), "x='0' y='0' width='40' height='40'") +
                                  "<rect x='30' y='30' width='10' height='10' fill='#0000ff'/>");
  EXPECT_EQ(img.Pixel(5, 5), 0u);
  EXPECT_EQ(img.Pixel(35, 35), 0xFF0000FFu);
}

}  // namespace
}  // namespace engine::svg
