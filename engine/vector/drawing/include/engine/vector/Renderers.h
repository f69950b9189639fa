#pragma once

// Span renderers: the rasterizer hands each row of coverage bytes to one of
// these, which paints it into the target image (a solid colour, an image
// tiled as a pattern, a linear or an elliptical radial gradient), or reduces
// what is already there (the mask renderer of clip paths).
//
// The rasterizer calls a renderer once per span through a virtual call; the
// per-pixel loops inside are plain, with every choice (spread mode, tile
// style) made once per span.

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <engine/raster/Raster32.h>
#include <engine/vector/Geometry.h>

namespace engine::vector {

// ---- Index and fraction mapping ---------------------------------------------
// Maps a position onto a table or image of n entries.

using TBoundsProc = std::int32_t (*)(std::int32_t dist, std::int32_t colorsCnt);
using TBoundsProcD = std::int32_t (*)(std::int32_t colorsCnt, double fraction);

// 0 below 0, n - 1 from n on.
constexpr std::int32_t ClampIndex(std::int32_t i, std::int32_t n) noexcept {
  return i < 0 ? 0 : (i < n ? i : n - 1);
}
// Back and forth: 0 .. n-1, n-1 .. 0, 0 .. n-1, ...
constexpr std::int32_t MirrorIndex(std::int32_t i, std::int32_t n) noexcept {
  const std::int32_t q = i / n;
  std::int32_t r = i % n;
  if (r < 0) r = -r;
  return (q & 1) != 0 ? n - r - 1 : r;
}
// i modulo n, always 0 .. |n| - 1.
constexpr std::int32_t RepeatIndex(std::int32_t i, std::int32_t n) noexcept {
  if (i >= 0 && i < n) return i;
  const std::int32_t an = n < 0 ? -n : n;
  const std::int32_t r = i % an;
  return r < 0 ? r + an : r;
}

// Fraction f of the table (0 = first entry, 1 = last), spread three ways.
// Fractions that are not finite or beyond any table give the clamped entry.
std::int32_t ClampFraction(std::int32_t n, double f) noexcept;
std::int32_t MirrorFraction(std::int32_t n, double f) noexcept;
std::int32_t RepeatFraction(std::int32_t n, double f) noexcept;

// ---- Colour stops -------------------------------------------------------------

struct TGradientColor {
  double offset = 0;          // 0 .. 1
  raster::TColor32 color = 0;
};
using TArrayOfGradientColor = std::vector<TGradientColor>;

enum class TGradientFillStyle : std::uint8_t { gfsClamp = 0, gfsMirror = 1, gfsRepeat = 2 };
enum class TTileFillStyle : std::uint8_t {
  tfsRepeat = 0, tfsMirrorHorz = 1, tfsMirrorVert = 2, tfsRotate180 = 3
};

// Mixes c1 and c2 with weight t (0..255) of c2 through the byte table; a fully
// transparent end contributes only its fading alpha.
raster::TColor32 BlendColorsByMask(raster::TColor32 c1, raster::TColor32 c2, std::uint8_t t) noexcept;

// A colour table of count entries interpolated between the stops (ascending
// offsets, the first at 0, the last at 1). Empty when count is 0 or there are
// fewer than two stops.
raster::TArrayOfColor32 BuildColorTable(const TArrayOfGradientColor& stops, std::int32_t count);

// Reverses the stop order and mirrors every offset (o becomes 1 - o).
void ReverseColorStops(TArrayOfGradientColor& stops);

// Longest colour table a gradient builds; a longer gradient fails to begin
// rendering (such a gradient is millions of pixels long).
inline constexpr std::int32_t kMaxGradientTableLength = 1 << 22;

// Source colour src painted with coverage c: src's colour with alpha
// src.A * c, blended over the destination (the trivial cases of BlendOver
// taken without the call).
inline void ApplyCoverage(raster::TColor32& dst, raster::TColor32 src, std::uint8_t coverage) noexcept {
  const std::uint8_t a = raster::ByteMulTable[raster::AlphaOf(src)][coverage];
  const raster::TColor32 fg = (src & 0x00FFFFFFu) | (raster::TColor32{a} << 24);
  if (a == 255 || raster::AlphaOf(dst) == 0) {
    dst = fg;
  } else if (a != 0) {
    dst = raster::BlendOver(dst, fg);
  }
}

// ---- Renderer protocol ----------------------------------------------------------

class TCustomRenderer {
public:
  TCustomRenderer() = default;
  TCustomRenderer(const TCustomRenderer&) = delete;
  TCustomRenderer& operator=(const TCustomRenderer&) = delete;
  virtual ~TCustomRenderer() = default;

  // Stores the target and caches row 0; true.
  virtual bool InitializeTarget(raster::TColor32* pixelBase, int width, int height, int pixelSize);
  // Binds the image's change notification and its pixels; false when this
  // renderer cannot paint (the fill then draws nothing).
  virtual bool BeginRender(raster::TRaster32& image);
  // Paints pixels x1 .. x2 (inclusive) of row y; alphas[i] is the coverage of
  // pixel x1 + i. Positions lie inside the target.
  virtual void RenderSpan(int x1, int x2, int y, const std::uint8_t* alphas) = 0;
  // A rectangle (all edges inclusive) that no span covers; only called when
  // WantsSkipped is true.
  virtual void RenderSkipped(const TRect& skipRect);
  virtual void SetRenderClip(const TRect& clipRect);
  virtual bool WantsSkipped() const;

  // Called by the rasterizer after drawing: notifies the target image.
  void NotifyChange() const;

  int ImageWidth() const noexcept { return fImgWidth; }
  int ImageHeight() const noexcept { return fImgHeight; }

protected:
  // Address of target pixel (x, y); the row address is recomputed only when
  // y changes.
  raster::TColor32* DstPixelAt(int x, int y) noexcept {
    if (y != fCurrY) {
      fCurrY = y;
      fCurrLinePtr = fImgBase + std::ptrdiff_t{y} * fImgWidth;
    }
    return fCurrLinePtr + x;
  }

  std::int32_t fImgWidth = 0;
  std::int32_t fImgHeight = 0;
  raster::TColor32* fImgBase = nullptr;
  std::int32_t fCurrY = 0;
  raster::TColor32* fCurrLinePtr = nullptr;
  std::int32_t fPixelSize = 4;
  std::function<void()> fChangeProc;
};

class TCustomColorRenderer : public TCustomRenderer {
public:
  virtual void SetColor(raster::TColor32 value) { fColor = value; }
  raster::TColor32 Color() const noexcept { return fColor; }

protected:
  raster::TColor32 fColor = 0;
};

// Solid colour through coverage: coverage below 2 leaves a pixel alone, full
// resulting alpha replaces it, anything else blends over it. Runs of equal
// coverage (and equal destination) reuse the last result.
class TColorRenderer : public TCustomColorRenderer {
public:
  explicit TColorRenderer(raster::TColor32 color = 0);
  // Keeps the colour bits and the alpha apart.
  void SetColor(raster::TColor32 value) override;
  std::uint8_t Alpha() const noexcept { return fAlpha; }
  // False for a fully transparent colour.
  bool BeginRender(raster::TRaster32& image) override;
  void RenderSpan(int x1, int x2, int y, const std::uint8_t* alphas) override;

protected:
  std::uint8_t fAlpha = 0;
};

// Solid colour without anti-aliasing: coverage 128 and above replaces the
// pixel with the colour, lower coverage leaves it alone.
class TAliasedColorRenderer : public TCustomColorRenderer {
public:
  explicit TAliasedColorRenderer(raster::TColor32 color = 0);
  bool BeginRender(raster::TRaster32& image) override;
  void RenderSpan(int x1, int x2, int y, const std::uint8_t* alphas) override;
};

// Clip paths: multiplies the alpha of existing pixels by the coverage and
// clears every pixel of the clip rectangle outside the painted shape.
class TMaskRenderer : public TCustomRenderer {
public:
  // Clamped to the image.
  void SetRenderClip(const TRect& clipRect) override;
  bool WantsSkipped() const override { return true; }
  void RenderSpan(int x1, int x2, int y, const std::uint8_t* alphas) override;
  void RenderSkipped(const TRect& skipRect) override;
  const TRect& ClipRect() const noexcept { return fClipRect; }

protected:
  TRect fClipRect;
};

// An image (owned copy) tiled over the target as a pattern; target pixel
// (x, y) takes brush pixel (x - Offset.X, y - Offset.Y) mapped by the tile style.
class TImageRenderer : public TCustomRenderer {
public:
  explicit TImageRenderer(TTileFillStyle tileFillStyle = TTileFillStyle::tfsRepeat);
  TImageRenderer(TTileFillStyle tileFillStyle, const raster::TRaster32& brushImage);

  void SetTileFillStyle(TTileFillStyle value) noexcept;
  TTileFillStyle TileFillStyle() const noexcept { return fTileFillStyle; }
  raster::TRaster32& Image() noexcept { return fImage; }
  const raster::TRaster32& Image() const noexcept { return fImage; }
  const TPoint& Offset() const noexcept { return fOffset; }
  void SetOffset(const TPoint& value) noexcept { fOffset = value; }

  // False for an empty brush.
  bool BeginRender(raster::TRaster32& image) override;
  void RenderSpan(int x1, int x2, int y, const std::uint8_t* alphas) override;
  // The brush pixel at brush position (bx, by) after tiling.
  raster::TColor32 BrushPixelAt(int bx, int by) noexcept;

protected:
  raster::TRaster32 fImage;
  TPoint fOffset;
  const raster::TColor32* fBrushPixel = nullptr;
  std::int32_t fLastYY = 0;
  bool fMirrorY = false;
  TBoundsProc fBoundsProc = RepeatIndex;
  TTileFillStyle fTileFillStyle = TTileFillStyle::tfsRepeat;
};

// Colour stops, spread mode and the colour table shared by the gradients.
class TCustomGradientRenderer : public TCustomRenderer {
public:
  TCustomGradientRenderer() = default;

  virtual void SetGradientFillStyle(TGradientFillStyle style);
  // Spread mode and the two stops (0, startColor), (1, endColor).
  virtual void SetParameters(raster::TColor32 startColor, raster::TColor32 endColor,
                             TGradientFillStyle gradFillStyle = TGradientFillStyle::gfsClamp);
  // Adds a stop between the ends (offset clamped to 0..1; exactly 0 or 1
  // recolours the end stop; equal offsets go after the existing stop).
  // Nothing before SetParameters.
  void InsertColorStop(double offsetFrac, raster::TColor32 color);
  // Multiplies the alpha of every stop by alpha (0..255).
  void ScaleAlpha(std::uint8_t alpha);
  // Empties the stops and the colour table.
  void Clear();

  const TArrayOfGradientColor& GradientColors() const noexcept { return fGradientColors; }
  const raster::TArrayOfColor32& Colors() const noexcept { return fColors; }
  std::int32_t ColorsCount() const noexcept { return fColorsCnt; }
  TGradientFillStyle GradientFillStyle() const noexcept { return fFillStyle; }

protected:
  TBoundsProc fBoundsProc = ClampIndex;
  TArrayOfGradientColor fGradientColors;
  raster::TArrayOfColor32 fColors;
  std::int32_t fColorsCnt = 0;
  TGradientFillStyle fFillStyle = TGradientFillStyle::gfsClamp;
};

// Linear gradient from fStartPt to fEndPt, evaluated at integer pixel
// positions: one table entry per pixel along the mostly horizontal (or
// mostly vertical) axis, with a per-row (per-column) start offset.
class TLinearGradientRenderer : public TCustomGradientRenderer {
public:
  using TCustomGradientRenderer::SetParameters;
  void SetParameters(const TPointD& startPt, const TPointD& endPt, raster::TColor32 startColor,
                     raster::TColor32 endColor,
                     TGradientFillStyle gradFillStyle = TGradientFillStyle::gfsClamp);
  // False when the base fails, there are no stops, or start and end coincide.
  bool BeginRender(raster::TRaster32& image) override;
  void RenderSpan(int x1, int x2, int y, const std::uint8_t* alphas) override;

  const TPointD& StartPoint() const noexcept { return fStartPt; }
  const TPointD& EndPoint() const noexcept { return fEndPt; }
  bool IsVertical() const noexcept { return fIsVert; }

protected:
  TPointD fStartPt;
  TPointD fEndPt;
  raster::TArrayOfInteger fPerpendicOffsets;
  bool fIsVert = false;
  // The stops in the order of the table (reversed for a backwards gradient).
  TArrayOfGradientColor fTableStops;
};

// Elliptical (axis-aligned) radial gradient with a focal point: the colour of
// a pixel is the ratio of its distance from the focus to the distance from
// the focus to the ellipse along the same ray (0 at the focus, 1 on the ellipse).
class TSvgRadialGradientRenderer : public TCustomGradientRenderer {
public:
  using TCustomGradientRenderer::SetParameters;
  void SetParameters(const TRect& ellipseRect, const TPoint& focus, raster::TColor32 innerColor,
                     raster::TColor32 outerColor,
                     TGradientFillStyle gradientFillStyle = TGradientFillStyle::gfsClamp);
  // False unless the ellipse is not empty (more than one table entry).
  bool BeginRender(raster::TRaster32& image) override;
  void RenderSpan(int x1, int x2, int y, const std::uint8_t* alphas) override;

protected:
  double fA = 0, fB = 0;    // semi-axes
  double fAA = 0, fBB = 0;  // their squares
  TPointD fCenterPt;
  TPointD fFocusPt;         // relative to the centre
  TBoundsProcD fBoundsProcD = ClampFraction;
};

// The solid-colour and mask renderers reused from shape to shape; owns them.
class TCustomRendererCache {
public:
  TCustomRendererCache();
  TCustomRendererCache(const TCustomRendererCache&) = delete;
  TCustomRendererCache& operator=(const TCustomRendererCache&) = delete;
  ~TCustomRendererCache();

  TColorRenderer& ColorRenderer() noexcept { return *fColorRenderer; }
  TAliasedColorRenderer& AliasedColorRenderer() noexcept { return *fAliasedColorRenderer; }
  TMaskRenderer& MaskRenderer() noexcept { return *fMaskRenderer; }
  // The colour renderer set to color.
  TColorRenderer& GetColorRenderer(raster::TColor32 color);

private:
  std::unique_ptr<TColorRenderer> fColorRenderer;
  std::unique_ptr<TAliasedColorRenderer> fAliasedColorRenderer;
  std::unique_ptr<TMaskRenderer> fMaskRenderer;
};

}  // namespace engine::vector
