#include <engine/vector/Rasterizer.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <engine/vector/Renderers.h>

namespace engine::vector {

namespace {

using raster::TColor32;
using raster::TRaster32;

// Coordinates are clamped to this magnitude (and paths with non-finite
// coordinates dropped) so that every row and column index fits in 32 bits.
constexpr double kCoordLimit = 1e9;

// Fragments stored at once (16 MiB). Larger fills are processed in bands of
// rows, each band re-walking the edges, so memory stays bounded and the store
// stays small enough for the allocator to reuse it without fresh pages.
constexpr std::int64_t kMaxFragmentsPerPass = std::int64_t{1} << 19;
// Up to this many bands, an edge starting below a band is walked up to it row
// by row, so that banding gives exactly the single-pass result; beyond it (only
// hostile fills) the walk jumps straight to the band.
constexpr std::int64_t kMaxExactBands = 16;

struct TScanLine {
  std::int32_t Y = 0;
  std::int32_t minX = 0;
  std::int32_t maxX = 0;
  std::int32_t fragCnt = 0;
  std::int32_t fragOffset = -1;  // into the fragment store of the current pass
  std::int32_t fragCap = 0;      // fragments the counting pass reserved for the row
};

// The part of one edge inside one row.
struct TEdgeFragment {
  double botX;  // x where the fragment leaves the row at its lower end
  double topX;  // x at its upper end
  double dy;    // vertical extent inside the row, 0 < dy <= 1
  double dydx;  // signed slope; positive for an edge running upwards on screen
};

inline std::int32_t Trunc(double v) noexcept { return static_cast<std::int32_t>(v); }

// The fragment store of the last fill on this thread, kept for the next one:
// large stores would otherwise come as fresh pages from the system on every
// fill. A fill takes it over for its duration (a fill started from inside a
// renderer finds none and allocates its own).
struct TFragmentStore {
  std::unique_ptr<TEdgeFragment[]> data;
  std::size_t capacity = 0;
};
thread_local TFragmentStore tlSpareStore;

// The state of one rasterization in working-rectangle coordinates.
class TRasterizer {
public:
  TRasterizer(int width, int height)
      : fW(width), fH(height), fScanlines(std::size_t(height) + 1), fStore(std::move(tlSpareStore)) {
    tlSpareStore.capacity = 0;
  }
  ~TRasterizer() {
    // At most one pass's worth (16 MiB) stays allocated between fills.
    if (fStore.capacity > tlSpareStore.capacity && fStore.capacity <= std::size_t(kMaxFragmentsPerPass)) {
      tlSpareStore = std::move(fStore);
    }
  }
  TRasterizer(const TRasterizer&) = delete;
  TRasterizer& operator=(const TRasterizer&) = delete;

  // Counts fragments per row (an upper bound) with a difference array.
  void CountEdges(const TPathsD& paths) {
    std::vector<std::int64_t> delta(std::size_t(fH) + 1, 0);
    for (const TPathD& path : paths) {
      if (path.size() < 3) continue;
      const TPointD* prev = &path.back();
      for (const TPointD& pt : path) {
        const std::int32_t yA = Trunc(prev->Y);
        const std::int32_t yB = Trunc(pt.Y);
        prev = &pt;
        const std::int32_t lo = std::min(yA, yB);
        const std::int32_t hi = std::max(yA, yB);
        if (hi < 0 || lo > fH) continue;
        ++delta[std::size_t(std::min(hi, fH))];
        if (lo > 0) --delta[std::size_t(lo - 1)];
      }
    }
    std::int64_t sum = 0;
    std::int64_t total = 0;
    fRowCounts.assign(std::size_t(fH) + 1, 0);
    for (int y = fH; y >= 0; --y) {
      sum += delta[std::size_t(y)];
      fRowCounts[std::size_t(y)] = sum < 1 ? 0 : sum;
      total += fRowCounts[std::size_t(y)];
    }
    fExactResume = total <= kMaxFragmentsPerPass * kMaxExactBands;
    for (int y = 0; y <= fH; ++y) {
      TScanLine& sl = fScanlines[std::size_t(y)];
      sl.Y = y;
      sl.minX = fW - 1;
      sl.maxX = 0;
    }
  }

  // Reserves the fragment store for rows band0 .. band1; returns the last row
  // of the band that starts at band0.
  int BeginBand(int band0) {
    std::int64_t total = 0;
    int y = band0;
    for (; y <= fH; ++y) {
      const std::int64_t n = fRowCounts[std::size_t(y)];
      if (total > 0 && total + n > kMaxFragmentsPerPass) break;
      total += n;
    }
    const int band1 = y - 1;
    std::int64_t offset = 0;
    for (int r = band0; r <= band1; ++r) {
      TScanLine& sl = fScanlines[std::size_t(r)];
      const std::int64_t n = fRowCounts[std::size_t(r)];
      sl.fragCnt = 0;
      // A single row with more fragments than fit in 31 bits keeps as many as do.
      sl.fragCap = std::int32_t(std::min<std::int64_t>(n, std::numeric_limits<std::int32_t>::max()));
      sl.fragOffset = n > 0 ? std::int32_t(std::min<std::int64_t>(offset, std::numeric_limits<std::int32_t>::max())) : -1;
      offset += sl.fragCap;
    }
    // Every slot is written before it is read: no need to clear the store.
    const std::size_t needed = std::size_t(std::min<std::int64_t>(offset, std::numeric_limits<std::int32_t>::max()));
    if (needed > fStore.capacity) {
      fStore.data.reset();
      fStore.data = std::make_unique_for_overwrite<TEdgeFragment[]>(needed);
      fStore.capacity = needed;
    }
    fBand0 = band0;
    fBand1 = band1;
    return band1;
  }

  void SplitEdges(const TPathsD& paths) {
    for (const TPathD& path : paths) {
      if (path.size() < 3) continue;
      const TPointD* prev = &path.back();
      for (const TPointD& pt : path) {
        SplitEdge(*prev, pt);
        prev = &pt;
      }
    }
  }

  const TScanLine& Scanline(int y) const noexcept { return fScanlines[std::size_t(y)]; }

  // Deposits the row's fragments into the cells and widens its column range.
  void DepositRow(int y, double* cells) noexcept {
    TScanLine& sl = fScanlines[std::size_t(y)];
    const TEdgeFragment* frag = fStore.data.get() + sl.fragOffset;
    for (int i = 0; i < sl.fragCnt; ++i, ++frag) {
      double xL = std::min(frag->botX, frag->topX);
      const double xR = std::max(frag->botX, frag->topX);
      double h = frag->dydx < 0 ? -frag->dy : frag->dy;
      if (xL < 0) {
        // The part left of the image covers column 0 completely: its height
        // goes into cell 0 whole, and the rest is deposited from x = 0 on.
        if (xR <= 0) {
          sl.minX = 0;
          cells[0] += h;
          continue;
        }
        const double leftHeight = h * (-xL / (xR - xL));
        cells[0] += leftHeight;
        h -= leftHeight;
        xL = 0;
      }
      const std::int32_t iL = std::min(Trunc(xL), fW);
      const std::int32_t iR = std::min(Trunc(xR), fW);
      sl.minX = std::min(sl.minX, iL);
      sl.maxX = std::max(sl.maxX, iR);
      if (iL == iR) {
        const double m = (xL + xR) / 2 - iL;
        cells[iL] += (1 - m) * h;
        cells[iL + 1] += m * h;
        continue;
      }
      const double s = frag->dydx;
      const double f = iL + 1 - xL;
      const double a = s * f;
      const double t = f * a / 2;
      cells[iL] += t;
      double carry = a - t;
      const double halfS = s / 2;
      for (std::int32_t k = iL + 1; k < iR; ++k) {
        cells[k] += carry + halfS;
        carry = halfS;
      }
      const double e = xR - iR;
      cells[iR] += carry + (1 - e / 2) * e * s;
      cells[iR + 1] += (e / 2) * e * s;
    }
  }

private:
  void MarkRightBorder(double yFrom, double yTo) noexcept {
    const std::int32_t r0 = std::max(0, Trunc(std::max(yFrom, -1.0)));
    const std::int32_t r1 = std::min(fH, Trunc(std::min(yTo, fH + 1.0)));
    for (std::int32_t r = r0; r <= r1; ++r) fScanlines[std::size_t(r)].maxX = fW;
  }

  void Store(std::int32_t row, double botX, double topX, double dy, double dydx) noexcept {
    if (row < fBand0 || row > fBand1) return;
    TScanLine& sl = fScanlines[std::size_t(row)];
    if (sl.fragCnt >= sl.fragCap) return;  // never for a consistent count; guards the store
    fStore.data[std::size_t(sl.fragOffset) + std::size_t(sl.fragCnt)] = {botX, topX, dy, dydx};
    ++sl.fragCnt;
  }

  void SplitEdge(const TPointD& p, const TPointD& q) noexcept {
    const double d = p.Y - q.Y;
    if (std::abs(d) < 0.0001) return;
    TPointD bot = d > 0 ? p : q;  // larger y
    TPointD top = d > 0 ? q : p;
    const double w = fW;
    const double h = fH;
    if (top.Y >= h || bot.Y <= 0) return;

    double xPerUp = 0;
    double dydx;
    const double adx = std::abs(q.X - p.X);
    if (adx >= 1e-6) {
      xPerUp = (q.X - p.X) / d;
      dydx = d / adx;
    } else {
      dydx = d > 0 ? 1 : -1;
      // One x for the whole edge, so that no fragment of a vertical edge
      // straddles a column border by rounding noise and loses its area.
      top.X = bot.X;
      if (bot.X > w) {
        MarkRightBorder(top.Y, bot.Y);
        return;
      }
    }

    // Right border (nothing is cut at the left: parts left of 0 deposit at column 0).
    const double slope = std::abs(dydx);
    if (bot.X < w && top.X > w) {
      const double yW = top.Y + slope * (top.X - w);
      MarkRightBorder(top.Y, yW);
      if (yW > h) return;
      top = {w, yW};
    } else if (bot.X >= w && top.X >= w) {
      MarkRightBorder(top.Y, bot.Y);
      return;
    } else if (bot.X >= w && top.X < w) {
      const double yW = bot.Y - slope * (bot.X - w);
      MarkRightBorder(yW, bot.Y);
      if (yW <= 0) return;
      bot = {w, yW};
    }

    if (bot.Y > h) {
      bot = {bot.X + (bot.Y - h) * xPerUp, h};
      if (bot.X > w) return;
    }
    if (top.Y < 0) {
      top = {top.X + top.Y * xPerUp, 0};
      if (top.X > w) return;
    }

    std::int32_t r = Trunc(bot.Y);
    if (r == bot.Y) --r;
    const std::int32_t rTop = std::min(Trunc(top.Y), r);
    if (r < fBand0 || rTop > fBand1) return;

    if (top.Y >= r) {
      Store(r, bot.X, top.X, bot.Y - top.Y, dydx);
      return;
    }
    double x;
    std::int32_t k;
    if (r <= fBand1 || fExactResume) {
      x = bot.X + (bot.Y - r) * xPerUp;
      Store(r, bot.X, x, bot.Y - r, dydx);
      k = r - 1;
    } else {
      // Starts below the band: resume at the band's last row.
      k = fBand1;
      x = bot.X + (bot.Y - (fBand1 + 1)) * xPerUp;
    }
    for (; k > top.Y; --k) {
      if (k < fBand0) return;
      const double next = x + xPerUp;
      Store(k, x, next, 1, dydx);
      x = next;
    }
    Store(k, x, top.X, (k + 1) - top.Y, dydx);
  }

  int fW;
  int fH;
  std::vector<TScanLine> fScanlines;
  std::vector<std::int64_t> fRowCounts;
  TFragmentStore fStore;
  int fBand0 = 0;
  int fBand1 = -1;
  bool fExactResume = true;
};

template <std::uint8_t (*AlphaFn)(double)>
void AlphaRow(double* cells, std::uint8_t* alpha, int x0, int x1) noexcept {
  double sum = 0;
  std::uint8_t a = 0;
  for (int x = x0; x <= x1;) {
    const double c = cells[x];
    if (c != 0) {
      sum += c;
      cells[x] = 0;
      a = AlphaFn(sum);
      alpha[x++] = a;
      continue;
    }
    // Between edges the coverage stays: one fill for the run of empty cells.
    int end = x + 1;
    while (end <= x1 && cells[end] == 0) ++end;
    std::memset(alpha + x, a, std::size_t(end - x));
    x = end;
  }
}

using TAlphaRowProc = void (*)(double*, std::uint8_t*, int, int);

// Copies the paths into working coordinates: moved by (-dx, -dy), paths with
// non-finite coordinates left out, huge coordinates clamped.
TPathsD WorkingPaths(const TPathsD& paths, double dx, double dy) {
  TPathsD result;
  result.reserve(paths.size());
  for (const TPathD& path : paths) {
    if (path.size() < 3) continue;
    TPathD moved;
    moved.reserve(path.size());
    bool finite = true;
    for (const TPointD& pt : path) {
      if (!std::isfinite(pt.X) || !std::isfinite(pt.Y)) {
        finite = false;
        break;
      }
      moved.push_back({std::clamp(pt.X, -kCoordLimit, kCoordLimit) - dx,
                       std::clamp(pt.Y, -kCoordLimit, kCoordLimit) - dy});
    }
    if (finite) result.push_back(std::move(moved));
  }
  return result;
}

// Integer bounds of every finite point (outward rounding); empty when none.
TRect FinitePathBounds(const TPathsD& paths) noexcept {
  TRectD b{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
           -std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()};
  for (const TPathD& path : paths) {
    if (path.size() < 3) continue;
    for (const TPointD& pt : path) {
      if (!std::isfinite(pt.X) || !std::isfinite(pt.Y)) continue;
      const double x = std::clamp(pt.X, -kCoordLimit, kCoordLimit);
      const double y = std::clamp(pt.Y, -kCoordLimit, kCoordLimit);
      b.Left = std::min(b.Left, x);
      b.Top = std::min(b.Top, y);
      b.Right = std::max(b.Right, x);
      b.Bottom = std::max(b.Bottom, y);
    }
  }
  if (b.Right < b.Left) return {};
  return RectDToRect(b);
}

TRect Intersect(const TRect& a, const TRect& b) noexcept {
  return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
}

}  // namespace

std::uint8_t AlphaEvenOdd(double sum) noexcept {
  const double t = std::abs(sum) * 1275;
  if (!(t < 9e18)) return 0;
  const std::int64_t v = static_cast<std::int64_t>(t) % 2550;
  const std::int64_t a = v < 1276 ? v >> 2 : (2550 - v) >> 2;
  return static_cast<std::uint8_t>(std::min<std::int64_t>(a, 255));
}

std::uint8_t AlphaNonZero(double sum) noexcept {
  const double t = std::abs(sum) * 318;
  return t < 255 ? static_cast<std::uint8_t>(t) : 255;
}

std::uint8_t AlphaPositive(double sum) noexcept {
  if (!(sum < -0.002)) return 0;
  const double t = -sum * 318;
  return t < 255 ? static_cast<std::uint8_t>(t) : 255;
}

std::uint8_t AlphaNegative(double sum) noexcept {
  if (!(sum > 0.002)) return 0;
  const double t = sum * 318;
  return t < 255 ? static_cast<std::uint8_t>(t) : 255;
}

void Rasterize(TRaster32& image, const TPathsD& paths, const TRect& clipRect,
               TCustomRenderer& renderer, TFillRule fillRule) {
  if (!renderer.BeginRender(image)) return;
  renderer.SetRenderClip(clipRect);
  const bool skip = renderer.WantsSkipped();

  TAlphaRowProc alphaRow = nullptr;
  switch (fillRule) {
    case TFillRule::frEvenOdd: alphaRow = AlphaRow<AlphaEvenOdd>; break;
    case TFillRule::frNonZero: alphaRow = AlphaRow<AlphaNonZero>; break;
    case TFillRule::frPositive: alphaRow = AlphaRow<AlphaPositive>; break;
    case TFillRule::frNegative: alphaRow = AlphaRow<AlphaNegative>; break;
  }

  // Spans are painted only inside the image, whatever the clip rectangle says.
  const TRect r = Intersect(Intersect(clipRect, image.Bounds()), FinitePathBounds(paths));
  if (r.IsEmpty() || alphaRow == nullptr) {
    if (skip) renderer.RenderSkipped(clipRect);
    renderer.NotifyChange();
    return;
  }

  const TPathsD work = WorkingPaths(paths, r.Left, r.Top);
  const int w = r.Width();
  const int h = r.Height();
  std::vector<std::uint8_t> alpha(std::size_t(w), 0);
  std::vector<double> cells(std::size_t(w) + 2, 0.0);
  TRasterizer rasterizer(w, h);
  rasterizer.CountEdges(work);

  if (skip && clipRect.Top < r.Top) {
    renderer.RenderSkipped({clipRect.Left, clipRect.Top, clipRect.Right, r.Top - 1});
  }
  int skipped = 0;
  for (int band0 = 0; band0 <= h;) {
    const int band1 = rasterizer.BeginBand(band0);
    rasterizer.SplitEdges(work);
    for (int y = band0; y <= band1; ++y) {
      if (rasterizer.Scanline(y).fragCnt == 0) {
        if (skip) ++skipped;
        continue;
      }
      if (skip && skipped > 0) {
        renderer.RenderSkipped({clipRect.Left, r.Top + y - skipped, clipRect.Right, r.Top + y - 1});
        skipped = 0;
      }
      rasterizer.DepositRow(y, cells.data());
      const TScanLine& sl = rasterizer.Scanline(y);
      const int x0 = sl.minX;
      const int x1 = std::min(w - 1, sl.maxX + 1);
      if (x1 < x0) continue;
      alphaRow(cells.data(), alpha.data(), x0, x1);
      renderer.RenderSpan(r.Left + x0, r.Left + x1, r.Top + y, alpha.data() + x0);
    }
    band0 = band1 + 1;
  }
  if (skip) {
    const int e = h + r.Top - skipped;
    if (e < clipRect.Bottom) renderer.RenderSkipped({clipRect.Left, e + 1, clipRect.Right, clipRect.Bottom});
  }
  renderer.NotifyChange();
}

void FillPaths(TRaster32& image, const TPathsD& paths, TFillRule fillRule, TColor32 color) {
  if (paths.empty()) return;
  if (image.AntiAliased()) {
    TColorRenderer renderer(color);
    Rasterize(image, paths, image.Bounds(), renderer, fillRule);
  } else {
    TAliasedColorRenderer renderer(color);
    Rasterize(image, paths, image.Bounds(), renderer, fillRule);
  }
}

void FillPaths(TRaster32& image, const TPathsD& paths, TFillRule fillRule, TColor32 color,
               TCustomRendererCache* cache) {
  if (paths.empty()) return;
  if (cache == nullptr) {
    FillPaths(image, paths, fillRule, color);
    return;
  }
  TCustomColorRenderer* renderer = &cache->ColorRenderer();
  if (!image.AntiAliased()) renderer = &cache->AliasedColorRenderer();
  renderer->SetColor(color);
  Rasterize(image, paths, image.Bounds(), *renderer, fillRule);
}

void FillPathsWith(TRaster32& image, const TPathsD& paths, TFillRule fillRule,
                   TCustomRenderer* renderer) {
  if (paths.empty() || renderer == nullptr) return;
  Rasterize(image, paths, image.Bounds(), *renderer, fillRule);
}

}  // namespace engine::vector
