#pragma once

// Renderers that map every target pixel centre back into the space of the
// paint through an affine matrix, so that rotation, skew and non-uniform
// scaling of a paint come out exactly: a radial gradient with a focal point,
// and an image tiled over its own plane.

#include <cstdint>

#include <engine/raster/Raster32.h>
#include <engine/vector/Geometry.h>
#include <engine/vector/Matrix.h>
#include <engine/vector/Renderers.h>

namespace engine::vector {

// Linear gradient from start to end in gradient space: colours are constant
// along the lines perpendicular to start-end there (which stay parallel, but
// need not stay perpendicular, on the device).
class TMappedLinearGradientRenderer : public TCustomGradientRenderer {
public:
  using TCustomGradientRenderer::SetParameters;
  // toDevice maps gradient space onto target pixels. Start and end in one
  // point paint the last stop's colour everywhere; false (and BeginRender
  // fails) when toDevice cannot be inverted or a value is not finite.
  bool SetGeometry(const TPointD& start, const TPointD& end, const TMatrixD& toDevice);
  bool BeginRender(raster::TRaster32& image) override;
  void RenderSpan(int x1, int x2, int y, const std::uint8_t* alphas) override;

  // Gradient position (before spreading) at device point p.
  double PositionAt(const TPointD& p) const noexcept { return fGx * p.X + fGy * p.Y + fC; }

private:
  double fGx = 0, fGy = 0, fC = 0;  // position = fGx * x + fGy * y + fC
  bool fValid = false;
};

// Radial gradient on a circle in gradient space: 0 at the focus, 1 on the
// circle, along every ray from the focus. A focus on or outside the circle is
// moved just inside it. Colour stops and spread mode as for every gradient
// (SetParameters, InsertColorStop).
class TMappedRadialGradientRenderer : public TCustomGradientRenderer {
public:
  using TCustomGradientRenderer::SetParameters;
  // toDevice maps gradient space onto target pixels. A radius of 0 paints the
  // last stop's colour everywhere; false (and BeginRender fails) when
  // toDevice cannot be inverted or a value is not finite.
  bool SetGeometry(const TPointD& centre, double radius, const TPointD& focus,
                   const TMatrixD& toDevice);
  bool BeginRender(raster::TRaster32& image) override;
  void RenderSpan(int x1, int x2, int y, const std::uint8_t* alphas) override;

  // Gradient position (before spreading) of gradient-space point q.
  double PositionAt(const TPointD& q) const noexcept;

private:
  TMatrixD fInverse;
  TPointD fCentre;
  TPointD fFocus;
  double fRadius = 0;
  bool fValid = false;
};

// An image tiled over a plane: toDevice maps image pixel coordinates (the
// tile's top-left corner at 0, 0, one unit per tile pixel) onto target
// pixels; the tile repeats in both directions. Samples are interpolated
// between the four nearest tile pixels (premultiplied), so a tile that maps
// pixel onto pixel is copied exactly.
class TMappedImageRenderer : public TCustomRenderer {
public:
  // Takes the tile (straight alpha). False when toDevice cannot be inverted.
  bool SetTile(raster::TRaster32 tile, const TMatrixD& toDevice);
  const raster::TRaster32& Tile() const noexcept { return fTile; }
  // Multiplies the alpha of everything painted (255: unchanged).
  void SetOpacity(std::uint8_t opacity) noexcept { fOpacity = opacity; }
  bool BeginRender(raster::TRaster32& image) override;
  void RenderSpan(int x1, int x2, int y, const std::uint8_t* alphas) override;

private:
  raster::TRaster32 fTile;
  raster::TArrayOfColor32 fPremultiplied;
  TMatrixD fInverse;
  std::uint8_t fOpacity = 255;
  bool fValid = false;
};

}  // namespace engine::vector
