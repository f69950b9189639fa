// Embedded images: the picture decoded after loading, transformed by the
// element's matrix and composited source-over onto the surface; the element's
// opacity, clip, mask and filter apply as to a group.

#include <engine/svg/Images.h>

#include <engine/Error.h>
#include <engine/raster/Resampler.h>
#include <engine/svg/Drawing.h>
#include <engine/vector/Matrix.h>

namespace engine::svg {

namespace vec = engine::vector;

namespace {

// A length in user units, percentages giving 0 (they have no reference here).
double Absolute(const TValue& v) noexcept { return v.GetValue(0, 0); }

// The picture's rectangle in user units: x, y, and width and height, or the
// picture's own size when they are not given.
TRectD PictureRect(const TImageElement& el, bool& sized) {
  const TValueRecWH& r = el.elRectWH;
  const double x = Absolute(r.left), y = Absolute(r.top);
  sized = r.width.IsValid() && r.height.IsValid();
  const double w = sized ? Absolute(r.width) : el.fImage->Width();
  const double h = sized ? Absolute(r.height) : el.fImage->Height();
  return {x, y, x + w, y + h};
}

TRectD DeviceRect(const TImageElement& el, const TDrawData& d) {
  bool sized = false;
  TRectD r = PictureRect(el, sized);
  vec::ApplyMatrix(d.matrix, r);
  return r;
}

void PaintPicture(TDrawContext& ctx, const TImageElement& el, const TDrawData& d) {
  const TRaster32& pic = *el.fImage;
  bool sized = false;
  const TRectD user = PictureRect(el, sized);
  if (user.Right <= user.Left || user.Bottom <= user.Top) return;
  TMatrixD m = vec::IdentityMatrix;
  if (sized) {
    m[0][0] = (user.Right - user.Left) / pic.Width();
    m[1][1] = (user.Bottom - user.Top) / pic.Height();
  }
  vec::MultiplyMatrices(m, d.matrix);
  TRect device = vec::RectDToRect(DeviceRect(el, d));
  const TRect& surface = ctx.SurfaceRect();
  device = vec::OffsetRect(device, -surface.Left, -surface.Top);
  if (device.IsEmpty()) return;
  try {
    TRaster32 placed;
    placed.SetResampler(pic.Resampler());
    TPoint offset{};
    engine::raster::TransformImage(pic, placed, m, offset);
    if (placed.IsEmpty()) return;
    ctx.Surface().CopyBlend(placed, placed.Bounds(), device, engine::raster::BlendOverLine);
  } catch (const engine::EEngineError&) {
    // A picture transformed beyond the image size limit is left out.
  }
}

}  // namespace

void DrawImageElement(TDrawContext& ctx, const TImageElement& el, TDrawData d) {
  if (!el.fImage || el.fImage->IsEmpty()) return;
  MergeDrawData(d, el);
  DrawAsGroup(
      ctx, std::move(d), [&](const TDrawData& inner) { PaintPicture(ctx, el, inner); },
      [&](const TDrawData& inner) { return std::optional<TRectD>(DeviceRect(el, inner)); });
}

std::optional<TRectD> ImageBounds(TDrawContext&, const TImageElement& el, const TDrawData& d) {
  if (!el.fImage || el.fImage->IsEmpty()) return TRectD{};
  TDrawData own = d;
  MergeDrawData(own, el);
  return DeviceRect(el, own);
}

}  // namespace engine::svg
