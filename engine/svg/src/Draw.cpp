#include <engine/svg/Elements.h>
#include <engine/svg/SvgReader.h>
#include <engine/vector/Matrix.h>

#include <algorithm>

namespace engine::svg {

void TSvgElement::Draw(TRaster32& image, TDrawData drawData) {
  if (!fReader || fReader->RootElement() == this) {
    DrawChildren(image, drawData);
    return;
  }
  // A nested viewport: x, y, width and height (100 % by default) in the
  // parent's user units, its viewBox fitted into that box by
  // preserveAspectRatio. Its presentation attributes pass to its children
  // as a group's do.
  MergeDrawData(drawData, *this);
  const TRectD parent = drawData.bounds;
  const double pw = parent.Width();
  const double ph = parent.Height();
  const double x = elRectWH.left.IsValid() ? elRectWH.left.GetValue(pw, 0) : 0;
  const double y = elRectWH.top.IsValid() ? elRectWH.top.GetValue(ph, 0) : 0;
  const double w = elRectWH.width.IsValid() ? elRectWH.width.GetValue(pw, 0) : pw;
  const double h = elRectWH.height.IsValid() ? elRectWH.height.GetValue(ph, 0) : ph;
  if (!(w > 0) || !(h > 0)) return;  // a viewport without area shows nothing

  TMatrixD m = engine::vector::IdentityMatrix;
  if (!viewboxWH.IsEmpty()) {
    double sx = w / viewboxWH.Width;
    double sy = h / viewboxWH.Height;
    double dx = 0, dy = 0;
    if (alignX >= 0) {
      sx = sy = slice ? std::max(sx, sy) : std::min(sx, sy);
      dx = (w - viewboxWH.Width * sx) * alignX / 2;
      dy = (h - viewboxWH.Height * sy) * alignY / 2;
    }
    m[0][0] = sx;
    m[1][1] = sy;
    m[2][0] = x + dx - viewboxWH.Left * sx;
    m[2][1] = y + dy - viewboxWH.Top * sy;
    drawData.bounds = TRectD{viewboxWH.Left, viewboxWH.Top, viewboxWH.Left + viewboxWH.Width,
                             viewboxWH.Top + viewboxWH.Height};
  } else {
    m[2][0] = x;
    m[2][1] = y;
    drawData.bounds = TRectD{0, 0, w, h};
  }
  engine::vector::PrependMatrix(m, drawData.matrix);
  DrawChildren(image, drawData);
}

}  // namespace engine::svg
