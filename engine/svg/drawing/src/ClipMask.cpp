// Clip paths and masks.

#include <engine/svg/ClipMask.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <engine/svg/Drawing.h>
#include <engine/svg/NameHash.h>
#include <engine/svg/SvgReader.h>
#include <engine/vector/Matrix.h>
#include <engine/vector/Rasterizer.h>

namespace engine::svg {

namespace vec = engine::vector;

namespace {

// A clip path in device space: the outline of each of its shapes with that
// shape's clip rule. The region is their union.
struct TClipRegion {
  std::vector<std::pair<TPathsD, TFillRule>> parts;
  TRectD bounds{};  // of every part together
};

TRect IntersectRects(const TRect& a, const TRect& b) noexcept {
  return TRect{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
               std::min(a.Bottom, b.Bottom)};
}

constexpr std::uint32_t kObjectBoundingBox = NameHash("objectBoundingBox");
constexpr std::uint32_t kUserSpaceOnUse = NameHash("userSpaceOnUse");
// Rectangle edges this close to whole pixels are cut by the band fast path.
constexpr double kWholePixel = 1.0 / 256;

// How far a clip rectangle may fall short of a pixel edge and still keep the
// pixel whole: the rasterizer gives full alpha from 80 % coverage on (both
// fill rules), and a corner pixel short by this on two sides keeps 88 %.
constexpr double kKeptEdgeSliver = 1.0 / 16;

bool NearWhole(double v) noexcept { return std::abs(v - std::nearbyint(v)) <= kWholePixel; }

// Whether four points are the corners of an axis-aligned rectangle in turn.
bool AxisAlignedCorners(const TPathD& p) noexcept {
  if (p.size() != 4) return false;
  const bool hv = p[0].Y == p[1].Y && p[1].X == p[2].X && p[2].Y == p[3].Y && p[3].X == p[0].X;
  const bool vh = p[0].X == p[1].X && p[1].Y == p[2].Y && p[2].X == p[3].X && p[3].Y == p[0].Y;
  return hv || vh;
}

// The integer rectangle of a path that is an axis-aligned rectangle with
// edges on whole pixels.
bool WholePixelRect(const TPathD& p, TRect& r) {
  if (!AxisAlignedCorners(p)) return false;
  const TRectD b = vec::PathBoundsD(p);
  if (!NearWhole(b.Left) || !NearWhole(b.Top) || !NearWhole(b.Right) || !NearWhole(b.Bottom)) return false;
  r = vec::RectDToRect(b);
  return true;
}

TRectD UnitSquare() noexcept { return TRectD{0, 0, 1, 1}; }

bool HasArea(const TRectD& r) noexcept { return r.Width() > 0 && r.Height() > 0; }

TMatrixD BoxMatrix(const TRectD& b) noexcept {
  return vec::MakeMatrix(b.Width(), 0, 0, b.Height(), b.Left, b.Top);
}

// The shape a clip path's child stands for, with the transform from its
// coordinates into the clip path's, and its clip rule.
struct TClipChild {
  const TShapeElement* shape = nullptr;
  TMatrixD matrix;
  std::optional<TFillRule> rule;  // the clip path's own where not given
};

bool IsClipShape(const TBaseElement* el) {
  return dynamic_cast<const TShapeElement*>(el) && !dynamic_cast<const TGroupElement*>(el) &&
         !dynamic_cast<const TUseElement*>(el) && !dynamic_cast<const TTextElement*>(el) &&
         !dynamic_cast<const TClipPathElement*>(el) && !dynamic_cast<const TMaskElement*>(el) &&
         !dynamic_cast<const TSymbolElement*>(el) && !dynamic_cast<const TMarkerElement*>(el) &&
         !dynamic_cast<const TSwitchElement*>(el) && !dynamic_cast<const TSubtextElement*>(el);
}

bool ClipChild(const TBaseElement& child, TClipChild& out) {
  if (!child.fDrawData.visible) return false;
  out.matrix = child.fDrawData.matrix;
  out.rule = child.fDrawData.clipRule;
  if (auto* use = dynamic_cast<const TUseElement*>(&child)) {
    // A use stands for the shape it references (not for groups of them),
    // moved by its x and y in its own coordinates.
    const TBaseElement* target = use->refElement;
    if (!IsClipShape(target)) return false;
    const double x = use->elRectWH.left.IsValid() ? use->elRectWH.left.rawVal : 0;
    const double y = use->elRectWH.top.IsValid() ? use->elRectWH.top.rawVal : 0;
    TMatrixD m = target->fDrawData.matrix;
    vec::MultiplyMatrices(m, vec::MakeMatrix(1, 0, 0, 1, x, y));
    vec::MultiplyMatrices(m, out.matrix);
    out.matrix = m;
    if (target->fDrawData.clipRule) out.rule = target->fDrawData.clipRule;
    out.shape = static_cast<const TShapeElement*>(target);
    return true;
  }
  if (!IsClipShape(&child)) return false;
  out.shape = static_cast<const TShapeElement*>(&child);
  return true;
}

// The clip region of `clip` for an element drawn with `d` (d.matrix its
// device transform, d.bounds its untransformed bounds). Each shape's own
// transform and the clip path's transform apply; with
// clipPathUnits="objectBoundingBox" the bounds are the unit square.
TClipRegion BuildClipRegion(TDrawContext& ctx, const TClipPathElement& clip, const TDrawData& d) {
  TClipRegion region;
  TMatrixD base = vec::IdentityMatrix;
  TDrawData cd;
  if (clip.units == kObjectBoundingBox) {
    if (!HasArea(d.bounds)) return region;  // no box: nothing is inside
    base = BoxMatrix(d.bounds);
    cd.bounds = UnitSquare();
  } else {
    cd.bounds = ctx.userSpaceBounds;
  }
  vec::MultiplyMatrices(base, clip.fDrawData.matrix);
  vec::MultiplyMatrices(base, d.matrix);
  const TFillRule clipRule = clip.fDrawData.clipRule.value_or(TFillRule::frNonZero);
  bool first = true;
  for (const auto& child : clip.fChilds) {
    TClipChild c;
    if (!ClipChild(*child, c)) continue;
    TMatrixD m = c.matrix;
    vec::MultiplyMatrices(m, base);
    cd.matrix = m;
    TShapePaths shape;
    c.shape->GetPaths(cd, ctx.DrawPointsLeft(), shape);
    if (shape.fill.empty()) continue;
    TPathsD paths = std::move(shape.fill);
    vec::ApplyMatrix(m, paths);
    const TRectD b = vec::PathBoundsD(paths);
    region.bounds = first ? b : vec::UnionRect(region.bounds, b);
    first = false;
    region.parts.emplace_back(std::move(paths), c.rule.value_or(clipRule));
  }
  return region;
}

}  // namespace

void EraseOutsideClip(TRaster32& img, const TPathsD& paths, TFillRule fillRule, const TRect& outside,
                      vec::TCustomRendererCache* cache) {
  const TRect o = IntersectRects(outside, img.Bounds());
  if (paths.empty() || o.IsEmpty()) return;
  TRect c;
  if ((fillRule == TFillRule::frEvenOdd || fillRule == TFillRule::frNonZero) && paths.size() == 1 &&
      WholePixelRect(paths[0], c)) {
    // Four bands: above, below, and left and right between them.
    img.FillRect(TRect{o.Left, o.Top, o.Right, std::min(c.Top, o.Bottom)}, 0);
    img.FillRect(TRect{o.Left, std::max(c.Bottom, o.Top), o.Right, o.Bottom}, 0);
    const int top = std::max(c.Top, o.Top);
    const int bottom = std::min(c.Bottom, o.Bottom);
    img.FillRect(TRect{o.Left, top, std::min(c.Left, o.Right), bottom}, 0);
    img.FillRect(TRect{std::max(c.Right, o.Left), top, o.Right, bottom}, 0);
    return;
  }
  vec::TMaskRenderer temp;
  vec::Rasterize(img, paths, o, cache ? cache->MaskRenderer() : temp, fillRule);
}

namespace {

void EraseOutsideRegion(TRaster32& img, const TClipRegion& region, const TRect& outside,
                        vec::TCustomRendererCache* cache) {
  const TRect o = IntersectRects(outside, img.Bounds());
  if (o.IsEmpty()) return;
  if (region.parts.empty()) {
    img.FillRect(o, 0);
    return;
  }
  if (region.parts.size() == 1) {
    EraseOutsideClip(img, region.parts[0].first, region.parts[0].second, o, cache);
    return;
  }
  // Several shapes: their union as coverage, each with its own rule.
  TRaster32 coverage(o.Width(), o.Height());
  const TMatrixD shift = vec::MakeMatrix(1, 0, 0, 1, -o.Left, -o.Top);
  for (const auto& [paths, rule] : region.parts) {
    TPathsD p = paths;
    vec::ApplyMatrix(shift, p);
    vec::FillPaths(coverage, p, rule, 0xFFFFFFFF, cache);
  }
  img.CopyBlend(coverage, coverage.Bounds(), o, raster::BlendAlphaMaskLine);
}

// The mask's rectangle in the masked element's user space.
bool MaskUserRect(const TMaskElement& mask, const TDrawData& d, const TRectD& viewport, TRectD& r) {
  const TValueRecWH& w = mask.elRectWH;
  const auto value = [](const TValue& v, double fallbackPercent, double side) {
    if (v.IsValid()) return v.GetValue(side, 0);
    TValue p;
    p.SetValue(fallbackPercent, TUnitType::utPercent);
    return p.GetValue(side, 0);
  };
  if (mask.units == kUserSpaceOnUse) {
    const TRectD& vp = viewport;
    const double x = value(w.left, -10, vp.Width());
    const double y = value(w.top, -10, vp.Height());
    r = TRectD{x, y, x + value(w.width, 120, vp.Width()), y + value(w.height, 120, vp.Height())};
  } else {
    if (!HasArea(d.bounds)) return false;
    const double x = value(w.left, -10, 1);
    const double y = value(w.top, -10, 1);
    const TRectD u{x, y, x + value(w.width, 120, 1), y + value(w.height, 120, 1)};
    const TRectD& b = d.bounds;
    r = TRectD{b.Left + u.Left * b.Width(), b.Top + u.Top * b.Height(), b.Left + u.Right * b.Width(),
               b.Top + u.Bottom * b.Height()};
  }
  return HasArea(r);
}

}  // namespace

bool ClipBounds(TDrawContext& ctx, const TClipPathElement& clip, const TDrawData& d, TRectD& deviceBounds,
                bool* rectangle) {
  const TClipRegion region = BuildClipRegion(ctx, clip, d);
  deviceBounds = region.bounds;
  if (rectangle) {
    *rectangle = false;
    if (region.parts.size() == 1 && region.parts[0].first.size() == 1) {
      TPathD p = region.parts[0].first[0];
      if (p.size() == 5 && p[4].X == p[0].X && p[4].Y == p[0].Y) p.pop_back();  // closed by its first point
      *rectangle = AxisAlignedCorners(p);
    }
  }
  return true;
}

bool ClipRectKeepsAll(const TRectD& clip, const TRect& area) noexcept {
  // Every pixel of the area is inside but for a sliver at an edge (a
  // rectangle written as 0 to 479.99999): its coverage gives full alpha.
  const double e = kKeptEdgeSliver;
  return clip.Left <= area.Left + e && clip.Top <= area.Top + e && clip.Right >= area.Right - e &&
         clip.Bottom >= area.Bottom - e;
}

void ApplyClip(TDrawContext& ctx, const TClipPathElement& clip, const TDrawData& d) {
  TClipRegion region = BuildClipRegion(ctx, clip, d);
  for (auto& part : region.parts) ctx.ToSurface(part.first);
  TRaster32& surface = ctx.Surface();
  EraseOutsideRegion(surface, region, surface.Bounds(), &ctx.RendererCache());
}

bool MaskBounds(TDrawContext& ctx, const TMaskElement& mask, const TDrawData& d, TRectD& deviceBounds) {
  deviceBounds = TRectD{};
  TRectD r;
  if (MaskUserRect(mask, d, ctx.userSpaceBounds, r)) {
    vec::ApplyMatrix(d.matrix, r);
    if (std::isfinite(r.Left) && std::isfinite(r.Top) && std::isfinite(r.Right) && std::isfinite(r.Bottom)) {
      deviceBounds = r;
    }
  }
  return true;
}

void ApplyMask(TDrawContext& ctx, const TMaskElement& mask, const TDrawData& d) {
  TRectD userRect;
  const TRect surfaceRect = ctx.SurfaceRect();
  if (!MaskUserRect(mask, d, ctx.userSpaceBounds, userRect)) {
    ctx.Surface().Clear();  // a mask that shows nothing hides everything
    return;
  }
  TDrawData md;
  MergeDrawData(md, mask);
  md.matrix = vec::IdentityMatrix;
  md.bounds = ctx.userSpaceBounds;
  if (mask.contentUnits == kObjectBoundingBox) {
    if (!HasArea(d.bounds)) {
      ctx.Surface().Clear();
      return;
    }
    md.matrix = BoxMatrix(d.bounds);
    md.bounds = UnitSquare();
  }
  vec::MultiplyMatrices(md.matrix, d.matrix);
  // The content, drawn on a layer over the element's own.
  if (!ctx.PushLayer(surfaceRect)) {
    ctx.Surface().Clear();
    return;
  }
  DrawChildren(ctx, mask, md);
  TRaster32 content = ctx.Surface();
  ctx.DiscardLayer();
  // Nothing shows outside the mask's own rectangle.
  TPathsD regionPath{vec::RectanglePath(userRect)};
  vec::ApplyMatrix(d.matrix, regionPath);
  ctx.ToSurface(regionPath);
  EraseOutsideClip(content, regionPath, TFillRule::frNonZero, content.Bounds(), &ctx.RendererCache());
  // Luminance times alpha becomes the alpha that multiplies the element.
  for (TColor32& px : content.Pixels()) {
    const unsigned lum = (((px >> 16) & 0xFF) * 54 + ((px >> 8) & 0xFF) * 183 + (px & 0xFF) * 19 + 128) >> 8;
    px = TColor32{raster::MulBytes(static_cast<std::uint8_t>(lum), raster::AlphaOf(px))} << 24 | 0xFFFFFFu;
  }
  TRaster32& surface = ctx.Surface();
  surface.CopyBlend(content, content.Bounds(), surface.Bounds(), raster::BlendAlphaMaskLine);
}

}  // namespace engine::svg
