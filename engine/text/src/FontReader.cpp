/*
 * Parses a TrueType font held in memory and serves its character mapping, metrics, kerning,
 * flattened outlines and an estimated weight. Loaders that obtain data end in LoadFromBytes, which
 * clears the old state, copies the bytes into fStream and runs Parse; a loader that finds no data
 * clears the reader. Small tables are decoded once in an order where later ones use earlier ones,
 * while outlines, horizontal metrics and some character lookups are read from fStream on demand,
 * so those bytes must stay unchanged after parsing. Change notices to recipients are held back
 * during a load and sent once at its end.
 */
#include <engine/text/FontReader.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <istream>
#include <iterator>

#include <engine/raster/Raster32.h>
#include <engine/vector/Rasterizer.h>
#include <host/Fonts.h>

#include "ByteReader.h"

namespace engine::text {
namespace {

using vector::TPathD;
using vector::TPointD;

// Larger streams are not read (a font of ordinary use is a few MiB at most).
constexpr std::size_t kMaxFontStreamSize = host::kMaxFontFileSize;

// Packs four characters with the first in the top byte, matching a tag read as a big-endian 32-bit
// number: "name" becomes 0x6E616D65. The array has five elements because of the terminating zero.
constexpr std::uint32_t Tag(const char (&s)[5]) noexcept {
  return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16 |
         std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint32_t(std::uint8_t(s[3]));
}

// In the order of TFontReader's table indices.
constexpr std::uint32_t kTableTags[] = {Tag("name"), Tag("head"), Tag("hhea"), Tag("cmap"),
                                        Tag("maxp"), Tag("loca"), Tag("glyf"), Tag("hmtx"),
                                        Tag("kern"), Tag("post")};

constexpr std::uint32_t kHeadMagic = 0x5F0F3CF5;
constexpr std::int64_t kSecondsTo1904 = -2082844800;  // 1904-01-01 in Unix time
// 4 x 365 + 1 = 1461 days. FontDate accepts fewer than 50 such spans, about 200 years from 1904.
constexpr std::int64_t kFourYears = 1461LL * 86400;

// Glyph point flags.
constexpr std::uint8_t kOnCurve = 1, kXShort = 2, kYShort = 4, kRepeat = 8, kXSame = 16, kYSame = 32;
// Composite component flags.
constexpr std::uint16_t kArgsAreWords = 1, kArgsAreXY = 2, kHaveScale = 8, kMoreComponents = 32,
                        kHaveXYScale = 64, kHaveTwoByTwo = 128, kUseMyMetrics = 512;
// Offsets of a transformed component are scaled by the transform; a column
// whose two entries are (nearly) equal in magnitude scales twice as much.
constexpr double kOffsetScaleTolerance = 0.00092863575;

// Shared by all readers, so that stamps of different readers can be compared with each other.
std::atomic<std::uint64_t> gUseCounter{0};

// Expects a code point up to 0x10FFFF that is not a surrogate; NameString ensures this. Shifts
// bind tighter than |, so 0x20AC gives 0xE0 | 2, 0x80 | 2, 0x80 | 0x2C, that is E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | c >> 6);
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | c >> 12);
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | c >> 18);
    out += char(0x80 | (c >> 12 & 0x3F));
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// A name record's string: UTF-16BE (platforms 0 and 3) or 8-bit bytes, each
// stopped at the first 0.
std::string NameString(std::span<const std::uint8_t> bytes, std::uint16_t platformID) {
  std::string out;
  if (platformID == 0 || platformID == 3) {
    // The bound i + 1 leaves out an odd byte at the end.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      std::uint32_t c = std::uint32_t(bytes[i]) << 8 | bytes[i + 1];
      if (c == 0) break;
      if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
        const std::uint32_t lo = std::uint32_t(bytes[i + 2]) << 8 | bytes[i + 3];
        if (lo >= 0xDC00 && lo < 0xE000) {
          // Each half carries 10 bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          // The extra step of i skips the low half, which has been used.
          c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
          i += 2;
        }
      }
      if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;  // unpaired half
      AppendUtf8(out, c);
    }
  } else {
    for (std::uint8_t b : bytes) {
      if (b == 0) break;
      out += char(b);
    }
  }
  return out;
}

// Zero, negative and implausibly late values all become 1904-01-01. A value of 2082844800 maps to
// Unix time 0.
TFontDateTime FontDate(std::int64_t secondsSince1904) {
  if (secondsSince1904 <= 0 || secondsSince1904 >= 50 * kFourYears)
    return TFontDateTime(std::chrono::seconds(kSecondsTo1904));
  return TFontDateTime(std::chrono::seconds(kSecondsTo1904 + secondsSince1904));
}

}  // namespace

std::uint64_t NextUseStamp() noexcept { return ++gUseCounter; }

// Never fails: a malformed sequence yields one U+FFFD and advances a single byte, so decoding
// picks up again at the next valid lead byte.
std::u32string Utf8ToCodePoints(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = std::uint8_t(text[i]);
    // n is the number of continuation bytes. 4 marks a byte that cannot start a sequence: a stray
    // continuation, C0 and C1 (always overlong), or F5 and above.
    const std::size_t n = b < 0x80 ? 0 : b >= 0xC2 && b < 0xE0 ? 1 : b >= 0xE0 && b < 0xF0 ? 2
                        : b >= 0xF0 && b < 0xF5 ? 3 : 4;
    // The mask keeps the payload bits of the lead byte: 0x1F for n = 1, 0x0F for 2, 0x07 for 3.
    std::uint32_t c = n == 0 ? b : b & (0x3Fu >> n);
    // Also guards the reads of text[i + k] below against running past the end.
    bool good = n < 4 && i + n < text.size();
    for (std::size_t k = 1; good && k <= n; ++k) {
      const auto cont = std::uint8_t(text[i + k]);
      good = (cont & 0xC0) == 0x80;
      c = c << 6 | (cont & 0x3F);
    }
    // Refuses overlong forms, values above 0x10FFFF and surrogates. E0 80 80 decodes to 0, fails
    // the 0x800 test and ends up as three U+FFFD, one for each byte.
    good = good && !(n == 2 && c < 0x800) && !(n == 3 && (c < 0x10000 || c > 0x10FFFF)) &&
           !(c >= 0xD800 && c < 0xE000);
    out += good ? char32_t(c) : U'\uFFFD';
    i += good ? n + 1 : 1;
  }
  return out;
}

// ---- Lifecycle ---------------------------------------------------------------

TFontReader::TFontReader(std::string_view fontName) { Load(fontName); }

// A destructor body runs before the members are destroyed, so recipients hear of it while the
// reader is still whole.
TFontReader::~TFontReader() { NotifyRecipients(TRaster32Notification::inDestroy, true); }

// Relaxed order is enough because the stamp only ranks readers and publishes no other data.
void TFontReader::Touch() noexcept { fLastUsedTime.store(NextUseStamp(), std::memory_order_relaxed); }

// Inside an update the change is only remembered; EndUpdate sends it.
void TFontReader::Changed() {
  if (fUpdateCount > 0)
    fChangedInUpdate = true;
  else
    NotifyRecipients(TRaster32Notification::inStateChange);
}

void TFontReader::EndUpdate() {
  // An unmatched call is ignored, since the first test stops the count from going below 0. With
  // nested updates only the outermost call goes on to notify.
  if (fUpdateCount == 0 || --fUpdateCount > 0) return;
  if (fChangedInUpdate) {
    fChangedInUpdate = false;
    NotifyRecipients(TRaster32Notification::inStateChange);
  }
}

// Returns to the state of a reader without a font. An index of -1 means the table is absent, and a
// weight of 0 means it has not been measured yet. Offsets and indices refer to fStream, so they
// have to be reset together with it.
void TFontReader::Clear() {
  fTables.clear();
  std::fill(std::begin(fTblIdxes), std::end(fTblIdxes), -1);
  fTbl_name = {};
  fTbl_head = {};
  fTbl_hhea = {};
  fTbl_cmap = {};
  fTbl_maxp = {};
  fTbl_post = {};
  fTbl_loca.clear();
  fKernTable.clear();
  fFormat0CodeMap.clear();
  fFormat4CodeMap.clear();
  fFormat12CodeMap.clear();
  fFormat4Offset = 0;
  fFontInfo = {};
  fFontWeight.store(0);
  fStream.clear();
  fStream.shrink_to_fit();
  Changed();
}

// On failure the reader ends up empty and the previous font is gone. The update bracket turns the
// notices from one or two Clear calls into a single one, sent after parsing has finished.
bool TFontReader::LoadFromBytes(std::span<const std::uint8_t> data) {
  BeginUpdate();
  Clear();
  bool ok = data.size() <= kMaxFontStreamSize;
  if (ok) {
    fStream.assign(data.begin(), data.end());
    ok = Parse();
    if (!ok) {
      // The format stays known (a CFF-flavoured font reports ffCompact).
      const TFontFormat format = fFontInfo.fontFormat;
      Clear();
      fFontInfo.fontFormat = format == TFontFormat::ffTrueType ? TFontFormat::ffInvalid : format;
    }
  }
  EndUpdate();
  return ok;
}

bool TFontReader::LoadFromStream(std::istream& stream) {
  std::vector<std::uint8_t> data;
  char buffer[65536];
  // The last block is usually short, which makes read fail although bytes arrived; gcount keeps
  // that block from being lost.
  while (stream.read(buffer, sizeof buffer) || stream.gcount() > 0) {
    data.insert(data.end(), buffer, buffer + stream.gcount());
    // Stops reading soon after the limit is passed; LoadFromBytes then refuses the data by its
    // size.
    if (data.size() > kMaxFontStreamSize) break;
  }
  return LoadFromBytes(data);
}

bool TFontReader::LoadFromFile(const std::filesystem::path& filename) {
  std::ifstream in(filename, std::ios::binary);
  // An unreadable file still clears the reader, so the previous font does not pass for the
  // requested one.
  if (!in) {
    BeginUpdate();
    Clear();
    EndUpdate();
    return false;
  }
  return LoadFromStream(in);
}

bool TFontReader::Load(std::string_view fontName) {
  if (fontName.size() > kMaxFontNameLength) fontName = fontName.substr(0, kMaxFontNameLength);
  const std::vector<host::THostFontFace> faces = host::EnumerateFamily(fontName);
  if (faces.empty()) {
    BeginUpdate();
    Clear();
    EndUpdate();
    return false;
  }
  // Prefers an upright face of weight 500 or less. If there is none, the first face is used, which
  // exists because an empty list has already returned.
  const auto regular = std::find_if(faces.begin(), faces.end(), [](const host::THostFontFace& f) {
    return !f.italic && f.weight <= 500;
  });
  return Load(regular != faces.end() ? *regular : faces.front());
}

bool TFontReader::Load(const host::THostFontFace& face) {
  std::vector<std::uint8_t> data;
  if (!host::ReadFontFile(face, data)) {
    BeginUpdate();
    Clear();
    EndUpdate();
    return false;
  }
  return LoadFromBytes(data);
}

// ---- Parsing -----------------------------------------------------------------

bool TFontReader::Parse() {
  TByteReader r(fStream);
  // The header takes 12 bytes.
  if (r.Left() <= 12) return false;
  r.U32();  // sfnt version
  const std::uint16_t numTables = r.U16();
  r.Skip(6);  // searchRange, entrySelector, rangeShift
  // Each directory record takes 16 bytes. Checking the total first means fTables is not sized for
  // records that the file does not hold.
  if (r.Left() < 16u * numTables) return false;
  fTables.resize(numTables);
  for (int i = 0; i < numTables; ++i) {
    TFontTable& t = fTables[std::size_t(i)];
    t.tag = r.U32();
    t.checkSum = r.U32();
    t.offset = r.U32();
    t.length = r.U32();
    for (int k = 0; k < kTableCount; ++k)
      if (t.tag == kTableTags[k]) fTblIdxes[k] = i;  // the last record of a tag wins
  }
  // Without a name table the font is invalid whatever else it has; with one but without glyf it is
  // reported as compact. Only the TrueType case is parsed further.
  if (fTblIdxes[tblName] < 0)
    fFontInfo.fontFormat = TFontFormat::ffInvalid;
  else if (fTblIdxes[tblGlyf] < 0)
    fFontInfo.fontFormat = TFontFormat::ffCompact;
  else
    fFontInfo.fontFormat = TFontFormat::ffTrueType;
  if (fFontInfo.fontFormat != TFontFormat::ffTrueType) return false;

  // Finds a table and confirms it lies inside the file. The sum is 64-bit, because in 32 bits
  // offset 0xFFFFFFF0 plus length 0x20 would wrap to 0x10 and pass.
  const auto table = [this](int idx, const TFontTable*& t) {
    if (fTblIdxes[idx] < 0) return false;
    t = &fTables[std::size_t(fTblIdxes[idx])];
    return std::uint64_t(t->offset) + t->length <= fStream.size();
  };
  const TFontTable* t = nullptr;
  // The order matters: ParseLoca needs the offset format from head and the glyph count from maxp.
  if (!table(tblName, t) || !ParseName(*t)) return false;
  if (!table(tblHead, t) || !ParseHead(*t)) return false;
  if (!table(tblHhea, t) || !ParseHhea(*t)) return false;
  if (!table(tblMaxp, t) || !ParseMaxp(*t)) return false;
  if (!table(tblLoca, t) || !ParseLoca(*t)) return false;
  if (!table(tblCmap, t) || !ParseCmap(*t)) return false;
  if (!table(tblHmtx, t) || !ParseHmtx(*t)) return false;
  const TFontTable* glyf = nullptr;
  // Only presence and range are checked here; ReadGlyph decodes outlines when they are asked for.
  if (!table(tblGlyf, glyf)) return false;
  // Both tables are optional, so a missing one does not fail the font.
  if (table(tblKern, t)) ParseKern(*t);
  if (table(tblPost, t)) ParsePost(*t);
  fFontInfo.glyphCount = fTbl_maxp.numGlyphs;
  // Comes last because it looks up glyphs, widths and an outline, which need cmap, hhea, hmtx,
  // loca and the valid format to be in place.
  ClassifyFamily();
  return true;
}

namespace {
// Does no range check of its own: the table must have passed the one in Parse, as subspan beyond
// the end is undefined.
std::span<const std::uint8_t> TableBytes(const std::vector<std::uint8_t>& stream, const TFontTable& t) {
  return std::span<const std::uint8_t>(stream).subspan(t.offset, t.length);
}
}  // namespace

bool TFontReader::ParseName(const TFontTable& t) {
  // The fixed part of the table is 6 bytes.
  if (t.length <= 5) return false;
  const auto bytes = TableBytes(fStream, t);
  TByteReader r(bytes);
  fTbl_name.format = r.U16();
  fTbl_name.count = r.U16();
  fTbl_name.stringOffset = r.U16();
  for (int i = 0; i < fTbl_name.count && r.Ok(); ++i) {
    const std::uint16_t platformID = r.U16();
    r.U16();  // encodingID
    r.U16();  // languageID
    const std::uint16_t nameID = r.U16();
    const std::uint16_t length = r.U16();
    const std::uint16_t offset = r.U16();
    if (!r.Ok()) break;
    // String offsets count from stringOffset, not from the start of the table.
    const std::size_t at = std::size_t(fTbl_name.stringOffset) + offset;
    if (at + length > bytes.size()) continue;  // a string outside the table is ignored
    std::string* dest = nullptr;
    switch (nameID) {
      case 0: dest = &fFontInfo.copyright; break;
      case 1: dest = &fFontInfo.faceName; break;
      case 2: dest = &fFontInfo.style; break;
      case 4: dest = &fFontInfo.fullFaceName; break;
      case 8: dest = &fFontInfo.manufacturer; break;
      default: break;
    }
    // A later record with the same nameID replaces the text of an earlier one.
    if (dest != nullptr) *dest = NameString(bytes.subspan(at, length), platformID);
  }
  return true;
}

bool TFontReader::ParseHead(const TFontTable& t) {
  // The table is 54 bytes long up to its last field.
  if (t.length <= 53) return false;
  TByteReader r(TableBytes(fStream, t));
  TFontTable_Head& h = fTbl_head;
  h.majorVersion = r.U16();
  h.minorVersion = r.U16();
  h.fontRevision = r.I32();
  h.checkSumAdjust = r.U32();
  h.magicNumber = r.U32();
  h.flags = r.U16();
  h.unitsPerEm = r.U16();
  h.dateCreated = r.I64();
  h.dateModified = r.I64();
  h.xMin = r.I16();
  h.yMin = r.I16();
  h.xMax = r.I16();
  h.yMax = r.I16();
  h.macStyle = r.U16();
  h.lowestRecPPEM = r.U16();
  h.fontDirHint = r.I16();
  h.indexToLocFmt = r.I16();
  h.glyphDataFmt = r.I16();
  // Every scale of the font divides by unitsPerEm: a font without one is broken.
  if (!r.Ok() || h.magicNumber != kHeadMagic || h.unitsPerEm == 0) return false;
  fFontInfo.dateCreated = FontDate(h.dateCreated);
  fFontInfo.dateModified = FontDate(h.dateModified);
  // Keeps the seven defined style bits, of which bit 0 is bold and bit 1 italic.
  fFontInfo.macStyles = TMacStyles(h.macStyle & 0x7F);
  fFontInfo.unitsPerEm = h.unitsPerEm;
  fFontInfo.xMin = h.xMin;
  fFontInfo.yMin = h.yMin;
  fFontInfo.xMax = h.xMax;
  fFontInfo.yMax = h.yMax;
  return true;
}

bool TFontReader::ParseHhea(const TFontTable& t) {
  if (t.length <= 35) return false;
  TByteReader r(TableBytes(fStream, t));
  TFontTable_Hhea& h = fTbl_hhea;
  h.version = r.U32();
  h.ascent = r.I16();
  h.descent = r.I16();
  h.lineGap = r.I16();
  h.advWidthMax = r.U16();
  h.minLSB = r.I16();
  h.minRSB = r.I16();
  h.xMaxExtent = r.I16();
  h.caretSlopeRise = r.I16();
  h.caretSlopeRun = r.I16();
  h.caretOffset = r.I16();
  for (auto& v : h.reserved) v = r.I16();
  h.metricDataFmt = r.I16();
  h.numLongHorMets = r.U16();
  if (!r.Ok()) return false;
  fFontInfo.ascent = h.ascent;
  // Stored as a positive distance: -434 becomes 434. Widening to int first gives even -32768 a
  // valid absolute value.
  fFontInfo.descent = std::abs(int(h.descent));
  fFontInfo.lineGap = h.lineGap;
  fFontInfo.advWidthMax = h.advWidthMax;
  fFontInfo.minLSB = h.minLSB;
  fFontInfo.minRSB = h.minRSB;
  fFontInfo.xMaxExtent = h.xMaxExtent;
  return true;
}

bool TFontReader::ParseMaxp(const TFontTable& t) {
  if (t.length < 6) return false;
  TByteReader r(TableBytes(fStream, t));
  fTbl_maxp.version = r.Fixed();
  fTbl_maxp.numGlyphs = r.U16();
  // The two limits are read only if the table is long enough; a 6-byte table still supplies the
  // glyph count.
  if (t.length >= 10) {
    fTbl_maxp.maxPoints = r.U16();
    fTbl_maxp.maxContours = r.U16();
  }
  // Version 0.5 belongs to fonts with CFF outlines, which are not handled here.
  return r.Ok() && fTbl_maxp.version >= 1.0;
}

bool TFontReader::ParseLoca(const TFontTable& t) {
  TByteReader r(TableBytes(fStream, t));
  // One entry more than there are glyphs, because the length of a glyph is the difference between
  // its offset and the next one.
  const std::size_t n = std::size_t(fTbl_maxp.numGlyphs) + 1;
  const bool shortOffsets = fTbl_head.indexToLocFmt == 0;
  if (r.Left() < n * (shortOffsets ? 2 : 4)) return false;
  fTbl_loca.resize(n);
  // The short format stores half of the real offset, so a stored 300 means byte 600.
  for (std::size_t i = 0; i < n; ++i) fTbl_loca[i] = shortOffsets ? std::uint32_t(r.U16()) * 2 : r.U32();
  return r.Ok();
}

// Collects at most one map of each format, the first usable one in record order, from platforms 0
// and 3. A malformed subtable is skipped and the search goes on.
bool TFontReader::ParseCmap(const TFontTable& t) {
  TByteReader r(fStream);
  r.Seek(t.offset);
  fTbl_cmap.version = r.U16();
  fTbl_cmap.numTables = r.U16();
  if (!r.Ok()) return false;
  std::vector<TCmapTblRec> recs;
  for (int i = 0; i < fTbl_cmap.numTables && r.Ok(); ++i) {
    TCmapTblRec rec;
    rec.platformID = r.U16();
    rec.encodingID = r.U16();
    rec.offset = r.U32();
    if (r.Ok()) recs.push_back(rec);
  }
  const std::uint64_t cmapEnd = std::uint64_t(t.offset) + t.length;
  for (const TCmapTblRec& rec : recs) {
    if (!fFormat4CodeMap.empty() && !fFormat12CodeMap.empty()) break;
    if (rec.platformID != 0 && rec.platformID != 3) continue;
    const std::uint64_t at = std::uint64_t(t.offset) + rec.offset;
    if (at >= cmapEnd) continue;
    TByteReader s(fStream);
    s.Seek(at);
    const std::uint16_t format = s.U16();
    if (format == 0 && fFormat0CodeMap.empty()) {
      s.Skip(4);  // length, language
      // Format 0 is a plain array of 256 glyph indices, one for each character code.
      const auto map = s.Bytes(256);
      if (s.Ok()) fFormat0CodeMap.assign(map.begin(), map.end());
    } else if (format == 4 && fFormat4CodeMap.empty()) {
      s.Skip(4);  // length, language
      const std::size_t segCount = s.U16() / 2;
      s.Skip(6);  // searchRange, entrySelector, rangeShift
      // Four 16-bit arrays take 8 bytes per segment, and the padding word adds 2: three segments
      // need 26 bytes. The check precedes the allocation.
      if (segCount == 0 || !s.Ok() || s.Left() < segCount * 8 + 2) continue;
      std::vector<TFormat4Rec> map(segCount);
      for (auto& seg : map) seg.endCode = s.U16();
      const std::uint16_t pad = s.U16();
      // The last segment has to end at 0xFFFF, and the padding word has to be 0; otherwise the
      // arrays are not where they are expected.
      if (map.back().endCode != 0xFFFF || pad != 0) continue;
      for (auto& seg : map) seg.startCode = s.U16();
      if (map.back().startCode != 0xFFFF) continue;
      for (auto& seg : map) seg.idDelta = s.U16();
      // Remembered because a range offset counts from the position of its own entry in the file,
      // which GetGlyphIdxFromUnicode has to rebuild.
      const std::size_t rangeOffsets = s.Pos();
      for (auto& seg : map) seg.rangeOffset = s.U16();
      if (!s.Ok()) continue;
      fFormat4CodeMap = std::move(map);
      fFormat4Offset = rangeOffsets;
    } else if (format == 12 && fFormat12CodeMap.empty()) {
      s.Skip(10);  // reserved, length, language
      const std::uint32_t numGroups = s.U32();
      // Dividing the bytes left by 12 avoids a product of numGroups that could overflow, and
      // refuses a count the file cannot hold before memory is reserved.
      if (!s.Ok() || numGroups == 0 || s.Left() / 12 < numGroups) continue;
      std::vector<TFormat12Group> groups(numGroups);
      for (auto& g : groups) {
        g.startCharCode = s.U32();
        g.endCharCode = s.U32();
        g.startGlyphCode = s.U32();
      }
      if (s.Ok()) fFormat12CodeMap = std::move(groups);
    }
  }
  // A format 0 map alone is not enough to accept the font.
  return !fFormat4CodeMap.empty() || !fFormat12CodeMap.empty();
}

bool TFontReader::ParseHmtx(const TFontTable& t) {
  // Present and within the file (checked by the caller); entries are read on demand.
  (void)t;
  return true;
}

// Reads the first subtable only, and only if its coverage is plain horizontal. In other cases
// fKernTable stays empty and the font is still accepted.
void TFontReader::ParseKern(const TFontTable& t) {
  TByteReader r(TableBytes(fStream, t));
  r.U16();  // version
  const std::uint16_t nTables = r.U16();
  if (nTables == 0) return;
  r.U16();  // subtable version
  r.U16();  // subtable length
  const std::uint16_t coverage = r.U16();
  if (!r.Ok() || coverage != 1) return;  // horizontal, format 0, no flags
  const std::uint16_t nPairs = r.U16();
  r.Skip(6);  // searchRange, entrySelector, rangeShift
  // A pair takes 6 bytes. If the table claims 100 pairs but 60 bytes are left, 10 are kept.
  const std::size_t n = std::min<std::size_t>(nPairs, r.Left() / 6);
  fKernTable.resize(n);
  for (auto& k : fKernTable) {
    k.left = r.U16();
    k.right = r.U16();
    k.value = r.I16();
  }
}

void TFontReader::ParsePost(const TFontTable& t) {
  TByteReader r(TableBytes(fStream, t));
  fTbl_post.majorVersion = r.U16();
  fTbl_post.minorVersion = r.U16();
  fTbl_post.italicAngle = r.Fixed();
  fTbl_post.underlinePos = r.I16();
  fTbl_post.underlineWidth = r.I16();
  fTbl_post.isFixedPitch = r.U32();
}

// Decides from cheap evidence to costly: the fixed-pitch flag in post, then equal widths of 'i'
// and 'm', then the shape of 'T'. The class stays unknown if one of the three letters is missing.
void TFontReader::ClassifyFamily() {
  TFontFamily& family = fFontInfo.family;
  if (fTblIdxes[tblPost] >= 0 && fTbl_post.isFixedPitch != 0) {
    family = TFontFamily::tfMonospace;
    return;
  }
  family = TFontFamily::tfUnknown;
  const std::uint16_t gT = GetGlyphIdxFromUnicode('T'), gi = GetGlyphIdxFromUnicode('i'),
                      gm = GetGlyphIdxFromUnicode('m');
  if (gT == 0 || gi == 0 || gm == 0) return;
  if (GetHorzMetrics(gi).advanceWidth == GetHorzMetrics(gm).advanceWidth) {
    family = TFontFamily::tfMonospace;
    return;
  }
  TPathsD paths;
  TFontTable_Glyf glyf;
  TFontTable_Hmtx hmtx;
  GetGlyphPaths(gT, paths, glyf, hmtx);
  // A plain T of bar and stem has 8 corners, while serifs add corners or flattened curve points to
  // the contour, so more than 10 points counts as serif.
  family = !paths.empty() && paths[0].size() > 10 ? TFontFamily::tfSerif : TFontFamily::tfSansSerif;
}

// ---- Lookups -------------------------------------------------------------------

std::uint16_t TFontReader::GetGlyphIdxFromUnicode(std::uint32_t code) const noexcept {
  if (!IsValidFontFormat()) return 0;
  // When a format 0 map exists it alone decides codes below 256, even when its answer is 0.
  if (code < 256 && !fFormat0CodeMap.empty()) return fFormat0CodeMap[code];
  // A format 12 map replaces format 4 entirely, as it can also hold codes above 0xFFFF.
  if (!fFormat12CodeMap.empty()) {
    for (const TFormat12Group& g : fFormat12CodeMap) {
      // Groups are in ascending order, so the first one ending at or after the code settles the
      // result; if it starts later, the code lies in a gap. With a group 0x20 to 0x7E starting at
      // glyph 3, code 0x41 gives 3 + 33 = 36.
      if (g.endCharCode < code) continue;
      if (code < g.startCharCode) return 0;
      return std::uint16_t(g.startGlyphCode + (code - g.startCharCode));
    }
    return 0;
  }
  // 0xFFFF is the end marker of the segment list, not a character.
  if (code >= 0xFFFF || fFormat4CodeMap.empty()) return 0;
  for (std::size_t i = 0; i < fFormat4CodeMap.size(); ++i) {
    const TFormat4Rec& seg = fFormat4CodeMap[i];
    if (seg.endCode < code) continue;
    if (code < seg.startCode) return 0;
    // The sum is meant to wrap at 16 bits, which lets idDelta act as a negative number: 0x41 +
    // 0xFFE3 = 0x10024, cut to 0x24, glyph 36.
    if (seg.rangeOffset == 0) return std::uint16_t(code + seg.idDelta);
    TByteReader r(fStream);
    // The start of the offset array, plus 2 bytes per earlier entry, plus the stored offset, plus
    // 2 bytes per character into the segment. For i = 2, offset 8 and the sixth character this is
    // 4 + 8 + 10 = 22 bytes past fFormat4Offset.
    r.Seek(std::uint64_t(fFormat4Offset) + 2 * i + seg.rangeOffset + 2 * (code - seg.startCode));
    const std::uint16_t v = r.U16();
    if (!r.Ok() || v == 0 || v >= fTbl_maxp.numGlyphs) return 0;
    return std::uint16_t(v + seg.idDelta);
  }
  return 0;
}

// The first numLongHorMets glyphs have a 4-byte advance and bearing pair. The remaining ones store
// just a 2-byte bearing and share the last advance, as in monospaced fonts. With 3 pairs, glyph 5
// takes its advance from byte 8 and its bearing from byte 12 + 4 = 16.
TFontTable_Hmtx TFontReader::GetHorzMetrics(std::uint16_t g) const noexcept {
  TFontTable_Hmtx m;
  if (fTblIdxes[tblHmtx] < 0) return m;
  const TFontTable& t = fTables[std::size_t(fTblIdxes[tblHmtx])];
  TByteReader r(TableBytes(fStream, t));
  const std::uint16_t n = fTbl_hhea.numLongHorMets;
  if (g < n) {
    r.Seek(4u * g);
    m.advanceWidth = r.U16();
    m.leftSideBearing = r.I16();
  } else {
    if (n > 0) {
      r.Seek(4u * (n - 1));
      m.advanceWidth = r.U16();
    }
    r.Seek(4u * n + 2u * (g - n));
    m.leftSideBearing = r.I16();
  }
  return m;
}

// Relies on fKernTable being ordered by left glyph, as format 0 stores it; ParseKern does not
// sort. An empty table or a glyph without pairs gives an empty list.
std::vector<TKern> TFontReader::GetKernList(std::uint16_t g) const {
  std::vector<TKern> list;
  // Binary search by left glyph, then back to the first pair of that glyph.
  std::size_t lo = 0, hi = fKernTable.size();
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (fKernTable[mid].left < g) lo = mid + 1;
    else hi = mid;
  }
  for (std::size_t i = lo; i < fKernTable.size() && fKernTable[i].left == g; ++i)
    list.push_back({fKernTable[i].right, fKernTable[i].value});
  return list;
}

bool TFontReader::GetGlyphInfo(std::uint32_t unicode, int& nextX, TGlyphInfo& info) const {
  if (!IsValidFontFormat()) return false;
  const bool ok = GetGlyphInfoByIdx(GetGlyphIdxFromUnicode(unicode), nextX, info);
  // Set after the call because GetGlyphInfoByIdx resets the whole structure. A character without a
  // mapping yields glyph 0 and still returns true.
  info.unicode = unicode;
  return ok;
}

bool TFontReader::GetGlyphInfoByIdx(std::uint16_t glyphIdx, int& nextX, TGlyphInfo& info) const {
  if (!IsValidFontFormat()) return false;
  info = {};
  info.glyphIdx = glyphIdx;
  info.unitsPerEm = fTbl_head.unitsPerEm;
  info.hmtx = GetHorzMetrics(glyphIdx);
  // The result is ignored on purpose of the data: a space has no outline but has a valid advance.
  GetGlyphPaths(glyphIdx, info.paths, info.glyf, info.hmtx);
  info.kernList = GetKernList(glyphIdx);
  // Read after the outline, because a composite glyph can replace hmtx with the metrics of one of
  // its components.
  nextX = info.hmtx.advanceWidth;
  return true;
}

void TFontReader::GetFontInfo(TFontInfo& info) const {
  if (!IsValidFontFormat()) {
    info = {};
    return;
  }
  info = fFontInfo;
}

// ---- Glyph outlines ------------------------------------------------------------

bool TFontReader::GetGlyphPaths(std::uint16_t glyphIdx, TPathsD& paths, TFontTable_Glyf& glyf,
                                TFontTable_Hmtx& hmtx) const {
  paths.clear();
  TContours contours;
  // One allowance for the whole glyph, passed by reference through all nested components, so that
  // many small parts cannot add up to an unlimited outline.
  std::size_t budget = kMaxGlyphPoints;
  if (!ReadGlyph(glyphIdx, 0, budget, contours, glyf, &hmtx)) return false;
  for (auto& c : contours) {
    if (c.empty()) continue;
    // Between two off-curve points lies an implied on-curve point at their
    // middle; the first point counts as on-curve here.
    std::vector<TGlyphPoint> pts;
    pts.reserve(c.size() * 2);
    pts.push_back(c[0]);
    for (std::size_t i = 1; i < c.size(); ++i) {
      // The test i > 1 leaves out the first point, which is treated as on-curve whatever its flag
      // says. Two off-curve neighbours at (0, 0) and (10, 20) get an on-curve point at (5, 10)
      // between them.
      const bool prevOff = i > 1 && !(c[i - 1].flag & kOnCurve);
      if (prevOff && !(c[i].flag & kOnCurve))
        pts.push_back({(c[i - 1].x + c[i].x) / 2, (c[i - 1].y + c[i].y) / 2, kOnCurve});
      pts.push_back(c[i]);
    }
    TPathD path;
    path.reserve(pts.size() * 4);
    path.push_back({pts[0].x, pts[0].y});
    for (std::size_t i = 1; i < pts.size(); ++i) {
      const TPointD p{pts[i].x, pts[i].y};
      if (pts[i].flag & kOnCurve) {
        // Skips a point equal to the last one, which would add an edge of zero length.
        if (!(path.back() == p)) path.push_back(p);
        continue;
      }
      const TGlyphPoint& prev = pts[i - 1];
      // After the insertion above, an off-curve point has curve end points on both sides. The
      // modulo lets the last one end at the first point, which closes the contour.
      const TGlyphPoint& next = pts[(i + 1) % pts.size()];
      vector::AppendQuadBezier(path, {prev.x, prev.y}, p, {next.x, next.y});
    }
    paths.push_back(std::move(path));
  }
  return !paths.empty();
}

// Reads one glyph and calls itself again through ReadCompositeGlyph for components, with depth
// counting the nesting. Returns false for a glyph without an outline as well as for broken data,
// so a false result alone does not mean that the font is damaged.
bool TFontReader::ReadGlyph(std::uint16_t glyphIdx, int depth, std::size_t& pointBudget,
                            TContours& contours, TFontTable_Glyf& glyf,
                            TFontTable_Hmtx* metrics) const {
  if (!IsValidFontFormat() || fTblIdxes[tblGlyf] < 0) return false;
  if (std::size_t(glyphIdx) + 1 >= fTbl_loca.size()) return false;
  const TFontTable& t = fTables[std::size_t(fTblIdxes[tblGlyf])];
  const std::uint32_t start = fTbl_loca[glyphIdx], next = fTbl_loca[glyphIdx + 1u];
  // Equal offsets mean an empty glyph, such as a space.
  if (start == next || start >= t.length) return false;
  const std::size_t at = std::size_t(t.offset) + start;
  const std::size_t end = std::size_t(t.offset) + t.length;
  // The reader ends with the glyf table, so a damaged glyph cannot run on into another table.
  TByteReader r(std::span<const std::uint8_t>(fStream).first(end));
  r.Seek(at);
  TFontTable_Glyf header;
  header.numContours = r.I16();
  header.xMin = r.I16();
  header.yMin = r.I16();
  header.xMax = r.I16();
  header.yMax = r.I16();
  if (!r.Ok()) return false;
  // Handed over before the outline is decoded, so the caller has the header even if the points
  // turn out to be bad.
  glyf = header;
  // A negative contour count marks a composite glyph.
  if (header.numContours >= 0)
    return ReadSimpleGlyph(r.Pos(), end, header, pointBudget, contours);
  return ReadCompositeGlyph(r.Pos(), end, depth, pointBudget, contours, glyf, metrics);
}

bool TFontReader::ReadSimpleGlyph(std::size_t at, std::size_t end, const TFontTable_Glyf& header,
                                  std::size_t& pointBudget, TContours& contours) const {
  TByteReader r(std::span<const std::uint8_t>(fStream).first(end));
  r.Seek(at);
  const int numContours = header.numContours;
  std::vector<std::uint16_t> endPts(static_cast<std::size_t>(numContours));
  for (auto& e : endPts) e = r.U16();
  if (!r.Ok() || numContours == 0) return false;
  // End points may not go backwards, since the last one determines the number of points.
  for (int i = 1; i < numContours; ++i)
    if (endPts[std::size_t(i)] < endPts[std::size_t(i) - 1]) return false;
  const std::size_t numPoints = std::size_t(endPts.back()) + 1;
  // Checked before the point arrays are allocated.
  if (numPoints > pointBudget) return false;
  pointBudget -= numPoints;
  // The inner call reads the length of the instructions, and the outer one jumps over them.
  r.Skip(r.U16());  // instructions
  std::vector<std::uint8_t> flags;
  flags.reserve(numPoints);
  while (flags.size() < numPoints && r.Ok()) {
    const std::uint8_t f = r.U8();
    flags.push_back(f);
    // A repeated flag is followed by a count of extra copies: bytes 9 and 3 give four flags of 9.
    // The size test stops a count that would run past numPoints.
    if (f & kRepeat)
      for (int n = r.U8(); n > 0 && flags.size() < numPoints; --n) flags.push_back(f);
  }
  if (!r.Ok()) return false;
  std::vector<TGlyphPoint> pts(numPoints);
  // Coordinates are stored as differences from the previous point, so v is a running sum. All x
  // values come before all y values, hence two loops with a reset between them.
  int v = 0;
  for (std::size_t i = 0; i < numPoints; ++i) {
    const std::uint8_t f = flags[i];
    // For a one-byte step the same bit is the sign, set for plus; for other points it means no
    // change and no bytes. With byte 50, flag 18 adds 50 and flag 2 subtracts 50, while flag 16
    // keeps the value.
    if (f & kXShort) v += (f & kXSame) ? r.U8() : -int(r.U8());
    else if (!(f & kXSame)) v += r.I16();
    pts[i].x = v;
    pts[i].flag = f;
  }
  v = 0;
  for (std::size_t i = 0; i < numPoints; ++i) {
    const std::uint8_t f = flags[i];
    if (f & kYShort) v += (f & kYSame) ? r.U8() : -int(r.U8());
    else if (!(f & kYSame)) v += r.I16();
    pts[i].y = v;
  }
  if (!r.Ok()) return false;
  std::size_t first = 0;
  for (std::uint16_t e : endPts) {
    const std::size_t last = std::size_t(e) + 1;
    // End points 3 and 7 give points 0 to 3 and 4 to 7. A repeated end point describes an empty
    // contour and is left out.
    if (last > first) contours.emplace_back(pts.begin() + std::ptrdiff_t(first), pts.begin() + std::ptrdiff_t(last));
    first = std::max(first, last);
  }
  return true;
}

bool TFontReader::ReadCompositeGlyph(std::size_t at, std::size_t end, int depth,
                                     std::size_t& pointBudget, TContours& contours,
                                     TFontTable_Glyf& glyf, TFontTable_Hmtx* metrics) const {
  // Ends the recursion when components refer to each other in a circle.
  if (depth >= kMaxCompositeDepth) return false;
  TByteReader r(std::span<const std::uint8_t>(fStream).first(end));
  r.Seek(at);
  // Replaces the negative marker with a running sum of the contours of the parts.
  glyf.numContours = 0;
  bool any = false;
  std::uint16_t flags = 0;
  do {
    flags = r.U16();
    const std::uint16_t component = r.U16();
    double dx, dy;
    // The arguments have to be consumed in their exact size in every case, as the transform and
    // the next component follow directly.
    if (flags & kArgsAreWords) {
      dx = r.I16();
      dy = r.I16();
    } else if (flags & kArgsAreXY) {
      dx = r.I8();
      dy = r.I8();
    } else {
      dx = r.U8();
      dy = r.U8();
    }
    // All four at 0 stand for no transform, which is what the scaled test further down looks for.
    double a = 0, b = 0, c = 0, d = 0;
    if (flags & kHaveScale) {
      a = d = r.F2Dot14();
    } else if (flags & kHaveXYScale) {
      a = r.F2Dot14();
      d = r.F2Dot14();
    } else if (flags & kHaveTwoByTwo) {
      a = r.F2Dot14();
      b = r.F2Dot14();
      c = r.F2Dot14();
      d = r.F2Dot14();
    }
    // A record cut short ends the glyph but keeps the components already added.
    if (!r.Ok()) return any;

    TContours part;
    TFontTable_Glyf partGlyf;
    TFontTable_Hmtx partMetrics;
    if (!ReadGlyph(component, depth + 1, pointBudget, part, partGlyf, &partMetrics)) {
      if (pointBudget == 0) return any;
      // Goes to the loop condition, so the flags just read still decide whether another component
      // follows. An empty component is thus skipped without losing the rest.
      continue;
    }
    // The component's metrics replace those of the whole glyph. A nested composite writes to
    // partMetrics, which is not passed up, so only the outermost level affects the result.
    if ((flags & kUseMyMetrics) && metrics != nullptr) *metrics = GetHorzMetrics(component);
    if (flags & kArgsAreXY) {
      const bool scaled = a != 0 || b != 0 || c != 0 || d != 0;
      double m = 1, n = 1;
      if (scaled) {
        // For a plain scale of 0.5, m is 0.5 and dx = 100 moves the part by 50. For a turn by 45
        // degrees, |a| and |c| are both about 0.707, so m doubles to about 1.414.
        m = std::max(std::abs(a), std::abs(b));
        n = std::max(std::abs(c), std::abs(d));
        if (std::abs(std::abs(a) - std::abs(c)) < kOffsetScaleTolerance) m *= 2;
        if (std::abs(std::abs(b) - std::abs(d)) < kOffsetScaleTolerance) n *= 2;
      }
      for (auto& contour : part)
        for (auto& p : contour) {
          if (scaled) {
            // Copies are needed because p.x is overwritten before p.y is computed from the old x.
            const double x = p.x, y = p.y;
            p.x = a * x + c * y + m * dx;
            p.y = b * x + d * y + n * dy;
          } else {
            p.x += dx;
            p.y += dy;
          }
        }
    }
    glyf.numContours = std::int16_t(glyf.numContours + partGlyf.numContours);
    glyf.xMin = std::min(glyf.xMin, partGlyf.xMin);
    glyf.yMin = std::min(glyf.yMin, partGlyf.yMin);
    glyf.xMax = std::max(glyf.xMax, partGlyf.xMax);
    glyf.yMax = std::max(glyf.yMax, partGlyf.yMax);
    for (auto& contour : part) contours.push_back(std::move(contour));
    any = true;
  } while ((flags & kMoreComponents) && r.Ok());
  return any;
}

// ---- Weight ----------------------------------------------------------------------

int TFontReader::GetWeight() const {
  if (!IsValidFontFormat()) return 0;
  // 0 means not measured yet. Two threads may both find 0 and measure, but they store the same
  // number, so no lock is needed.
  int weight = fFontWeight.load();
  if (weight != 0) return weight;
  TPathsD paths;
  TFontTable_Glyf glyf;
  TFontTable_Hmtx hmtx;
  const std::uint16_t g = GetGlyphIdxFromUnicode('G');
  // Remains the result, and is cached, if the font has no G or its outline has no area.
  weight = 100;
  if (g != 0 && GetGlyphPaths(g, paths, glyf, hmtx)) {
    const vector::TRectD bounds = vector::PathBoundsD(paths);
    if (bounds.Width() > 0 && bounds.Height() > 0) {
      paths = vector::TranslatePath(paths, -bounds.Left, -bounds.Top);
      // Stretches the letter to fill the 16 x 16 image, so its proportions and the font's units do
      // not affect the share of ink.
      paths = vector::ScalePath(paths, 16 / bounds.Width(), 16 / bounds.Height());
      raster::TRaster32 img(16, 16);
      vector::FillPaths(img, paths, vector::TFillRule::frEvenOdd, 0xFF000000);
      double c = 0;
      // The top byte is alpha, which for an opaque fill colour is the coverage of the pixel. The
      // sum can reach 256 x 255 = 65280.
      for (raster::TColor32 px : img.Pixels()) c += px >> 24;
      // A quarter of the area inked gives c = 16320, 5 x 16320 / 25600 = 3.19, rounded to 3,
      // weight 300. Half gives 600, and a full square would give 1300, which is clamped to 900.
      weight = std::clamp(100 * int(std::nearbyint(5 * c / 25600)), 100, 900);
    }
  }
  fFontWeight.store(weight);
  return weight;
}

}  // namespace engine::text
