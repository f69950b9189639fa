#pragma once

// TrueType font files: names and metrics, the character maps, glyph outlines
// in font units (y up), advance widths, kerning pairs, the family class
// (serif, sans-serif, monospace) and an estimated weight.
//
// The whole file stays in memory; every read goes through a bounds-checked
// cursor, so a truncated or hostile file fails to load (or yields an empty
// outline) instead of reading outside it. Only the character maps, `loca`
// and the kerning pairs are decoded at load; outlines and metrics are read on
// demand.
//
// Threads: loading, `Clear` and the notification list belong to one owner;
// once loaded, a reader may be read (outlines, metrics, maps, weight) by any
// number of threads at once.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <engine/text/Notify.h>
#include <engine/vector/Geometry.h>

namespace host { struct THostFontFace; }

namespace engine::text {

using vector::TPathsD;

enum class TFontFormat : std::uint8_t { ffInvalid, ffTrueType, ffCompact };
enum class TFontFamily : std::uint8_t { tfUnknown, tfSerif, tfSansSerif, tfMonospace };

// Bits of `head.macStyle` in file order.
enum class TMacStyle : std::uint8_t {
  msBold, msItalic, msUnderline, msOutline, msShadow, msCondensed, msExtended
};
using TMacStyles = std::uint8_t;  // bit i set = TMacStyle i present
constexpr TMacStyles MacStyleBit(TMacStyle s) noexcept { return TMacStyles(1u << unsigned(s)); }

using TFontDateTime = std::chrono::sys_seconds;

// The longest face name a host font description holds (32 with the terminator).
inline constexpr std::size_t kMaxFontNameLength = 31;

struct TFontTable { std::uint32_t tag = 0, checkSum = 0, offset = 0, length = 0; };

struct TFontTable_Name { std::uint16_t format = 0, count = 0, stringOffset = 0; };

struct TFontTable_Head {
  std::uint16_t majorVersion = 0, minorVersion = 0;
  std::int32_t fontRevision = 0;
  std::uint32_t checkSumAdjust = 0, magicNumber = 0;
  std::uint16_t flags = 0, unitsPerEm = 0;
  std::int64_t dateCreated = 0, dateModified = 0;
  std::int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  std::uint16_t macStyle = 0, lowestRecPPEM = 0;
  std::int16_t fontDirHint = 0, indexToLocFmt = 0, glyphDataFmt = 0;
};

struct TFontTable_Hhea {
  std::uint32_t version = 0;
  std::int16_t ascent = 0, descent = 0, lineGap = 0;
  std::uint16_t advWidthMax = 0;
  std::int16_t minLSB = 0, minRSB = 0, xMaxExtent = 0;
  std::int16_t caretSlopeRise = 0, caretSlopeRun = 0, caretOffset = 0;
  std::int16_t reserved[4] = {};
  std::int16_t metricDataFmt = 0;
  std::uint16_t numLongHorMets = 0;
};

struct TFontTable_Maxp {
  double version = 0;
  std::uint16_t numGlyphs = 0, maxPoints = 0, maxContours = 0;
};

struct TFontTable_Post {
  std::uint16_t majorVersion = 0, minorVersion = 0;
  double italicAngle = 0;
  std::int16_t underlinePos = 0, underlineWidth = 0;
  std::uint32_t isFixedPitch = 0;
};

struct TFontTable_Cmap { std::uint16_t version = 0, numTables = 0; };
struct TCmapTblRec { std::uint16_t platformID = 0, encodingID = 0; std::uint32_t offset = 0; };
struct TFontTable_Glyf { std::int16_t numContours = 0, xMin = 0, yMin = 0, xMax = 0, yMax = 0; };
struct TFontTable_Hmtx { std::uint16_t advanceWidth = 0; std::int16_t leftSideBearing = 0; };

struct TFormat4Rec { std::uint16_t startCode = 0, endCode = 0, idDelta = 0, rangeOffset = 0; };
struct TFormat12Group { std::uint32_t startCharCode = 0, endCharCode = 0, startGlyphCode = 0; };
struct TFormat0KernRec { std::uint16_t left = 0, right = 0; std::int16_t value = 0; };

struct TKern { std::uint16_t rightGlyphIdx = 0; std::int16_t kernValue = 0; };

struct TFontInfo {
  TFontFormat fontFormat = TFontFormat::ffInvalid;
  TFontFamily family = TFontFamily::tfUnknown;
  std::vector<std::string> familyNames;  // UTF-8
  std::string faceName, fullFaceName, style, copyright, manufacturer;
  TFontDateTime dateCreated{}, dateModified{};
  TMacStyles macStyles = 0;
  int glyphCount = 0, unitsPerEm = 0;
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  int ascent = 0, descent = 0, lineGap = 0;
  int advWidthMax = 0, minLSB = 0, minRSB = 0, xMaxExtent = 0;
};

struct TGlyphInfo {
  std::uint32_t unicode = 0;
  std::uint16_t glyphIdx = 0;
  int unitsPerEm = 0;
  TFontTable_Glyf glyf;
  TFontTable_Hmtx hmtx;
  std::vector<TKern> kernList;
  TPathsD paths;  // font units, y up
  // Taken from another font (a font cache's fallback): its glyph index and
  // kerning pairs belong to that font, so it is not kerned with neighbours.
  bool fromFallback = false;
};

class TFontReader : public INotifySender {
public:
  // Composite glyphs nest at most this deep (a component that refers to
  // itself or an ancestor would otherwise recurse for ever).
  static constexpr int kMaxCompositeDepth = 8;
  // Points one glyph outline may read in total over all its components
  // before it is cut short: a composite can reuse a large glyph many times.
  static constexpr std::size_t kMaxGlyphPoints = 1u << 18;

  TFontReader() = default;
  explicit TFontReader(std::string_view fontName);  // then Load(fontName)
  ~TFontReader();

  // Forgets everything; notifies inStateChange.
  void Clear();
  bool LoadFromBytes(std::span<const std::uint8_t> data);
  bool LoadFromStream(std::istream& stream);
  bool LoadFromFile(const std::filesystem::path& filename);
  // The regular (else the first) installed face of the family fontName, cut
  // to kMaxFontNameLength characters.
  bool Load(std::string_view fontName);
  bool Load(const host::THostFontFace& face);

  bool IsValidFontFormat() const noexcept { return fFontInfo.fontFormat == TFontFormat::ffTrueType; }
  TFontFormat FontFormat() const noexcept { return fFontInfo.fontFormat; }
  // Character to glyph index; 0 when unmapped or the font is invalid.
  std::uint16_t GetGlyphIdxFromUnicode(std::uint32_t unicode) const noexcept;
  bool HasGlyph(std::uint32_t unicode) const noexcept { return GetGlyphIdxFromUnicode(unicode) != 0; }
  // Glyph of the character (glyph 0 when unmapped); false for an invalid font.
  bool GetGlyphInfo(std::uint32_t unicode, int& nextX, TGlyphInfo& glyphInfo) const;
  // The same for a glyph index (unicode left 0).
  bool GetGlyphInfoByIdx(std::uint16_t glyphIdx, int& nextX, TGlyphInfo& glyphInfo) const;
  // All zero for an invalid font.
  void GetFontInfo(TFontInfo& info) const;
  const TFontInfo& FontInfo() const noexcept { return fFontInfo; }
  const TFontTable_Post& Post() const noexcept { return fTbl_post; }
  // Estimated weight, a multiple of 100 in 100..900 (0 for an invalid font);
  // computed once.
  int GetWeight() const;

  // Begin/end update: notifications wait until the outermost update ends,
  // then one inStateChange goes out.
  void BeginUpdate() noexcept { ++fUpdateCount; }
  void EndUpdate();

  // Stamp of the last use, ordered by a process-wide counter (see NextUseStamp).
  std::uint64_t LastUsedTime() const noexcept { return fLastUsedTime.load(std::memory_order_relaxed); }
  void Touch() noexcept;

private:
  enum TTableIdx { tblName, tblHead, tblHhea, tblCmap, tblMaxp, tblLoca, tblGlyf, tblHmtx, tblKern, tblPost, kTableCount };

  void Changed();
  bool Parse();
  bool ParseName(const TFontTable& t);
  bool ParseHead(const TFontTable& t);
  bool ParseHhea(const TFontTable& t);
  bool ParseMaxp(const TFontTable& t);
  bool ParseLoca(const TFontTable& t);
  bool ParseCmap(const TFontTable& t);
  bool ParseHmtx(const TFontTable& t);
  void ParseKern(const TFontTable& t);
  void ParsePost(const TFontTable& t);
  void ClassifyFamily();
  TFontTable_Hmtx GetHorzMetrics(std::uint16_t glyphIdx) const noexcept;
  std::vector<TKern> GetKernList(std::uint16_t glyphIdx) const;
  // Outline of glyph glyphIdx into paths; false when it has none.
  bool GetGlyphPaths(std::uint16_t glyphIdx, TPathsD& paths, TFontTable_Glyf& glyf,
                     TFontTable_Hmtx& hmtx) const;
  struct TGlyphPoint { double x, y; std::uint8_t flag; };
  using TContours = std::vector<std::vector<TGlyphPoint>>;
  bool ReadGlyph(std::uint16_t glyphIdx, int depth, std::size_t& pointBudget, TContours& contours,
                 TFontTable_Glyf& glyf, TFontTable_Hmtx* metrics) const;
  bool ReadSimpleGlyph(std::size_t at, std::size_t end, const TFontTable_Glyf& header,
                       std::size_t& pointBudget, TContours& contours) const;
  bool ReadCompositeGlyph(std::size_t at, std::size_t end, int depth, std::size_t& pointBudget,
                          TContours& contours, TFontTable_Glyf& glyf,
                          TFontTable_Hmtx* metrics) const;

  int fUpdateCount = 0;
  bool fChangedInUpdate = false;
  std::atomic<std::uint64_t> fLastUsedTime{0};
  std::vector<std::uint8_t> fStream;
  mutable std::atomic<int> fFontWeight{0};
  TFontInfo fFontInfo;
  std::vector<TFontTable> fTables;
  int fTblIdxes[kTableCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  TFontTable_Name fTbl_name;
  TFontTable_Head fTbl_head;
  TFontTable_Hhea fTbl_hhea;
  TFontTable_Cmap fTbl_cmap;
  TFontTable_Maxp fTbl_maxp;
  TFontTable_Post fTbl_post;
  std::vector<std::uint32_t> fTbl_loca;  // byte offsets into glyf (16-bit ones already doubled)
  std::vector<TFormat0KernRec> fKernTable;
  std::vector<std::uint8_t> fFormat0CodeMap;  // 256 entries, or empty
  std::vector<TFormat4Rec> fFormat4CodeMap;
  std::vector<TFormat12Group> fFormat12CodeMap;
  std::size_t fFormat4Offset = 0;  // file position of the format-4 idRangeOffset array
};

// A process-wide, strictly increasing use stamp.
std::uint64_t NextUseStamp() noexcept;

// UTF-8 to code points; malformed bytes become U+FFFD.
std::u32string Utf8ToCodePoints(std::string_view text);

}  // namespace engine::text
