// One drawing of the whole document into an image.

#include <engine/svg/SvgReader.h>

#include <algorithm>
#include <cmath>

#include <engine/svg/Drawing.h>
#include <engine/svg/Elements.h>
#include <engine/vector/Matrix.h>

namespace engine::svg {

namespace {

// Output sides: rounded, and kept within int range so that a side beyond the
// image size limit still reaches SetSize (which reports it).
int RoundSide(double side) noexcept {
  const double r = std::nearbyint(side);
  if (!(r > 0)) return 0;
  return r > 2.0 * engine::raster::kMaxImageSide ? 2 * engine::raster::kMaxImageSide
                                                 : static_cast<int>(r);
}

}  // namespace

void TSvgReader::DrawImage(TRaster32* img, bool scaleToImage) {
  if (img) DrawImage(*img, scaleToImage);
}

void TSvgReader::DrawImage(TRaster32& img, bool scaleToImage) {
  using engine::vector::AppendScale;
  using engine::vector::AppendTranslation;
  if (!fRootElement) return;
  const TRectWH vb = fRootElement->GetViewbox();
  if (vb.IsEmpty() || !std::isfinite(vb.Width) || !std::isfinite(vb.Height) ||
      !std::isfinite(vb.Left) || !std::isfinite(vb.Top)) {
    return;
  }
  fBackgndImage = &img;
  fDrawPointsLeft = kMaxDrawPoints;

  TDrawData di = fRootElement->fDrawData;
  if (di.currentColor == ColorUnset) di.currentColor = currentColor;
  AppendTranslation(di.matrix, -vb.Left, -vb.Top);
  di.bounds = engine::vector::RectD(vb);
  userSpaceBounds = di.bounds;

  if (!scaleToImage || img.IsEmpty()) {
    img.SetSize(RoundSide(vb.Width), RoundSide(vb.Height));
  } else {
    double sx = img.Width() / vb.Width;
    double sy = img.Height() / vb.Height;
    if (fUsePropScale) sx = sy = std::min(sx, sy);
    if (std::abs(sx - 1) < 0.00001) sx = 1;
    if (std::abs(sy - 1) < 0.00001) sy = 1;
    AppendScale(di.matrix, sx, sy);
    img.SetSize(RoundSide(vb.Width * sx), RoundSide(vb.Height * sy));
  }
  if (fBkgndColor != 0) img.Clear(fBkgndColor);

  img.BeginUpdate();
  fTempImageWidth = img.Width();
  fTempImageHeight = img.Height();
  // The scratch layer lives for this one drawing, whatever happens in it.
  try {
    DrawElement(*fRootElement, img, std::move(di));
  } catch (...) {
    EndDrawing(img);
    throw;
  }
  EndDrawing(img);
}

void TSvgReader::EndDrawing(TRaster32& img) {
  fTempImageWidth = 0;
  fTempImageHeight = 0;
  fTempImage.reset();
  fBackgndImage = nullptr;
  img.EndUpdate();
}

}  // namespace engine::svg
