#include <engine/vector/Stroke.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include <engine/vector/Rasterizer.h>
#include <engine/vector/Renderers.h>

namespace engine::vector {

namespace {

using raster::TColor32;
using raster::TRaster32;

constexpr double kTwoPi = 2 * std::numbers::pi;
// Upper bound of the points per full turn of round joins and caps, reached
// at a radius of about 50000 pixels (beyond any image); keeps absurd widths on
// long paths from producing outlines of billions of points.
constexpr double kMaxCircleSteps = 1000;
// Upper bound of the dash boundaries one path is cut at; a pattern that
// would cut more (lengths far below a pixel on a long path) stops there and
// the rest of the path is left undrawn.
constexpr int kMaxDashBoundaries = 1 << 17;

// Precomputed rotation for round joins and caps of one outline.
struct TRoundSteps {
  double sinA = 0;
  double cosA = 1;
  double stepsPerRadian = 0;
};

TRoundSteps MakeRoundSteps(double radius, bool negative) noexcept {
  const double steps = std::min(CircleStepCount(radius), kMaxCircleSteps);
  const double alpha = kTwoPi / steps;
  TRoundSteps result;
  result.sinA = negative ? -std::sin(alpha) : std::sin(alpha);
  result.cosA = std::cos(alpha);
  result.stepsPerRadian = steps / kTwoPi;
  return result;
}

double MiterThreshold(double miterLimit) noexcept {
  double m = miterLimit <= 0 ? kDefaultMiterLimit : miterLimit;
  // 1, the smallest limit there is, squares off every corner.
  if (m < 1) m = 1;
  return 2 / (m * m);
}

// Direction of travel of a segment from its unit normal (dy, -dx).
constexpr TPointD DirectionOf(const TPointD& n) noexcept { return {-n.Y, n.X}; }

// Adds v + r, then r rotated k - 1 times by the step angle, then v + last.
void AddArc(TPathD& out, const TPointD& v, TPointD r, double angle, const TRoundSteps& rs,
            const TPointD& last) {
  out.push_back(v + r);
  const double kd = std::ceil(std::abs(angle) * rs.stepsPerRadian);
  if (kd > 1) {
    const int k = static_cast<int>(std::min(kd, kMaxCircleSteps));
    for (int i = 1; i < k; ++i) {
      r = {r.X * rs.cosA - r.Y * rs.sinA, r.X * rs.sinA + r.Y * rs.cosA};
      out.push_back(v + r);
    }
  }
  out.push_back(v + last);
}

struct TJoinContext {
  TJoinStyle style = TJoinStyle::jsButt;
  double delta = 0;
  double threshold = 0.5;
  TRoundSteps round;
};

void AddSquareJoin(TPathD& out, const TPointD& v, const TPointD& prevPt, const TPointD& na,
                   const TPointD& nb, double delta) {
  const TPointD inDir = DirectionOf(na);
  const TPointD outDir = DirectionOf(nb);
  const TPointD u = AverageUnitVector(inDir, TPointD{-outDir.X, -outDir.Y});
  const TPointD p = v + u * std::abs(delta);
  const TPointD g = LineIntersection(prevPt + na * delta, v + na * delta, p, p + TPointD{-u.Y, u.X});
  if (!std::isfinite(g.X) || !std::isfinite(g.Y)) {
    out.push_back(v + na * delta);
    out.push_back(v + nb * delta);
    return;
  }
  out.push_back(g);
  out.push_back(ReflectPoint(g, p));
}

// The join at v between the incoming normal na and the outgoing normal nb.
void AddJoin(TPathD& out, const TPointD& v, const TPointD& prevPt, const TPointD& na,
             const TPointD& nb, const TJoinContext& ctx) {
  const double delta = ctx.delta;
  const double cross = std::clamp(CrossProduct(na, nb), -1.0, 1.0);
  const double dot = DotProduct(na, nb);
  if (dot > -0.999 && cross * delta < 0) {
    out.push_back(v + na * delta);
    out.push_back(v);
    out.push_back(v + nb * delta);
    return;
  }
  const auto miterPoint = [&] { return v + (na + nb) * (delta / (1 + dot)); };
  if (dot > 0.999 && ctx.style != TJoinStyle::jsRound) {
    out.push_back(miterPoint());
    return;
  }
  switch (ctx.style) {
    case TJoinStyle::jsMiter:
      // Past the miter limit the corner is cut along the line between the two
      // outer offset points (a bevel), as documents drawn with sharp corners expect.
      if (dot + 1 > ctx.threshold) {
        out.push_back(miterPoint());
      } else {
        out.push_back(v + na * delta);
        out.push_back(v + nb * delta);
      }
      break;
    case TJoinStyle::jsRound:
      AddArc(out, v, na * delta, std::atan2(cross, dot), ctx.round, nb * delta);
      break;
    case TJoinStyle::jsSquare:
      AddSquareJoin(out, v, prevPt, na, nb, delta);
      break;
    default:
      out.push_back(v + na * delta);
      out.push_back(v + nb * delta);
      break;
  }
}

void AddCap(TPathD& out, TEndCap cap, const TPointD& v, const TPointD& n, double delta,
            const TRoundSteps& rs) {
  const double half = std::abs(delta);
  switch (cap) {
    case TEndCap::ecSquare: {
      const TPointD b{n.Y, -n.X};
      const TPointD p = v + b * half;
      out.push_back(p - n * delta);
      out.push_back(p + n * delta);
      break;
    }
    case TEndCap::ecRound:
      AddArc(out, v, n * -delta, std::numbers::pi, rs, n * delta);
      break;
    default:
      out.push_back(v - n * half);
      out.push_back(v + n * half);
      break;
  }
}

// A circle of diameter lineWidth around pt (automatic step count).
TPathD DotPath(const TPointD& pt, double lineWidth) {
  const double half = lineWidth / 2;
  const TRectD rect{pt.X - half, pt.Y - half, pt.X + half, pt.Y + half};
  if (rect.IsEmpty()) return {};
  const double steps = std::min(CircleStepCount(rect.Width() + rect.Height()), kMaxCircleSteps);
  return EllipsePath(rect, static_cast<int>(std::nearbyint(steps)));
}

}  // namespace

TPathD OffsetClosedPath(std::span<const TPointD> path, std::span<const TPointD> normals, double delta,
                        TJoinStyle joinStyle, double miterLimit, double scale) {
  std::size_t len = std::min(path.size(), normals.size());
  while (len > 2 && PointsNear(path[len - 1], path[0], 0.001)) --len;
  if (len < 2 || !std::isfinite(delta)) return {};
  if (scale == 0) scale = 1;
  if (std::abs(delta) * scale < 1) joinStyle = TJoinStyle::jsButt;
  // Offsets are kept at least a quarter pixel wide at the drawing's scale.
  if (std::abs(delta) * scale < 0.25) delta = (delta < 0 ? -0.25 : 0.25) / scale;

  TJoinContext ctx;
  ctx.style = joinStyle;
  ctx.delta = delta;
  ctx.threshold = MiterThreshold(miterLimit);
  // Points per turn follow the offset's magnitude on both sides of the path.
  if (joinStyle == TJoinStyle::jsRound) ctx.round = MakeRoundSteps(std::abs(delta) * scale, delta < 0);

  TPathD result;
  result.reserve(len * 2 + 64);
  std::size_t prev = len - 1;
  for (std::size_t i = 0; i < len; ++i) {
    if (!PointsNear(path[i], path[prev], 0.01)) {
      AddJoin(result, path[i], path[prev], normals[prev], normals[i], ctx);
    }
    prev = i;
  }
  result.shrink_to_fit();
  return result;
}

TPathsD OutlineClosedPath(std::span<const TPointD> path, TJoinStyle joinStyle, double lineWidth,
                          double miterLimit, double scale) {
  const TPathD normals = ClosedPathNormals(path);
  const double half = lineWidth / 2;
  const TRectD bounds = PathBoundsD(path);
  TPathsD result;
  result.push_back(OffsetClosedPath(path, normals, half, joinStyle, miterLimit, scale));
  if (bounds.Width() > lineWidth && bounds.Height() > lineWidth) {
    result.push_back(ReversePath(OffsetClosedPath(path, normals, -half, joinStyle, miterLimit, scale)));
  }
  return result;
}

TPathD OutlineOpenPath(std::span<const TPointD> path, TJoinStyle joinStyle, TEndCap endCap,
                       double lineWidth, double miterLimit, double scale) {
  const TPathD p = RemoveNearPoints(path, false, 0.1);
  if (p.empty() || !(lineWidth > 0) || !std::isfinite(lineWidth)) return {};
  if (!(scale > 0)) scale = 1;
  const double half = lineWidth / 2;
  // A line without length shows only its caps: a dot for round ones, an
  // axis-aligned square for square ones, nothing for butt ones.
  if (p.size() == 1) {
    if (endCap == TEndCap::ecButt) return {};
    if (endCap == TEndCap::ecSquare) {
      return RectanglePath(p[0].X - half, p[0].Y - half, p[0].X + half, p[0].Y + half);
    }
    return DotPath(p[0], lineWidth);
  }

  if (half <= 1) {
    if (joinStyle == TJoinStyle::jsRound && half * scale <= 1) joinStyle = TJoinStyle::jsButt;
    if (endCap == TEndCap::ecRound && half * scale <= 1) endCap = TEndCap::ecSquare;
  } else if (joinStyle == TJoinStyle::jsAuto) {
    joinStyle = (endCap == TEndCap::ecRound && half * scale >= 5) ? TJoinStyle::jsRound
                                                                   : TJoinStyle::jsSquare;
  }

  TJoinContext ctx;
  ctx.style = joinStyle;
  ctx.delta = half;
  ctx.threshold = MiterThreshold(miterLimit);
  if (joinStyle == TJoinStyle::jsRound || endCap == TEndCap::ecRound) {
    ctx.round = MakeRoundSteps(half * scale, false);
  }

  TPathD normals = ClosedPathNormals(p);
  const std::size_t last = p.size() - 1;
  TPathD result;
  result.reserve(p.size() * 4 + 64);

  AddCap(result, endCap, p[0], normals[0], half, ctx.round);
  for (std::size_t i = 1; i < last; ++i) AddJoin(result, p[i], p[i - 1], normals[i - 1], normals[i], ctx);

  // Walking back, segment k runs from point k to point k - 1.
  for (std::size_t k = last; k >= 1; --k) normals[k] = TPointD{-normals[k - 1].X, -normals[k - 1].Y};
  normals[0] = normals[last];
  AddCap(result, endCap, p[last], normals[last], half, ctx.round);
  for (std::size_t i = last - 1; i >= 1; --i) AddJoin(result, p[i], p[i + 1], normals[i + 1], normals[i], ctx);

  result.shrink_to_fit();
  return result;
}

namespace {

TPathsD ScaledPaths(const TPathsD& paths, double factor) {
  TPathsD result = paths;
  for (TPathD& path : result) {
    for (TPointD& pt : path) pt = {pt.X * factor, pt.Y * factor};
  }
  return result;
}

}  // namespace

TPathsD OutlinePaths(const TPathsD& paths, double lineWidth, TJoinStyle joinStyle, TEndCap endCap,
                     double miterLimit, double scale) {
  TPathsD result;
  if (paths.empty()) return result;
  // The outline is built in pixels and scaled back: its distance thresholds
  // (near points, the shortest segment with a normal, the thinnest offset)
  // then hold at the drawn size, also in small coordinate spaces.
  constexpr double kMinScale = 1e-6;
  constexpr double kMaxScale = 1e6;
  if (scale != 1 && scale >= kMinScale && scale <= kMaxScale && std::isfinite(lineWidth)) {
    result = OutlinePaths(ScaledPaths(paths, scale), lineWidth * scale, joinStyle, endCap, miterLimit, 1);
    return ScaledPaths(result, 1 / scale);
  }
  if (joinStyle == TJoinStyle::jsAuto) {
    joinStyle = (endCap == TEndCap::ecButt || endCap == TEndCap::ecSquare) ? TJoinStyle::jsSquare
                                                                           : TJoinStyle::jsRound;
  }
  if (scale == 0) scale = 1;
  if (endCap != TEndCap::ecPolygon) {
    result.reserve(paths.size());
    for (const TPathD& path : paths) {
      result.push_back(OutlineOpenPath(path, joinStyle, endCap, lineWidth, miterLimit, scale));
    }
    return result;
  }
  if (!std::isfinite(lineWidth)) return result;
  for (const TPathD& path : paths) {
    if (path.size() == 1) {
      result.push_back(DotPath(path[0], lineWidth));
      continue;
    }
    TPathD cleaned = RemoveNearPoints(path, true, 0.1);
    if (cleaned.size() == 2) cleaned.push_back(cleaned[0]);
    for (TPathD& outline : OutlineClosedPath(cleaned, joinStyle, lineWidth, miterLimit, scale)) {
      result.push_back(std::move(outline));
    }
  }
  return result;
}

TPathsD DashPath(std::span<const TPointD> path, bool isClosed, std::span<const double> pattern,
                 double* phase) {
  TPathsD result;
  if (path.size() < 2 || pattern.empty()) return result;
  // Negative lengths would walk backwards; they count as 0. A pattern without
  // any length cuts nothing.
  std::vector<double> lengths(pattern.begin(), pattern.end());
  double total = 0;
  for (double& v : lengths) {
    if (!(v > 0)) v = 0;
    total += v;
  }
  if (!(total > 0) || !std::isfinite(total)) return result;

  TPathD p(path.begin(), path.end());
  if (isClosed && !PointsEqual(p.back(), p.front())) p.push_back(p.front());
  const TPathD dir = SegmentUnitVectors(p);
  if (dir.empty() || (dir[0].X == 0 && dir[0].Y == 0)) return result;

  double start = (phase != nullptr && std::isfinite(*phase)) ? *phase : 0;
  // Far-off phases are first brought near the pattern (their exact fraction is lost anyway).
  if (std::abs(start) > 1e6 * total) start = std::fmod(start, total);
  if (start < 0) {
    while (start < 0) start += total;
  } else {
    while (start > total) start -= total;
  }
  const std::size_t count = lengths.size();
  std::size_t idx = 0;
  bool drawing = true;
  while (lengths[idx] <= start) {
    drawing = !drawing;
    start -= lengths[idx];
    idx = (idx + 1) % count;
  }
  double remaining = lengths[idx] - start;

  TPathD piece{p[0]};
  const auto closePiece = [&] {
    if (piece.size() >= 2) result.push_back(std::move(piece));
    piece.clear();
  };
  int boundaries = 0;
  TPointD cur = p[0];
  for (std::size_t i = 0; i + 1 < p.size() && boundaries < kMaxDashBoundaries; ++i) {
    const TPointD& next = p[i + 1];
    double len = std::hypot(next.X - cur.X, next.Y - cur.Y);
    while (true) {
      if (len < remaining) {
        if (drawing) piece.push_back(next);
        remaining -= len;
        cur = next;
        break;
      }
      if (++boundaries > kMaxDashBoundaries) break;
      const TPointD b = cur + dir[i] * remaining;
      if (drawing) piece.push_back(b);
      drawing = !drawing;
      closePiece();
      idx = (idx + 1) % count;
      len -= remaining;
      remaining = lengths[idx];
      cur = b;
      piece.push_back(b);
    }
  }
  closePiece();

  if (phase != nullptr) {
    double reached = 0;
    for (std::size_t k = 0; k < idx; ++k) reached += lengths[k];
    *phase = reached + (lengths[idx] - remaining);
  }
  return result;
}

void StrokePaths(TRaster32& image, const TPathsD& paths, double lineWidth, TCustomRenderer* renderer,
                 TJoinStyle joinStyle, TEndCap endCap, double miterLimit) {
  if (paths.empty() || renderer == nullptr) return;
  if (lineWidth < 0.5) lineWidth = 0.5;
  const TPathsD outline = OutlinePaths(paths, lineWidth, joinStyle, endCap, miterLimit, 1);
  Rasterize(image, outline, image.Bounds(), *renderer, TFillRule::frNonZero);
}

void ShowZeroDashes(std::span<double> pattern, double tiny) noexcept {
  const std::size_t n = pattern.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (pattern[i] > 0) continue;
    pattern[i] = tiny;
    double& next = pattern[(i + 1) % n];
    if (next > 2 * tiny) next -= tiny;
  }
}

void StrokeDashedPath(TRaster32& image, std::span<const TPointD> path, std::span<double> pattern,
                      TCustomRendererCache* cache, TJoinStyle joinStyle, TEndCap endCap,
                      TColor32 color, double lineWidth, double& phase) {
  if (lineWidth < 0.5) lineWidth = 0.5;
  if (path.empty()) return;
  // Device units: a thousandth of a pixel.
  ShowZeroDashes(pattern, 1e-3);
  const TPathsD dashes = DashPath(path, endCap == TEndCap::ecPolygon, pattern, &phase);
  if (dashes.empty()) return;

  TEndCap cap = endCap;
  switch (joinStyle) {
    case TJoinStyle::jsAuto:
      joinStyle = endCap == TEndCap::ecRound ? TJoinStyle::jsRound : TJoinStyle::jsSquare;
      break;
    case TJoinStyle::jsButt: cap = TEndCap::ecButt; break;
    case TJoinStyle::jsRound: cap = TEndCap::ecRound; break;
    default: cap = TEndCap::ecSquare; break;
  }
  const TPathsD outline = OutlinePaths(dashes, lineWidth, joinStyle, cap, 0, 1);
  if (cache != nullptr) {
    Rasterize(image, outline, image.Bounds(), cache->GetColorRenderer(color), TFillRule::frNonZero);
  } else {
    TColorRenderer renderer(color);
    Rasterize(image, outline, image.Bounds(), renderer, TFillRule::frNonZero);
  }
}

void StrokeDashedPaths(TRaster32& image, const TPathsD& paths, std::span<double> pattern,
                       TCustomRendererCache* cache, TJoinStyle joinStyle, TEndCap endCap,
                       TColor32 color, double lineWidth, double& phase) {
  for (const TPathD& path : paths) {
    StrokeDashedPath(image, path, pattern, cache, joinStyle, endCap, color, lineWidth, phase);
  }
}

}  // namespace engine::vector
