#pragma once

// Text layout: text, its tspan children and textPath become glyph outlines
// that are then painted like any shape.
//
// One pen per outermost text element, advanced run by run; text-anchor
// shifts each line once when it is complete (a line starts at the text and
// at every tspan with its own x); textPath places glyphs one by one along a
// path. The layout lives in the drawing (its font cache and pens are state
// of one drawing, never of the element tree), so every drawing of a document
// lays it out afresh and drawings on several threads do not meet.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <engine/svg/DrawData.h>
#include <engine/svg/Elements.h>
#include <engine/text/FontCache.h>
#include <engine/text/FontManager.h>

namespace engine::svg {

// One run of character data (or a textPath) ready to paint: the run, its
// merged draw data and its outline in the text element's user units.
struct TTextRunOutline {
  const TShapeElement* run = nullptr;
  TDrawData drawData;
  TPathsD paths;
};

class TTextLayout {
public:
  // Runs use this size when font-size is not given.
  static constexpr double kDefaultFontSize = 16;
  // Runs smaller than this draw nothing.
  static constexpr double kMinFontSize = 2;
  // Height of the font cache's outlines; runs are scaled from it.
  static constexpr double kCacheFontHeight = 20;
  // Characters of one run (or textPath) beyond this are not laid out: a
  // hostile document could otherwise make one run of millions of glyph copies.
  static constexpr std::size_t kMaxRunCharacters = 1u << 16;

  explicit TTextLayout(engine::text::TFontManager& manager = engine::text::FontManager());

  // Lays out the outermost text element `text`; `inherited` is the draw data
  // it inherits (not yet merged with its own). Outline points count against
  // maxPoints as the runs are made: the layout stops before the first run
  // that would pass it, without building that run's outline.
  std::vector<TTextRunOutline> LayOut(const TTextElement& text, const TDrawData& inherited,
                                      std::size_t maxPoints = kMaxDrawPoints);
  // Whether the last LayOut stopped before a run for the point budget.
  bool StoppedAtBudget() const noexcept { return fStoppedAtBudget; }

  // Points the font cache at the best font for `fontInfo`; false (nothing
  // changed) when no font is available.
  bool SetFontInfo(const TSVGFontInfo& fontInfo);
  engine::text::TFontCache* FontCache() noexcept { return fFontCache.get(); }

private:
  struct TPen;
  // False (and nothing added) when the run's points pass the budget left.
  bool AddRun(const TShapeElement& el, const TDrawData& d, TPathsD paths, TPen& pen,
              std::vector<TTextRunOutline>& runs);
  void LayOutChildren(const TBaseElement& parent, const TDrawData& d, TPen& pen,
                      std::vector<TTextRunOutline>& runs);
  // Whether the glyphs of `text` hold at most maxPoints points (counted on the
  // cached glyphs, before any outline is copied).
  bool GlyphsFit(std::u32string_view text, std::size_t maxPoints);
  void LayOutRun(const TSubtextElement& run, const TDrawData& d, TPen& pen,
                 std::vector<TTextRunOutline>& runs);
  void LayOutTextPath(const TTextPathElement& el, const TDrawData& d, TPen& pen,
                      std::vector<TTextRunOutline>& runs);

  engine::text::TFontManager& fManager;
  std::unique_ptr<engine::text::TFontCache> fFontCache;
  bool fStoppedAtBudget = false;
};

// White space of a run as drawn: every character at or below 32 becomes a
// space and a space after a space is dropped (leading and trailing ones stay).
std::u32string CollapseWhiteSpace(std::u32string_view text);

}  // namespace engine::svg
