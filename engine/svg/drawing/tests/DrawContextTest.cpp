// The drawing context: layers sized to what they cover, group opacity, one
// loaded document drawn from several threads, and references resolved (and
// cycles cut) once at load.

#include <array>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <engine/svg/DrawContext.h>
#include <engine/svg/Elements.h>
#include <engine/svg/SvgReader.h>
#include <engine/vector/Matrix.h>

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
  // A layer inside it is clipped to it.
  ASSERT_TRUE(ctx.PushLayer(TRect{0, 0, 15, 100}));
  EXPECT_EQ(ctx.SurfaceRect(), (TRect{10, 20, 15, 25}));
  ctx.Surface().Clear(0xFF00FF00);
  ctx.PopLayer();
  // Device paths move onto the layer by whole pixels.
  TPathsD paths{{{10.25, 20.5}, {12, 24}}};
  ctx.ToSurface(paths);
  EXPECT_EQ(paths[0][0], (TPointD{0.25, 0.5}));
  ctx.PopLayer();
  EXPECT_EQ(ctx.LayerPixels(), 0u);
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
