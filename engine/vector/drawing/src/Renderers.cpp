/*
 * Turns the coverage spans of Rasterize into pixels, as solid colours, masks, tiled images or
 * gradients. BeginRender stores the target's base and size and prepares the fill; when it returns
 * false, nothing is painted. Then come SetRenderClip, the spans and, for renderers that ask for
 * them, the rows without coverage, with NotifyChange at the end. Gradients expand their stops into
 * a colour table in BeginRender, and their spans merely compute a table index, brought into range
 * by the function of the spread mode.
 */
#include <engine/vector/Renderers.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace engine::vector {

namespace {

using raster::AlphaOf;
using raster::BlendAlphaMask;
using raster::BlendOver;
using raster::ByteMulTable;
using raster::TColor32;
using raster::TRaster32;

constexpr TColor32 kColorBits = 0x00FFFFFF;

// Wraps a 64-bit difference into the 32-bit range the index functions take.
inline std::int32_t ToIndexRange(std::int64_t v) noexcept {
  constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max();
  // The lower limit is -max and not the smallest integer, so the result can be negated without
  // overflow.
  return static_cast<std::int32_t>(std::clamp(v, -kLimit, kLimit));
}

inline std::int32_t RoundToInt(double v) noexcept {
  constexpr double kLimit = 1 << 30;
  // The comparisons are written negated so that NaN is caught here too and does not reach the
  // cast.
  if (!(v > -kLimit)) return -(1 << 30);
  if (!(v < kLimit)) return 1 << 30;
  return static_cast<std::int32_t>(std::nearbyint(v));
}

// Gradient table length from a double, or 0 when it is unusable or too long.
inline std::int32_t TableLength(double v) noexcept {
  // NaN fails the first comparison and gives 0, which callers take as a refusal.
  if (!(v >= 0) || !(v <= kMaxGradientTableLength)) return 0;
  return static_cast<std::int32_t>(v);
}

}  // namespace

// ---- Index and fraction mapping ---------------------------------------------

std::int32_t ClampFraction(std::int32_t n, double f) noexcept {
  if (f < 0) return 0;
  // Rounds to the nearest entry: n = 101 and f = 0.5 give 50. NaN fails both comparisons and ends
  // at the last entry.
  if (f < 1) return static_cast<std::int32_t>(std::nearbyint(f * (n - 1)));
  return n - 1;
}

std::int32_t MirrorFraction(std::int32_t n, double f) noexcept {
  // Huge values and NaN have no usable fraction and would overflow the cast below, so they are
  // clamped instead.
  if (!(std::abs(f) < 1e9)) return ClampFraction(n, f);
  const double whole = std::trunc(f);
  const double frac = f - whole;
  const bool odd = (static_cast<std::int64_t>(whole) & 1) != 0;
  // Odd periods run backwards: with n = 101, f = 1.25 has whole = 1 and frac = 0.25, giving 0.75 *
  // 100 = 75. A negative f between -1 and 0 gives a negative position that ends at entry 0;
  // RadialSpan passes magnitudes.
  const double pos = odd ? (1 - frac) * (n - 1) : frac * (n - 1);
  return std::clamp(static_cast<std::int32_t>(pos), 0, std::max(n - 1, 0));
}

std::int32_t RepeatFraction(std::int32_t n, double f) noexcept {
  if (!(std::abs(f) < 1e9)) return ClampFraction(n, f);
  const double frac = f - std::trunc(f);
  // The fraction of a negative f is negative too, so one period is added: with n = 101, -0.25
  // gives entry 75 and 2.25 gives entry 25.
  const double pos = f < 0 ? (frac + 1) * (n - 1) : frac * (n - 1);
  // The inner max keeps the upper bound from falling below the lower one when n is 0, which clamp
  // does not allow.
  return std::clamp(static_cast<std::int32_t>(pos), 0, std::max(n - 1, 0));
}

// ---- Colour stops -------------------------------------------------------------

TColor32 BlendColorsByMask(TColor32 c1, TColor32 c2, std::uint8_t t) noexcept {
  const std::uint8_t a1 = AlphaOf(c1);
  const std::uint8_t a2 = AlphaOf(c2);
  // A fully transparent end has no meaningful colour. The other end keeps its own colour and only
  // its alpha fades, so no dark fringe from a transparent black appears.
  if (a2 == 0) return (c1 & kColorBits) | (TColor32{ByteMulTable[a1][255 - t]} << 24);
  if (a1 == 0) return (c2 & kColorBits) | (TColor32{ByteMulTable[a2][t]} << 24);
  if (t == 0) return c1;
  if (t == 255) return c2;
  // The weights of the two colours sum to 255, and the loop mixes alpha the same way as the colour
  // channels.
  const auto& w1 = ByteMulTable[255 - t];
  const auto& w2 = ByteMulTable[t];
  TColor32 result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint8_t ch1 = static_cast<std::uint8_t>(c1 >> shift);
    const std::uint8_t ch2 = static_cast<std::uint8_t>(c2 >> shift);
    result |= TColor32(w1[ch1] + w2[ch2]) << shift;
  }
  return result;
}

raster::TArrayOfColor32 BuildColorTable(const TArrayOfGradientColor& stops, std::int32_t count) {
  raster::TArrayOfColor32 table;
  if (count <= 0 || stops.size() < 2) return table;
  table.resize(std::size_t(count));
  table[0] = stops[0].color;
  // Leaves before the step, which would divide by zero for a single entry.
  if (count == 1) return table;
  const double step = 1.0 / (count - 1);
  double pos = step;
  std::int32_t i = 1;
  double prev = 0;
  double scale = 0;
  for (std::size_t j = 1; j < stops.size(); ++j) {
    const double dist = stops[j].offset - prev;
    // Two stops at the same offset give dist = 0. As pos is above 0 by then, the loop writes
    // nothing for the pair and the colour changes abruptly.
    if (dist > 0) scale = 255 / dist;
    while (pos <= dist && i < count) {
      const double t = std::clamp(std::nearbyint(pos * scale), 0.0, 255.0);
      table[std::size_t(i)] =
          BlendColorsByMask(stops[j - 1].color, stops[j].color, static_cast<std::uint8_t>(t));
      pos += step;
      ++i;
    }
    // The loop leaves pos beyond this stop, so the remainder carries over as the distance into the
    // next interval.
    pos -= dist;
    prev = stops[j].offset;
  }
  // Rounding can leave the last entries unfilled: they repeat the last one.
  for (; i < count; ++i) table[std::size_t(i)] = table[std::size_t(i - 1)];
  return table;
}

void ReverseColorStops(TArrayOfGradientColor& stops) {
  std::reverse(stops.begin(), stops.end());
  // Mirroring the offsets after reversing the order keeps them ascending: 0.2 and 0.7 become 0.3
  // and 0.8.
  for (TGradientColor& stop : stops) stop.offset = 1 - stop.offset;
}

// ---- Renderer protocol ----------------------------------------------------------

bool TCustomRenderer::InitializeTarget(TColor32* pixelBase, int width, int height, int pixelSize) {
  fImgBase = pixelBase;
  fImgWidth = width;
  fImgHeight = height;
  fPixelSize = pixelSize;
  // The current row and its pointer must agree, so both go back to row 0 of the new target.
  fCurrY = 0;
  fCurrLinePtr = pixelBase;
  return true;
}

bool TCustomRenderer::BeginRender(TRaster32& image) {
  // Holds the image by reference: it must outlive the last NotifyChange that follows this call.
  fChangeProc = [&image] { image.NotifyChanged(); };
  return InitializeTarget(image.PixelBase(), image.Width(), image.Height(), 4);
}

// Does nothing by default; Rasterize calls it just for renderers whose WantsSkipped returns true.
void TCustomRenderer::RenderSkipped(const TRect&) {}

void TCustomRenderer::SetRenderClip(const TRect&) {}

// A renderer that must change pixels in rows without edges, such as one that clears them, has to
// return true.
bool TCustomRenderer::WantsSkipped() const { return false; }

void TCustomRenderer::NotifyChange() const {
  // The procedure is unset when the target was given through InitializeTarget alone.
  if (fChangeProc) fChangeProc();
}

// ---- Solid colours ------------------------------------------------------------------

TColorRenderer::TColorRenderer(TColor32 color) {
  // The qualified call shows that no override of a derived class can run during construction.
  if (color != 0) TColorRenderer::SetColor(color);
}

void TColorRenderer::SetColor(TColor32 value) {
  // Colour and alpha are kept apart because a span scales the alpha by coverage and leaves the
  // colour bits alone.
  fColor = value & kColorBits;
  fAlpha = AlphaOf(value);
}

bool TColorRenderer::BeginRender(TRaster32& image) {
  // An invisible colour refuses the fill, which also spares the rasterizer its work.
  if (fAlpha == 0) return false;
  return TCustomRenderer::BeginRender(image);
}

// Works through runs of equal coverage, since the inside of a shape is one long run: the
// foreground is computed once per run, and a blend is repeated only where the pixel beneath
// changes.
void TColorRenderer::RenderSpan(int x1, int x2, int y, const std::uint8_t* alphas) {
  TColor32* dst = DstPixelAt(x1, y);
  const auto& mulRow = ByteMulTable[fAlpha];
  const int n = x2 - x1 + 1;
  int i = 0;
  while (i < n) {
    const std::uint8_t c = alphas[i];
    // Coverage of 0 or 1 out of 255 leaves the pixel untouched.
    if (c < 2) {
      ++i;
      continue;
    }
    const std::uint8_t a = mulRow[c];
    const TColor32 fg = fColor | (TColor32{a} << 24);
    // An opaque result does not depend on what lies beneath, so the run is written without reading
    // the target.
    if (a == 255) {
      do {
        dst[i++] = fg;
      } while (i < n && alphas[i] == c);
      continue;
    }
    TColor32 before = dst[i];
    TColor32 result = AlphaOf(before) == 0 ? fg : BlendOver(before, fg);
    dst[i++] = result;
    while (i < n && alphas[i] == c) {
      // before holds the pixel as it was prior to blending. As long as the next pixel matches it,
      // result is valid for that one as well.
      if (dst[i] != before) {
        before = dst[i];
        result = AlphaOf(before) == 0 ? fg : BlendOver(before, fg);
      }
      dst[i++] = result;
    }
  }
}

TAliasedColorRenderer::TAliasedColorRenderer(TColor32 color) { fColor = color; }

bool TAliasedColorRenderer::BeginRender(TRaster32& image) {
  if (AlphaOf(fColor) == 0) return false;
  return TCustomRenderer::BeginRender(image);
}

void TAliasedColorRenderer::RenderSpan(int x1, int x2, int y, const std::uint8_t* alphas) {
  TColor32* dst = DstPixelAt(x1, y);
  const int n = x2 - x1 + 1;
  for (int i = 0; i < n; ++i) {
    // Pixels with at least half coverage are replaced, not blended, so a translucent colour is
    // stored with its own alpha.
    if (alphas[i] >= 128) dst[i] = fColor;
  }
}

// ---- Mask -------------------------------------------------------------------------------

void TMaskRenderer::SetRenderClip(const TRect& clipRect) {
  // Uses the image size stored by BeginRender and therefore has to follow it. On an image 640
  // wide, a clip from -5 to 700 becomes 0 to 640, with the right and bottom edges exclusive.
  fClipRect = {std::clamp(clipRect.Left, 0, fImgWidth), std::clamp(clipRect.Top, 0, fImgHeight),
               std::clamp(clipRect.Right, 0, fImgWidth), std::clamp(clipRect.Bottom, 0, fImgHeight)};
}

// Keeps target pixels in proportion to the coverage and clears the rest of the clip row. With a
// clip from 10 to 20 and a span from 12 to 15, columns 10 and 11 are cleared, 12 to 15 are masked
// and 16 to 19 are cleared.
void TMaskRenderer::RenderSpan(int x1, int x2, int y, const std::uint8_t* alphas) {
  if (y < fClipRect.Top || y >= fClipRect.Bottom) return;
  const int left = fClipRect.Left;
  const int right = fClipRect.Right;  // exclusive
  x2 = std::min(x2, right - 1);
  TColor32* row = DstPixelAt(0, y);
  // Everything of the clip row outside the span is cleared; nothing outside
  // the clip rectangle is touched, wherever the span lies.
  const int first = std::max(x1, left);
  // The limits also hold for a span beside the clip: one to the right of it makes this fill clear
  // the whole clip row, one to the left leaves that to the fill at the end.
  std::fill(row + left, row + std::max(left, std::min(first, right)), TColor32{0});
  for (int x = first; x <= x2; ++x) {
    const TColor32 p = row[x];
    if (p == 0) continue;
    // alphas starts at x1, which can lie left of the clip, so the index counts from x1 and not
    // from first.
    const std::uint8_t c = alphas[x - x1];
    if (c == 0) {
      row[x] = 0;
    } else if (c != 255) {
      row[x] = BlendAlphaMask(p, TColor32{c} << 24);
    }
  }
  std::fill(row + std::min(right, std::max(x2 + 1, left)), row + right, TColor32{0});
}

// Clears rows that received no span. The edges of skipRect are inclusive while right and bottom of
// the clip are exclusive, hence the - 1 on the clip's side.
void TMaskRenderer::RenderSkipped(const TRect& skipRect) {
  const int left = std::max(skipRect.Left, fClipRect.Left);
  const int top = std::max(skipRect.Top, fClipRect.Top);
  const int right = std::min(skipRect.Right, fClipRect.Right - 1);
  const int bottom = std::min(skipRect.Bottom, fClipRect.Bottom - 1);
  if (left > right || top > bottom) return;
  for (int y = top; y <= bottom; ++y) {
    TColor32* row = DstPixelAt(0, y);
    std::fill(row + left, row + right + 1, TColor32{0});
  }
}

// ---- Image (pattern) ------------------------------------------------------------------

TImageRenderer::TImageRenderer(TTileFillStyle tileFillStyle) { SetTileFillStyle(tileFillStyle); }

TImageRenderer::TImageRenderer(TTileFillStyle tileFillStyle, const TRaster32& brushImage)
    : fImage(brushImage) {
  SetTileFillStyle(tileFillStyle);
}

void TImageRenderer::SetTileFillStyle(TTileFillStyle value) noexcept {
  fTileFillStyle = value;
  // Horizontal mirroring lives in the index function and vertical mirroring in fMirrorY;
  // tfsRotate180 uses both.
  fBoundsProc = (value == TTileFillStyle::tfsMirrorHorz || value == TTileFillStyle::tfsRotate180)
                    ? MirrorIndex
                    : RepeatIndex;
  fMirrorY = value == TTileFillStyle::tfsMirrorVert || value == TTileFillStyle::tfsRotate180;
}

bool TImageRenderer::BeginRender(TRaster32& image) {
  if (fImage.IsEmpty()) return false;
  if (!TCustomRenderer::BeginRender(image)) return false;
  // BrushPixelAt looks up a row only when its number changes. The cached pair must start out
  // matching, or it could read a row of an earlier brush image.
  fLastYY = 0;
  fBrushPixel = fImage.PixelRow(0);
  return true;
}

TColor32 TImageRenderer::BrushPixelAt(int bx, int by) noexcept {
  const int h = fImage.Height();
  const std::int32_t row = fMirrorY ? MirrorIndex(by, h) : RepeatIndex(by, h);
  if (row != fLastYY) {
    fLastYY = row;
    fBrushPixel = fImage.PixelRow(row);
  }
  return fBrushPixel[fBoundsProc(bx, fImage.Width())];
}

void TImageRenderer::RenderSpan(int x1, int x2, int y, const std::uint8_t* alphas) {
  TColor32* dst = DstPixelAt(x1, y);
  const std::int32_t by = ToIndexRange(std::int64_t{y} - fOffset.Y);
  // fOffset is where the tile's origin lies in the target: with an offset of 10, column 12 shows
  // brush column 2. The difference is taken in 64 bits because it can exceed 32.
  const std::int64_t bx1 = std::int64_t{x1} - fOffset.X;
  const int n = x2 - x1 + 1;
  for (int i = 0; i < n; ++i) {
    ApplyCoverage(dst[i], BrushPixelAt(ToIndexRange(bx1 + i), by), alphas[i]);
  }
}

// ---- Gradients ------------------------------------------------------------------------

void TCustomGradientRenderer::SetGradientFillStyle(TGradientFillStyle style) {
  // TLinearGradientRenderer::RenderSpan picks its loop by comparing fBoundsProc with these
  // functions. A function added here without a branch there would run as ClampIndex.
  fFillStyle = style;
  switch (style) {
    case TGradientFillStyle::gfsMirror: fBoundsProc = MirrorIndex; break;
    case TGradientFillStyle::gfsRepeat: fBoundsProc = RepeatIndex; break;
    default: fBoundsProc = ClampIndex; break;
  }
}

void TCustomGradientRenderer::SetParameters(TColor32 startColor, TColor32 endColor,
                                            TGradientFillStyle gradFillStyle) {
  SetGradientFillStyle(gradFillStyle);
  // Replaces the whole list, so further stops have to be inserted after this call.
  fGradientColors = {{0, startColor}, {1, endColor}};
}

void TCustomGradientRenderer::ScaleAlpha(std::uint8_t alpha) {
  for (TGradientColor& stop : fGradientColors) {
    // The stops themselves change, so repeated calls multiply: halving twice leaves about a
    // quarter of the alpha.
    stop.color = (stop.color & 0x00FFFFFFu) | (TColor32{ByteMulTable[AlphaOf(stop.color)][alpha]} << 24);
  }
}

void TCustomGradientRenderer::InsertColorStop(double offsetFrac, TColor32 color) {
  // Needs the end stops that SetParameters creates; without them the call is ignored.
  if (fGradientColors.empty()) return;
  offsetFrac = std::isnan(offsetFrac) ? 0 : std::clamp(offsetFrac, 0.0, 1.0);
  // Offsets 0 and 1 recolour the end stops instead of adding to them, so the list keeps one stop
  // at either end.
  if (offsetFrac == 0) {
    fGradientColors.front().color = color;
    return;
  }
  if (offsetFrac == 1) {
    fGradientColors.back().color = color;
    return;
  }
  // The search starts behind the first stop and halts at the last, so the ends stay in place. A
  // stop with an offset already in use goes after it: two at 0.5 keep their order of insertion and
  // make a hard edge.
  std::size_t idx = 1;
  while (idx + 1 < fGradientColors.size() && fGradientColors[idx].offset <= offsetFrac) ++idx;
  fGradientColors.insert(fGradientColors.begin() + std::ptrdiff_t(idx), {offsetFrac, color});
}

void TCustomGradientRenderer::Clear() {
  fGradientColors.clear();
  fColors.clear();
  fColorsCnt = 0;
}

namespace {

// Per-span loops with the spread function fixed at compile time.
template <TBoundsProc Proc>
void LinearSpanHorz(TColor32* dst, int x1, int n, std::int32_t offset, const TColor32* colors,
                    std::int32_t count, const std::uint8_t* alphas) noexcept {
  // offset is the column where the gradient starts in this row, so the distance from it is the
  // table index.
  const std::int64_t d0 = std::int64_t{x1} - offset;
  for (int i = 0; i < n; ++i) {
    ApplyCoverage(dst[i], colors[Proc(ToIndexRange(d0 + i), count)], alphas[i]);
  }
}

template <TBoundsProc Proc>
void LinearSpanVert(TColor32* dst, int x1, int n, int y, const std::int32_t* offsets,
                    const TColor32* colors, std::int32_t count, const std::uint8_t* alphas) noexcept {
  for (int i = 0; i < n; ++i) {
    // For steep gradients the start differs from column to column, so it is looked up per pixel.
    const std::int64_t d = std::int64_t{y} - offsets[x1 + i];
    ApplyCoverage(dst[i], colors[Proc(ToIndexRange(d), count)], alphas[i]);
  }
}

}  // namespace

void TLinearGradientRenderer::SetParameters(const TPointD& startPt, const TPointD& endPt,
                                            TColor32 startColor, TColor32 endColor,
                                            TGradientFillStyle gradFillStyle) {
  TCustomGradientRenderer::SetParameters(startColor, endColor, gradFillStyle);
  fStartPt = startPt;
  fEndPt = endPt;
}

bool TLinearGradientRenderer::BeginRender(TRaster32& image) {
  if (!TCustomRenderer::BeginRender(image) || fGradientColors.empty()) return false;
  TPointD s = fStartPt;
  TPointD e = fEndPt;
  if (!std::isfinite(s.X) || !std::isfinite(s.Y) || !std::isfinite(e.X) || !std::isfinite(e.Y)) {
    return false;
  }
  double dx = e.X - s.X;
  double dy = e.Y - s.Y;
  // A backwards gradient runs forwards with reversed stops. The stops are
  // reversed in a copy, so that rendering twice gives the same picture.
  fTableStops = fGradientColors;
  // The table is indexed along the axis with the larger extent, which keeps the slope k within -1
  // to 1.
  fIsVert = std::abs(dx) < std::abs(dy);
  if (!fIsVert) {
    // As dx is the larger extent here, 0 means that both points coincide, and nothing is painted.
    if (dx == 0) return false;
    if (dx < 0) {
      ReverseColorStops(fTableStops);
      std::swap(s, e);
      dx = e.X - s.X;
      dy = e.Y - s.Y;
    }
    const double k = dy / dx;
    // Length measured along the x axis, not along the gradient line. From (0, 0) to (100, 50), k =
    // 0.5 and the table has 100 + 25 = 125 entries.
    fColorsCnt = TableLength(std::ceil(dx + dy * k));
    if (fColorsCnt == 0) return false;
    fColors = BuildColorTable(fTableStops, fColorsCnt);
    fPerpendicOffsets.resize(std::size_t(std::max(fImgHeight, 0)));
    // The start column of each image row, found along the perpendicular through s. In the example
    // above row 10 starts at 0.5 * (0 - 10) = -5, so column 0 takes entry 5. RenderSpan indexes
    // this by y without a check, hence one value per row.
    for (int r = 0; r < fImgHeight; ++r) fPerpendicOffsets[std::size_t(r)] = RoundToInt(k * (s.Y - r) + s.X);
  } else {
    if (dy < 0) {
      ReverseColorStops(fTableStops);
      std::swap(s, e);
      dx = e.X - s.X;
      dy = e.Y - s.Y;
    }
    const double k = dx / dy;
    // The same calculation with the axes exchanged: the length runs along y and there is one
    // offset per column.
    fColorsCnt = TableLength(std::ceil(dy + dx * k));
    if (fColorsCnt == 0) return false;
    fColors = BuildColorTable(fTableStops, fColorsCnt);
    fPerpendicOffsets.resize(std::size_t(std::max(fImgWidth, 0)));
    for (int c = 0; c < fImgWidth; ++c) fPerpendicOffsets[std::size_t(c)] = RoundToInt(k * (s.X - c) + s.Y);
  }
  return !fColors.empty();
}

void TLinearGradientRenderer::RenderSpan(int x1, int x2, int y, const std::uint8_t* alphas) {
  TColor32* dst = DstPixelAt(x1, y);
  const int n = x2 - x1 + 1;
  const TColor32* colors = fColors.data();
  if (!fIsVert) {
    const std::int32_t offset = fPerpendicOffsets[std::size_t(y)];
    // Choosing the loop once per span avoids a call through a pointer for each pixel.
    if (fBoundsProc == MirrorIndex) {
      LinearSpanHorz<MirrorIndex>(dst, x1, n, offset, colors, fColorsCnt, alphas);
    } else if (fBoundsProc == RepeatIndex) {
      LinearSpanHorz<RepeatIndex>(dst, x1, n, offset, colors, fColorsCnt, alphas);
    } else {
      LinearSpanHorz<ClampIndex>(dst, x1, n, offset, colors, fColorsCnt, alphas);
    }
  } else {
    const std::int32_t* offsets = fPerpendicOffsets.data();
    if (fBoundsProc == MirrorIndex) {
      LinearSpanVert<MirrorIndex>(dst, x1, n, y, offsets, colors, fColorsCnt, alphas);
    } else if (fBoundsProc == RepeatIndex) {
      LinearSpanVert<RepeatIndex>(dst, x1, n, y, offsets, colors, fColorsCnt, alphas);
    } else {
      LinearSpanVert<ClampIndex>(dst, x1, n, y, offsets, colors, fColorsCnt, alphas);
    }
  }
}

void TSvgRadialGradientRenderer::SetParameters(const TRect& ellipseRect, const TPoint& focus,
                                               TColor32 innerColor, TColor32 outerColor,
                                               TGradientFillStyle gradientFillStyle) {
  TCustomGradientRenderer::SetParameters(innerColor, outerColor, TGradientFillStyle::gfsClamp);
  // The style goes in after the base call, which has just stored gfsClamp. This renderer maps
  // fractions and so needs fBoundsProcD, not an index function.
  fFillStyle = gradientFillStyle;
  switch (gradientFillStyle) {
    case TGradientFillStyle::gfsMirror: fBoundsProcD = MirrorFraction; break;
    case TGradientFillStyle::gfsRepeat: fBoundsProcD = RepeatFraction; break;
    default: fBoundsProcD = ClampFraction; break;
  }
  // Stays 0 for an empty rectangle, which makes BeginRender refuse the fill.
  fColorsCnt = 0;
  if (ellipseRect.IsEmpty()) return;
  fCenterPt = {(double(ellipseRect.Left) + ellipseRect.Right) / 2,
               (double(ellipseRect.Top) + ellipseRect.Bottom) / 2};
  fA = (double(ellipseRect.Right) - ellipseRect.Left) / 2;
  fB = (double(ellipseRect.Bottom) - ellipseRect.Top) / 2;
  // Relative to the centre, like the coordinates in RadialSpan.
  fFocusPt = {focus.X - fCenterPt.X, focus.Y - fCenterPt.Y};
  // The table is sized by the diagonal of the ellipse's rectangle: 300 by 400 gives 500, plus one
  // entry.
  const std::int32_t diag = TableLength(std::ceil(std::hypot(2 * fB, 2 * fA)));
  fColorsCnt = diag > 0 ? diag + 1 : 0;
  fAA = fA * fA;
  fBB = fB * fB;
}

bool TSvgRadialGradientRenderer::BeginRender(TRaster32& image) {
  if (!TCustomRenderer::BeginRender(image) || fColorsCnt <= 1) return false;
  fColors = BuildColorTable(fGradientColors, fColorsCnt);
  return !fColors.empty();
}

namespace {

// Draws a line from the focus through the pixel to the ellipse and takes the ratio of the two
// distances from the focus as the fraction. For a circle of radius 10 with a central focus and the
// pixel at (5, 0): a = 1, disc = 400, xi = 10, so f = 5 / 10 = 0.5.
template <TBoundsProcD Proc>
void RadialSpan(TColor32* dst, int x1, int n, double ry, double cx, TPointD focus, double aa,
                double bb, const TColor32* colors, std::int32_t count,
                const std::uint8_t* alphas) noexcept {
  const double fx = focus.X;
  const double fy = focus.Y;
  const double dyF = ry - fy;
  for (int i = 0; i < n; ++i) {
    const double rx = (x1 + i) - cx;
    double f;
    if (rx != fx) {
      const double m = dyF / (rx - fx);
      const double c = ry - rx * m;
      const double q = 2 * m * c;
      // Putting the line y = m * x + c into the ellipse equation gives a * x² + q * x + (c² - bb)
      // = 0.
      const double a = bb / aa + m * m;
      const double disc = q * q - 4 * a * (c * c - bb);
      // The line misses the ellipse, which can happen when the focus lies outside; the fraction is
      // then set to 1.
      if (disc < 0) {
        f = 1;
      } else {
        const double root = std::sqrt(disc);
        // Of the two crossings, the one on the pixel's side of the focus counts.
        const double xi = rx > fx ? (root - q) / (2 * a) : (-q - root) / (2 * a);
        const double yi = c + m * xi;
        const double d2 = (xi - fx) * (xi - fx) + (yi - fy) * (yi - fy);
        f = d2 != 0 ? std::sqrt(((rx - fx) * (rx - fx) + dyF * dyF) / d2) : 1;
      }
    } else {
      // Pixel and focus share a column, so the slope would divide by zero. The height of the
      // ellipse in that column is used instead; the clamp makes it 0 for a column beyond the
      // ellipse.
      const double g = std::clamp(1 - rx * rx / aa, 0.0, 1.0);
      double h = std::sqrt(bb * g);
      h = std::abs((ry >= fy ? h : -h) - fy);
      f = h != 0 ? std::abs(dyF) / h : 1;
    }
    ApplyCoverage(dst[i], colors[Proc(count, std::abs(f))], alphas[i]);
  }
}

}  // namespace

void TSvgRadialGradientRenderer::RenderSpan(int x1, int x2, int y, const std::uint8_t* alphas) {
  TColor32* dst = DstPixelAt(x1, y);
  const int n = x2 - x1 + 1;
  const double ry = y - fCenterPt.Y;
  if (fBoundsProcD == MirrorFraction) {
    RadialSpan<MirrorFraction>(dst, x1, n, ry, fCenterPt.X, fFocusPt, fAA, fBB, fColors.data(),
                               fColorsCnt, alphas);
  } else if (fBoundsProcD == RepeatFraction) {
    RadialSpan<RepeatFraction>(dst, x1, n, ry, fCenterPt.X, fFocusPt, fAA, fBB, fColors.data(),
                               fColorsCnt, alphas);
  } else {
    RadialSpan<ClampFraction>(dst, x1, n, ry, fCenterPt.X, fFocusPt, fAA, fBB, fColors.data(),
                              fColorsCnt, alphas);
  }
}

// ---- Cache ------------------------------------------------------------------------------

TCustomRendererCache::TCustomRendererCache()
    : fColorRenderer(std::make_unique<TColorRenderer>(0)),
      fAliasedColorRenderer(std::make_unique<TAliasedColorRenderer>(0)),
      fMaskRenderer(std::make_unique<TMaskRenderer>()) {}

TCustomRendererCache::~TCustomRendererCache() = default;

TColorRenderer& TCustomRendererCache::GetColorRenderer(TColor32 color) {
  // The one cached renderer is handed out again with a new colour, so a reference from an earlier
  // call changes with it.
  fColorRenderer->SetColor(color);
  return *fColorRenderer;
}

}  // namespace engine::vector
