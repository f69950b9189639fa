#pragma once

// The state of one drawing. TSvgReader::DrawImage makes one TDrawContext per
// call and passes it down the walk; the element tree is only read. Everything
// a drawing changes lives here: the target and its stack of layers, the
// renderers, the point and layer-pixel budgets, the warnings and (for text)
// the layout state. Drawings of one document at once each have their own.
//
// Layers. The walk paints onto the surface: the target image, or the top
// layer while one is open. A layer is a transparent image covering only a
// device rectangle (pixels of the target) that its content can touch, clipped
// to the surface below it, so a small translucent shape in a huge picture
// costs a small layer. Device paths are moved onto the surface with
// ToSurface (an exact shift by whole pixels, so a shape drawn through a
// layer has the same pixels as one drawn directly); renderers configured in
// device space take SurfaceMatrix instead of the device matrix.
//
//   if (ctx.PushLayer(ctx.LayerRect(deviceBounds))) {
//     ... paint onto ctx.Surface() ...
//     ... effects on ctx.Surface(): filter, ReduceOpacity, mask or clip ...
//     ctx.PopLayer();  // composites onto the surface below
//   }

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include <engine/raster/Raster32.h>
#include <engine/svg/DrawData.h>
#include <engine/svg/Warnings.h>
#include <engine/vector/Geometry.h>
#include <engine/vector/MappedRenderers.h>
#include <engine/vector/Matrix.h>
#include <engine/vector/Renderers.h>

namespace engine::svg {

class TSvgReader;
// Text layout state of one drawing (font cache, pen positions); defined by
// the text drawing code.
struct TTextDrawState;

using engine::raster::TRaster32;
using engine::vector::TPoint;
using engine::vector::TRect;

// Layer pixels one drawing may take in all, every layer it opens counted
// (4 bytes each: 1 GiB): this bounds both the memory of the layers open at
// once and the work of clearing and compositing them, which would otherwise
// grow with the number of translucent elements times their size. A layer
// that would pass it is left out with a warning.
inline constexpr std::uint64_t kMaxLayerPixels = std::uint64_t{1} << 28;

class TDrawContext {
public:
  // `warnings` may be null (the warnings are then counted only).
  TDrawContext(const TSvgReader& reader, TRaster32& target, TSvgWarnings* warnings);
  ~TDrawContext();
  TDrawContext(const TDrawContext&) = delete;
  TDrawContext& operator=(const TDrawContext&) = delete;

  const TSvgReader& Reader() const noexcept { return fReader; }

  // ---- Document values of this drawing ---------------------------------------
  // The root's viewBox rectangle: gradients and patterns in user space and
  // stroke widths measure against it.
  TRectD userSpaceBounds{};
  // currentColor where no element of the draw path sets one.
  TColor32 currentColor = 0xFF000000;

  // ---- Surface and layers ---------------------------------------------------------
  TRaster32& Target() noexcept { return fTarget; }
  // The image painting goes into now: the top layer, or the target.
  TRaster32& Surface() noexcept { return fLayers.empty() ? fTarget : fLayers.back()->image; }
  // The device rectangle the surface covers (the target's bounds without a layer).
  const TRect& SurfaceRect() const noexcept { return fLayers.empty() ? fTargetRect : fLayers.back()->rect; }
  bool InLayer() const noexcept { return !fLayers.empty(); }
  std::size_t LayerDepth() const noexcept { return fLayers.size(); }
  // Device bounds rounded outward to whole pixels (the layer rule: left and
  // top floored after adding 1e-12, right and bottom ceiled after
  // subtracting it) and clipped to the surface.
  TRect LayerRect(const TRectD& deviceBounds) const noexcept;
  // Opens a transparent layer over `rect` (device pixels; clipped to the
  // surface). False, with nothing opened, when the rectangle is empty or the
  // layer would pass the drawing's layer-pixel budget (then with a warning).
  bool PushLayer(const TRect& rect);
  // Composites the top layer over the surface below it and frees it.
  void PopLayer();
  // Frees the top layer without compositing it.
  void DiscardLayer();
  // Moves device-space paths onto the surface (no change without a layer).
  void ToSurface(TPathsD& devicePaths) const;
  // The matrix that maps what `deviceMatrix` maps to device pixels onto the surface.
  TMatrixD SurfaceMatrix(const TMatrixD& deviceMatrix) const;

  // ---- Renderers ----------------------------------------------------------------------
  // The solid colour and mask renderers, and one linear gradient, one radial
  // gradient and one pattern renderer that paint servers configure per shape.
  engine::vector::TCustomRendererCache& RendererCache() noexcept { return fRendererCache; }
  engine::vector::TMappedLinearGradientRenderer& LinearGradient() noexcept { return fLinearGradient; }
  engine::vector::TMappedRadialGradientRenderer& RadialGradient() noexcept { return fRadialGradient; }
  engine::vector::TMappedImageRenderer& Pattern() noexcept { return fPattern; }
  // How deeply the pattern tile this drawing paints is nested in other tiles
  // (0 for a document's own drawing), and how many use elements are being
  // drawn inside each other now.
  int patternNesting = 0;
  int useNesting = 0;

  // ---- Budgets ----------------------------------------------------------------------------
  // Flattened points left for the rest of the drawing (kMaxDrawPoints at the start).
  std::size_t DrawPointsLeft() const noexcept { return fDrawPointsLeft; }
  // Charges points to the drawing (down to zero); once they are spent the
  // drawing warns once and later shapes are left out.
  void TakeDrawPoints(std::size_t count);
  // Whether a shape may still start; warns once when the budget is spent.
  bool PointsLeftForShape();
  // Spends what is left of the budget and warns: for work that would pass it
  // (a dashed stroke it cannot cover, the rest of a text).
  void SpendDrawPoints();
  // Layer pixels this drawing has taken so far (closed layers included).
  std::uint64_t LayerPixels() const noexcept { return fLayerPixels; }
  // Charges layer pixels to the drawing (a pattern tile's own drawing).
  void TakeLayerPixels(std::uint64_t count) noexcept { fLayerPixels += count; }

  // ---- Warnings ---------------------------------------------------------------------------
  void Warn(TSvgWarningKind kind, std::string_view text);
  // Where the warnings go (null: counted only).
  TSvgWarnings* Warnings() const noexcept { return fWarnings; }
  std::size_t WarningCount() const noexcept { return fWarningCount; }

  // ---- Text ----------------------------------------------------------------------------------
  // The text layout state of this drawing, made on first use.
  TTextDrawState& TextState();

private:
  struct TLayer {
    TRaster32 image;
    TRect rect;  // device pixels
  };

  const TSvgReader& fReader;
  TRaster32& fTarget;
  TRect fTargetRect;
  std::vector<std::unique_ptr<TLayer>> fLayers;
  std::uint64_t fLayerPixels = 0;
  engine::vector::TCustomRendererCache fRendererCache;
  engine::vector::TMappedLinearGradientRenderer fLinearGradient;
  engine::vector::TMappedRadialGradientRenderer fRadialGradient;
  engine::vector::TMappedImageRenderer fPattern;
  std::size_t fDrawPointsLeft = kMaxDrawPoints;
  TSvgWarnings* fWarnings;
  std::size_t fWarningCount = 0;
  std::unique_ptr<TTextDrawState> fTextState;
};

}  // namespace engine::svg
