// Filter effects of shapes and groups: the filter region, the named work
// images and the primitives run in document order over the element's layer.

#include <engine/svg/Filters.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include <engine/svg/ElementNames.h>
#include <engine/svg/FilterPixels.h>
#include <engine/vector/Matrix.h>

namespace engine::svg {

namespace vec = engine::vector;
using namespace names;

namespace {

// Without an explicit filter size, the region grows by the primitives'
// reach; unless a primitive moves its input, by at most this share of the
// element's size on each side.
constexpr double kMaxRegionGrowth = 0.2;
// Gaussian blurs reach this many deviations beyond the element.
constexpr double kBlurReach = 3;
// Deviations of a drop shadow's blur the region grows by.
constexpr double kShadowReach = 0.75;
// Box blurs in each direction after the first (three in all).
constexpr int kBlurRepeats = 2;

bool IsPrimitive(std::uint32_t name) noexcept {
  switch (name) {
    case kFeBlend: case kFeComposite: case kFeColorMatrix: case kFeComponentTransfer:
    case kFeDiffuseLighting: case kFeDropShadow: case kFeFlood: case kFeGaussianBlur:
    case kFeImage: case kFeMerge: case kFeOffset: case kFeSpecularLighting:
      return true;
    default:
      return false;
  }
}

TPointD OffsetOf(const TValuePt& offset, const TRectD& objRect, double fractionLimit) {
  return {offset.X.IsValid() ? offset.X.GetValue(objRect.Right - objRect.Left, fractionLimit) : 0,
          offset.Y.IsValid() ? offset.Y.GetValue(objRect.Bottom - objRect.Top, fractionLimit) : 0};
}

// One run of a filter over a layer: the work images (all the layer's size)
// by name, and the most recent result.
class TFilterRun {
public:
  TFilterRun(TDrawContext& ctx, const TDrawData& d)
      : fCtx(ctx), fLayer(ctx.Surface()), fScale(vec::AverageScaleOfMatrix(d.matrix)), fMatrix(d.matrix) {}

  double Scale() const noexcept { return fScale; }
  const TMatrixD& Matrix() const noexcept { return fMatrix; }
  int Width() const noexcept { return fLayer.Width(); }
  int Height() const noexcept { return fLayer.Height(); }
  const TRect& LayerRect() const noexcept { return fCtx.SurfaceRect(); }

  // The input a primitive names: the standard inputs, a result, or (empty
  // or unknown) the previous result, SourceGraphic for the first primitive.
  const TRaster32& Input(const std::string& name) {
    if (name == "SourceGraphic") return Source(false);
    if (name == "SourceAlpha") return Source(true);
    if (name == "BackgroundImage") return Background(false);
    if (name == "BackgroundAlpha") return Background(true);
    if (!name.empty()) {
      const auto it = fResults.find(name);
      if (it != fResults.end()) return *it->second;
    }
    return fLast ? *fLast : Source(false);
  }

  // A new transparent image for a primitive's output; Commit names it.
  std::unique_ptr<TRaster32> NewImage() const { return std::make_unique<TRaster32>(Width(), Height()); }

  void Commit(const std::string& result, std::unique_ptr<TRaster32> img) {
    fLast = img.get();
    fOwned.push_back(std::move(img));
    if (!result.empty()) fResults[result] = fLast;
  }

  // The last result replaces the layer's pixels.
  void Finish() {
    if (fLast) CopyImage(*fLast, fLayer);
  }

private:
  const TRaster32& Source(bool alpha) {
    std::unique_ptr<TRaster32>& img = alpha ? fSourceAlpha : fSource;
    if (!img) {
      img = NewImage();
      CopyImage(fLayer, *img, alpha);
    }
    return *img;
  }

  // What is drawn so far below the layer, on the target.
  const TRaster32& Background(bool alpha) {
    std::unique_ptr<TRaster32>& img = alpha ? fBackgroundAlpha : fBackground;
    if (!img) {
      img = NewImage();
      const TRect r = LayerRect();
      TRaster32 below(fCtx.Target(), r);
      if (below.Width() == Width() && below.Height() == Height()) CopyImage(below, *img, alpha);
    }
    return *img;
  }

  TDrawContext& fCtx;
  TRaster32& fLayer;
  double fScale;
  TMatrixD fMatrix;
  std::unique_ptr<TRaster32> fSource, fSourceAlpha, fBackground, fBackgroundAlpha;
  std::vector<std::unique_ptr<TRaster32>> fOwned;
  std::map<std::string, const TRaster32*> fResults;
  const TRaster32* fLast = nullptr;
};

int DevicePixels(double userLength, double scale) {
  const double v = std::nearbyint(userLength * scale);
  return int(std::clamp(v, -1e6, 1e6));
}

// The primitive's x, y, width, height (user units) as work-image pixels; the
// whole image when width or height is not given.
TRect Subregion(const TFilterRun& run, const TFeBaseElement& fe) {
  const TRect whole{0, 0, run.Width(), run.Height()};
  if (!fe.elRectWH.width.IsValid() || !fe.elRectWH.height.IsValid()) return whole;
  TRectD r = fe.elRectWH.GetRectD(1.0, 0);
  vec::ApplyMatrix(run.Matrix(), r);
  TRect px = vec::RectDToRect(r);
  px = vec::OffsetRect(px, -run.LayerRect().Left, -run.LayerRect().Top);
  return px;
}

void RunPrimitive(TFilterRun& run, const TFeBaseElement& fe, const TRectD& objRect) {
  const std::uint32_t name = fe.NameHashOf();
  const TRaster32& in = run.Input(fe.in1);
  std::unique_ptr<TRaster32> out = run.NewImage();
  switch (name) {
    case kFeGaussianBlur: {
      const auto& blur = static_cast<const TFeGaussElement&>(fe);
      CopyImage(in, *out);
      if (blur.stdDev > 0) BoxGaussianBlur(*out, out->Bounds(), blur.stdDev * run.Scale(), kBlurRepeats);
      break;
    }
    case kFeOffset: {
      const TPointD o = OffsetOf(static_cast<const TFeOffsetElement&>(fe).offset, objRect, fe.FractionLimit());
      OffsetImage(in, *out, DevicePixels(o.X, run.Scale()), DevicePixels(o.Y, run.Scale()));
      break;
    }
    case kFeFlood: {
      TColor32 color = static_cast<const TFeFloodElement&>(fe).floodColor;
      if (color == ColorUnset) color = 0xFF000000;  // flood-color's initial value: opaque black
      Flood(*out, Subregion(run, fe), color);
      break;
    }
    case kFeColorMatrix: {
      const auto& values = static_cast<const TFeColorMatrixElement&>(fe).values;
      if (values.size() >= 20) {
        ColorMatrix(in, *out, values);
      } else {
        CopyImage(in, *out);  // no matrix: the identity
      }
      break;
    }
    case kFeComponentTransfer: {
      std::array<std::optional<TTransferTable>, 4> tables;
      for (const auto& child : fe.fChilds) {
        int channel = -1;
        switch (child->NameHashOf()) {
          case kFeFuncR: channel = 0; break;
          case kFeFuncG: channel = 1; break;
          case kFeFuncB: channel = 2; break;
          case kFeFuncA: channel = 3; break;
          default: continue;
        }
        const auto& f = static_cast<const TFeComponentTransferChild&>(*child);
        tables[std::size_t(channel)] = BuildTransferTable(f.funcType, f.tableValues, f.slope, f.intercept);
      }
      ComponentTransfer(in, *out, tables);
      break;
    }
    case kFeComposite: {
      const auto& c = static_cast<const TFeCompositeElement&>(fe);
      if (c.in2.empty()) {
        CopyImage(in, *out);
      } else {
        Composite(in, run.Input(c.in2), *out, c.compositeOp, c.fourKs);
      }
      break;
    }
    case kFeBlend:
      if (fe.in2.empty()) {
        CopyImage(in, *out);
      } else {
        Composite(in, run.Input(fe.in2), *out, TCompositeOp::coOver, {});
      }
      break;
    case kFeMerge: {
      for (const auto& child : fe.fChilds)
        if (child->NameHashOf() == kFeMergeNode)
          BlendOnto(run.Input(static_cast<const TFeBaseElement&>(*child).in1), *out);
      break;
    }
    case kFeDropShadow: {
      const auto& s = static_cast<const TFeDropShadowElement&>(fe);
      const TPointD o = OffsetOf(s.offset, objRect, fe.FractionLimit());
      TRaster32 moved(run.Width(), run.Height());
      OffsetImage(in, moved, DevicePixels(o.X, run.Scale()), DevicePixels(o.Y, run.Scale()));
      ShadowColor(moved, *out, s.floodColor == ColorUnset ? 0xFF000000 : s.floodColor);
      if (s.stdDev > 0) BoxGaussianBlur(*out, out->Bounds(), s.stdDev * run.Scale(), kBlurRepeats);
      BlendOnto(in, *out);
      break;
    }
    case kFeImage: {
      const auto& img = static_cast<const TFeImageElement&>(fe);
      if (img.fImage && !img.fImage->IsEmpty()) {
        const TRect r = Subregion(run, fe);
        TRaster32 placed(r.Width(), r.Height());
        img.fImage->ResizeTo(placed, r.Width(), r.Height());
        out->Copy(placed, placed.Bounds(), r);
      }
      break;
    }
    default:  // lighting: the input is passed on unlit
      CopyImage(in, *out);
      break;
  }
  run.Commit(fe.res, std::move(out));
}

}  // namespace

bool FilterHasPrimitives(const TFilterElement& filter) noexcept {
  return std::any_of(filter.fChilds.begin(), filter.fChilds.end(),
                     [](const auto& c) { return IsPrimitive(c->NameHashOf()); });
}

bool FilterRegion(TDrawContext&, const TFilterElement& filter, const TDrawData&, TRectD& bounds) {
  if (!FilterHasPrimitives(filter)) return false;
  const TRectD obj = bounds;
  const double w = obj.Right - obj.Left, h = obj.Bottom - obj.Top;
  if (filter.elRectWH.width.IsValid() && filter.elRectWH.height.IsValid()) {
    const TRectD r = filter.elRectWH.GetRectD(obj, filter.FractionLimit());
    const double x = filter.elRectWH.left.IsValid() ? r.Left : 0, y = filter.elRectWH.top.IsValid() ? r.Top : 0;
    bounds = {obj.Left + x, obj.Top + y, obj.Left + x + (r.Right - r.Left), obj.Top + y + (r.Bottom - r.Top)};
    return true;
  }
  double dx = 0, dy = 0;
  bool moved = false;
  for (const auto& child : filter.fChilds) {
    switch (child->NameHashOf()) {
      case kFeGaussianBlur: {
        const double s = static_cast<const TFeGaussElement&>(*child).stdDev;
        if (s > 0) {
          dx += kBlurReach * s;
          dy += kBlurReach * s;
        }
        break;
      }
      case kFeDropShadow: {
        const auto& s = static_cast<const TFeDropShadowElement&>(*child);
        const TPointD o = OffsetOf(s.offset, obj, 1);
        const double blur = s.stdDev > 0 ? kShadowReach * s.stdDev : 0;
        dx += std::abs(o.X) + blur;
        dy += std::abs(o.Y) + blur;
        moved = moved || o.X != 0 || o.Y != 0;
        break;
      }
      case kFeOffset: {
        const TPointD o = OffsetOf(static_cast<const TFeOffsetElement&>(*child).offset, obj, 1);
        dx += std::abs(o.X);
        dy += std::abs(o.Y);
        moved = moved || o.X != 0 || o.Y != 0;
        break;
      }
      default:
        break;
    }
  }
  if (!moved) {
    dx = std::min(dx, kMaxRegionGrowth * w);
    dy = std::min(dy, kMaxRegionGrowth * h);
  }
  bounds = vec::InflateRect(obj, dx, dy);
  return true;
}

void ApplyFilter(TDrawContext& ctx, const TFilterElement& filter, const TDrawData& d) {
  if (ctx.Surface().IsEmpty()) return;
  TFilterRun run(ctx, d);
  // Offsets relative to the element resolve against its bounds in user units.
  TRectD obj = vec::RectD(ctx.SurfaceRect());
  TMatrixD inverse = d.matrix;
  if (vec::InvertMatrix(inverse)) vec::ApplyMatrix(inverse, obj);
  for (const auto& child : filter.fChilds)
    if (IsPrimitive(child->NameHashOf())) RunPrimitive(run, static_cast<const TFeBaseElement&>(*child), obj);
  run.Finish();
}

}  // namespace engine::svg
