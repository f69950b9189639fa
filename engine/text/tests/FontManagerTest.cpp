/*
 * Exercises the font manager: matching a query to a loaded reader, refusing duplicates, evicting
 * the least recently used reader and finding fonts through the host. Most tests load small fonts
 * built in memory, whose names, style bits and glyphs are chosen so that one reader is the right
 * answer. Load order matters throughout, as it settles ties and decides what a smaller limit
 * keeps. Readers are shared pointers, so one that leaves the manager lives on while a cache or a
 * caller holds it, and the two threaded tests at the end lean on that.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <engine/text/FontCache.h>
#include <engine/text/FontManager.h>

#include <TestFont.h>
#include <TestFonts.h>

namespace {

using namespace engine::text;
using test_support::BuildTestFont;
using test_support::SquareContour;
using test_support::TTestFontSpec;

// Bits of a mask, so bold italic is the two combined.
constexpr TMacStyles kBold = 1, kItalic = 2;

// Builds a font whose class can be steered. 'T' with 8 points reads as sans serif and with 16 as
// serif, while the differing advances of 'i' and 'm' keep it from being taken for monospace. A
// nonzero extra character becomes glyph 4, after 'T', 'i' and 'm'.
std::vector<std::uint8_t> Font(const std::string& family, const std::string& style,
                               TMacStyles macStyle, char32_t extra = 0, bool serifT = false) {
  TTestFontSpec s;
  s.family = family;
  s.style = style;
  s.macStyle = macStyle;
  std::vector<test_support::TTestPoint> t;
  // A zigzag, not a real T: the number of points is what counts here, not the shape.
  for (int i = 0; i < (serifT ? 16 : 8); ++i)
    t.push_back({std::int16_t(i * 30), std::int16_t(i % 2 == 0 ? 0 : 700)});
  s.glyphs.push_back({'T', 600, {t}, {}});
  s.glyphs.push_back({'i', 300, {SquareContour(0, 0, 100)}, {}});
  s.glyphs.push_back({'m', 800, {SquareContour(0, 0, 500)}, {}});
  if (extra != 0) s.glyphs.push_back({std::uint32_t(extra), 500, {SquareContour(0, 0, 400)}, {}});
  return BuildTestFont(s);
}

TEST(FontManager, BestMatchPrefersNameThenClassThenStyle) {
  TFontManager m;
  auto sans = m.LoadFromBytes(Font("Probe Sans", "Regular", 0));
  auto sansBold = m.LoadFromBytes(Font("Probe Sans", "Bold", kBold));
  auto serif = m.LoadFromBytes(Font("Probe Serif", "Regular", 0, 0, true));
  auto serifItalic = m.LoadFromBytes(Font("Probe Serif", "Italic", kItalic, 0, true));
  ASSERT_TRUE(sans && sansBold && serif && serifItalic);
  EXPECT_EQ(sans->FontInfo().family, TFontFamily::tfSansSerif);
  EXPECT_EQ(serif->FontInfo().family, TFontFamily::tfSerif);

  // Sets just the three fields that matching is tested on and leaves the rest of the query at its
  // defaults.
  const auto query = [&m](std::vector<std::string> names, TFontFamily family, TMacStyles styles) {
    TFontInfo q;
    q.familyNames = std::move(names);
    q.family = family;
    q.macStyles = styles;
    return m.GetBestMatchFont(q);
  };
  // The name outweighs the class: a serif is asked for, but the named sans serif is returned.
  EXPECT_EQ(query({"Probe Sans"}, TFontFamily::tfSerif, 0), sans);
  EXPECT_EQ(query({"Probe Sans"}, TFontFamily::tfSansSerif, kBold), sansBold);
  EXPECT_EQ(query({"Unknown"}, TFontFamily::tfSerif, 0), serif);  // by class, first loaded
  EXPECT_EQ(query({"Unknown"}, TFontFamily::tfSansSerif, 0), sans);
  // With no name to go by, the class picks the two serif fonts and the style bit then chooses the
  // italic over the one loaded first.
  EXPECT_EQ(query({"Unknown"}, TFontFamily::tfSerif, kItalic), serifItalic);
  EXPECT_EQ(m.GetBestMatchFont(kBold), sansBold);
  EXPECT_EQ(TFontManager().GetBestMatchFont(TFontInfo{}), nullptr);
}

TEST(FontManager, RejectsDuplicatesAndInvalidFonts) {
  TFontManager m;
  EXPECT_TRUE(m.LoadFromBytes(Font("Probe Sans", "Regular", 0)));
  // Same names and same style bits make a duplicate, even though the bytes come from a separate
  // build. The next load differs in the bits alone and is accepted.
  EXPECT_FALSE(m.LoadFromBytes(Font("Probe Sans", "Regular", 0)));
  EXPECT_TRUE(m.LoadFromBytes(Font("Probe Sans", "Regular", kBold)));  // other styles
  TTestFontSpec cff;
  cff.cff = true;
  EXPECT_FALSE(m.LoadFromBytes(BuildTestFont(cff)));
  EXPECT_FALSE(m.LoadFromFile("/nonexistent/font.ttf"));
  // Only the two successful loads count; a refused font leaves nothing behind in the list.
  EXPECT_EQ(m.Readers().size(), 2u);
  EXPECT_FALSE(m.LoadFontReader(""));
  EXPECT_FALSE(m.LoadFontReader(std::string(32, 'x')));
  EXPECT_FALSE(m.LoadFontReaderFamily(std::string(32, 'x')));
}

TEST(FontManager, SetMaxFontsKeepsTheLastReaders) {
  TFontManager m;
  std::vector<std::shared_ptr<TFontReader>> loaded;
  for (int i = 0; i < 5; ++i) loaded.push_back(m.LoadFromBytes(Font("Probe " + std::to_string(i), "Regular", 0)));
  m.SetMaxFonts(2);
  // Lowering the limit evicts at once, without waiting for the next load. None of the five was
  // touched after loading, so the two newest stay, in load order.
  EXPECT_EQ(m.Readers(), (std::vector<std::shared_ptr<TFontReader>>{loaded[3], loaded[4]}));
  EXPECT_EQ(m.MaxFonts(), 2);
  // A negative limit is taken as 0, which empties the manager.
  m.SetMaxFonts(-3);
  EXPECT_TRUE(m.Readers().empty());
  EXPECT_EQ(m.MaxFonts(), 0);
}

TEST(FontManager, EvictsTheLeastRecentlyUsedAndKeepsReadersInUseAlive) {
  TFontManager m;
  m.SetMaxFonts(3);
  auto a = m.LoadFromBytes(Font("Probe A", "Regular", 0, U'Z'));
  auto b = m.LoadFromBytes(Font("Probe B", "Regular", 0));
  auto c = m.LoadFromBytes(Font("Probe C", "Regular", 0));
  TFontCache cache(b, 20);  // a cache draws with b
  // Makes b the least recently used: a is stamped again, and c was loaded after b.
  a->Touch();
  // Drops the test's own reference, so that after the eviction the cache alone keeps this reader
  // alive.
  b.reset();
  // The fourth font exceeds the limit of 3 and pushes b out.
  auto d = m.LoadFromBytes(Font("Probe D", "Regular", 0));
  ASSERT_TRUE(d);
  const auto readers = m.Readers();
  ASSERT_EQ(readers.size(), 3u);
  EXPECT_EQ(std::count(readers.begin(), readers.end(), a), 1);
  EXPECT_EQ(std::count(readers.begin(), readers.end(), c), 1);
  // b left the manager but not the cache.
  ASSERT_TRUE(cache.FontReader());
  EXPECT_TRUE(cache.FontReader()->IsValidFontFormat());
  EXPECT_FALSE(cache.GetTextOutline(U"Tim", 0, 0).empty());
  // The reader is still alive but no longer listed, so there is nothing to delete.
  EXPECT_FALSE(m.Delete(cache.FontReader().get()));
  EXPECT_TRUE(m.Delete(c.get()));
  EXPECT_EQ(m.Readers().size(), 2u);
}

TEST(FontManager, FindsReadersContainingAGlyph) {
  TFontManager m;
  auto serif = m.LoadFromBytes(Font("Probe Serif", "Regular", 0, U'Z', true));
  auto sans = m.LoadFromBytes(Font("Probe Sans", "Regular", 0, U'Z'));
  // A start value that no lookup here returns, so the checks below prove that idx was written.
  std::uint16_t idx = 9;
  // tfUnknown accepts either class, so the font loaded first wins. Asking for tfSansSerif skips
  // it, although it has the glyph too.
  EXPECT_EQ(m.FindReaderContainingGlyph('Z', TFontFamily::tfUnknown, idx), serif);
  EXPECT_EQ(idx, 4);
  EXPECT_EQ(m.FindReaderContainingGlyph('Z', TFontFamily::tfSansSerif, idx), sans);
  EXPECT_EQ(m.FindReaderContainingGlyph('Q', TFontFamily::tfUnknown, idx), nullptr);
  // A failed search resets the index to 0 and does not leave the 4 from the search before.
  EXPECT_EQ(idx, 0);
}

TEST(FontManager, LoadsInstalledFamiliesThroughTheHost) {
  ASSERT_EQ(test_support::MissingFont(test_support::kLiberationSans), "");
  ASSERT_EQ(test_support::MissingFont(test_support::kDejaVuSans), "");
  TFontManager m;
  TFontReaderFamily arial;
  // The host maps the name to an installed substitute, so the faces carry the name Liberation Sans
  // and not the one asked for.
  ASSERT_TRUE(m.LoadFontReaderFamily("Arial", arial));
  ASSERT_TRUE(arial.regularFR && arial.boldFR && arial.italicFR && arial.boldItalicFR);
  EXPECT_EQ(arial.regularFR->FontInfo().fullFaceName, "Liberation Sans");
  EXPECT_EQ(arial.boldItalicFR->FontInfo().fullFaceName, "Liberation Sans Bold Italic");
  TFontReaderFamily dejavu;
  ASSERT_TRUE(m.LoadFontReaderFamily("DejaVu Sans", dejavu));
  EXPECT_TRUE(dejavu.boldFR);
  EXPECT_FALSE(dejavu.italicFR);  // fonts-dejavu-core has no italics
  // Four faces of the first family and two of the second.
  EXPECT_EQ(m.Readers().size(), 6u);
  // A named family wins over the generic class of the query.
  TFontInfo q;
  // Names are tried one after another, and letter case is ignored: the first is not loaded, the
  // second matches "DejaVu Sans".
  q.familyNames = {"Missing", "dejavu sans"};
  q.family = TFontFamily::tfSerif;
  EXPECT_EQ(m.GetBestMatchFont(q), dejavu.regularFR);
  q.macStyles = kBold;
  EXPECT_EQ(m.GetBestMatchFont(q), dejavu.boldFR);
  // The same family again adds nothing: every face is already there.
  EXPECT_FALSE(m.LoadFontReaderFamily("Liberation Sans"));
  EXPECT_FALSE(m.LoadFontReaderFamily("No Such Family At All"));
  const auto mono = m.LoadFontReader("monospace");
  ASSERT_TRUE(mono);
  EXPECT_EQ(mono->FontInfo().family, TFontFamily::tfMonospace);
  // A family with room for a whole family: eviction leaves MaxFonts - 4 first.
  m.SetMaxFonts(6);
  ASSERT_TRUE(m.LoadFontReaderFamily("Times New Roman"));
  // Two readers kept plus up to four new faces stay within the limit of 6.
  EXPECT_LE(m.Readers().size(), 6u);
}

TEST(FontManager, TheProcessWideManagerStartsWithArialAndTimes) {
  ASSERT_EQ(test_support::MissingFont(test_support::kLiberationSerif), "");
  const auto readers = FontManager().Readers();
  // Two families of four faces each, with the regular face first, hence the indices 0 and 4. The
  // count is a lower bound because the manager is shared by the whole process and other code may
  // add to it.
  ASSERT_GE(readers.size(), 8u);
  EXPECT_EQ(readers[0]->FontInfo().fullFaceName, "Liberation Sans");
  EXPECT_EQ(readers[4]->FontInfo().fullFaceName, "Liberation Serif");
  TFontInfo q;
  q.familyNames = {"Arial"};
  q.family = TFontFamily::tfSansSerif;
  q.macStyles = kBold;
  EXPECT_EQ(FontManager().GetBestMatchFont(q)->FontInfo().fullFaceName, "Liberation Sans Bold");
  // An unknown name leaves the class to decide, and the plain style picks the regular serif face.
  q.familyNames = {"Missing Face"};
  q.family = TFontFamily::tfSerif;
  q.macStyles = 0;
  EXPECT_EQ(FontManager().GetBestMatchFont(q)->FontInfo().fullFaceName, "Liberation Serif");
}

// Several threads loading, matching and evicting at once: readers handed out
// stay usable while others evict them (the sanitizer build checks the rest).
TEST(FontManager, ServesManyThreadsAtOnce) {
  TFontManager m;
  m.SetMaxFonts(4);
  std::vector<std::vector<std::uint8_t>> fonts;
  // Built before the threads start and only read by them, so the font bytes need no lock.
  for (int i = 0; i < 8; ++i) fonts.push_back(Font("Probe " + std::to_string(i), "Regular", 0, U'Z'));
  std::atomic<int> drawn{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 40; ++round) {
        // The result is ignored on purpose: another thread may have loaded the same font already,
        // which makes this one a refused duplicate.
        m.LoadFromBytes(fonts[std::size_t((t + round) % 8)]);
        // Holding the shared pointer is what keeps the reader usable for the rest of the round,
        // even if another thread evicts it right after this call.
        auto r = m.GetBestMatchFont(TFontInfo{});
        if (!r) continue;
        TFontCache cache(r, 16, &m);
        if (!cache.GetTextOutline(U"TimZ", 0, 0).empty()) ++drawn;
        std::uint16_t idx = 0;
        m.FindReaderContainingGlyph('Z', TFontFamily::tfUnknown, idx);
        // Threads keep moving the limit between 2, 3 and 4, so the list also shrinks while others
        // search it.
        if (round % 10 == 0) m.SetMaxFonts(2 + t % 3);
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_GT(drawn.load(), 0);
}


// Drawing threads stamp readers as used without the manager's lock while
// another thread evicts the least recently used one: eviction must read each
// stamp once (ordering by stamps that change under it once ran past the list).
TEST(FontManager, EvictsWhileReadersAreTouched) {
  TFontManager m;
  // Half as many places as fonts, so that loading the second half has to evict.
  m.SetMaxFonts(24);
  std::vector<std::vector<std::uint8_t>> fonts;
  for (int i = 0; i < 48; ++i) fonts.push_back(Font("Stamp " + std::to_string(i), "Regular", 0));
  for (int i = 0; i < 24; ++i) m.LoadFromBytes(fonts[std::size_t(i)]);
  std::atomic<bool> stop{false};
  std::vector<std::thread> touchers;
  for (int t = 0; t < 4; ++t)
    touchers.emplace_back([&] {
      while (!stop.load(std::memory_order_relaxed)) {
        // The listed pointers keep their readers alive, so Touch stays valid on one that was
        // evicted in the meantime.
        const std::vector<std::shared_ptr<TFontReader>> listed = m.Readers();
        // Many passes for each listing, so that the threads spend their time on stamps and less on
        // asking the manager for its list.
        for (int pass = 0; pass < 64; ++pass)
          for (const auto& r : listed) r->Touch();
      }
    });
  // The first 24 rounds offer fonts that are already listed. Rounds 24 to 47 bring new ones to a
  // full manager, so that each needs an eviction while the stamps are changing.
  for (int round = 0; round < 4000; ++round) m.LoadFromBytes(fonts[std::size_t(round % 48)]);
  // Has to come before the joins, as the touching threads loop until they see it.
  stop = true;
  for (auto& th : touchers) th.join();
  EXPECT_LE(m.Readers().size(), 24u);
}

}  // namespace
