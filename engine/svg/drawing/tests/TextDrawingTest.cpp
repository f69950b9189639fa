#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <engine/raster/Raster32.h>
#include <engine/svg/DrawContext.h>
#include <engine/svg/SvgReader.h>
#include <engine/svg/TextDrawing.h>

#include <SvgReaderTestSupport.h>
#include <TestFonts.h>

namespace {

using namespace engine::svg;
using engine::raster::TRaster32;

std::unique_ptr<TSvgReader> LoadDoc(const std::string& body, int w = 120, int h = 60) {
  return testing_support::Load("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) +
                               "\" height=\"" + std::to_string(h) + "\">" + body + "</svg>");
}

// Pixels with any coverage in rows [top, bottom).
int InkedPixels(const TRaster32& img, int top = 0, int bottom = -1) {
  if (bottom < 0) bottom = img.Height();
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < img.Width(); ++x) n += (img.Pixel(x, y) >> 24) != 0;
  return n;
}

class TextDrawingTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(test_support::MissingFont(test_support::kLiberationSans), ""); }
};

TEST_F(TextDrawingTest, DrawsGlyphsWithTheRunsPaint) {
  auto reader = LoadDoc(R"(<text x="4" y="40" font-family="Arial" font-size="30" fill="#0000FF">Hi <tspan fill="#FF0000">there</tspan></text>)");
  const TRaster32 img = testing_support::Render(*reader);
  int blue = 0, red = 0;
  for (const auto px : img.Pixels()) {
    blue += px == 0xFF0000FFu;
    red += px == 0xFFFF0000u;
  }
  EXPECT_GT(blue, 20);
  EXPECT_GT(red, 20);
  EXPECT_EQ(InkedPixels(img, 42), 0);  // nothing below the baseline but descenders (none here)
}

TEST_F(TextDrawingTest, TinyTextDrawsNothingAndDrawingTwiceGivesTheSamePicture) {
  auto tiny = LoadDoc(R"(<text x="4" y="40" font-size="1">Hello</text>)");
  EXPECT_EQ(InkedPixels(testing_support::Render(*tiny)), 0);
  auto centred = LoadDoc(R"(<text x="60" y="40" text-anchor="middle" font-size="20">Centred</text>)");
  const TRaster32 first = testing_support::Render(*centred);
  const TRaster32 second = testing_support::Render(*centred);
  EXPECT_GT(InkedPixels(first), 50);
  EXPECT_TRUE(std::equal(first.Pixels().begin(), first.Pixels().end(), second.Pixels().begin()));
}

TEST_F(TextDrawingTest, UnderlineIsABarBelowTheBaseline) {
  auto plain = LoadDoc(R"(<text x="4" y="30" font-size="20">mmmm</text>)");
  auto under = LoadDoc(R"(<text x="4" y="30" font-size="20" text-decoration="underline">mmmm</text>)");
  EXPECT_EQ(InkedPixels(testing_support::Render(*plain), 31), 0);
  EXPECT_GT(InkedPixels(testing_support::Render(*under), 31), 30);
}

// A text whose outlines would pass the drawing's point budget: the runs that
// fit are drawn, the layout stops before the first that does not, and the
// budget is spent with the drawing's warning, as for shapes.
TEST_F(TextDrawingTest, TextPastThePointBudgetStopsAndWarns) {
  auto reader = LoadDoc(R"(<text id="t" x="4" y="30" font-size="20">ab<tspan x="64">cd</tspan></text>)");
  const auto* text = testing_support::ById<TTextElement>(*reader, "t");
  ASSERT_NE(text, nullptr);
  const TDrawData& inherited = reader->RootElement()->fDrawData;
  const std::vector<TTextRunOutline> runs = TTextLayout().LayOut(*text, inherited);
  ASSERT_EQ(runs.size(), 2u);
  std::size_t firstRunPoints = 0;
  for (const auto& path : runs[0].paths) firstRunPoints += path.size();

  TRaster32 target(120, 60);
  TSvgWarnings warnings;
  TDrawContext ctx(*reader, target, &warnings);
  ctx.TakeDrawPoints(kMaxDrawPoints - firstRunPoints - 1);  // room for "ab" only
  DrawText(ctx, *text, inherited);
  int left = 0, right = 0;
  for (int y = 0; y < target.Height(); ++y)
    for (int x = 0; x < target.Width(); ++x)
      if ((target.Pixel(x, y) >> 24) != 0) ++(x < 60 ? left : right);
  EXPECT_GT(left, 20);
  EXPECT_EQ(right, 0);
  EXPECT_EQ(ctx.DrawPointsLeft(), 0u);
  EXPECT_TRUE(warnings.Contains(TSvgWarningKind::wkPointBudget));
}

// Bounds of a text (taken by every translucent group around it) cost its
// layout too: they are charged to the point budget like drawing, and a text
// past the budget spends it and warns.
TEST_F(TextDrawingTest, TextBoundsAreChargedToThePointBudget) {
  auto reader = LoadDoc(R"(<text id="t" x="4" y="30" font-size="20">ab<tspan x="64">cd</tspan></text>)");
  const auto* text = testing_support::ById<TTextElement>(*reader, "t");
  ASSERT_NE(text, nullptr);
  const TDrawData& inherited = reader->RootElement()->fDrawData;
  std::size_t points = 0, firstRunPoints = 0;
  const std::vector<TTextRunOutline> runs = TTextLayout().LayOut(*text, inherited);
  ASSERT_EQ(runs.size(), 2u);
  for (const auto& run : runs)
    for (const auto& path : run.paths) points += path.size();
  for (const auto& path : runs[0].paths) firstRunPoints += path.size();

  TRaster32 target(120, 60);
  TSvgWarnings warnings;
  TDrawContext ctx(*reader, target, &warnings);
  ASSERT_TRUE(TextBounds(ctx, *text, inherited).has_value());
  EXPECT_EQ(ctx.DrawPointsLeft(), kMaxDrawPoints - points);
  EXPECT_FALSE(warnings.Contains(TSvgWarningKind::wkPointBudget));

  TDrawContext tight(*reader, target, &warnings);
  tight.TakeDrawPoints(kMaxDrawPoints - firstRunPoints - 1);  // room for "ab" only
  TextBounds(tight, *text, inherited);
  EXPECT_EQ(tight.DrawPointsLeft(), 0u);
  EXPECT_TRUE(warnings.Contains(TSvgWarningKind::wkPointBudget));
}

// Drawings of one document on several threads at once: each has its own
// layout and font cache, the font manager is shared.
TEST_F(TextDrawingTest, FiveThreadsAtOnceDrawWhatOneThreadDraws) {
  auto reader = LoadDoc(
      R"(<text x="4" y="20" font-family="Times New Roman" font-size="16">Serif &amp; <tspan font-weight="bold">bold</tspan></text>)"
      R"(<text x="60" y="45" text-anchor="middle" font-family="DejaVu Sans, sans-serif" font-size="14" stroke="#800">AV &#x20AC; &#x263A;</text>)",
      120, 60);
  const TRaster32 expected = testing_support::Render(*reader);
  ASSERT_GT(InkedPixels(expected), 100);
  std::vector<TRaster32> images(5);
  std::vector<std::thread> threads;
  for (int round = 0; round < 3; ++round) {
    threads.clear();
    for (auto& img : images) threads.emplace_back([&reader, &img] { reader->DrawImage(img, false); });
    for (auto& t : threads) t.join();
    for (const auto& img : images)
      ASSERT_TRUE(std::equal(expected.Pixels().begin(), expected.Pixels().end(), img.Pixels().begin()));
  }
}

}  // namespace
