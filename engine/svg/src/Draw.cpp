#include <engine/svg/Elements.h>
#include <engine/svg/SvgReader.h>
#include <engine/vector/Matrix.h>

namespace engine::svg {

void TSvgElement::Draw(TRaster32& image, TDrawData drawData) {
  if (!fReader || fReader->RootElement() == this) {
    DrawChildren(image, drawData);
    return;
  }
  // A nested viewport: its position in device units, and its viewBox
  // stretched over the whole output image. Its other attributes are not merged.
  if (elRectWH.left.IsValid() || elRectWH.top.IsValid()) {
    double sx = 1, sy = 1;
    engine::vector::ScaleOfMatrix(drawData.matrix, sx, sy);
    const double x = elRectWH.left.IsValid() ? elRectWH.left.rawVal : 0;
    const double y = elRectWH.top.IsValid() ? elRectWH.top.rawVal : 0;
    engine::vector::AppendTranslation(drawData.matrix, x * sx, y * sy);
  }
  if (!viewboxWH.IsEmpty() && !image.IsEmpty()) {
    engine::vector::AppendScale(drawData.matrix, image.Width() / viewboxWH.Width,
                                image.Height() / viewboxWH.Height);
  }
  DrawChildren(image, drawData);
}

}  // namespace engine::svg
