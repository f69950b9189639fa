/*
 * Checks the pixel geometry that a font cache derives from a reader: scaled glyph outlines, text
 * widths, underlines, alignment, rotation and fallback glyphs. The fonts are mostly built in
 * memory from a spec, turned into bytes and loaded into a shared reader, which a cache then draws
 * from at a small height, so that the expected numbers can be worked out by hand. One test uses an
 * installed font instead, and the last one changes the reader under a live cache to see that the
 * cache follows.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <engine/Error.h>
#include <engine/text/FontCache.h>
#include <engine/text/FontManager.h>

#include <TestFont.h>
#include <TestFonts.h>

namespace {

using namespace engine::text;
using engine::vector::PathBoundsD;
using engine::vector::TRectD;
using test_support::BuildTestFont;
using test_support::SquareContour;
using test_support::TTestFontSpec;

// 'A' (glyph 1) and 'V' (glyph 2) kern by -100 units; 'a', 'b', 'c', ' '.
// 1000 units per em, so at font height 10 one unit is 0.01 pixels.
TTestFontSpec KernSpec(std::uint16_t unitsPerEm = 1000) {
  // Glyph indices follow the order of these pushes, starting at 1, and the kern entry names glyphs
  // by index. A glyph inserted before 'V' would silently move the kerning to another pair, so new
  // ones go at the end.
  TTestFontSpec s;
  s.unitsPerEm = unitsPerEm;
  s.glyphs.push_back({'A', 600, {SquareContour(0, 0, 600)}, {}});
  s.glyphs.push_back({'V', 600, {SquareContour(0, 0, 600)}, {}});
  s.glyphs.push_back({'a', 500, {SquareContour(0, 0, 400)}, {}});
  s.glyphs.push_back({'b', 500, {SquareContour(0, 0, 400)}, {}});
  s.glyphs.push_back({'c', 500, {SquareContour(0, 0, 400)}, {}});
  s.glyphs.push_back({' ', 250, {}, {}});
  s.glyphs.push_back({'Y', 600, {SquareContour(0, 0, 700)}, {}});
  s.glyphs.push_back({'y', 500, {SquareContour(0, -200, 600)}, {}});
  s.kern = {{1, 2, -100}};
  return s;
}

// A failed load is only recorded here and the reader is returned all the same, since ASSERT_TRUE
// cannot be used in a function that returns a value.
std::shared_ptr<TFontReader> Reader(const TTestFontSpec& s) {
  auto r = std::make_shared<TFontReader>();
  EXPECT_TRUE(r->LoadFromBytes(BuildTestFont(s)));
  return r;
}

TEST(FontCache, ScalesFlipsAndCachesGlyphs) {
  TFontCache cache(Reader(KernSpec()), -10);
  EXPECT_EQ(cache.FontHeight(), 10);  // |height|
  EXPECT_DOUBLE_EQ(cache.Scale(), 0.01);
  const TGlyphInfo* a = cache.GetCharInfo('A');
  ASSERT_NE(a, nullptr);
  // The second lookup must give the same address, which shows that the entry was kept and not
  // built again.
  EXPECT_EQ(cache.GetCharInfo('A'), a);
  EXPECT_EQ(PathBoundsD(a->paths), (TRectD{0, -6, 6, 0}));  // y points down
  // Turning the flip off has to reach glyphs that are already cached: 'A' now spans y 0 to 6 where
  // it spanned -6 to 0.
  cache.SetInvertY(false);
  EXPECT_EQ(PathBoundsD(cache.GetCharInfo('A')->paths), (TRectD{0, 0, 6, 6}));
  EXPECT_DOUBLE_EQ(cache.Ascent(), 8);
  EXPECT_DOUBLE_EQ(cache.Descent(), 2);
  EXPECT_DOUBLE_EQ(cache.LineHeight(), 10);
  // From the top of 'Y' at 700 to the bottom of 'y' at -200 is 900 units, or 9 pixels.
  EXPECT_DOUBLE_EQ(cache.YyHeight(), 9);
  EXPECT_DOUBLE_EQ(cache.GetSpaceWidth(), 2.5);
  // A cache without a reader answers with null, zero and empty paths and does not throw.
  TFontCache empty;
  EXPECT_EQ(empty.GetCharInfo('A'), nullptr);
  EXPECT_EQ(empty.Ascent(), 0);
  EXPECT_TRUE(empty.GetTextOutline(U"A", 0, 0).empty());
}

TEST(FontCache, KerningNarrowsAV) {
  TFontCache cache(Reader(KernSpec()), 10);
  const double kerned = cache.GetTextWidth(U"AV");
  cache.SetKerning(false);
  const double plain = cache.GetTextWidth(U"AV");
  EXPECT_DOUBLE_EQ(plain, 12);
  // 600 + 600 - 100 = 1100 units, which is 11 pixels.
  EXPECT_DOUBLE_EQ(kerned, 11);
  EXPECT_DOUBLE_EQ(cache.GetTextWidth(U"VA"), 12);  // the pair is ordered
}

TEST(FontCache, KerningNarrowsAVInAnInstalledFont) {
  ASSERT_EQ(test_support::MissingFont(test_support::kLiberationSans), "");
  auto r = std::make_shared<TFontReader>();
  ASSERT_TRUE(r->LoadFromFile(test_support::kLiberationSans.file));
  TFontCache cache(r, 20);
  TArrayOfPathsD glyphs;
  double kerned = 0, plain = 0;
  cache.GetTextOutline(U"AV", 0, 0, 0, glyphs, kerned);
  cache.SetKerning(false);
  cache.GetTextOutline(U"AV", 0, 0, 0, glyphs, plain);
  // Only the order of the two end positions is checked, as the kerning value belongs to the
  // installed font and not to this test.
  EXPECT_LT(kerned, plain);
}

TEST(FontCache, CharOffsetsCountSpacingBetweenCharacters) {
  TFontCache cache(Reader(KernSpec()), 10);
  // Each advance is 5 and the spacing 1 goes between characters only: 0, 5 + 1 = 6, 12, then 12 +
  // 5 = 17 with no spacing after the last. Three characters give four offsets, the last being the
  // end of the text.
  EXPECT_EQ(cache.GetCharOffsets(U"abc", 1), (TArrayOfDouble{0, 6, 12, 17}));
  // Kerning moves 'V' from 6 to 5, and the later offsets move with it.
  EXPECT_EQ(cache.GetCharOffsets(U"AVa", 0), (TArrayOfDouble{0, 5, 11, 16}));
  EXPECT_EQ(cache.GetCharOffsets(U"", 3), (TArrayOfDouble{0}));
}

TEST(FontCache, UnderlinesOneCharacterOrTheWholeText) {
  TFontCache cache(Reader(KernSpec()), 10);
  TArrayOfPathsD glyphs;
  double nextX = 0;
  // The 2 counts characters from 1 and so picks 'b'. Its bar is put right after its glyph, which
  // shifts 'c' to index 3.
  ASSERT_TRUE(cache.GetTextOutline(U"abc", 100, 50, 2, glyphs, nextX));
  EXPECT_DOUBLE_EQ(nextX, 115);
  ASSERT_EQ(glyphs.size(), 4u);  // a, b, b's bar, c
  const double t = 0.05 * cache.LineHeight();
  // The line height is 10, so t is 0.5 and the bar starts at 50 + 1.5 * 1.5 = 52.25, below the
  // baseline at 50.
  const double top = 50 + (t + 1) * 1.5;
  EXPECT_EQ(PathBoundsD(glyphs[2]), (TRectD{105, top, 110, top + t}));
  EXPECT_EQ(PathBoundsD(glyphs[3]), (TRectD{110, 46, 114, 50}));

  cache.SetUnderlined(true);
  cache.SetStrikeOut(true);
  // With the whole text underlined, the single bar for 'b' is dropped. The count of 5 also shows
  // that the output array is replaced and not appended to.
  ASSERT_TRUE(cache.GetTextOutline(U"abc", 100, 50, 2, glyphs, nextX));
  ASSERT_EQ(glyphs.size(), 5u);  // the glyphs, then the two bars
  EXPECT_EQ(PathBoundsD(glyphs[3]), (TRectD{100, top, 115, top + t}));
  const double strike = 50 - 0.22 * cache.LineHeight();
  EXPECT_EQ(PathBoundsD(glyphs[4]), (TRectD{100, strike, 115, strike + t}));
}

TEST(FontCache, AlignsTextInARectangle) {
  TFontCache cache(Reader(KernSpec()), 10);
  const TRectD rec{0, 0, 100, 40};
  // Alignment goes by the ink, not the advance: 'b' has 1 pixel of empty advance on its right, yet
  // the outline touches 100.
  EXPECT_DOUBLE_EQ(PathBoundsD(cache.GetTextOutline(rec, U"ab", TTextAlign::taRight, TTextVAlign::tvaTop)).Right, 100);
  const TRectD mid = PathBoundsD(cache.GetTextOutline(rec, U"ab", TTextAlign::taCenter, TTextVAlign::tvaMiddle));
  EXPECT_DOUBLE_EQ(mid.Left, 45.5);  // the ink of "ab" is 9 pixels wide
  // The ink is 4 pixels tall, so centring it in 40 leaves 18 above. Bottom alignment, in contrast,
  // keeps the descent of 2 free and puts the baseline at 38.
  EXPECT_DOUBLE_EQ(mid.Top, 18);
  EXPECT_DOUBLE_EQ(PathBoundsD(cache.GetTextOutline(rec, U"ab", TTextAlign::taLeft, TTextVAlign::tvaBottom)).Bottom, 38);
}

TEST(FontCache, RotatedGlyphsAndTheirEndPoint) {
  TFontCache cache(Reader(KernSpec()), 10);
  engine::vector::TPointD next;
  const auto glyphs = cache.GetAngledTextGlyphs(U"ab", 10, 10, std::numbers::pi / 2, {10, 10}, next);
  ASSERT_EQ(glyphs.size(), 2u);
  // Unrotated, the text would end at (20, 10). A quarter turn about (10, 10) carries that point to
  // (10, 20), so a positive angle turns the text towards larger y.
  EXPECT_NEAR(next.X, 10, 1e-9);
  EXPECT_NEAR(next.Y, 20, 1e-9);
}

// A character the font lacks comes from another loaded font, at this font's
// size: a 1000-unit font standing in for a 2048-unit one.
TEST(FontCache, FallbackGlyphsAreRescaledToTheFontsUnitsPerEm) {
  TFontManager m;
  TTestFontSpec fallback;
  fallback.family = "Fallback";
  fallback.glyphs.push_back({'Z', 500, {SquareContour(0, 0, 500)}, {}});
  ASSERT_TRUE(m.LoadFromBytes(BuildTestFont(fallback)));
  auto main = Reader(KernSpec(2048));
  TFontCache cache(main, 20, &m);
  const TGlyphInfo* z = cache.GetCharInfo('Z');
  ASSERT_NE(z, nullptr);
  EXPECT_NE(z->glyphIdx, 0);
  EXPECT_EQ(PathBoundsD(z->paths), (TRectD{0, -10, 10, 0}));  // half an em at 20 px
  // The advance is converted to whole units of the main font first: 500 * 2048 / 1000 = 1024, and
  // 20 * 1024 / 2048 = 10 pixels.
  EXPECT_DOUBLE_EQ(cache.GetTextWidth(U"Z"), 20.0 * std::nearbyint(500 * 2048 / 1000.0) / 2048);
  EXPECT_DOUBLE_EQ(cache.GetTextWidth(U"AZ"), cache.GetTextWidth(U"A") + cache.GetTextWidth(U"Z"));
  // Without a manager the missing character is glyph 0 (empty here).
  TFontCache alone(main, 20);
  EXPECT_EQ(alone.GetCharInfo('Z')->glyphIdx, 0);
}

TEST(FontCache, FollowsItsReadersChanges) {
  auto r = Reader(KernSpec());
  TFontCache cache(r, 10);
  ASSERT_NE(cache.GetCharInfo('A'), nullptr);
  // Same reader object, new contents: the scale becomes 10 / 2000 and the 'A' cached before must
  // be dropped, or it would still be 6 pixels wide.
  ASSERT_TRUE(r->LoadFromBytes(BuildTestFont(KernSpec(2000))));
  EXPECT_DOUBLE_EQ(cache.Scale(), 0.005);
  EXPECT_EQ(PathBoundsD(cache.GetCharInfo('A')->paths), (TRectD{0, -3, 3, 0}));
  r->Clear();
  EXPECT_EQ(cache.GetCharInfo('A'), nullptr);
  // With no font loaded the scale falls back to 1.
  EXPECT_DOUBLE_EQ(cache.Scale(), 1);
  // A message from another reader is an error.
  struct TForeign : INotifySender {
    void Send() { NotifyRecipients(TRaster32Notification::inStateChange); }
  } foreign;
  foreign.AddRecipient(&cache);
  // The exception gets out of Send because NotifyRecipients catches only when told to ignore
  // errors.
  EXPECT_THROW(foreign.Send(), engine::EEngineError);
  foreign.DeleteRecipient(&cache);
}

}  // namespace
