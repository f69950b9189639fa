/*
 * Checks what the font reader makes of a file: the character map, names and metrics, outlines,
 * kerning, font class, weight and the notices it sends. Fonts are mostly described by a spec,
 * built into bytes and loaded, so that one property can be changed or broken at a time. Values are
 * expected in raw font units with y pointing up, since scaling and flipping are left to the cache.
 * Broken and truncated fonts must leave the reader empty or usable, and a few installed fonts
 * confirm the results on real files. The last test covers the decoding of UTF-8 text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <engine/text/FontReader.h>

#include <TestFont.h>
#include <TestFonts.h>

namespace {

using namespace engine::text;
using test_support::BuildTestFont;
using test_support::SquareContour;
using test_support::TTestFontSpec;
using test_support::TTestGlyph;

// Glyph 1 'A', 2 'B', 3 U+1F600 (mapped by format 12 only).
TTestFontSpec ThreeGlyphSpec() {
  // Indices follow the order of the pushes, starting at 1, because glyph 0 is the one given for
  // missing characters. Kern pairs and expected values in the tests refer to these positions.
  TTestFontSpec s;
  s.glyphs.push_back({'A', 600, {SquareContour(0, 0, 500)}, {}});
  s.glyphs.push_back({'B', 650, {SquareContour(100, 0, 400)}, {}});
  s.glyphs.push_back({0x1F600, 1000, {SquareContour(0, 0, 900)}, {}});
  return s;
}

bool Load(TFontReader& r, const TTestFontSpec& s) { return r.LoadFromBytes(BuildTestFont(s)); }

// One combination of cmap subtables to build, whether the reader should accept it, and the glyph
// it should then find for U+1F600, where 0 means unmapped.
struct CmapCase {
  const char* name;
  bool cmap0, cmap4, cmap12, rangeOffsets;
  bool loads;
  std::uint16_t glyphOfEmoji;
};

// Format 4 holds 16-bit codes, so U+1F600 is found only where format 12 is present, even beside a
// format 4 table. Format 0 does no harm next to format 4 but is not enough alone, and a font
// without a usable map does not load.
constexpr CmapCase kCmapCases[] = {
    {"Format4Deltas", false, true, false, false, true, 0},
    {"Format4GlyphArray", false, true, false, true, true, 0},
    {"Format12", false, false, true, false, true, 3},
    {"Format4And12", false, true, true, false, true, 3},
    {"Format0With4", true, true, false, false, true, 0},
    {"Format0Only", true, false, false, false, false, 0},
    {"NoMap", false, false, false, false, false, 0},
};

class CmapTest : public testing::TestWithParam<CmapCase> {};

TEST_P(CmapTest, MapsCharactersOrFailsTheLoad) {
  const CmapCase& c = GetParam();
  TTestFontSpec s = ThreeGlyphSpec();
  s.cmap0 = c.cmap0;
  s.cmap4 = c.cmap4;
  s.cmap12 = c.cmap12;
  s.cmap4RangeOffsets = c.rangeOffsets;
  TFontReader r;
  ASSERT_EQ(Load(r, s), c.loads);
  if (!c.loads) {
    EXPECT_FALSE(r.IsValidFontFormat());
    // Lookups on a reader that failed to load are allowed and find nothing.
    EXPECT_EQ(r.GetGlyphIdxFromUnicode('A'), 0);
    return;
  }
  EXPECT_EQ(r.GetGlyphIdxFromUnicode('A'), 1);
  EXPECT_EQ(r.GetGlyphIdxFromUnicode('B'), 2);
  EXPECT_EQ(r.GetGlyphIdxFromUnicode(0x1F600), c.glyphOfEmoji);
  // Chosen for their edges: 0x40 and 0x43 lie just outside the range of 'A' and 'B', 0xFFFF is the
  // code that ends a format 4 table, and 0x10FFFF is the last code point of Unicode.
  for (std::uint32_t missing : {0u, 0x40u, 0x43u, 0xFFFEu, 0xFFFFu, 0x10FFFFu}) {
    EXPECT_EQ(r.GetGlyphIdxFromUnicode(missing), 0) << missing;
    EXPECT_FALSE(r.HasGlyph(missing)) << missing;
  }
  int nextX = 0;
  TGlyphInfo gi;
  // An unmapped character is not an error: the call succeeds, hands out glyph 0 and still reports
  // the character that was asked for.
  ASSERT_TRUE(r.GetGlyphInfo('Z', nextX, gi));
  EXPECT_EQ(gi.glyphIdx, 0);  // unmapped characters give glyph 0
  EXPECT_EQ(gi.unicode, std::uint32_t('Z'));
}

// The names become part of the test names, where GoogleTest takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Formats, CmapTest, testing::ValuesIn(kCmapCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One way to spoil a good font. The edit is a plain function pointer, so the lambdas in the table
// below must not capture anything.
struct BrokenCase {
  const char* name;
  void (*breakIt)(TTestFontSpec&);
  TFontFormat format;  // reported after the failed load
};

// Each entry makes a single change to a spec that otherwise loads, so a failure can be put down to
// that change. The CFF font fails as well but keeps its own format value, which lets a caller tell
// an unsupported font from a damaged one.
const BrokenCase kBrokenCases[] = {
    {"CffFlavour", [](TTestFontSpec& s) { s.cff = true; }, TFontFormat::ffCompact},
    {"BadMagicNumber", [](TTestFontSpec& s) { s.headMagic = 0x5F0F3CF4; }, TFontFormat::ffInvalid},
    {"ReducedMaxp", [](TTestFontSpec& s) { s.oldMaxp = true; }, TFontFormat::ffInvalid},
    {"NoUnitsPerEm", [](TTestFontSpec& s) { s.unitsPerEm = 0; }, TFontFormat::ffInvalid},
};

class BrokenFontTest : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenFontTest, FailsAndStaysEmpty) {
  TTestFontSpec s = ThreeGlyphSpec();
  GetParam().breakIt(s);
  TFontReader r;
  EXPECT_FALSE(Load(r, s));
  EXPECT_FALSE(r.IsValidFontFormat());
  EXPECT_EQ(r.FontFormat(), GetParam().format);
  TFontInfo info;
  // A stale value, to show that GetFontInfo overwrites the caller's struct even when no font is
  // loaded.
  info.glyphCount = 7;
  r.GetFontInfo(info);
  EXPECT_EQ(info.glyphCount, 0);
  EXPECT_EQ(info.unitsPerEm, 0);
  int nextX = 5;
  TGlyphInfo gi;
  EXPECT_FALSE(r.GetGlyphInfo('A', nextX, gi));
  // Zero stands for no font; a loaded font gives at least 100.
  EXPECT_EQ(r.GetWeight(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenFontTest, testing::ValuesIn(kBrokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FontReader, EveryTruncationFailsOrLoadsWithoutReadingOutside) {
  TTestFontSpec s = ThreeGlyphSpec();
  // Adds a kern table, so that some of the cuts fall inside it too.
  s.kern = {{1, 2, -50}};
  const std::vector<std::uint8_t> font = BuildTestFont(s);
  for (std::size_t n = 0; n < font.size(); ++n) {
    // A copy of exactly n bytes, so the sanitizers see any read past it.
    const std::vector<std::uint8_t> cut(font.begin(), font.begin() + std::ptrdiff_t(n));
    TFontReader r;
    // Either outcome is fine for a cut font. If it loads, the calls below go through its tables,
    // and their results are ignored because only the reads matter.
    if (!r.LoadFromBytes(cut)) continue;
    int nextX = 0;
    TGlyphInfo gi;
    for (std::uint32_t c : {0x41u, 0x42u, 0x1F600u}) r.GetGlyphInfo(c, nextX, gi);
    r.GetWeight();
  }
  TFontReader r;
  // The uncut font must load; otherwise the loop could pass merely because the spec was bad from
  // the start.
  EXPECT_TRUE(r.LoadFromBytes(font));
}

TEST(FontReader, ReadsNamesMetricsAndStyles) {
  TTestFontSpec s = ThreeGlyphSpec();
  s.family = "Probe Serif";
  s.style = "Bold Italic";
  // Bold is 1 and italic 2, so 3 sets both bits.
  s.macStyle = 3;
  s.unitsPerEm = 2048;
  TFontReader r;
  ASSERT_TRUE(Load(r, s));
  TFontInfo info;
  r.GetFontInfo(info);
  EXPECT_EQ(info.fontFormat, TFontFormat::ffTrueType);
  EXPECT_EQ(info.faceName, "Probe Serif");
  EXPECT_EQ(info.style, "Bold Italic");
  EXPECT_EQ(info.fullFaceName, "Probe Serif Bold Italic");
  EXPECT_EQ(info.macStyles, MacStyleBit(TMacStyle::msBold) | MacStyleBit(TMacStyle::msItalic));
  EXPECT_EQ(info.unitsPerEm, 2048);
  // The three glyphs of the spec and glyph 0.
  EXPECT_EQ(info.glyphCount, 4);
  // Metrics stay in font units: 800 is reported as it is, although the em was changed to 2048.
  EXPECT_EQ(info.ascent, 800);
  EXPECT_EQ(info.descent, 200);  // the absolute value
  EXPECT_EQ(info.yMax, 800);
  EXPECT_EQ(info.yMin, -200);
  // 3000000000 s after 1904-01-01 is 1999-01-24 05:20:00 UTC.
  EXPECT_EQ(info.dateCreated.time_since_epoch().count(), 3000000000LL - 2082844800LL);
  EXPECT_EQ(r.Post().underlineWidth, 50);
}

TEST(FontReader, OutlinesAdvancesAndKerning) {
  TTestFontSpec s = ThreeGlyphSpec();
  // Left glyph, right glyph, value. The pair (2, 1) belongs to 'B' and must not turn up in the
  // list of 'A'.
  s.kern = {{1, 2, -80}, {2, 1, 30}, {1, 1, 5}};
  TFontReader r;
  ASSERT_TRUE(Load(r, s));
  int nextX = 0;
  TGlyphInfo gi;
  ASSERT_TRUE(r.GetGlyphInfo('B', nextX, gi));
  EXPECT_EQ(nextX, 650);
  EXPECT_EQ(gi.hmtx.advanceWidth, 650);
  ASSERT_EQ(gi.paths.size(), 1u);
  // Four points for a square: the path is closed implicitly and does not repeat its first point.
  EXPECT_EQ(gi.paths[0].size(), 4u);
  const auto b = engine::vector::PathBoundsD(gi.paths);
  // The square starts at x 100 with side 400, so it spans 100 to 500, neither scaled nor flipped.
  EXPECT_EQ(b, (engine::vector::TRectD{100, 0, 500, 400}));
  EXPECT_EQ(gi.glyf.numContours, 1);
  EXPECT_EQ(gi.glyf.xMax, 500);

  ASSERT_TRUE(r.GetGlyphInfo('A', nextX, gi));
  // The pair with right glyph 1 comes first, although the spec gives it last.
  ASSERT_EQ(gi.kernList.size(), 2u);  // (A, A) and (A, B), in file order
  EXPECT_EQ(gi.kernList[0].rightGlyphIdx, 1);
  EXPECT_EQ(gi.kernList[0].kernValue, 5);
  EXPECT_EQ(gi.kernList[1].rightGlyphIdx, 2);
  EXPECT_EQ(gi.kernList[1].kernValue, -80);
  ASSERT_TRUE(r.GetGlyphInfo(0x1F600, nextX, gi));
  // gi still held the two pairs of 'A', so this also shows that the list is cleared for each
  // glyph.
  EXPECT_TRUE(gi.kernList.empty());
}

TEST(FontReader, QuadraticContoursGetImpliedPointsAndFlatten) {
  // A diamond of on-curve points with two consecutive off-curve points on
  // its top: the implied on-curve point between them is their midpoint.
  TTestFontSpec s;
  TTestGlyph g{'O', 600, {}, {}};
  // The points (0, 400) and (400, 400) are both off the curve, so the outline passes through (200,
  // 400) between them and splits into two quadratic curves.
  g.contours.push_back({{0, 0, true}, {0, 400, false}, {400, 400, false}, {400, 0, true}});
  s.glyphs.push_back(g);
  TFontReader r;
  ASSERT_TRUE(Load(r, s));
  int nextX = 0;
  TGlyphInfo gi;
  ASSERT_TRUE(r.GetGlyphInfo('O', nextX, gi));
  ASSERT_EQ(gi.paths.size(), 1u);
  const auto& path = gi.paths[0];
  EXPECT_GT(path.size(), 10u);  // flattened curves
  EXPECT_EQ(path.front(), (engine::vector::TPointD{0, 0}));
  // The implied point joins two curves, so it must appear exactly and not just approximately.
  EXPECT_NE(std::find(path.begin(), path.end(), engine::vector::TPointD{200, 400}), path.end());
  EXPECT_NE(std::find(path.begin(), path.end(), engine::vector::TPointD{400, 0}), path.end());
  // Curves stay inside the hull of their control points.
  const auto b = engine::vector::PathBoundsD(gi.paths);
  EXPECT_GE(b.Left, 0);
  EXPECT_LE(b.Right, 400);
  // With y pointing up, Bottom holds the largest y and is the top of the shape.
  EXPECT_LE(b.Bottom, 400);
  EXPECT_GT(b.Bottom, 290);  // reaches up towards the control points (midpoint at y 300+)
}

TEST(FontReader, CompositeGlyphsPlaceTheirComponents) {
  TTestFontSpec s;
  s.glyphs.push_back({'a', 500, {SquareContour(0, 0, 100)}, {}});  // glyph 1
  TTestGlyph comp{'c', 700, {}, {}};
  // Glyph index, x offset, y offset and scale, where a scale of 0 leaves the component at full
  // size, as the first two results show.
  comp.components = {{1, 0, 0, 0}, {1, 300, 50, 0}, {1, 1000, 0, 0.5}};
  s.glyphs.push_back(comp);  // glyph 2
  TTestGlyph nested{'n', 800, {}, {}};
  nested.components = {{2, 10, 20, 0}};
  s.glyphs.push_back(nested);  // glyph 3: a composite of a composite
  TTestGlyph self{'s', 800, {}, {}};
  // Without a limit on nesting, this glyph would send the reader into endless recursion.
  self.components = {{4, 0, 0, 0}};
  s.glyphs.push_back(self);  // glyph 4 refers to itself
  TFontReader r;
  ASSERT_TRUE(Load(r, s));
  int nextX = 0;
  TGlyphInfo gi;
  ASSERT_TRUE(r.GetGlyphInfo('c', nextX, gi));
  // The advance is the composite's own 700, not the 500 of the component it is made from.
  EXPECT_EQ(nextX, 700);
  ASSERT_EQ(gi.paths.size(), 3u);
  using engine::vector::PathBoundsD;
  using engine::vector::TRectD;
  // Paths keep the order of the components, so each can be checked by its index.
  EXPECT_EQ(PathBoundsD(gi.paths[0]), (TRectD{0, 0, 100, 100}));
  EXPECT_EQ(PathBoundsD(gi.paths[1]), (TRectD{300, 50, 400, 150}));
  // Scaled by one half; the offset is scaled with it.
  EXPECT_EQ(PathBoundsD(gi.paths[2]), (TRectD{500, 0, 550, 50}));
  // The contours gathered from the components are counted, one from each of the three.
  EXPECT_EQ(gi.glyf.numContours, 3);

  ASSERT_TRUE(r.GetGlyphInfo('n', nextX, gi));
  ASSERT_EQ(gi.paths.size(), 3u);
  // Offsets add up through the levels: 300 + 10 and 50 + 20 place the square at (310, 70).
  EXPECT_EQ(PathBoundsD(gi.paths[1]), (TRectD{310, 70, 410, 170}));

  ASSERT_TRUE(r.GetGlyphInfo('s', nextX, gi));  // cut off at the nesting limit
  // The glyph still counts as read; it just has no outline.
  EXPECT_TRUE(gi.paths.empty());
}

struct FamilyCase {
  const char* name;
  bool post, fixedPitch;
  std::uint16_t advanceI, advanceM;
  int tPoints;  // points of the T outline
  TFontFamily expected;
};

// The fixed pitch flag decides even when 'i' and 'm' differ in width. Without a post table equal
// advances are enough. Otherwise the number of points in 'T' separates the plain letter from the
// serifed one.
constexpr FamilyCase kFamilyCases[] = {
    {"FixedPitchFlag", true, true, 300, 800, 4, TFontFamily::tfMonospace},
    {"EqualAdvancesWithoutPost", false, false, 600, 600, 4, TFontFamily::tfMonospace},
    {"PlainT", true, false, 300, 800, 8, TFontFamily::tfSansSerif},
    {"SerifedT", true, false, 300, 800, 16, TFontFamily::tfSerif},
};

class FamilyTest : public testing::TestWithParam<FamilyCase> {};

TEST_P(FamilyTest, ClassifiesTheFont) {
  const FamilyCase& c = GetParam();
  TTestFontSpec s;
  s.post = c.post;
  s.fixedPitch = c.fixedPitch;
  std::vector<test_support::TTestPoint> t;
  for (int i = 0; i < c.tPoints; ++i)
    t.push_back({std::int16_t(i * 30), std::int16_t(i % 2 == 0 ? 0 : 700)});
  // All three letters are needed: the class is drawn from the outline of 'T' and the widths of 'i'
  // and 'm'.
  s.glyphs.push_back({'T', 600, {t}, {}});
  s.glyphs.push_back({'i', c.advanceI, {SquareContour(0, 0, 100)}, {}});
  s.glyphs.push_back({'m', c.advanceM, {SquareContour(0, 0, 500)}, {}});
  TFontReader r;
  ASSERT_TRUE(Load(r, s));
  EXPECT_EQ(r.FontInfo().family, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FamilyTest, testing::ValuesIn(kFamilyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FontReader, WeightIsAMultipleOfOneHundred) {
  // From a thin ring to a solid block: 100, something between, 900.
  for (int inner : {0, 100, 250, 390}) {
    TTestFontSpec s;
    TTestGlyph g{'G', 500, {SquareContour(0, 0, 400)}, {}};
    if (inner > 0) {
      // Centres the hole, so the ring is equally thick on each side: 5 units for 390, 75 for 250
      // and 150 for 100.
      const auto o = std::int16_t((400 - inner) / 2);
      auto hole = SquareContour(o, o, std::int16_t(inner));
      // The hole must run the opposite way to the outer square to count as empty and not as more
      // ink.
      std::reverse(hole.begin(), hole.end());
      g.contours.push_back(hole);
    }
    s.glyphs.push_back(g);
    TFontReader r;
    ASSERT_TRUE(Load(r, s));
    const int w = r.GetWeight();
    EXPECT_EQ(w % 100, 0) << inner;
    EXPECT_GE(w, 100);
    EXPECT_LE(w, 900);
    // Only the two ends are pinned. The values between depend on how the reader maps ink to
    // weight, so they are held just to the range and the step.
    if (inner == 0) {
      EXPECT_EQ(w, 900);
    } else if (inner == 390) {
      EXPECT_EQ(w, 100);
    }
  }
  TTestFontSpec noG = ThreeGlyphSpec();
  TFontReader r;
  ASSERT_TRUE(Load(r, noG));
  // The weight is measured on 'G'. A loaded font without that letter gets the lowest value, not
  // the 0 of an empty reader.
  EXPECT_EQ(r.GetWeight(), 100);
}

TEST(FontReader, ReadsAnInstalledFont) {
  ASSERT_EQ(test_support::MissingFont(test_support::kLiberationSans), "");
  ASSERT_EQ(test_support::MissingFont(test_support::kLiberationSansBold), "");
  ASSERT_EQ(test_support::MissingFont(test_support::kLiberationSerif), "");
  ASSERT_EQ(test_support::MissingFont(test_support::kLiberationMono), "");
  TFontReader sans, bold, serif, mono;
  ASSERT_TRUE(sans.LoadFromFile(test_support::kLiberationSans.file));
  ASSERT_TRUE(bold.LoadFromFile(test_support::kLiberationSansBold.file));
  ASSERT_TRUE(serif.LoadFromFile(test_support::kLiberationSerif.file));
  ASSERT_TRUE(mono.LoadFromFile(test_support::kLiberationMono.file));
  EXPECT_EQ(sans.FontInfo().fullFaceName, "Liberation Sans");
  EXPECT_EQ(bold.FontInfo().fullFaceName, "Liberation Sans Bold");
  EXPECT_EQ(sans.FontInfo().unitsPerEm, 2048);
  EXPECT_EQ(sans.FontInfo().family, TFontFamily::tfSansSerif);
  EXPECT_EQ(serif.FontInfo().family, TFontFamily::tfSerif);
  EXPECT_EQ(mono.FontInfo().family, TFontFamily::tfMonospace);
  // Compares the two faces only with each other, as the exact weights depend on the installed
  // outlines.
  EXPECT_LT(sans.GetWeight(), bold.GetWeight());
  for (const TFontReader* r : {&sans, &serif}) {
    int nextX = 0;
    TGlyphInfo gi;
    // The last two characters lie outside ASCII, so the map is tested beyond its simplest range.
    for (std::uint32_t c : {U'A', U'g', U'é', U'€'}) {
      ASSERT_TRUE(r->GetGlyphInfo(c, nextX, gi));
      EXPECT_NE(gi.glyphIdx, 0) << c;
      EXPECT_FALSE(gi.paths.empty()) << c;
      EXPECT_GT(nextX, 0);
    }
  }
}

TEST(FontReader, NotifiesItsRecipients) {
  // Declared outside the block below, so that it outlives the reader and can still receive the
  // notice sent by the destructor.
  struct TProbe : INotifyRecipient {
    std::vector<TRaster32Notification> seen;
    void ReceiveNotification(INotifySender*, TRaster32Notification n) override { seen.push_back(n); }
  } probe;
  {
    TFontReader r;
    r.AddRecipient(&probe);
    ASSERT_TRUE(Load(r, ThreeGlyphSpec()));  // one notification for the whole load
    EXPECT_EQ(probe.seen.size(), 1u);
    // Clearing a loaded font is a change of its own and sends a second notice.
    r.Clear();
    EXPECT_EQ(probe.seen.size(), 2u);
  }
  // The third notice can only be checked here, after the closing brace has destroyed the reader.
  ASSERT_EQ(probe.seen.size(), 3u);
  EXPECT_EQ(probe.seen[2], TRaster32Notification::inDestroy);
}

TEST(Utf8ToCodePoints, DecodesAndReplacesMalformedBytes) {
  // One sequence each of one, two, three and four bytes.
  EXPECT_EQ(Utf8ToCodePoints("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), U"A\u00e9\u20ac\U0001F600");
  EXPECT_EQ(Utf8ToCodePoints("\xC3"), U"\uFFFD");
  // Each bad byte gets its own replacement, and the 'A' that broke off the sequence is kept. The
  // literal is split because a hex escape would otherwise take the 'A' as another digit.
  EXPECT_EQ(Utf8ToCodePoints("\xE2\x82" "A"), U"\uFFFD\uFFFD" "A");
  // C0 80 would spell U+0000 in two bytes where one is enough, so it is refused and not decoded to
  // zero.
  EXPECT_EQ(Utf8ToCodePoints("\xC0\x80"), U"\uFFFD\uFFFD");       // overlong
  EXPECT_EQ(Utf8ToCodePoints("\xED\xA0\x80"), U"\uFFFD\uFFFD\uFFFD");  // surrogate
}

}  // namespace
