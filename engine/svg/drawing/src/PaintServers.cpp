// Gradients and patterns: each works in its own paint space, which its units
// (the user space of the painted shape, or the shape's bounding box as the
// unit square) and its own transform map onto the shape's user space; the
// shape's matrix takes it on to the device. The renderers map every device
// pixel centre back into that space.

#include <engine/svg/PaintServers.h>

#include <algorithm>
#include <cmath>

#include <engine/svg/Drawing.h>
#include <engine/svg/NameHash.h>
#include <engine/svg/SvgReader.h>
#include <engine/vector/MappedRenderers.h>
#include <engine/vector/Matrix.h>

namespace engine::svg {

namespace vec = engine::vector;

namespace {

// Patterns drawn inside the tiles of patterns nest at most this deep.
constexpr int kMaxPatternNesting = 8;
// Largest tile side and tile area (pixels) a pattern renders; finer tiles
// are rendered at a lower resolution and stretched. Nested tiles live at
// once: at most kMaxPatternNesting times 16 MiB.
constexpr int kMaxPatternTileSide = 4096;
constexpr double kMaxPatternTileArea = 2048.0 * 2048.0;

constexpr std::uint32_t kUserSpaceOnUse = NameHash("userSpaceOnUse");
constexpr std::uint32_t kObjectBoundingBox = NameHash("objectBoundingBox");

TValue Percent(double v) noexcept {
  TValue r;
  r.SetValue(v, TUnitType::utPercent);
  return r;
}

// One coordinate of a paint server. In bounding-box units a fraction of the
// unit square (percentages of 1); in user space user units, percentages of
// the viewport side `side`, em and ex of the font size.
double Coord(const TValue& given, const TValue& fallback, bool userSpace, double side,
             double fontSize) noexcept {
  const TValue& v = given.IsValid() ? given : fallback;
  if (!userSpace) return v.GetValue(1, 0);
  return v.GetValue(v.HasFontUnits() ? fontSize : side, 0);
}

// The unit square onto the bounds: false when the bounds have no area (a
// paint in bounding-box units then paints nothing).
bool BoundingBoxMatrix(const TRectD& b, TMatrixD& m) noexcept {
  if (!(b.Width() > 0) || !(b.Height() > 0)) return false;
  m = vec::MakeMatrix(b.Width(), 0, 0, b.Height(), b.Left, b.Top);
  return true;
}

bool Finite(const TMatrixD& m) noexcept {
  for (const auto& row : m.m) {
    for (const double v : row) {
      if (!std::isfinite(v)) return false;
    }
  }
  return true;
}

// Paint space onto the device: own transform, then the bounding box (when in
// bounding-box units), then the shape's matrix.
bool PaintToDevice(const TFillElement& server, bool userSpace, const TPaintRequest& request, TMatrixD& m) {
  m = server.fDrawData.matrix;
  if (!userSpace) {
    TMatrixD box;
    if (!BoundingBoxMatrix(request.drawData.bounds, box)) return false;
    vec::MultiplyMatrices(m, box);
  }
  vec::MultiplyMatrices(m, request.surfaceMatrix);
  return Finite(m);
}

// The stops between the renderer's ends (whose colours SetParameters took
// from the first and the last stop).
void InsertStops(vec::TCustomGradientRenderer& r, const std::vector<TSvgColorStop>& stops) {
  if (stops.size() == 1) return;
  for (std::size_t i = 0; i < stops.size(); ++i) {
    const bool inner = i > 0 && i + 1 < stops.size();
    if (inner || (i == 0 && stops[i].offset > 0) || (i + 1 == stops.size() && stops[i].offset < 1)) {
      r.InsertColorStop(stops[i].offset, stops[i].color);
    }
  }
}

// A gradient's coordinates for one shape, and its space on the device.
struct TGradientSpace {
  bool userSpace = false;
  TRectD viewport;
  double fontSize = 0;
  TMatrixD toDevice;

  // False when the gradient cannot paint this shape.
  bool Prepare(const TGradientElement& g, const TPaintRequest& request, const TDrawContext& ctx) {
    userSpace = g.units == kUserSpaceOnUse;
    viewport = ctx.userSpaceBounds;
    fontSize = request.drawData.fontInfo.size.value_or(0);
    return PaintToDevice(g, userSpace, request, toDevice);
  }
  // A point with fallbacks in per cent for coordinates not given.
  TPointD Point(const TValuePt& v, double fallbackX, double fallbackY) const noexcept {
    return {Coord(v.X, Percent(fallbackX), userSpace, viewport.Width(), fontSize),
            Coord(v.Y, Percent(fallbackY), userSpace, viewport.Height(), fontSize)};
  }
  // A length measured along neither axis (against the viewport's normalized diagonal).
  double Length(const TValue& v, double fallback) const noexcept {
    const double diagonal = std::hypot(viewport.Width(), viewport.Height()) / std::sqrt(2.0);
    return Coord(v, Percent(fallback), userSpace, diagonal, fontSize);
  }
};

vec::TCustomGradientRenderer* LinearRenderer(const TLinGradElement& g, const TPaintRequest& request,
                                             TDrawContext& ctx) {
  vec::TMappedLinearGradientRenderer& r = ctx.LinearGradient();
  TGradientSpace space;
  if (!space.Prepare(g, request, ctx)) return nullptr;
  const TPointD s = space.Point(g.startPt, 0, 0);
  const TPointD e = space.Point(g.endPt, 100, 0);
  r.SetParameters(g.stops.front().color, g.stops.back().color, g.spreadMethod);
  InsertStops(r, g.stops);
  if (!r.SetGeometry(s, e, space.toDevice)) return nullptr;
  return &r;
}

vec::TCustomGradientRenderer* RadialRenderer(const TRadGradElement& g, const TPaintRequest& request,
                                             TDrawContext& ctx) {
  vec::TMappedRadialGradientRenderer& r = ctx.RadialGradient();
  TGradientSpace space;
  if (!space.Prepare(g, request, ctx)) return nullptr;
  const TPointD c = space.Point(g.C, 50, 50);
  const double radius = space.Length(g.radius.X, 50);
  if (radius < 0) return nullptr;
  const TPointD given = space.Point(g.F, 50, 50);
  const TPointD f{g.F.X.IsValid() ? given.X : c.X, g.F.Y.IsValid() ? given.Y : c.Y};
  r.SetParameters(g.stops.front().color, g.stops.back().color, g.spreadMethod);
  InsertStops(r, g.stops);
  if (!r.SetGeometry(c, radius, f, space.toDevice)) return nullptr;
  return &r;
}

// Pattern: the tile (x, y, width, height) in pattern space, its content
// drawn with the tile's top-left corner as origin (through the viewBox, or
// in bounding-box units when the content says so), repeated over the plane
// that the pattern transform and the shape's matrix map onto the device.
vec::TMappedImageRenderer* PatternRenderer(const TPatternElement& p, const TPaintRequest& request,
                                           TDrawContext& ctx) {
  const bool userSpace = p.units == kUserSpaceOnUse;
  const TRectD& box = request.drawData.bounds;
  const TRectD& vp = ctx.userSpaceBounds;
  const double font = request.drawData.fontInfo.size.value_or(0);
  const TRectWH& vb = p.pattBoxWH;
  const bool hasViewBox = vb.Width > 0 && vb.Height > 0;
  const TValueRecWH& rw = p.elRectWH;
  double x = Coord(rw.left, Percent(0), userSpace, vp.Width(), font);
  double y = Coord(rw.top, Percent(0), userSpace, vp.Height(), font);
  double w = 0, h = 0;
  if (rw.width.IsValid() && rw.height.IsValid()) {
    w = Coord(rw.width, Percent(0), userSpace, vp.Width(), font);
    h = Coord(rw.height, Percent(0), userSpace, vp.Height(), font);
  } else if (hasViewBox) {
    w = vb.Width;  // without a size, the viewBox gives it in user units
    h = vb.Height;
    if (!userSpace) {
      w /= box.Width();
      h /= box.Height();
    }
  }
  if (!userSpace) {
    if (!(box.Width() > 0) || !(box.Height() > 0)) return nullptr;
    x = box.Left + x * box.Width();
    y = box.Top + y * box.Height();
    w *= box.Width();
    h *= box.Height();
  }
  if (!(w > 0) || !(h > 0) || !std::isfinite(w * h) || !std::isfinite(x + y)) return nullptr;

  TMatrixD toDevice = p.fDrawData.matrix;
  vec::MultiplyMatrices(toDevice, request.surfaceMatrix);
  if (!Finite(toDevice)) return nullptr;
  double sx = 0, sy = 0;
  vec::ScaleOfMatrix(toDevice, sx, sy);
  double tw = std::max(1.0, std::nearbyint(w * sx));
  double th = std::max(1.0, std::nearbyint(h * sy));
  const double shrink = std::min({1.0, kMaxPatternTileSide / tw, kMaxPatternTileSide / th,
                                  std::sqrt(kMaxPatternTileArea / (tw * th))});
  tw = std::max(1.0, std::floor(tw * shrink));
  th = std::max(1.0, std::floor(th * shrink));
  if (!std::isfinite(tw) || !std::isfinite(th)) return nullptr;

  // Content onto the tile's pixels.
  TMatrixD content = vec::IdentityMatrix;
  TRectD contentBounds = vp;
  if (hasViewBox) {
    const double s = std::min(w / vb.Width, h / vb.Height);
    content = vec::MakeMatrix(s, 0, 0, s, (w - vb.Width * s) / 2 - vb.Left * s,
                              (h - vb.Height * s) / 2 - vb.Top * s);
    contentBounds = vec::RectD(vb);
  } else if (p.contentUnits == kObjectBoundingBox) {
    if (!(box.Width() > 0) || !(box.Height() > 0)) return nullptr;
    content = vec::MakeMatrix(box.Width(), 0, 0, box.Height(), 0, 0);
    contentBounds = TRectD{0, 0, 1, 1};
  }
  vec::MultiplyMatrices(content, vec::MakeMatrix(tw / w, 0, 0, th / h, 0, 0));

  if (ctx.patternNesting >= kMaxPatternNesting) return nullptr;
  // The tile is a drawing of its own, within what is left of this one's
  // point budget.
  TRaster32 tile(static_cast<int>(tw), static_cast<int>(th));
  {
    TDrawContext tileCtx(ctx.Reader(), tile, ctx.Warnings());
    tileCtx.userSpaceBounds = ctx.userSpaceBounds;
    tileCtx.patternNesting = ctx.patternNesting + 1;
    tileCtx.TakeDrawPoints(kMaxDrawPoints - ctx.DrawPointsLeft());
    tileCtx.TakeLayerPixels(ctx.LayerPixels());
    TDrawData cd;
    MergeDrawData(cd, p);
    cd.matrix = content;
    cd.bounds = contentBounds;
    DrawChildren(tileCtx, *p.contentSource, cd);
    ctx.TakeDrawPoints(ctx.DrawPointsLeft() - tileCtx.DrawPointsLeft());
    ctx.TakeLayerPixels(tileCtx.LayerPixels() - ctx.LayerPixels());
  }

  // Tile pixels onto pattern space, then onto the device.
  TMatrixD tileToDevice = vec::MakeMatrix(w / tw, 0, 0, h / th, x, y);
  vec::MultiplyMatrices(tileToDevice, toDevice);
  vec::TMappedImageRenderer& r = ctx.Pattern();
  if (!r.SetTile(std::move(tile), tileToDevice)) return nullptr;
  return &r;
}

// Fill or stroke opacity as the alpha it multiplies the paint by.
std::uint8_t PaintAlpha(const TPaintRequest& request) noexcept {
  const double opacity =
      (request.stroke ? request.drawData.strokeOpacity : request.drawData.fillOpacity).value_or(1);
  return opacity >= 0 && opacity < 1 ? static_cast<std::uint8_t>(std::nearbyint(opacity * 255)) : 255;
}

class TGradientServer : public IPaintServer {
public:
  vec::TCustomRenderer* Renderer(TDrawContext& ctx, const TFillElement& server,
                                 const TPaintRequest& request) const override {
    const auto& g = static_cast<const TGradientElement&>(server);
    const std::uint8_t alpha = PaintAlpha(request);
    if (g.stops.empty() || alpha == 0) return nullptr;
    vec::TCustomGradientRenderer* r = nullptr;
    if (auto* lin = dynamic_cast<const TLinGradElement*>(&g)) r = LinearRenderer(*lin, request, ctx);
    if (auto* rad = dynamic_cast<const TRadGradElement*>(&g)) r = RadialRenderer(*rad, request, ctx);
    if (r && alpha < 255) r->ScaleAlpha(alpha);
    return r;
  }
};

class TPatternServer : public IPaintServer {
public:
  vec::TCustomRenderer* Renderer(TDrawContext& ctx, const TFillElement& server,
                                 const TPaintRequest& request) const override {
    const std::uint8_t alpha = PaintAlpha(request);
    if (alpha == 0) return nullptr;
    vec::TMappedImageRenderer* r = PatternRenderer(static_cast<const TPatternElement&>(server), request, ctx);
    if (r) r->SetOpacity(alpha);
    return r;
  }
};

}  // namespace

const IPaintServer* PaintServerOf(const TFillElement& server) {
  static const TGradientServer gradient;
  static const TPatternServer pattern;
  if (dynamic_cast<const TGradientElement*>(&server)) return &gradient;
  if (dynamic_cast<const TPatternElement*>(&server)) return &pattern;
  return nullptr;
}

}  // namespace engine::svg
