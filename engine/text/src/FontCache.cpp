/*
 * Turns characters into outlines at one font height and lays them out as horizontal, vertical or
 * rotated text. Glyphs load on first use into a list sorted by code point; their paths are stored
 * already scaled and flipped, while their metrics stay in font units and are multiplied by fScale
 * during layout. Changing the reader or the height empties the list, recomputes the scale and
 * notifies recipients. The glyph list is used without a lock, so calls on one cache must not
 * overlap.
 */
#include <engine/text/FontCache.h>

#include <algorithm>

#include <engine/Error.h>
#include <engine/text/FontManager.h>
#include <engine/vector/Matrix.h>

namespace engine::text {
namespace {

// Points of a cached outline nearer than this (pixels) to the one before are dropped.
constexpr double kNearPointDistance = 0.1;
// Bars: thickness as a share of the line height; underline below, strike-out
// above the baseline.
constexpr double kBarThickness = 0.05;
constexpr double kStrikeOutRaise = 0.22;

// Mirroring also reverses the winding of each contour, which BarPath has to follow.
void NegateY(TPathsD& paths) {
  for (auto& path : paths)
    for (auto& pt : path) pt.Y = -pt.Y;
}

}  // namespace

TFontCache::TFontCache(std::shared_ptr<TFontReader> fontReader, double fontHeight,
                       TFontManager* fallbackManager)
    : fFallbackManager(fallbackManager), fFontHeight(std::abs(fontHeight)) {
  // A null reader equals the initial one, so this call returns early and the UpdateScale below is
  // what sets the scale to 1.
  SetFontReader(std::move(fontReader));
  UpdateScale();
}

TFontCache::~TFontCache() {
  // The reader is shared and may outlive this cache, so it must lose its raw pointer to the cache
  // before the reference is dropped.
  if (fFontReader) fFontReader->DeleteRecipient(this);
  fFontReader.reset();
  Clear();
  // Errors are ignored because an exception leaving a destructor would end the process.
  NotifyRecipients(TRaster32Notification::inDestroy, true);
}

// Frees the glyphs, so pointers obtained from GetCharInfo dangle afterwards.
void TFontCache::Clear() { fGlyphInfoList.clear(); }

void TFontCache::SetFontReader(std::shared_ptr<TFontReader> value) {
  if (value == fFontReader) return;
  if (fFontReader) {
    fFontReader->DeleteRecipient(this);
    // The cached outlines come from the old font and are scaled by its units per em.
    Clear();
  }
  fFontReader = std::move(value);
  if (fFontReader) fFontReader->AddRecipient(this);
  UpdateScale();
}

void TFontCache::SetFontHeight(double value) {
  value = std::abs(value);
  if (value == fFontHeight) return;
  fFontHeight = value;
  // Stored paths are in pixels of the old height, so they cannot be reused and reload on demand.
  Clear();
  UpdateScale();
}

// Pixels per font unit: height 20 with 1000 units per em gives 0.02. Without a valid font or with
// height 0 the scale is 1, so lengths stay in font units. Recipients are told even when the value
// is unchanged.
void TFontCache::UpdateScale() {
  if (fFontReader && fFontReader->IsValidFontFormat() && fFontHeight > 0)
    fScale = fFontHeight / fFontReader->FontInfo().unitsPerEm;
  else
    fScale = 1;
  NotifyRecipients(TRaster32Notification::inStateChange);
}

void TFontCache::SetInvertY(bool value) {
  if (value == fFlipVert) return;
  // Flipping in place avoids reloading. Every cached glyph must match fFlipVert, since AddGlyph
  // applies the same flag to new ones; the y values in glyf stay unflipped.
  for (auto& g : fGlyphInfoList) NegateY(g->paths);
  fFlipVert = value;
}

void TFontCache::ReceiveNotification(INotifySender* sender, TRaster32Notification notify) {
  if (sender != static_cast<INotifySender*>(fFontReader.get()))
    throw EEngineError("TFontCache error: message from incorrect TFontReader");
  if (notify == TRaster32Notification::inDestroy) {
    // Unregisters, empties the list and releases the reader, leaving the cache usable but without
    // a font.
    SetFontReader(nullptr);
  } else {
    Clear();
    UpdateScale();
  }
}

// ---- Metrics -------------------------------------------------------------------

double TFontCache::Ascent() const {
  if (!fFontReader || !fFontReader->IsValidFontFormat()) return 0;
  const TFontInfo& fi = fFontReader->FontInfo();
  // The font's bounding box can rise above its stated ascent, so the larger counts: ascent 800 and
  // yMax 900 at scale 0.02 give 18.
  return std::max(fi.ascent, fi.yMax) * fScale;
}

double TFontCache::Descent() const {
  if (!fFontReader || !fFontReader->IsValidFontFormat()) return 0;
  const TFontInfo& fi = fFontReader->FontInfo();
  return std::max(fi.descent, -fi.yMin) * fScale;
}

double TFontCache::LineGap() const {
  if (!fFontReader || !fFontReader->IsValidFontFormat()) return 0;
  return fFontReader->FontInfo().lineGap * fScale;
}

double TFontCache::LineHeight() const { return Ascent() + Descent() + LineGap(); }

// Distance from the top of 'Y' to the bottom of 'y': yMax 1400 and yMin -400 make 1800 font units
// before scaling. May load both glyphs, hence not const.
double TFontCache::YyHeight() {
  const TGlyphInfo* upper = GetCharInfo('Y');
  const TGlyphInfo* lower = GetCharInfo('y');
  if (upper == nullptr || lower == nullptr) return 0;
  return (upper->glyf.yMax - lower->glyf.yMin) * fScale;
}

double TFontCache::GetSpaceWidth() {
  const TGlyphInfo* g = GetCharInfo(' ');
  return g == nullptr ? 0 : g->hmtx.advanceWidth * fScale;
}

// ---- The glyph list --------------------------------------------------------------

TGlyphInfo* TFontCache::FindGlyph(std::uint32_t c) {
  const auto it = std::lower_bound(fGlyphInfoList.begin(), fGlyphInfoList.end(), c,
                                   [](const auto& g, std::uint32_t v) { return g->unicode < v; });
  return it != fGlyphInfoList.end() && (*it)->unicode == c ? it->get() : nullptr;
}

// The character must not be in the list yet, because the insertion does not check for duplicates;
// callers try FindGlyph first. Null only without a valid font.
TGlyphInfo* TFontCache::AddGlyph(std::uint32_t c) {
  if (!fFontReader || !fFontReader->IsValidFontFormat()) return nullptr;
  auto g = std::make_unique<TGlyphInfo>();
  int nextX = 0;
  const bool ok = fFontReader->GetGlyphInfo(c, nextX, *g);
  // When no fallback has the character either, this font's glyph 0 stays and is cached under c, so
  // the fallback search is not repeated until the list is cleared.
  if ((!ok || g->glyphIdx == 0) && fFallbackManager != nullptr) {
    std::uint16_t idx = 0;
    // The shared reference keeps the reader alive even if the manager evicts it while its glyph is
    // being read.
    const std::shared_ptr<TFontReader> other =
        fFallbackManager->FindReaderContainingGlyph(c, TFontFamily::tfUnknown, idx);
    TGlyphInfo alt;
    if (other && other->GetGlyphInfo(c, nextX, alt)) {
      // Marks the fallback as recently used, so the manager is less likely to evict it.
      other->Touch();
      // The outline and its metrics in this font's units per em, so the
      // glyph gets this font's size and the next one starts after it.
      const int own = fFontReader->FontInfo().unitsPerEm, theirs = other->FontInfo().unitsPerEm;
      if (own != theirs && theirs > 0) {
        // For 2048 units here and 1000 there, s is 2.048 and an advance of 500 becomes 1024.
        const double s = double(own) / theirs;
        alt.paths = vector::ScalePath(alt.paths, s);
        alt.hmtx.advanceWidth = std::uint16_t(std::nearbyint(alt.hmtx.advanceWidth * s));
        alt.hmtx.leftSideBearing = std::int16_t(std::nearbyint(alt.hmtx.leftSideBearing * s));
        alt.glyf.xMin = std::int16_t(std::nearbyint(alt.glyf.xMin * s));
        alt.glyf.yMin = std::int16_t(std::nearbyint(alt.glyf.yMin * s));
        alt.glyf.xMax = std::int16_t(std::nearbyint(alt.glyf.xMax * s));
        alt.glyf.yMax = std::int16_t(std::nearbyint(alt.glyf.yMax * s));
      }
      alt.unitsPerEm = own;
      alt.kernList.clear();
      alt.fromFallback = true;
      *g = std::move(alt);
    }
  }
  // This is the sort key, so it must be set before the glyph is inserted.
  g->unicode = c;
  if (fFontHeight > 0) {
    g->paths = vector::ScalePath(g->paths, fScale);
    // Runs after scaling because the distance is in pixels; at height 0 paths stay in font units
    // and are not thinned.
    g->paths = vector::RemoveNearPoints(g->paths, true, kNearPointDistance);
  }
  if (fFlipVert) NegateY(g->paths);
  // Kept in code-point order as glyphs arrive: a text of many distinct
  // characters would otherwise re-sort the whole list once per new glyph.
  const auto at = std::upper_bound(fGlyphInfoList.begin(), fGlyphInfoList.end(), c,
                                   [](std::uint32_t v, const auto& other) { return v < other->unicode; });
  return fGlyphInfoList.insert(at, std::move(g))->get();
}

const TGlyphInfo* TFontCache::GetCharInfo(std::uint32_t charOrdinal) {
  if (!fFontReader || !fFontReader->IsValidFontFormat()) return nullptr;
  if (TGlyphInfo* g = FindGlyph(charOrdinal)) return g;
  return AddGlyph(charOrdinal);
}

// ---- Layout ------------------------------------------------------------------------

int TFontCache::KernOf(const TGlyphInfo& left, const TGlyphInfo& right) const {
  // Result is in font units. The binary search below needs kernList sorted by rightGlyphIdx.
  if (!fUseKerning || left.kernList.empty() || left.fromFallback || right.fromFallback) return 0;
  const auto it = std::lower_bound(left.kernList.begin(), left.kernList.end(), right.glyphIdx,
                                   [](const TKern& k, std::uint16_t v) { return k.rightGlyphIdx < v; });
  return it != left.kernList.end() && it->rightGlyphIdx == right.glyphIdx ? it->kernValue : 0;
}

// A bar winding like the glyphs' outer contours, so that where it overlaps a
// glyph (a descender through an underline) the non-zero rule fills both.
TPathD TFontCache::BarPath(double left, double top, double right, double bottom) const {
  TPathD bar = vector::RectanglePath(left, top, right, bottom);
  return fFlipVert ? vector::ReversePath(bar) : bar;
}

// underlineIdx counts characters from 1, so 0 underlines none. A bar is an extra entry in glyphs,
// which can therefore hold more entries than text has characters. False means there was no valid
// font or layout stopped at a character up to 31; glyphs before it are kept.
bool TFontCache::GetTextOutline(std::u32string_view text, double x, double y, int underlineIdx,
                                TArrayOfPathsD& glyphs, double& nextX) {
  glyphs.clear();
  nextX = x;
  if (!fFontReader || !fFontReader->IsValidFontFormat()) return false;
  for (char32_t c : text)
    if (c > 31 && FindGlyph(c) == nullptr) AddGlyph(c);
  const double startX = x;
  const double t = kBarThickness * LineHeight();
  // With line height 40, t is 2 and the bar runs from y + 4.5 to y + 6.5.
  const double underTop = y + (t + 1) * 1.5;
  bool complete = true;
  const TGlyphInfo* prev = nullptr;
  int index = 0;
  for (char32_t c : text) {
    ++index;
    const TGlyphInfo* g = c > 31 ? FindGlyph(c) : nullptr;
    if (g == nullptr) {
      complete = false;
      break;
    }
    if (prev != nullptr) x += KernOf(*prev, *g) * fScale;
    glyphs.push_back(vector::TranslatePath(g->paths, x, y));
    const double adv = g->hmtx.advanceWidth * fScale;
    // A whole-text underline already covers this character, so the single bar is left out.
    if (!fUnderlined && index == underlineIdx)
      glyphs.push_back({BarPath(x, underTop, x + adv, underTop + t)});
    x += adv;
    prev = g;
  }
  // Drawn after the loop, so the bar ends where layout stopped, even for cut-short text.
  if (fUnderlined) glyphs.push_back({BarPath(startX, underTop, x, underTop + t)});
  if (fStrikeOut) {
    const double top = y - kStrikeOutRaise * LineHeight();
    glyphs.push_back({BarPath(startX, top, x, top + t)});
  }
  nextX = x;
  fFontReader->Touch();
  return complete;
}

TPathsD TFontCache::GetTextOutline(std::u32string_view text, double x, double y) {
  TArrayOfPathsD glyphs;
  double nextX = 0;
  GetTextOutline(text, x, y, 0, glyphs, nextX);
  TPathsD result;
  for (auto& g : glyphs) vector::AppendPaths(result, g);
  return result;
}

// Lays the text out at the origin first, because alignment needs its bounds, then shifts it. Left
// and top are where the baseline origin goes, not the edges of the outline.
TPathsD TFontCache::GetTextOutline(const TRectD& rec, std::u32string_view text, TTextAlign ta,
                                   TTextVAlign tav, int underlineIdx) {
  TArrayOfPathsD glyphs;
  double nextX = 0;
  GetTextOutline(text, 0, 0, underlineIdx, glyphs, nextX);
  TPathsD paths;
  for (auto& g : glyphs) vector::AppendPaths(paths, g);
  const TRectD b = vector::PathBoundsD(paths);
  double left = rec.Left;
  if (ta == TTextAlign::taRight) left = rec.Right - b.Width();
  else if (ta == TTextAlign::taCenter) left = rec.Left + (rec.Width() - b.Width()) / 2;
  double top = rec.Top + Ascent();
  // Middle centres the drawn outline, while top and bottom use font metrics and so give the same
  // baseline for any text. For a box from 0 to 100 and bounds from -30 to 10, the shift is 60 and
  // the outline spans 30 to 70.
  if (tav == TTextVAlign::tvaMiddle) top = rec.Top - b.Top + (rec.Height() - b.Height()) / 2;
  else if (tav == TTextVAlign::tvaBottom) top = rec.Bottom - Descent();
  return vector::TranslatePath(paths, left, top);
}

TPathsD TFontCache::GetVerticalTextOutline(std::u32string_view text, double x, double y,
                                           double interCharSpace) {
  TPathsD result;
  if (!fFontReader || !fFontReader->IsValidFontFormat()) return result;
  std::vector<const TGlyphInfo*> glyphs;
  for (char32_t c : text) {
    const TGlyphInfo* g = c > 31 ? GetCharInfo(c) : nullptr;
    // Text ends at the first character up to 31, as in horizontal layout.
    if (g == nullptr) break;
    glyphs.push_back(g);
  }
  // Pointers stay valid: glyphs are owned one by one, sorting moves owners only.
  int maxX = 0;
  // The widest right edge must be known before placing anything. With maxX 1000, a glyph whose
  // xMax is 600 moves right by 200 units.
  for (const TGlyphInfo* g : glyphs) maxX = std::max<int>(maxX, g->glyf.xMax);
  for (const TGlyphInfo* g : glyphs) {
    const double gx = x + (maxX - g->glyf.xMax) / 2.0 * fScale;
    y += g->glyf.yMin * fScale;
    vector::AppendPaths(result, vector::TranslatePath(g->paths, gx, y));
    y -= g->glyf.yMax * fScale;
    y += g->unicode == ' ' ? -interCharSpace : interCharSpace;
  }
  return result;
}

TArrayOfPathsD TFontCache::GetAngledTextGlyphs(std::u32string_view text, double x, double y,
                                               double angleRadians, const TPointD& rotatePt,
                                               TPointD& nextPt) {
  TArrayOfPathsD glyphs;
  double nextX = x;
  GetTextOutline(text, x, y, 0, glyphs, nextX);
  // Glyphs are laid out on a straight line and then turned about one common point, which keeps
  // their spacing.
  for (auto& g : glyphs) g = vector::RotatePath(g, rotatePt, angleRadians);
  nextPt = {nextX, y};
  vector::RotatePoint(nextPt, {x, y}, angleRadians);
  return glyphs;
}

// Entry i is where character i starts, after kerning; the extra last entry is the end of the text.
// Advances 10 and 12 with spacing 2 and no kerning give 0, 12, 24. Without a valid font all
// entries are 0.
TArrayOfDouble TFontCache::GetCharOffsets(std::u32string_view text, double interCharSpace) {
  TArrayOfDouble offsets(text.size() + 1, 0.0);
  if (text.empty() || !fFontReader || !fFontReader->IsValidFontFormat()) return offsets;
  for (char32_t c : text)
    if (c > 31 && FindGlyph(c) == nullptr) AddGlyph(c);
  const TGlyphInfo* prev = nullptr;
  double x = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const TGlyphInfo* g = text[i] > 31 ? FindGlyph(text[i]) : nullptr;
    if (g != nullptr) {
      if (prev != nullptr) x += KernOf(*prev, *g) * fScale;
      offsets[i] = x;
      x += g->hmtx.advanceWidth * fScale;
    } else {
      // Characters up to 31 have no width but still get the spacing, and measuring goes on past
      // them, whereas GetTextOutline stops there.
      offsets[i] = x;
    }
    x += interCharSpace;
    // Null after such a character, so no kerning is applied across it.
    prev = g;
  }
  // Takes back the spacing added after the last character.
  offsets[text.size()] = x - interCharSpace;
  return offsets;
}

double TFontCache::GetTextWidth(std::u32string_view text) {
  // The offsets hold at least one entry even for empty text, so back() is valid and gives 0 there.
  return GetCharOffsets(text, 0).back();
}

}  // namespace engine::text
