// Clip paths and masks on shapes and groups: pixels inside, outside and on
// the edge.

#include <string>

#include <gtest/gtest.h>

#include <engine/svg/DrawContext.h>
#include <engine/svg/Drawing.h>
#include <engine/svg/SvgReader.h>

#include "PixelCases.h"

namespace engine::svg {
namespace {

using raster::TColor32;
using raster::TRaster32;
using testing_support::ById;
using testing_support::CaseName;
using testing_support::ExpectPixel;
using testing_support::Load;
using testing_support::PixelCase;
using testing_support::Render;

// Checks clipping and masking by drawing small SVG documents and comparing the resulting pixels
// with expected colours. A table of one-pixel cases runs through a single parameterized test,
// which puts the same svg opening tag before each of them. Two further tests look at whole images:
// one compares every pixel of a group clipped far from the origin, the other draws an element with
// and without its clip and compares both the pixels and the layer pixels spent. Colours are
// written as alpha, red, green, blue, so 0 is a pixel on which nothing was drawn.
constexpr TColor32 kRed = 0xFFFF0000;

// A clip path "c" of the rectangle (4, 4) - (12, 12), and a red square over everything.
#define RECT_CLIP R"~(<clipPath id="c"><rect x="4" y="4" width="8" height="8"/></clipPath>)~"
// The tag is left open on purpose: each case appends its own clip-path or mask attribute and the
// closing "/>". Both macros must stay plain string literals, because the table joins them with
// their neighbours at compile time.
#define RED_ALL R"~(<rect width="20" height="20" fill="red")~"

// Each row gives a name, the markup, the pixel's x and y, the expected colour and the difference
// allowed. Pixel n spans n to n + 1, so a clip from 4 to 12 keeps pixels 4 to 11 and pixel 12 is
// already empty. In the bounding box rows, half of a 12 wide box that starts at 4 ends at 10:
// pixel 9 is red, pixel 10 empty. The red mask leaves alpha 0x36, which is 54, since red's
// luminance weight of about 0.2126 times 255 is 54.2. TwoShapesUnite draws its paths in opposite
// directions, so summing their windings would give 0 at x = 7 and a hole there.
const PixelCase kCases[] = {
    {"RectClipKeepsInside", RECT_CLIP RED_ALL R"~( clip-path="url(#c)"/>)~", 4, 4, kRed, 0},
    {"RectClipLastPixelInside", RECT_CLIP RED_ALL R"~( clip-path="url(#c)"/>)~", 11, 11, kRed, 0},
    {"RectClipLeftNeighbour", RECT_CLIP RED_ALL R"~( clip-path="url(#c)"/>)~", 3, 8, 0, 0},
    {"RectClipRightNeighbour", RECT_CLIP RED_ALL R"~( clip-path="url(#c)"/>)~", 12, 8, 0, 0},
    {"RectClipAboveNeighbour", RECT_CLIP RED_ALL R"~( clip-path="url(#c)"/>)~", 8, 3, 0, 0},
    {"RectClipBelowNeighbour", RECT_CLIP RED_ALL R"~( clip-path="url(#c)"/>)~", 8, 12, 0, 0},
    // An edge inside a pixel covers it partly (half the area gives the
    // rasterizer's alpha 159).
    {"FractionalEdgeIsAntiAliased",
     R"~(<clipPath id="c"><rect x="4.5" y="0" width="8" height="20"/></clipPath>)~" RED_ALL R"~( clip-path="url(#c)"/>)~",
     4, 8, 0x9FFF0000, 2},
    {"CircleClipEdgeIsPartial",
     R"~(<clipPath id="c"><circle cx="10" cy="10" r="6.5"/></clipPath>)~" RED_ALL R"~( clip-path="url(#c)"/>)~",
     16, 10, 0x80FF0000, 40},
    {"CircleClipOutside",
     R"~(<clipPath id="c"><circle cx="10" cy="10" r="6"/></clipPath>)~" RED_ALL R"~( clip-path="url(#c)"/>)~",
     4, 4, 0, 0},
    {"EmptyClipHides", R"~(<clipPath id="c"/>)~" RED_ALL R"~( clip-path="url(#c)"/>)~", 10, 10, 0, 0},
    {"MissingClipIsIgnored", RED_ALL R"~( clip-path="url(#none)"/>)~", 1, 1, kRed, 0},
    // The clip path's child keeps its own transform.
    {"RotatedClipChildCutsTheCorner",
     R"~(<clipPath id="c"><rect x="4" y="4" width="12" height="12" transform="rotate(45 10 10)"/></clipPath>)~" RED_ALL R"~( clip-path="url(#c)"/>)~",
     4, 4, 0, 0},
    {"RotatedClipChildReachesTheEdgeMiddle",
     R"~(<clipPath id="c"><rect x="4" y="4" width="12" height="12" transform="rotate(45 10 10)"/></clipPath>)~" RED_ALL R"~( clip-path="url(#c)"/>)~",
     10, 2, kRed, 0},
    {"BoundingBoxUnits",
     R"~(<clipPath id="c" clipPathUnits="objectBoundingBox"><rect width="0.5" height="1"/></clipPath><rect x="4" y="4" width="12" height="12" fill="red" clip-path="url(#c)"/>)~",
     10, 8, 0, 0},
    {"BoundingBoxUnitsInside",
     R"~(<clipPath id="c" clipPathUnits="objectBoundingBox"><rect width="0.5" height="1"/></clipPath><rect x="4" y="4" width="12" height="12" fill="red" clip-path="url(#c)"/>)~",
     9, 8, kRed, 0},
    {"ClipRuleEvenOddMakesAHole",
     R"~(<clipPath id="c"><path clip-rule="evenodd" d="M2 2h16v16h-16z M6 6h8v8h-8z"/></clipPath>)~" RED_ALL R"~( clip-path="url(#c)"/>)~",
     10, 10, 0, 0},
    {"ClipRuleNonZeroByDefault",
     R"~(<clipPath id="c"><path d="M2 2h16v16h-16z M6 6h8v8h-8z"/></clipPath>)~" RED_ALL R"~( clip-path="url(#c)"/>)~",
     10, 10, kRed, 0},
    // Two shapes give their union, whatever their directions.
    {"TwoShapesUnite",
     R"~(<clipPath id="c"><path d="M0 0h10v20h-10z"/><path d="M5 0v20h10v-20z"/></clipPath>)~" RED_ALL R"~( clip-path="url(#c)"/>)~",
     7, 10, kRed, 0},
    {"UseInsideClipPath",
     R"~(<defs><rect id="r" width="4" height="4"/></defs><clipPath id="c"><use href="#r" x="8" y="8"/></clipPath>)~" RED_ALL R"~( clip-path="url(#c)"/>)~",
     9, 9, kRed, 0},
    {"UseInsideClipPathOutside",
     R"~(<defs><rect id="r" width="4" height="4"/></defs><clipPath id="c"><use href="#r" x="8" y="8"/></clipPath>)~" RED_ALL R"~( clip-path="url(#c)"/>)~",
     2, 2, 0, 0},

    // Masks: luminance times alpha.
    {"WhiteMaskKeeps",
     R"~(<mask id="m"><rect width="20" height="20" fill="white"/></mask>)~" RED_ALL R"~( mask="url(#m)"/>)~",
     10, 10, kRed, 0},
    {"WhiteMaskAtHalfOpacityHalvesTheAlpha",
     R"~(<mask id="m"><rect width="20" height="20" fill="white" fill-opacity="0.5"/></mask>)~" RED_ALL R"~( mask="url(#m)"/>)~",
     10, 10, 0x80FF0000, 1},
    {"BlackMaskErases",
     R"~(<mask id="m"><rect width="20" height="20" fill="black"/></mask>)~" RED_ALL R"~( mask="url(#m)"/>)~",
     10, 10, 0, 0},
    {"RedMaskKeepsItsLuminance",
     R"~(<mask id="m"><rect width="20" height="20" fill="red"/></mask>)~" RED_ALL R"~( mask="url(#m)"/>)~",
     10, 10, 0x36FF0000, 2},
    // Where the mask draws nothing, nothing shows.
    {"OutsideTheMaskContentIsErased",
     R"~(<mask id="m"><rect width="5" height="5" fill="white"/></mask>)~" RED_ALL R"~( mask="url(#m)"/>)~",
     10, 10, 0, 0},
    {"MaskRegionCutsItsContent",
     R"~(<mask id="m" maskUnits="userSpaceOnUse" x="0" y="0" width="10" height="20"><rect width="20" height="20" fill="white"/></mask>)~" RED_ALL R"~( mask="url(#m)"/>)~",
     15, 10, 0, 0},
    {"MaskContentInBoxUnits",
     R"~(<mask id="m" maskContentUnits="objectBoundingBox"><rect width="0.5" height="1" fill="white"/></mask><rect x="4" y="4" width="12" height="12" fill="red" mask="url(#m)"/>)~",
     8, 8, kRed, 0},
    {"MaskContentInBoxUnitsOutside",
     R"~(<mask id="m" maskContentUnits="objectBoundingBox"><rect width="0.5" height="1" fill="white"/></mask><rect x="4" y="4" width="12" height="12" fill="red" mask="url(#m)"/>)~",
     12, 8, 0, 0},
    // Both: clipped to the left half, masked to the top half.
    {"ClipAndMaskBoth",
     R"~(<clipPath id="c"><rect width="10" height="20"/></clipPath><mask id="m"><rect width="20" height="10" fill="white"/></mask>)~" RED_ALL R"~( clip-path="url(#c)" mask="url(#m)"/>)~",
     5, 5, kRed, 0},
    {"ClipAndMaskClipWins",
     R"~(<clipPath id="c"><rect width="10" height="20"/></clipPath><mask id="m"><rect width="20" height="10" fill="white"/></mask>)~" RED_ALL R"~( clip-path="url(#c)" mask="url(#m)"/>)~",
     15, 5, 0, 0},
    {"ClipAndMaskMaskWins",
     R"~(<clipPath id="c"><rect width="10" height="20"/></clipPath><mask id="m"><rect width="20" height="10" fill="white"/></mask>)~" RED_ALL R"~( clip-path="url(#c)" mask="url(#m)"/>)~",
     5, 15, 0, 0},
    // The cycle is cut where it closes (the mask of the mask's own rect).
    {"MaskInsideItsOwnContentEnds",
     R"~(<mask id="m"><rect width="20" height="20" fill="white" mask="url(#m)"/></mask>)~" RED_ALL R"~( mask="url(#m)"/>)~",
     10, 10, kRed, 0},

    // Groups: one layer for all children.
    {"GroupClip",
     RECT_CLIP R"~(<g clip-path="url(#c)"><rect width="10" height="20" fill="red"/><rect x="10" width="10" height="20" fill="blue"/></g>)~",
     11, 8, 0xFF0000FF, 0},
    {"GroupClipOutside",
     RECT_CLIP R"~(<g clip-path="url(#c)"><rect width="10" height="20" fill="red"/><rect x="10" width="10" height="20" fill="blue"/></g>)~",
     13, 8, 0, 0},
    {"GroupMask",
     R"~(<mask id="m"><rect width="20" height="10" fill="white"/></mask><g mask="url(#m)"><rect width="20" height="20" fill="red"/></g>)~",
     5, 15, 0, 0},
    {"GroupClipAndMask",
     R"~(<clipPath id="c"><rect width="10" height="20"/></clipPath><mask id="m"><rect width="20" height="10" fill="white"/></mask><g clip-path="url(#c)" mask="url(#m)"><rect width="20" height="20" fill="red"/></g>)~",
     15, 5, 0, 0},
};

// Holds no state of its own; it gives the table's tests a suite name apart from the plain
// ClipMaskTest ones, as gtest does not let TEST and TEST_P share a suite.
class ClipMaskPixelTest : public testing::TestWithParam<PixelCase> {};

// The 20 by 20 view box is the space in which the table's coordinates are written, so changing it
// would invalidate the rows.
TEST_P(ClipMaskPixelTest, Pixel) { ExpectPixel(R"~(<svg viewBox="0 0 20 20">)~", GetParam()); }

// CaseName supplies the test names, which gtest requires to be unique and made of letters, digits
// and underscores; a new row's name should keep to that.
INSTANTIATE_TEST_SUITE_P(ClipsAndMasks, ClipMaskPixelTest, testing::ValuesIn(kCases), CaseName);

// The clip lies well away from the origin, so a group layer composed at the wrong offset would put
// red pixels in the wrong place and leave others empty.
TEST(ClipMaskTest, GroupClipAtAnOffsetComposesAtItsPlace) {
  auto reader = Load(R"~(<svg viewBox="0 0 200 200">
    <clipPath id="c"><rect x="100" y="100" width="50" height="40"/></clipPath>
    <g clip-path="url(#c)"><rect width="200" height="200" fill="red"/></g></svg>)~");
  const TRaster32 img = Render(*reader);
  // Mismatches are counted and checked once, so a misplaced group gives one failure with a number
  // instead of up to 40000 messages.
  int wrong = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 200; ++x) {
      // The upper ends are exclusive: x from 100 to 149 and y from 100 to 139 are red, 50 * 40 =
      // 2000 pixels, and the other 38000 must be untouched.
      const bool in = x >= 100 && x < 150 && y >= 100 && y < 140;
      wrong += img.Pixel(x, y) != (in ? kRed : 0u);
    }
  }
  EXPECT_EQ(wrong, 0);
}

// A clip rectangle around all that its element's layer would hold erases
// nothing, and the element draws without that layer: the same pixels, with
// no layer pixels spent. A clip that cuts, turns or has several parts keeps it.
TEST(ClipMaskTest, ClipAroundTheWholeLayerTakesNoLayer) {
  struct TCase {
    const char* name;
    const char* clip;     // the clip path's content
    const char* element;  // the element "x", with clip-path="url(#c)" at %
    // True when the clip must cost layer pixels beyond those the same element spends without it.
    bool layer;
  };
  // The rectangle runs from x = -4 to 26, past both sides of the 20 wide picture. A picture-sized
  // clip therefore does not enclose the group itself, only the part of it that a layer of the
  // picture's size could hold.
  const std::string group = R"~(<g id="x" %><rect x="-4" y="3" width="30" height="9" fill="red"/>
      <circle cx="10" cy="10" r="6" fill="blue" fill-opacity="0.5"/></g>)~";
  // The opacity may call for a layer even without a clip, which is why the test compares two
  // counts instead of expecting zero.
  const std::string shape = R"~(<circle id="x" % cx="10" cy="10" r="8" fill="red" opacity="0.5"/>)~";
  // The rows keep pointers into group and shape, so those strings must outlive the table and stay
  // unchanged. The last two clips still cover the whole picture: the turned square reaches at
  // least 50 from the origin on every side while the picture's far corner is about 28.3 away, and
  // the small second rectangle lies inside the first. They expect a layer for their form, not
  // because they cut anything.
  const TCase cases[] = {
      {"group, picture-sized clip", R"~(<rect width="20" height="20"/>)~", group.c_str(), false},
      {"group, clip short by a sliver", R"~(<rect x="0.00001" width="20" height="19.99999"/>)~", group.c_str(), false},
      {"group, clip larger than the picture", R"~(<rect x="-50" y="-50" width="100" height="100"/>)~",
       group.c_str(), false},
      {"shape with opacity, picture-sized clip", R"~(<rect width="20" height="20"/>)~", shape.c_str(), false},
      {"group, clip that cuts", R"~(<rect width="20" height="10"/>)~", group.c_str(), true},
      {"group, turned clip", R"~(<rect x="-50" y="-50" width="100" height="100" transform="rotate(10)"/>)~",
       group.c_str(), true},
      {"group, clip of two parts", R"~(<rect width="20" height="20"/><rect width="1" height="1"/>)~",
       group.c_str(), true},
  };
  // Draws only the element "x" through a context built here, since the layer pixel count is read
  // from that context after drawing. The count goes out through the reference, the picture through
  // the return value.
  const auto draw = [](const std::string& doc, std::uint64_t& layerPixels) {
    auto r = Load(doc);
    TRaster32 target(20, 20);
    TDrawContext ctx(*r, target, nullptr);
    TDrawData d = r->RootElement()->DrawData();
    // Drawing starts at "x" and not at the root, so the picture's bounds are set by hand; they
    // match the 20 by 20 target and the document's size.
    d.bounds = TRectD{0, 0, 20, 20};
    DrawElement(ctx, *ById(*r, "x"), d);
    layerPixels = ctx.LayerPixels();
    return target;
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string element = c.element;
    // Every element string needs its % marker: without one, find gives npos and the replace below
    // throws. The position serves both copies, as they are still identical when it is used.
    const std::size_t at = element.find('%');
    std::string clipped = element, plain = element;
    clipped.replace(at, 1, R"~(clip-path="url(#c)")~");
    plain.replace(at, 1, "");
    // The clip path stands in both documents, so the clip-path attribute on "x" is the only
    // difference between the two drawings.
    const std::string head = std::string(R"~(<svg width="20" height="20"><clipPath id="c">)~") + c.clip + "</clipPath>";
    std::uint64_t clippedLayer = 0, plainLayer = 0;
    const TRaster32 withClip = draw(head + clipped + "</svg>", clippedLayer);
    const TRaster32 without = draw(head + plain + "</svg>", plainLayer);
    // Fails in both directions: when a clip that needs a layer spends nothing extra, and when a
    // clip that erases nothing still pays for one.
    EXPECT_EQ(clippedLayer > plainLayer, c.layer);
    if (!c.layer) {
      // Passing only the start of the second range is enough because both targets are 20 by 20.
      // Rows that expect a layer skip this comparison, since a clip that cuts does change the
      // pixels.
      EXPECT_TRUE(std::equal(withClip.Pixels().begin(), withClip.Pixels().end(), without.Pixels().begin()));
    }
  }
}

}  // namespace
}  // namespace engine::svg
