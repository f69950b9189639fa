#pragma once

// Scaled, ready-to-fill glyph outlines of one font reader at one font height,
// cached per character, and string layout with kerning, underline and
// strike-out.
//
// Cached outlines are in pixels: font units times Scale (font height / units
// per em), near-duplicate points removed, y pointing down unless InvertY is
// turned off. A cache belongs to one drawing (one thread); the reader it
// points at may be shared with other caches.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include <engine/text/FontReader.h>
#include <engine/text/Notify.h>
#include <engine/vector/Geometry.h>

namespace engine::text {

class TFontManager;
using vector::TArrayOfDouble;
using vector::TArrayOfPathsD;
using vector::TPathD;
using vector::TPointD;
using vector::TRectD;

enum class TTextAlign : std::uint8_t { taLeft, taRight, taCenter, taJustify };
enum class TTextVAlign : std::uint8_t { tvaTop, tvaMiddle, tvaBottom };

class TFontCache final : public INotifyRecipient, public INotifySender {
public:
  // Glyphs missing from the reader are looked for in the readers of
  // fallbackManager (none when it is null).
  explicit TFontCache(std::shared_ptr<TFontReader> fontReader = nullptr, double fontHeight = 0,
                      TFontManager* fallbackManager = nullptr);
  ~TFontCache();
  TFontCache(const TFontCache&) = delete;
  TFontCache& operator=(const TFontCache&) = delete;

  void Clear();
  void SetFontReader(std::shared_ptr<TFontReader> value);
  const std::shared_ptr<TFontReader>& FontReader() const noexcept { return fFontReader; }
  // |value| is used.
  void SetFontHeight(double value);
  double FontHeight() const noexcept { return fFontHeight; }
  void SetInvertY(bool value);
  bool InvertY() const noexcept { return fFlipVert; }
  void SetKerning(bool value) noexcept { fUseKerning = value; }
  bool Kerning() const noexcept { return fUseKerning; }
  void SetUnderlined(bool value) noexcept { fUnderlined = value; }
  bool Underlined() const noexcept { return fUnderlined; }
  void SetStrikeOut(bool value) noexcept { fStrikeOut = value; }
  bool StrikeOut() const noexcept { return fStrikeOut; }
  double Scale() const noexcept { return fScale; }

  // 0 without a valid reader.
  double Ascent() const;
  double Descent() const;
  double LineGap() const;
  double LineHeight() const;
  double YyHeight();
  double GetSpaceWidth();

  // The cached glyph, added when missing; null without a valid reader.
  const TGlyphInfo* GetCharInfo(std::uint32_t charOrdinal);

  // Lays out text with its baseline starting at (x, y): one entry per glyph,
  // then the underline and strike-out bars. underlineIdx > 0 underlines that
  // character alone (counting from 1) when the whole text is not underlined.
  // nextX is where the next character would go. False when a character
  // could not be had (the layout stops before it).
  bool GetTextOutline(std::u32string_view text, double x, double y, int underlineIdx,
                      TArrayOfPathsD& glyphs, double& nextX);
  TPathsD GetTextOutline(std::u32string_view text, double x, double y);
  // Placed in rec by horizontal and vertical alignment.
  TPathsD GetTextOutline(const TRectD& rec, std::u32string_view text, TTextAlign ta,
                         TTextVAlign tav, int underlineIdx = 0);
  TPathsD GetVerticalTextOutline(std::u32string_view text, double x, double y,
                                 double interCharSpace);
  // Laid out at (x, y), then rotated about rotatePt; nextPt is the end of the
  // line rotated about (x, y).
  TArrayOfPathsD GetAngledTextGlyphs(std::u32string_view text, double x, double y,
                                     double angleRadians, const TPointD& rotatePt, TPointD& nextPt);
  // n + 1 offsets: 0, then the start of each following character (advances,
  // kerning and interCharSpace after each character), the last one without
  // its interCharSpace.
  TArrayOfDouble GetCharOffsets(std::u32string_view text, double interCharSpace = 0);
  double GetTextWidth(std::u32string_view text);

  void ReceiveNotification(INotifySender* sender, TRaster32Notification notify) override;

private:
  void UpdateScale();
  TGlyphInfo* FindGlyph(std::uint32_t c);
  TGlyphInfo* AddGlyph(std::uint32_t c);
  int KernOf(const TGlyphInfo& left, const TGlyphInfo& right) const;
  TPathD BarPath(double left, double top, double right, double bottom) const;

  std::vector<std::unique_ptr<TGlyphInfo>> fGlyphInfoList;
  std::shared_ptr<TFontReader> fFontReader;
  TFontManager* fFallbackManager = nullptr;
  double fScale = 1;
  bool fUseKerning = true;
  double fFontHeight = 0;
  bool fFlipVert = true;
  bool fUnderlined = false;
  bool fStrikeOut = false;
};

}  // namespace engine::text
