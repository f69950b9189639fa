/*
 * Keeps the stack of offscreen layers that one drawing paints through, on top of the target image.
 * Layer rectangles are in device coordinates, so paths and matrices are shifted by the top layer's
 * corner before painting, and popping a layer blends it into the surface beneath. Budgets for
 * layer pixels and points bound the work of a drawing; running out leaves content out with a
 * warning.
 */
#include <engine/svg/DrawContext.h>

#include <algorithm>
#include <string>

#include <engine/svg/SvgReader.h>
#include <engine/svg/TextDrawing.h>

namespace engine::svg {

namespace vec = engine::vector;

TDrawContext::TDrawContext(const TSvgReader& reader, TRaster32& target, TSvgWarnings* warnings)
    : fReader(reader), fTarget(target), fTargetRect(target.Bounds()), fWarnings(warnings) {
  currentColor = reader.currentColor;
}

TDrawContext::~TDrawContext() = default;

// Without overlap the sides may come out crossed; PushLayer rejects such an empty rectangle.
TRect TDrawContext::LayerRect(const TRectD& deviceBounds) const noexcept {
  TRect r = vec::RectDToRect(deviceBounds);
  const TRect& s = SurfaceRect();
  r.Left = std::max(r.Left, s.Left);
  r.Top = std::max(r.Top, s.Top);
  r.Right = std::min(r.Right, s.Right);
  r.Bottom = std::min(r.Bottom, s.Bottom);
  return r;
}

// On false nothing was pushed, so the caller must not call PopLayer, which would close an outer
// layer.
bool TDrawContext::PushLayer(const TRect& rect) {
  const TRect& s = SurfaceRect();
  TRect r{std::max(rect.Left, s.Left), std::max(rect.Top, s.Top), std::min(rect.Right, s.Right),
          std::min(rect.Bottom, s.Bottom)};
  if (r.IsEmpty()) return false;
  const std::uint64_t pixels = std::uint64_t(r.Width()) * std::uint64_t(r.Height());
  // The inner min keeps the unsigned subtraction from wrapping. Popped layers give nothing back:
  // the budget covers the sum of all layers pushed, not those open at once.
  if (pixels > kMaxLayerPixels - std::min(fLayerPixels, kMaxLayerPixels)) {
    Warn(TSvgWarningKind::wkLayerBudget, "layers over the drawing's pixel budget were left out");
    return false;
  }
  auto layer = std::make_unique<TLayer>();
  layer->image.SetSize(r.Width(), r.Height());
  layer->image.BlockNotify();
  layer->rect = r;
  fLayers.push_back(std::move(layer));
  fLayerPixels += pixels;
  return true;
}

void TDrawContext::DiscardLayer() {
  if (fLayers.empty()) return;
  fLayers.pop_back();
}

void TDrawContext::PopLayer() {
  if (fLayers.empty()) return;
  std::unique_ptr<TLayer> layer = std::move(fLayers.back());
  fLayers.pop_back();
  // Read after the pop, so this is the surface beneath: a layer with Left 30 over one with Left 10
  // lands at column 20.
  const TRect& below = SurfaceRect();
  const TRect dst{layer->rect.Left - below.Left, layer->rect.Top - below.Top,
                  layer->rect.Right - below.Left, layer->rect.Bottom - below.Top};
  Surface().CopyBlend(layer->image, layer->image.Bounds(), dst, engine::raster::BlendOverLine);
}

void TDrawContext::ToSurface(TPathsD& devicePaths) const {
  if (fLayers.empty()) return;
  const TRect& r = fLayers.back()->rect;
  if (r.Left == 0 && r.Top == 0) return;
  const double dx = r.Left;
  const double dy = r.Top;
  for (TPathD& path : devicePaths) {
    for (TPointD& pt : path) {
      pt.X -= dx;
      pt.Y -= dy;
    }
  }
}

TMatrixD TDrawContext::SurfaceMatrix(const TMatrixD& deviceMatrix) const {
  TMatrixD m = deviceMatrix;
  if (!fLayers.empty()) {
    // Row 2 holds the translation: 50 becomes 20 on a layer with Left 30.
    m[2][0] -= fLayers.back()->rect.Left;
    m[2][1] -= fLayers.back()->rect.Top;
  }
  return m;
}

void TDrawContext::TakeDrawPoints(std::size_t count) {
  // Stops at zero, as an unsigned count would wrap to a huge budget.
  fDrawPointsLeft -= std::min(count, fDrawPointsLeft);
}

void TDrawContext::SpendDrawPoints() {
  fDrawPointsLeft = 0;
  // Called only for its warning.
  PointsLeftForShape();
}

bool TDrawContext::PointsLeftForShape() {
  if (fDrawPointsLeft > 0) return true;
  Warn(TSvgWarningKind::wkPointBudget, "shapes after the drawing's point budget were left out");
  return false;
}

void TDrawContext::Warn(TSvgWarningKind kind, std::string_view text) {
  // Counted even when no warning list was given.
  ++fWarningCount;
  if (fWarnings) fWarnings->Add(kind, text);
}

TTextDrawState& TDrawContext::TextState() {
  if (!fTextState) fTextState = std::make_unique<TTextDrawState>();
  return *fTextState;
}

}  // namespace engine::svg
