// One drawing of the whole document into an image.

#include <engine/svg/SvgReader.h>

#include <algorithm>
#include <cmath>

#include <engine/svg/DrawContext.h>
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

bool DrawableViewbox(const TRectWH& vb) noexcept {
  return !vb.IsEmpty() && std::isfinite(vb.Width) && std::isfinite(vb.Height) && std::isfinite(vb.Left) &&
         std::isfinite(vb.Top);
}

bool UnusableSide(const TRectWH& r) noexcept {
  return !std::isfinite(r.Width) || !std::isfinite(r.Height) || r.Width < 0 || r.Height < 0;
}

// Closes the image's update bracket however the drawing ends.
class TUpdateBracket {
public:
  explicit TUpdateBracket(TRaster32& img) : fImg(img) { fImg.BeginUpdate(); }
  ~TUpdateBracket() { fImg.EndUpdate(); }
  TUpdateBracket(const TUpdateBracket&) = delete;
  TUpdateBracket& operator=(const TUpdateBracket&) = delete;

private:
  TRaster32& fImg;
};

}  // namespace

bool TSvgReader::FitToImage(int width, int height, TFit& fit, TSvgWarnings* warnings) const {
  using engine::vector::AppendScale;
  if (!fRootElement) return false;
  const TRectWH vb = fRootElement->GetViewbox();
  // The document's size, into which the root's viewBox is placed by its
  // preserveAspectRatio; the image then takes that size or a scale of it.
  const TRectWH doc = fRootElement->DocumentSize();
  if (!DrawableViewbox(vb) || !DrawableViewbox(doc)) {
    // A zero side is a document that asks to show nothing; other sides that
    // leave nothing to draw are faults of the document, worth saying.
    if (warnings && (UnusableSide(vb) || UnusableSide(doc))) {
      warnings->Add(TSvgWarningKind::wkDocumentSize,
                    "the document's width or height is not a positive finite number (NaN, infinite or "
                    "negative); nothing is drawn");
    }
    return false;
  }
  fit.matrix = fRootElement->ViewportMatrix(0, 0, doc.Width, doc.Height);
  if (width <= 0 || height <= 0) {
    fit.width = RoundSide(doc.Width);
    fit.height = RoundSide(doc.Height);
    return true;
  }
  double sx = width / doc.Width;
  double sy = height / doc.Height;
  if (fUsePropScale) sx = sy = std::min(sx, sy);
  if (std::abs(sx - 1) < 0.00001) sx = 1;
  if (std::abs(sy - 1) < 0.00001) sy = 1;
  AppendScale(fit.matrix, sx, sy);
  fit.width = RoundSide(doc.Width * sx);
  fit.height = RoundSide(doc.Height * sy);
  return true;
}

void TSvgReader::DrawImage(TRaster32* img, bool scaleToImage) const {
  if (img) DrawImage(*img, scaleToImage);
}

void TSvgReader::DrawImage(TRaster32& img, bool scaleToImage, TSvgWarnings* warnings) const {
  TFit fit;
  const bool toImage = scaleToImage && !img.IsEmpty();
  if (!FitToImage(toImage ? img.Width() : 0, toImage ? img.Height() : 0, fit, warnings)) return;
  img.SetSize(fit.width, fit.height);
  if (fBkgndColor != 0) img.Clear(fBkgndColor);
  DrawImage(img, fit.matrix, warnings);
}

void TSvgReader::DrawImage(TRaster32& img, const TMatrixD& deviceMatrix, TSvgWarnings* warnings) const {
  if (!fRootElement) return;
  const TRectWH vb = fRootElement->GetViewbox();
  if (!DrawableViewbox(vb)) return;

  TDrawData di = fRootElement->fDrawData;
  if (!di.currentColor) di.currentColor = currentColor;
  if (engine::vector::IsIdentity(di.matrix)) {
    di.matrix = deviceMatrix;
  } else {
    engine::vector::MultiplyMatrices(di.matrix, deviceMatrix);
  }
  di.bounds = engine::vector::RectD(vb);

  TUpdateBracket bracket(img);
  TDrawContext ctx(*this, img, warnings);
  ctx.userSpaceBounds = di.bounds;
  DrawSvg(ctx, *fRootElement, std::move(di), true);
}

}  // namespace engine::svg
