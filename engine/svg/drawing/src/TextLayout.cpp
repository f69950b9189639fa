// Text layout. Pens and alignment follow the outermost text element: its x
// and y start the line, every run (character data of text and tspan)
// advances the pen by its width, a tspan may move the pen, and text-anchor
// shifts each line once it is complete (a tspan with its own x starts the
// next line). Outlines come from one font
// cache at kCacheFontHeight, pointed at the best loaded font for each run
// and scaled to the run's font size.

#include <engine/svg/TextLayout.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include <engine/svg/ElementNames.h>
#include <engine/svg/XmlParser.h>
#include <engine/vector/Matrix.h>

namespace engine::svg {

namespace vec = engine::vector;
namespace txt = engine::text;

namespace {

// The untransformed number of a length (0 when it is not given).
double RawNumber(const TValue& v) noexcept { return v.IsValid() ? v.rawVal : 0; }

bool IsBlank(std::u32string_view text) noexcept {
  return std::all_of(text.begin(), text.end(), [](char32_t c) { return c <= 32 || c == 160; });
}

bool IsFirstChild(const TBaseElement& el) noexcept {
  return el.fParent != nullptr && !el.fParent->fChilds.empty() && el.fParent->fChilds.front().get() == &el;
}

std::size_t PointCount(const TPathsD& paths) noexcept {
  std::size_t points = 0;
  for (const TPathD& p : paths) points += p.size();
  return points;
}

// Scales by k, then shifts, in place: a long run's outline is not copied
// once per step.
void ScaleAndTranslate(TPathsD& paths, double k, double dx, double dy) noexcept {
  for (TPathD& path : paths)
    for (TPointD& pt : path) pt = {pt.X * k + dx, pt.Y * k + dy};
}

void MoveAppend(TPathsD& paths, TPathsD&& more) {
  paths.insert(paths.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

std::u32string CollapseWhiteSpace(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (c <= 32) c = U' ';
    if (c == U' ' && !out.empty() && out.back() == U' ') continue;
    out += c;
  }
  return out;
}

struct TTextLayout::TPen {
  const TTextElement* text = nullptr;  // the outermost text element
  TPointD pt{};
  bool set = true;
  double startX = 0;
  // The current text chunk: a tspan with its own x starts a new line, which
  // is anchored on its own (the runs from chunkFirstRun on).
  std::size_t chunkFirstRun = 0;
  TSvgTextAlign align = TSvgTextAlign::staUndefined;
  std::size_t pointsLeft = 0;
  bool full = false;  // the point budget is spent: nothing more is laid out
};

namespace {

// Shifts the runs of the chunk that ends here by the text's anchor.
void AnchorChunk(std::vector<TTextRunOutline>& runs, std::size_t first, double startX, double endX,
                 TSvgTextAlign align) {
  double shift = 0;
  if (align == TSvgTextAlign::staCenter) shift = -(endX - startX) / 2;
  else if (align == TSvgTextAlign::staRight) shift = -(endX - startX);
  if (shift == 0) return;
  for (std::size_t i = first; i < runs.size(); ++i)
    for (TPathD& path : runs[i].paths)
      for (TPointD& pt : path) pt.X += shift;
}

}  // namespace

TTextLayout::TTextLayout(txt::TFontManager& manager) : fManager(manager) {}

bool TTextLayout::SetFontInfo(const TSVGFontInfo& fontInfo) {
  // Families a document names (the generic ones too) are loaded on first use.
  for (const std::string& name : fontInfo.familyNames) fManager.EnsureFamily(name);
  txt::TFontInfo query;
  switch (fontInfo.family) {
    case TFontFamily::tfSansSerif: query.family = txt::TFontFamily::tfSansSerif; break;
    case TFontFamily::tfMonospace: query.family = txt::TFontFamily::tfMonospace; break;
    default: query.family = txt::TFontFamily::tfSerif; break;
  }
  query.familyNames = fontInfo.familyNames;
  if (fontInfo.italic == TSvgItalicSyle::sfsItalic) query.macStyles |= txt::MacStyleBit(txt::TMacStyle::msItalic);
  if (fontInfo.weight.value_or(-1) >= 600) query.macStyles |= txt::MacStyleBit(txt::TMacStyle::msBold);
  std::shared_ptr<txt::TFontReader> reader = fManager.GetBestMatchFont(query);
  if (!reader) return false;
  if (!fFontCache) fFontCache = std::make_unique<txt::TFontCache>(nullptr, kCacheFontHeight, &fManager);
  fFontCache->SetFontReader(std::move(reader));
  fFontCache->SetUnderlined(fontInfo.decoration == TFontDecoration::fdUnderline);
  fFontCache->SetStrikeOut(fontInfo.decoration == TFontDecoration::fdStrikeThrough);
  return true;
}

std::vector<TTextRunOutline> TTextLayout::LayOut(const TTextElement& text, const TDrawData& inherited,
                                                 std::size_t maxPoints) {
  std::vector<TTextRunOutline> runs;
  TDrawData d = inherited;
  MergeDrawData(d, text);
  TPen pen;
  pen.text = &text;
  pen.pt = {RawNumber(text.elRectWH.left), RawNumber(text.elRectWH.top)};
  pen.startX = pen.pt.X;
  pen.align = d.fontInfo.align;
  pen.pointsLeft = maxPoints;
  LayOutChildren(text, d, pen, runs);
  fStoppedAtBudget = pen.full;
  if (!pen.set) pen.pt = {0, 0};
  AnchorChunk(runs, pen.chunkFirstRun, pen.startX, pen.pt.X, pen.align);
  return runs;
}

bool TTextLayout::AddRun(const TShapeElement& el, const TDrawData& d, TPathsD paths, TPen& pen,
                         std::vector<TTextRunOutline>& runs) {
  const std::size_t points = PointCount(paths);
  if (points > pen.pointsLeft) {
    pen.full = true;
    return false;
  }
  pen.pointsLeft -= points;
  runs.push_back({&el, d, std::move(paths)});
  return true;
}

void TTextLayout::LayOutChildren(const TBaseElement& parent, const TDrawData& d, TPen& pen,
                                 std::vector<TTextRunOutline>& runs) {
  for (const auto& child : parent.fChilds) {
    if (pen.full) return;
    if (!child->fDrawData.visible) continue;
    TDrawData cd = d;
    MergeDrawData(cd, *child);
    switch (child->NameHashOf()) {
      case 0:
        if (const auto* run = dynamic_cast<const TSubtextElement*>(child.get())) LayOutRun(*run, cd, pen, runs);
        break;
      case names::kTSpan: {
        const auto& span = static_cast<const TTextElement&>(*child);
        if (!pen.set) break;  // after a textPath the line has no pen
        TPointD pt = pen.pt;
        if (span.elRectWH.left.IsValid()) {
          // A new line: the one before it is anchored by its own width.
          AnchorChunk(runs, pen.chunkFirstRun, pen.startX, pen.pt.X, pen.align);
          pen.chunkFirstRun = runs.size();
          pen.startX = span.elRectWH.left.rawVal;
          pt.X = span.elRectWH.left.rawVal;
        }
        if (span.elRectWH.top.IsValid()) pt.Y = span.elRectWH.top.rawVal;
        if (span.offset.X.IsValid()) pt.X += span.offset.X.GetValue(0, 0);
        if (span.offset.Y.IsValid()) pt.Y += span.offset.Y.GetValue(0, 0);
        pen.pt = pt;
        LayOutChildren(span, cd, pen, runs);
        break;
      }
      case names::kTextPath:
        LayOutTextPath(static_cast<const TTextPathElement&>(*child), cd, pen, runs);
        break;
      default: break;
    }
  }
}

bool TTextLayout::GlyphsFit(std::u32string_view text, std::size_t maxPoints) {
  // The characters the font cache lays out: up to the first it has no glyph for.
  std::size_t points = 0;
  for (char32_t c : text) {
    const txt::TGlyphInfo* g = c > 31 ? fFontCache->GetCharInfo(c) : nullptr;
    if (g == nullptr) break;
    points += PointCount(g->paths);
    if (points > maxPoints) return false;
  }
  return true;
}

void TTextLayout::LayOutRun(const TSubtextElement& run, const TDrawData& d, TPen& pen,
                            std::vector<TTextRunOutline>& runs) {
  SetFontInfo(d.fontInfo);
  const double size = d.fontInfo.size.value_or(kDefaultFontSize);
  if (run.text.empty() || size < kMinFontSize || !fFontCache || !pen.set) return;
  std::u32string text = CollapseWhiteSpace(txt::Utf8ToCodePoints(DecodeCharRefs(run.text)));
  if (text.size() > kMaxRunCharacters) text.resize(kMaxRunCharacters);
  const double k = size / fFontCache->FontHeight();
  if (IsBlank(text)) {
    pen.pt.X += d.fontInfo.textLength.value_or(0) * k;
    return;
  }
  if (!GlyphsFit(text, pen.pointsLeft)) {
    pen.full = true;
    return;
  }
  vec::TArrayOfPathsD glyphs;
  double advance = 0;
  fFontCache->GetTextOutline(text, 0, 0, 0, glyphs, advance);
  const double start = pen.pt.X;
  pen.pt.X += advance * k;
  TPathsD outline;
  for (TPathsD& g : glyphs) MoveAppend(outline, std::move(g));
  glyphs = {};
  const double shift = d.fontInfo.baseShift ? d.fontInfo.baseShift->GetValue(size, 0) : 0;
  ScaleAndTranslate(outline, k, start, pen.pt.Y - shift);
  AddRun(run, d, std::move(outline), pen, runs);
}

void TTextLayout::LayOutTextPath(const TTextPathElement& el, const TDrawData& d, TPen& pen,
                                 std::vector<TTextRunOutline>& runs) {
  SetFontInfo(d.fontInfo);
  const double size = d.fontInfo.size.value_or(kDefaultFontSize);
  if (size < kMinFontSize || !fFontCache) return;
  // Only a textPath that starts its text (it and each ancestor below the
  // text element a first child) is laid out; the rest of the line then has
  // no pen.
  for (const TBaseElement* e = &el; e != pen.text; e = e->fParent)
    if (e == nullptr || !IsFirstChild(*e)) return;
  pen.startX = 0;
  pen.set = false;

  std::string source;
  double spacing = 0;
  if (!el.text.empty()) {
    source = el.text;
    spacing = d.fontInfo.spacing.value_or(0);
  } else if (!el.fChilds.empty() && el.fChilds.front()->NameHashOf() == names::kTSpan &&
             !el.fChilds.front()->fChilds.empty()) {
    if (const auto* run = dynamic_cast<const TSubtextElement*>(el.fChilds.front()->fChilds.front().get())) {
      source = run->text;
      spacing = run->fDrawData.fontInfo.spacing.value_or(0);
    }
  }
  if (source.empty()) return;
  std::u32string chars = txt::Utf8ToCodePoints(DecodeCharRefs(source));
  for (char32_t& c : chars)
    if (c < 32) c = U' ';
  chars = CollapseWhiteSpace(chars);
  if (chars.size() > kMaxRunCharacters) chars.resize(kMaxRunCharacters);

  const auto* pathEl = dynamic_cast<const TPathElement*>(el.pathElement);
  if (pathEl == nullptr || !pathEl->fSvgPaths) return;
  txt::TFontCache& cache = *fFontCache;
  const double k = size / cache.FontHeight();
  spacing /= k;
  const double o = pen.text->offset.Y.IsValid() ? std::nearbyint(pen.text->offset.Y.rawVal * k) : 0;
  const std::size_t n = chars.size();
  const int subPaths = pathEl->fSvgPaths->Count();
  if (n > 1 && d.fontInfo.align == TSvgTextAlign::staJustify && subPaths == 1) {
    const TPathD flat = pathEl->fSvgPaths->Path(0)->FlattenedAt(k, std::numeric_limits<std::size_t>::max());
    double length = 0;
    for (std::size_t i = 1; i < flat.size(); ++i) length += std::hypot(flat[i].X - flat[i - 1].X, flat[i].Y - flat[i - 1].Y);
    spacing = (length / k - cache.GetTextWidth(chars)) / double(n - 1);
  } else if (n > 1 && d.fontInfo.textLength) {
    spacing = (*d.fontInfo.textLength / k - cache.GetTextWidth(chars)) / double(n - 1);
  }

  TMatrixD m = pathEl->fDrawData.matrix;
  vec::AppendScale(m, 1 / k);
  TPathsD outline;
  std::size_t points = 0;  // of the outline so far
  std::u32string_view left = chars;
  for (int p = 0; p < subPaths && !left.empty(); ++p) {
    TPathD path = pathEl->fSvgPaths->Path(p)->FlattenedAt(k, std::numeric_limits<std::size_t>::max());
    vec::ApplyMatrix(m, path);
    if (path.size() < 2) continue;
    std::vector<double> cum(path.size(), 0.0);
    for (std::size_t i = 1; i < path.size(); ++i)
      cum[i] = cum[i - 1] + std::hypot(path[i].X - path[i - 1].X, path[i].Y - path[i - 1].Y);
    const double total = cum.back();

    // Characters that fit: whole words only when the text is longer than the path.
    const vec::TArrayOfDouble offsets = cache.GetCharOffsets(left, spacing);
    std::size_t count = left.size();
    const double lastStep = offsets[count] - offsets[count - 1];
    if (offsets[count] - lastStep / 2 > total) {
      while (count > 1 && offsets[count] > total) --count;
      const std::size_t space = left.substr(0, count).find_last_of(U' ');
      if (space != std::u32string_view::npos && space + 1 < count) count = space + 1;
      count = std::max<std::size_t>(count, 1);
    }

    double s = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const txt::TGlyphInfo* g = cache.GetCharInfo(left[i]);
      if (g == nullptr) break;
      const double h = (g->glyf.xMax - g->glyf.xMin) / 2.0 * cache.Scale();
      const double mid = s + h;
      s += g->hmtx.advanceWidth * cache.Scale() + spacing;
      const auto seg = std::upper_bound(cum.begin(), cum.end(), mid);
      if (seg == cum.end() || seg == cum.begin()) break;  // beyond the path's end
      const std::size_t j = std::size_t(seg - cum.begin());
      const TPointD a = path[j - 1], b = path[j];
      const double angle = vec::LineAngle(a, b);
      const TPointD u = vec::UnitVector(a, b);
      const TPointD pivot{h, -o};
      const TPointD target = a + u * (mid - cum[j - 1]);
      points += PointCount(g->paths);
      if (points > pen.pointsLeft) {
        pen.full = true;
        return;
      }
      TPathsD glyph = vec::RotatePath(g->paths, pivot, angle);
      ScaleAndTranslate(glyph, 1, target.X - pivot.X, target.Y - pivot.Y);
      MoveAppend(outline, std::move(glyph));
    }
    left = left.substr(count);
  }
  if (outline.empty()) return;
  ScaleAndTranslate(outline, k, 0, 0);
  AddRun(el, d, std::move(outline), pen, runs);
}

}  // namespace engine::svg
