// The drawing context: layers sized to what they cover, group opacity, one
// loaded document drawn from several threads, and references resolved (and
// cycles cut) once at load.

#include <array>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <engine/svg/DrawContext.h>
#include <engine/svg/Drawing.h>
#include <engine/svg/Elements.h>
#include <engine/svg/SvgReader.h>
#include <engine/vector/Matrix.h>

#include "PixelCases.h"
#include "SvgReaderTestSupport.h"

namespace engine::svg {
namespace {

using raster::TRaster32;
using testing_support::ById;
using testing_support::Load;
using testing_support::Render;

TEST(DrawContextTest, LayerCoversItsRectangleOnlyAndCompositesInPlace) {
  auto r = Load(R"~(<svg viewBox="0 0 100 100"/>)~");
  TRaster32 target(100, 100);
  TDrawContext ctx(*r, target, nullptr);
  ASSERT_TRUE(ctx.PushLayer(TRect{10, 20, 30, 25}));
  EXPECT_EQ(ctx.Surface().Width(), 20);
  EXPECT_EQ(ctx.Surface().Height(), 5);
  EXPECT_EQ(ctx.LayerPixels(), 100u);
  // A layer inside it is clipped to it (and counts what it covers).
  ASSERT_TRUE(ctx.PushLayer(TRect{0, 0, 15, 100}));
  EXPECT_EQ(ctx.SurfaceRect(), (TRect{10, 20, 15, 25}));
  ctx.Surface().Clear(0xFF00FF00);
  ctx.PopLayer();
  // Device paths move onto the layer by whole pixels.
  TPathsD paths{{{10.25, 20.5}, {12, 24}}};
  ctx.ToSurface(paths);
  EXPECT_EQ(paths[0][0], (TPointD{0.25, 0.5}));
  ctx.PopLayer();
  EXPECT_EQ(ctx.LayerPixels(), 125u);  // the drawing's total: closed layers stay counted
  EXPECT_EQ(target.Pixel(10, 20), 0xFF00FF00u);
  EXPECT_EQ(target.Pixel(14, 24), 0xFF00FF00u);
  EXPECT_EQ(target.Pixel(15, 20), 0u);
  EXPECT_EQ(target.Pixel(9, 20), 0u);
  // Nothing outside the surface: no layer at all.
  EXPECT_FALSE(ctx.PushLayer(TRect{200, 200, 300, 300}));
}

TEST(DrawContextTest, GroupOpacityMultipliesWithTheChildsOwn) {
  // 0.5 gives alpha 128; a child at 0.5 in a group at 0.5 gives 128 * 128 / 255 = 64.
  const TRaster32 img = testing_support::Render(*Load(R"~(<svg viewBox="0 0 8 2">
      <g opacity="0.5"><rect width="3" height="2" fill="red"/><rect x="2" width="2" height="2" fill="red"/></g>
      <g opacity="0.5"><rect x="5" width="3" height="2" fill="blue" opacity="0.5"/></g></svg>)~"));
  for (int x = 0; x < 4; ++x) EXPECT_EQ(img.Pixel(x, 0), 0x80FF0000u) << x;
  EXPECT_EQ(img.Pixel(6, 1), 0x400000FFu);
}

TEST(DrawContextTest, RootNestedSvgAndSwitchAreGroups) {
  struct Case {
    const char* doc;
    raster::TColor32 expected;
  };
  const Case cases[] = {
      {R"~(<svg viewBox="0 0 4 4" opacity="0.5"><rect fill="red"/><rect fill="red"/></svg>)~", 0x80FF0000},
      {R"~(<svg viewBox="0 0 4 4"><svg opacity="0.5"><rect fill="red"/><rect fill="red"/></svg></svg>)~",
       0x80FF0000},
      {R"~(<svg viewBox="0 0 4 4"><switch opacity="0.5"><rect fill="red" opacity="0.5"/></switch></svg>)~",
       0x40FF0000},
      // A group in a translucent group: each layer once.
      {R"~(<svg viewBox="0 0 4 4"><g opacity="0.5"><g opacity="0.5"><rect fill="red"/><rect fill="red"/>
         </g></g></svg>)~", 0x40FF0000},
  };
  for (const Case& c : cases) {
    const TRaster32 img = Render(*Load(c.doc));
    EXPECT_EQ(img.Pixel(1, 1), c.expected) << c.doc;
  }
}

// A translucent shape with one paint, a fill or a stroke, and no clip, mask,
// filter or markers takes its opacity into the paint instead of a layer. Each
// case is drawn so and again with a clip path that covers everything, which
// sends it through a layer: the pixels may differ by one level at most.
TEST(DrawContextTest, OpacityFoldedIntoThePaintMatchesTheLayerWithinALevel) {
  struct Case {
    const char* name;
    const char* shape;  // $ marks where the clip attribute goes
  };
  const Case cases[] = {
      {"fill", R"~(<circle cx="20" cy="18" r="13.3" fill="#3070b0" opacity="0.5"$/>)~"},
      {"fill and fill opacity", R"~(<ellipse cx="22" cy="20" rx="15" ry="9" fill="#e0a020" fill-opacity="0.6"
          opacity="0.7" fill-rule="evenodd"$/>)~"},
      {"closed stroke", R"~(<circle cx="20" cy="20" r="11" fill="none" stroke="#a02080" stroke-width="5"
          opacity="0.4"$/>)~"},
      {"open stroke", R"~(<polyline points="3,3 35,10 6,30 37,37" fill="none" stroke="#108040" stroke-width="4"
          stroke-opacity="0.8" stroke-linecap="round" stroke-linejoin="round" opacity="0.55"$/>)~"},
      {"dashed closed stroke", R"~(<rect x="5" y="5" width="30" height="28" fill="none" stroke="navy"
          stroke-width="3" stroke-dasharray="6 3" opacity="0.5"$/>)~"},
      {"linear gradient", R"~(<rect x="2" y="4" width="36" height="30" fill="url(#lin)" fill-opacity="0.8"
          opacity="0.5"$/>)~"},
      {"radial gradient stroke", R"~(<circle cx="20" cy="20" r="12" fill="none" stroke="url(#rad)"
          stroke-width="6" opacity="0.3"$/>)~"},
      {"pattern", R"~(<rect x="1" y="1" width="38" height="38" fill="url(#pat)" opacity="0.6"$/>)~"},
  };
  const std::string defs = R"~(<defs><clipPath id="all"><rect x="-10" y="-10" width="60" height="60"/></clipPath>
      <linearGradient id="lin" x2="1" y2="0.3"><stop offset="0" stop-color="red"/>
        <stop offset="1" stop-color="blue" stop-opacity="0.5"/></linearGradient>
      <radialGradient id="rad"><stop offset="0" stop-color="yellow"/><stop offset="1" stop-color="green"/></radialGradient>
      <pattern id="pat" width="7" height="7" patternUnits="userSpaceOnUse"><rect width="4" height="4" fill="purple"/>
        <circle cx="5" cy="5" r="2" fill="orange" fill-opacity="0.5"/></pattern></defs>
      <rect width="24" height="40" fill="#208040"/><rect x="24" width="16" height="20" fill="#c02020" fill-opacity="0.5"/>)~";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string folded = c.shape, layered = c.shape;
    folded.replace(folded.find('$'), 1, "");
    layered.replace(layered.find('$'), 1, R"~( clip-path="url(#all)")~");
    const std::string start = R"~(<svg width="40" height="40">)~" + defs;
    const TRaster32 a = Render(*Load(start + folded + "</svg>"));
    const TRaster32 b = Render(*Load(start + layered + "</svg>"));
    const TRaster32 background = Render(*Load(start + "</svg>"));
    ASSERT_EQ(a.Width(), 40);
    ASSERT_EQ(b.Width(), 40);
    // Alpha within a level everywhere, and the colour too over an opaque or
    // a transparent background. Over a translucent one, straight colours
    // are weighted by alpha ratios, through which a level of alpha can move
    // a colour by two.
    int worstAlpha = 0, worstColour = 0, worstOverTranslucent = 0, changed = 0;
    for (std::size_t i = 0; i < a.Pixels().size(); ++i) {
      const raster::TColor32 pa = a.Pixels()[i], pb = b.Pixels()[i], under = background.Pixels()[i];
      worstAlpha = std::max(worstAlpha, std::abs(int(pa >> 24) - int(pb >> 24)));
      const int colour = testing_support::ChannelDistance(pa | 0xFF000000u, pb | 0xFF000000u);
      const bool translucentUnder = (under >> 24) != 0 && (under >> 24) != 255;
      int& worst = translucentUnder ? worstOverTranslucent : worstColour;
      if ((pa >> 24) != 0 || (pb >> 24) != 0) worst = std::max(worst, colour);
      changed += pa != under;
    }
    EXPECT_LE(worstAlpha, 1);
    EXPECT_LE(worstColour, 1);
    EXPECT_LE(worstOverTranslucent, 2);
    EXPECT_GT(changed, 100);  // the shape shows
  }
}

// The layer-pixel budget is a total of the drawing, spent by every layer
// opened; once a layer would pass it, it and later ones are left out with a
// warning. Shapes whose opacity goes into their paint spend none of it.
TEST(DrawContextTest, LayerBudgetIsSpentByEveryLayerOfTheDrawing) {
  auto r = Load(R"~(<svg width="20" height="20"><rect id="folded" width="20" height="10" fill="red" opacity="0.5"/>
      <g id="group" opacity="0.5"><rect y="10" width="20" height="10" fill="blue"/></g>
      <rect id="both" x="5" y="5" width="10" height="10" fill="lime" stroke="black" opacity="0.5"/></svg>)~");
  TRaster32 target(20, 20);
  TSvgWarnings warnings;
  TDrawContext ctx(*r, target, &warnings);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(ctx.PushLayer(TRect{0, 0, 10, 10}));
    ctx.PopLayer();
  }
  EXPECT_EQ(ctx.LayerPixels(), 300u);
  ctx.TakeLayerPixels(kMaxLayerPixels - 300 - 100);
  EXPECT_TRUE(ctx.PushLayer(TRect{0, 0, 10, 10}));  // exactly what is left
  ctx.PopLayer();
  EXPECT_TRUE(warnings.Empty());
  EXPECT_FALSE(ctx.PushLayer(TRect{0, 0, 1, 1}));
  EXPECT_TRUE(warnings.Contains(TSvgWarningKind::wkLayerBudget));
  EXPECT_FALSE(ctx.InLayer());

  warnings.Clear();
  TDrawData d = r->RootElement()->DrawData();
  d.bounds = TRectD{0, 0, 20, 20};
  DrawElement(ctx, *ById(*r, "folded"), d);
  EXPECT_EQ(target.Pixel(3, 3), 0x80FF0000u);
  EXPECT_TRUE(warnings.Empty());
  DrawElement(ctx, *ById(*r, "group"), d);
  DrawElement(ctx, *ById(*r, "both"), d);  // fill and stroke: a layer
  EXPECT_EQ(target.Pixel(3, 15), 0u);
  EXPECT_EQ(target.Pixel(10, 8), 0x80FF0000u);
  EXPECT_TRUE(warnings.Contains(TSvgWarningKind::wkLayerBudget));
}

TEST(DrawContextTest, GroupLayerReachesTheStrokesOfItsChildren) {
  const TRaster32 img = Render(*Load(R"~(<svg viewBox="0 0 10 10"><g opacity="0.5" transform="translate(1 1)">
      <rect x="2" y="2" width="4" height="4" fill="none" stroke="red" stroke-width="2"/></g></svg>)~"));
  EXPECT_EQ(img.Pixel(2, 4), 0x80FF0000u);  // the stroke's outer half, left of the geometry
  EXPECT_EQ(img.Pixel(7, 4), 0x80FF0000u);  // and right of it
  EXPECT_EQ(img.Pixel(8, 4), 0u);
  EXPECT_EQ(img.Pixel(5, 5), 0u);
}

// A document with curves, arcs, smooth segments, strokes, dashes and layers.
constexpr const char* kBusyDocument = R"~(<svg viewBox="0 0 64 64">
  <g opacity="0.7" transform="rotate(10 32 32)">
    <path d="M4 30 C10 0 30 0 36 30 S60 60 60 30 Q50 10 40 20 T20 20 t-10 0" fill="#2050a0" stroke="black"
          stroke-width="1.5" stroke-dasharray="3 1"/>
    <circle cx="40" cy="44" r="14" fill="#d04020" opacity="0.6"/>
  </g>
  <path d="M8 56 a20 10 30 1 1 30 -4 z" fill="none" stroke="#20a020" stroke-width="3" stroke-linejoin="round"/>
  <rect x="30" y="4" width="30" height="20" rx="6" fill="#e0c000" fill-opacity="0.5" stroke="red"/>
  <polyline points="2,2 12,8 2,14 12,20" fill="none" stroke="navy" stroke-width="2"/>
</svg>)~";

TEST(DrawContextTest, OneDocumentDrawnFromFiveThreadsAtOnceDrawsAsOneAtATime) {
  const std::array<int, 5> sizes{32, 48, 64, 128, 256};
  auto reader = Load(kBusyDocument);
  std::array<TRaster32, 5> alone;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    alone[i].SetSize(sizes[i], sizes[i]);
    reader->DrawImage(alone[i], true);
  }
  for (int round = 0; round < 3; ++round) {
    std::array<TRaster32, 5> together;
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      threads.emplace_back([&, i] {
        together[i].SetSize(sizes[i], sizes[i]);
        reader->DrawImage(together[i], true);
      });
    }
    for (std::thread& t : threads) t.join();
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      ASSERT_EQ(together[i].Width(), sizes[i]);
      EXPECT_TRUE(std::equal(together[i].Pixels().begin(), together[i].Pixels().end(),
                             alone[i].Pixels().begin()))
          << sizes[i] << " px, round " << round;
    }
  }
  // A drawing at another size in between changes none of them.
  TRaster32 again(32, 32);
  reader->DrawImage(again, true);
  EXPECT_TRUE(std::equal(again.Pixels().begin(), again.Pixels().end(), alone[0].Pixels().begin()));
}

TEST(ReferencesTest, ResolvedOnceIntoLinks) {
  auto r = Load(R"~(<svg><defs><linearGradient id="lg"/><clipPath id="c"/><marker id="m"/></defs>
      <g fill="url(#lg)"><rect id="a" clip-path="url(#c)" marker-end="url(#m)" stroke="url(#c)"/></g>
      <use id="u" href="#a"/><rect id="none" fill="url(#missing)"/></svg>)~");
  const TBaseElement* a = ById(*r, "a");
  EXPECT_EQ(a->DrawData().clipEl, ById(*r, "c"));
  EXPECT_EQ(a->DrawData().markerEndEl, ById(*r, "m"));
  EXPECT_EQ(a->DrawData().strokeServer, nullptr);  // a clip path is no paint server
  EXPECT_EQ(ById(*r, "a")->Parent()->DrawData().fillServer, ById(*r, "lg"));
  EXPECT_EQ(ById<TUseElement>(*r, "u")->refElement, a);
  EXPECT_EQ(ById(*r, "none")->DrawData().fillServer, nullptr);
  EXPECT_TRUE(r->LoadWarnings().Empty());
}

TEST(ReferencesTest, CyclesAreCutAtLoadWithAWarning) {
  struct Case {
    const char* name;
    const char* doc;
  };
  const Case cases[] = {
      {"UseOfItsOwnGroup", R"~(<svg><g id="g"><rect/><use href="#g"/></g></svg>)~"},
      {"UseChain", R"~(<svg><use id="a" href="#b"/><use id="b" href="#c"/><use id="c" href="#a"/></svg>)~"},
      {"UseOfItself", R"~(<svg><use id="a" href="#a"/></svg>)~"},
      {"PatternContainingItself", R"~(<svg><pattern id="p"><rect fill="url(#p)"/></pattern>
          <rect fill="url(#p)"/></svg>)~"},
      {"PatternInheritingItself", R"~(<svg><g fill="url(#p)"><pattern id="p"><rect/></pattern></g></svg>)~"},
      {"MarkerOnItsOwnContent", R"~(<svg><marker id="m"><path d="M0 0 L1 1" stroke="red" marker-end="url(#m)"/>
          </marker><path d="M0 0 L5 5" stroke="red" marker-end="url(#m)"/></svg>)~"},
      {"PatternsReferencingEachOther", R"~(<svg><pattern id="p"><rect fill="url(#q)"/></pattern>
          <pattern id="q"><rect fill="url(#p)"/></pattern><rect fill="url(#p)"/></svg>)~"},
  };
  for (const Case& c : cases) {
    auto r = Load(c.doc);
    EXPECT_TRUE(r->LoadWarnings().Contains(TSvgWarningKind::wkReferenceCycle)) << c.name;
    TRaster32 img(16, 16);
    r->DrawImage(img, true);  // ends
  }
  // The cut link draws nothing; the rest of the document stays.
  auto r = Load(R"~(<svg><g id="g"><rect id="r"/><use id="u" href="#g"/></g><use id="ok" href="#r"/></svg>)~");
  EXPECT_EQ(ById<TUseElement>(*r, "u")->refElement, nullptr);
  EXPECT_EQ(ById<TUseElement>(*r, "ok")->refElement, ById(*r, "r"));
  ASSERT_EQ(r->LoadWarnings().Items().size(), 1u);
  EXPECT_EQ(r->LoadWarnings().Items()[0].text, "reference cycle cut: href \"g\"");
}

TEST(ReferencesTest, LongReferenceChainsLoadWithoutDeepRecursion) {
  std::string doc = "<svg>";
  for (int i = 0; i < 100000; ++i) {
    doc += "<use id=\"u" + std::to_string(i) + "\" href=\"#u" + std::to_string(i + 1) + "\"/>";
  }
  doc += "<use id=\"u100000\" href=\"#u0\"/></svg>";
  auto r = Load(doc);
  EXPECT_TRUE(r->LoadWarnings().Contains(TSvgWarningKind::wkReferenceCycle));
}

TEST(DrawContextTest, DeviceMatrixDrawsAsScaleToImage) {
  auto r = Load(kBusyDocument);
  TRaster32 fitted(100, 80);
  r->DrawImage(fitted, true);
  TSvgReader::TFit fit;
  ASSERT_TRUE(r->FitToImage(100, 80, fit));
  EXPECT_EQ(fit.width, 80);
  EXPECT_EQ(fit.height, 80);
  TRaster32 direct(fit.width, fit.height);
  r->DrawImage(direct, fit.matrix);
  EXPECT_TRUE(std::equal(direct.Pixels().begin(), direct.Pixels().end(), fitted.Pixels().begin()));
}

}  // namespace
}  // namespace engine::svg
