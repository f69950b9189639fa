/*
 * Turns a font description into the bytes of a TrueType file. BuildTestFont encodes the glyphs
 * first, recording their offsets in loca, then builds the other tables as separate byte buffers in
 * a map keyed by tag, and last writes the table directory followed by the padded tables. The
 * helpers in detail encode single glyphs and the name and cmap tables. They share one numbering:
 * glyph 0 is the empty one added in front, so glyphs[i] has index i + 1. Checksums and binary
 * search hints are left 0.
 */
#pragma once

// Builds small TrueType font files in memory for tests: chosen glyphs
// (simple contours with on- and off-curve points, or composites of other
// glyphs), character maps of format 0, 4 (deltas or the glyph index array)
// and 12, kerning pairs, and switches that break the file in known ways.
// Coordinates are encoded the way real fonts do (short and repeated forms),
// so readers meet every encoding.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace test_support {

// Positions are absolute font units; SimpleGlyph turns them into the differences that the file
// stores.
struct TTestPoint {
  std::int16_t x = 0, y = 0;
  bool onCurve = true;
};

struct TTestComponent {
  std::uint16_t glyph = 0;      // index in the font (1 = first of TTestFontSpec::glyphs)
  std::int16_t dx = 0, dy = 0;  // offset
  double scale = 0;             // 0: no scale entry
};

// Components take precedence over contours. With neither, the glyph has no outline but keeps its
// advance, as a space does.
struct TTestGlyph {
  std::uint32_t unicode = 0;  // 0: not in the character maps
  std::uint16_t advance = 500;
  std::vector<std::vector<TTestPoint>> contours;
  std::vector<TTestComponent> components;  // a composite when not empty
};

struct TTestKern {
  std::uint16_t left = 0, right = 0;  // glyph indices
  std::int16_t value = 0;
};

struct TTestFontSpec {
  std::string family = "Test Sans";
  std::string style = "Regular";
  std::uint16_t unitsPerEm = 1000;
  std::int16_t ascent = 800, descent = -200;
  std::uint16_t macStyle = 0;
  std::vector<TTestGlyph> glyphs;  // glyph 0 (an empty .notdef) is added before them
  bool cmap0 = false, cmap4 = true, cmap12 = false;
  // Has an effect only together with cmap4.
  bool cmap4RangeOffsets = false;  // format 4 through the glyph index array
  std::vector<TTestKern> kern;     // sorted by the builder
  bool post = true;
  bool fixedPitch = false;
  // Written to the head table as it stands, so another value gives a font with a bad magic number.
  std::uint32_t headMagic = 0x5F0F3CF5;
  bool cff = false;        // a CFF table instead of glyf and loca
  bool oldMaxp = false;    // maxp version 0.5
};

// A growing big-endian buffer. Writers keep only the low bits of their argument, so negative
// 16-bit values come out in two's complement. Put16 and Put32 overwrite bytes that must already
// exist, for fields known only later.
class TFontBytes {
public:
  void U8(std::uint32_t v) { fData.push_back(std::uint8_t(v)); }
  void U16(std::uint32_t v) { U8(v >> 8); U8(v); }
  void U32(std::uint32_t v) { U16(v >> 16); U16(v); }
  void Pad4() { while (fData.size() % 4 != 0) U8(0); }
  void Append(const std::vector<std::uint8_t>& more) { fData.insert(fData.end(), more.begin(), more.end()); }
  void Put16(std::size_t at, std::uint32_t v) { fData[at] = std::uint8_t(v >> 8); fData[at + 1] = std::uint8_t(v); }
  void Put32(std::size_t at, std::uint32_t v) { Put16(at, v >> 16); Put16(at + 2, v); }
  std::size_t Size() const { return fData.size(); }
  std::vector<std::uint8_t>& Data() { return fData; }

private:
  std::vector<std::uint8_t> fData;
};

namespace detail {

// Writes the contour count, bounding box and contour ends, then three separate runs: the flags,
// the x differences and the y differences. A reader needs the flags to know how many bytes each
// difference takes.
inline std::vector<std::uint8_t> SimpleGlyph(const TTestGlyph& g) {
  TFontBytes b;
  std::vector<TTestPoint> pts;
  for (const auto& c : g.contours) pts.insert(pts.end(), c.begin(), c.end());
  std::int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  if (!pts.empty()) {
    xMin = xMax = pts[0].x;
    yMin = yMax = pts[0].y;
  }
  for (const auto& p : pts) {
    xMin = std::min(xMin, p.x); xMax = std::max(xMax, p.x);
    yMin = std::min(yMin, p.y); yMax = std::max(yMax, p.y);
  }
  b.U16(g.contours.size()); b.U16(xMin); b.U16(yMin); b.U16(xMax); b.U16(yMax);
  std::size_t end = 0;
  // Contour ends are indices of last points counted over the whole glyph: contours of 4 and 3
  // points give 3 and 6.
  for (const auto& c : g.contours) { end += c.size(); b.U16(end - 1); }
  b.U16(0);  // no instructions
  std::vector<std::uint8_t> flags;
  std::vector<int> dxs, dys;
  int px = 0, py = 0;
  for (const auto& p : pts) {
    const int dx = p.x - px, dy = p.y - py;
    px = p.x; py = p.y;
    // Bit 1 marks an on-curve point. For x, bit 2 means a one-byte size whose sign is bit 16 (set
    // when positive); bit 16 without bit 2 means no change and no bytes; neither means a signed
    // 16-bit value. Bits 4 and 32 do the same for y. So dx = -20 sets 2 and stores 20, while dx =
    // 300 sets neither.
    std::uint8_t f = p.onCurve ? 1 : 0;
    if (dx == 0) f |= 16;
    else if (dx > -256 && dx < 256) f |= 2 | (dx > 0 ? 16 : 0);
    if (dy == 0) f |= 32;
    else if (dy > -256 && dy < 256) f |= 4 | (dy > 0 ? 32 : 0);
    flags.push_back(f); dxs.push_back(dx); dys.push_back(dy);
  }
  for (std::size_t i = 0; i < flags.size();) {  // runs of equal flags use the repeat form
    std::size_t n = 1;
    while (i + n < flags.size() && flags[i + n] == flags[i] && n < 256) ++n;
    // Bit 8 says that a count of further repeats follows: five equal flags become the flag and 4.
    // The count is one byte, hence the limit of 256 per run. A run of two would save nothing.
    if (n > 2) { b.U8(flags[i] | 8); b.U8(n - 1); i += n; }
    else { b.U8(flags[i]); ++i; }
  }
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (flags[i] & 2) b.U8(std::abs(dxs[i]));
    else if (!(flags[i] & 16)) b.U16(std::uint16_t(dxs[i]));
  }
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (flags[i] & 4) b.U8(std::abs(dys[i]));
    else if (!(flags[i] & 32)) b.U16(std::uint16_t(dys[i]));
  }
  return b.Data();
}

inline std::vector<std::uint8_t> CompositeGlyph(const TTestGlyph& g) {
  TFontBytes b;
  // A contour count of -1 marks a composite. The bounding box is fixed and not worked out from the
  // components.
  b.U16(0xFFFF); b.U16(0); b.U16(0); b.U16(1000); b.U16(1000);
  for (std::size_t i = 0; i < g.components.size(); ++i) {
    const TTestComponent& c = g.components[i];
    std::uint16_t flags = 1 | 2;  // word arguments, x/y offsets
    if (c.scale != 0) flags |= 8;
    // Bit 32 announces another component, so the last one must not carry it.
    if (i + 1 < g.components.size()) flags |= 32;
    b.U16(flags); b.U16(c.glyph); b.U16(std::uint16_t(c.dx)); b.U16(std::uint16_t(c.dy));
    // The scale is a 2.14 fixed-point number: 0.5 is stored as 8192. It must lie from -2 to just
    // below 2.
    if (c.scale != 0) b.U16(std::uint16_t(std::int16_t(c.scale * 16384)));
  }
  return b.Data();
}

inline std::vector<std::uint8_t> NameTable(const TTestFontSpec& s) {
  const std::string full = s.style == "Regular" ? s.family : s.family + " " + s.style;
  const std::string names[] = {s.family, s.style, full};
  const std::uint16_t ids[] = {1, 2, 4};
  TFontBytes b, strings;
  // The strings start after the 6-byte header and three 12-byte records, at offset 42.
  b.U16(0); b.U16(3); b.U16(6 + 12 * 3);
  for (int i = 0; i < 3; ++i) {
    b.U16(3); b.U16(1); b.U16(0x409); b.U16(ids[i]);
    b.U16(names[i].size() * 2); b.U16(strings.Size());
    // Each char becomes one UTF-16 unit, so names should be plain ASCII; a multi-byte UTF-8
    // character would turn into several.
    for (char ch : names[i]) strings.U16(std::uint8_t(ch));
  }
  b.Append(strings.Data());
  return b.Data();
}

inline std::vector<std::uint8_t> CmapTable(const TTestFontSpec& s) {
  // Ordered by character code, as the formats 4 and 12 require. When two glyphs share a code, the
  // later one wins.
  std::map<std::uint32_t, std::uint16_t> map;
  for (std::size_t i = 0; i < s.glyphs.size(); ++i)
    if (s.glyphs[i].unicode != 0) map[s.glyphs[i].unicode] = std::uint16_t(i + 1);
  std::vector<std::vector<std::uint8_t>> subs;
  if (s.cmap0) {
    TFontBytes b;
    b.U16(0); b.U16(262); b.U16(0);
    // Format 0 has one byte per glyph index, so indices above 255 lose their high bits.
    for (std::uint32_t c = 0; c < 256; ++c) b.U8(map.count(c) ? map[c] : 0);
    subs.push_back(b.Data());
  }
  if (s.cmap4) {
    std::vector<std::pair<std::uint32_t, std::uint16_t>> bmp;
    // Format 4 holds 16-bit codes only, and 0xFFFF is kept for the closing segment.
    for (auto [c, g] : map) if (c < 0xFFFF) bmp.push_back({c, g});
    const std::size_t segs = bmp.size() + 1;  // one per character, then the 0xFFFF end
    TFontBytes b;
    b.U16(4); b.U16(0); b.U16(0); b.U16(segs * 2); b.U16(0); b.U16(0); b.U16(0);
    for (auto [c, g] : bmp) b.U16(c);
    b.U16(0xFFFF); b.U16(0);
    for (auto [c, g] : bmp) b.U16(c);
    b.U16(0xFFFF);
    // The reader adds the delta modulo 65536. For code 65 and glyph 1 the delta is 65472, and 65 +
    // 65472 wraps to 1.
    for (auto [c, g] : bmp) b.U16(s.cmap4RangeOffsets ? 0 : std::uint16_t(g - c));
    // The closing segment maps 0xFFFF to 0xFFFF + 1, which wraps to glyph 0.
    b.U16(1);
    // idRangeOffset[i] points from its own position to glyphIdArray[i].
    for (std::size_t i = 0; i < bmp.size(); ++i) b.U16(s.cmap4RangeOffsets ? 2 * segs : 0);
    b.U16(0);
    // With three characters there are four segments, so each offset is 8: four 2-byte entries on
    // from entry i lies glyph entry i.
    if (s.cmap4RangeOffsets) for (auto [c, g] : bmp) b.U16(g);
    // Fills in the length left as 0 above, now that the size is known.
    b.Put16(2, b.Size());
    subs.push_back(b.Data());
  }
  if (s.cmap12) {
    TFontBytes b;
    b.U16(12); b.U16(0); b.U32(16 + 12 * map.size()); b.U32(0); b.U32(map.size());
    for (auto [c, g] : map) { b.U32(c); b.U32(c); b.U32(g); }
    subs.push_back(b.Data());
  }
  TFontBytes b;
  b.U16(0); b.U16(subs.size());
  // Offsets count from the start of the cmap table: with two subtables the first begins at 4 + 16
  // = 20.
  std::uint32_t at = 4 + 8 * std::uint32_t(subs.size());
  for (const auto& sub : subs) { b.U16(3); b.U16(10); b.U32(at); at += std::uint32_t(sub.size()); }
  for (const auto& sub : subs) b.Append(sub);
  return b.Data();
}

}  // namespace detail

inline std::vector<std::uint8_t> BuildTestFont(const TTestFontSpec& s) {
  using namespace detail;
  const std::size_t numGlyphs = s.glyphs.size() + 1;
  std::map<std::string, std::vector<std::uint8_t>> tables;

  TFontBytes glyf, loca;
  loca.U32(0);
  loca.U32(0);  // glyph 0 is empty
  std::uint16_t maxAdvance = 0;
  for (const TTestGlyph& g : s.glyphs) {
    if (!g.components.empty()) glyf.Append(CompositeGlyph(g));
    else if (!g.contours.empty()) glyf.Append(SimpleGlyph(g));
    glyf.Pad4();
    // loca stores where each glyph ends, which is where the next begins. A glyph without an
    // outline repeats the previous offset, which marks it as empty.
    loca.U32(glyf.Size());
    maxAdvance = std::max(maxAdvance, g.advance);
  }
  if (s.cff) {
    // The table holds just these four bytes and no glyph data.
    tables["CFF "] = {1, 0, 4, 1};
  } else {
    tables["glyf"] = glyf.Data();
    tables["loca"] = loca.Data();
  }

  TFontBytes head;
  head.U16(1); head.U16(0); head.U32(0x10000); head.U32(0); head.U32(s.headMagic);
  head.U16(0); head.U16(s.unitsPerEm);
  head.U32(0); head.U32(3000000000u); head.U32(0); head.U32(3000000000u);  // created, modified
  head.U16(0); head.U16(std::uint16_t(s.descent)); head.U16(1000); head.U16(std::uint16_t(s.ascent));
  // The 1 before the last field selects 32-bit loca offsets and must match the U32 writes above.
  head.U16(s.macStyle); head.U16(8); head.U16(2); head.U16(1); head.U16(0);
  tables["head"] = head.Data();

  TFontBytes hhea;
  hhea.U32(0x10000); hhea.U16(std::uint16_t(s.ascent)); hhea.U16(std::uint16_t(s.descent));
  hhea.U16(0); hhea.U16(maxAdvance);
  for (int i = 0; i < 11; ++i) hhea.U16(i == 3 ? 1 : 0);  // lsb, rsb, extent, caret rise 1, ...
  // States that hmtx has a full advance and bearing pair for every glyph, glyph 0 included.
  hhea.U16(numGlyphs);
  tables["hhea"] = hhea.Data();

  TFontBytes maxp;
  if (s.oldMaxp) {
    // Version 0.5 ends after the glyph count; version 1.0 goes on with 13 more fields.
    maxp.U32(0x5000); maxp.U16(numGlyphs);
  } else {
    maxp.U32(0x10000); maxp.U16(numGlyphs);
    for (int i = 0; i < 13; ++i) maxp.U16(0);
  }
  tables["maxp"] = maxp.Data();

  TFontBytes hmtx;
  hmtx.U16(500); hmtx.U16(0);
  for (const TTestGlyph& g : s.glyphs) { hmtx.U16(g.advance); hmtx.U16(0); }
  tables["hmtx"] = hmtx.Data();

  tables["cmap"] = CmapTable(s);
  tables["name"] = NameTable(s);

  if (s.post) {
    TFontBytes post;
    post.U32(0x30000); post.U32(0); post.U16(std::uint16_t(-100)); post.U16(50);
    post.U32(s.fixedPitch ? 1 : 0);
    for (int i = 0; i < 4; ++i) post.U32(0);
    tables["post"] = post.Data();
  }
  if (!s.kern.empty()) {
    std::vector<TTestKern> pairs = s.kern;
    // Format 0 kerning is ordered by left glyph, then right, so that readers can use a binary
    // search.
    std::sort(pairs.begin(), pairs.end(), [](const TTestKern& a, const TTestKern& b) {
      return a.left != b.left ? a.left < b.left : a.right < b.right;
    });
    TFontBytes kern;
    kern.U16(0); kern.U16(1);
    // The length covers 14 bytes of subtable headers and 6 per pair: two pairs give 26.
    kern.U16(0); kern.U16(14 + 6 * pairs.size()); kern.U16(1);
    kern.U16(pairs.size()); kern.U16(0); kern.U16(0); kern.U16(0);
    for (const auto& p : pairs) { kern.U16(p.left); kern.U16(p.right); kern.U16(std::uint16_t(p.value)); }
    tables["kern"] = kern.Data();
  }

  TFontBytes out;
  out.U32(0x10000); out.U16(tables.size()); out.U16(0); out.U16(0); out.U16(0);
  std::uint32_t at = 12 + 16 * std::uint32_t(tables.size());
  // The map yields the tags in byte order, as the directory needs, and the loop that appends the
  // data must follow the same order for the offsets to hold.
  for (auto& [tag, data] : tables) {
    for (char ch : tag) out.U8(std::uint8_t(ch));
    out.U32(0); out.U32(at); out.U32(data.size());
    // The directory keeps the true length while the next offset is rounded up to 4, matching Pad4
    // below: 5 bytes of data move it by 8.
    at += (std::uint32_t(data.size()) + 3) & ~3u;
  }
  for (auto& [tag, data] : tables) { out.Append(data); out.Pad4(); }
  return out.Data();
}

// A square contour of side `size` with its lower left corner at (x, y),
// clockwise in the font's y-up units like an outer contour.
inline std::vector<TTestPoint> SquareContour(std::int16_t x, std::int16_t y, std::int16_t size) {
  // The casts are needed because the sums are int and braces refuse to narrow them. For (0, 0) and
  // size 100 the points are (0, 0), (0, 100), (100, 100), (100, 0), all on the curve by default.
  return {{x, y}, {x, std::int16_t(y + size)}, {std::int16_t(x + size), std::int16_t(y + size)},
          {std::int16_t(x + size), y}};
}

}  // namespace test_support
