// Document drawing: the walk over the element tree and nested viewports.

#include <engine/svg/Drawing.h>

#include <engine/svg/ElementNames.h>
#include <engine/svg/Elements.h>
#include <engine/svg/SvgReader.h>
#include <engine/vector/Matrix.h>

#include <algorithm>

namespace engine::svg {

void DrawSvg(TSvgElement& el, TRaster32& image, TDrawData drawData) {
  if (!el.fReader || el.fReader->RootElement() == &el) {
    DrawChildren(el, image, drawData);
    return;
  }
  // A nested viewport: x, y, width and height (100 % by default) in the
  // parent's user units, its viewBox fitted into that box by
  // preserveAspectRatio. Its presentation attributes pass to its children
  // as a group's do.
  MergeDrawData(drawData, el);
  const TRectD parent = drawData.bounds;
  const double pw = parent.Width();
  const double ph = parent.Height();
  const double x = el.elRectWH.left.IsValid() ? el.elRectWH.left.GetValue(pw, 0) : 0;
  const double y = el.elRectWH.top.IsValid() ? el.elRectWH.top.GetValue(ph, 0) : 0;
  const double w = el.elRectWH.width.IsValid() ? el.elRectWH.width.GetValue(pw, 0) : pw;
  const double h = el.elRectWH.height.IsValid() ? el.elRectWH.height.GetValue(ph, 0) : ph;
  if (!(w > 0) || !(h > 0)) return;  // a viewport without area shows nothing

  TMatrixD m = engine::vector::IdentityMatrix;
  if (!el.viewboxWH.IsEmpty()) {
    double sx = w / el.viewboxWH.Width;
    double sy = h / el.viewboxWH.Height;
    double dx = 0, dy = 0;
    if (el.alignX >= 0) {
      sx = sy = el.slice ? std::max(sx, sy) : std::min(sx, sy);
      dx = (w - el.viewboxWH.Width * sx) * el.alignX / 2;
      dy = (h - el.viewboxWH.Height * sy) * el.alignY / 2;
    }
    m[0][0] = sx;
    m[1][1] = sy;
    m[2][0] = x + dx - el.viewboxWH.Left * sx;
    m[2][1] = y + dy - el.viewboxWH.Top * sy;
    drawData.bounds = TRectD{el.viewboxWH.Left, el.viewboxWH.Top, el.viewboxWH.Left + el.viewboxWH.Width,
                             el.viewboxWH.Top + el.viewboxWH.Height};
  } else {
    m[2][0] = x;
    m[2][1] = y;
    drawData.bounds = TRectD{0, 0, w, h};
  }
  engine::vector::PrependMatrix(m, drawData.matrix);
  DrawChildren(el, image, drawData);
}

void DrawChildren(TBaseElement& el, TRaster32& image, const TDrawData& drawData) {
  for (const auto& child : el.fChilds) {
    if (child->fDrawData.visible) DrawElement(*child, image, drawData);
  }
}

void DrawElement(TBaseElement& el, TRaster32& image, TDrawData drawData) {
  using namespace names;
  switch (el.NameHashOf()) {
    case kSvg: DrawSvg(static_cast<TSvgElement&>(el), image, std::move(drawData)); return;
    case kG: DrawGroup(static_cast<TGroupElement&>(el), image, std::move(drawData)); return;
    case kSwitch: DrawSwitch(static_cast<TSwitchElement&>(el), image, std::move(drawData)); return;
    // Paint servers, masks, filters and their parts are drawn only where an
    // element references them.
    case kMask:
    case kLinearGradient:
    case kRadialGradient:
    case kStop:
      return;
    default: break;
  }
  if (auto* shape = dynamic_cast<TShapeElement*>(&el)) {
    DrawShape(*shape, image, std::move(drawData));
  } else if (!dynamic_cast<TFeBaseElement*>(&el)) {
    DrawChildren(el, image, drawData);
  }
}

}  // namespace engine::svg
