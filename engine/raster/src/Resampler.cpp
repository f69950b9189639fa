/*
 * Scales and transforms 32-bit images. The whole-image functions at the end choose between
 * averaging the covered source area, copying nearest pixels, and walking the target pixels back
 * through an inverse matrix with a sampler for each source position. Samplers are found by id in a
 * registry that RegisterResamplers fills, so it has to run before the ids mean anything. New
 * pixels are built in a separate array and handed to the target last, which lets source and target
 * be the same image.
 */
#include <engine/raster/Resampler.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <engine/Error.h>

#include "RasterInternal.h"

namespace engine::raster {

namespace {

std::vector<TResamplerObj>& Registry() {
  static std::vector<TResamplerObj> registry;
  return registry;
}

int gNearestId = 0;
int gBilinearId = 0;
int gBicubicId = 0;
int gWeightedBilinearId = 0;

// t^power / 255^power, each a single rounding of exact integers.
constexpr std::array<double, 256> MakePowerTable(int power) {
  std::array<double, 256> t{};
  for (int i = 0; i < 256; ++i) {
    double num = 1, den = 1;
    for (int k = 0; k < power; ++k) {
      num *= i;
      den *= 255;
    }
    t[i] = num / den;
  }
  return t;
}
// Hermite weights: T1[t] = t/255, T2[t] = t^2/255^2, T3[t] = t^3/255^3.
constexpr std::array<double, 256> kT1 = MakePowerTable(1);
constexpr std::array<double, 256> kT2 = MakePowerTable(2);
constexpr std::array<double, 256> kT3 = MakePowerTable(3);

// Maps a linear weight to half a sine wave, flat at both ends: 0 gives 0, 64 gives 37, 128 gives
// 127.5 and so 128, 255 gives 255.
std::array<std::uint8_t, 256> MakeSmoothStep() noexcept {
  std::array<std::uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i)
    t[i] = static_cast<std::uint8_t>(
        std::nearbyint((std::sin(i * std::numbers::pi / 256 - std::numbers::pi / 2) + 1) / 2 * 255));
  return t;
}

inline double Frac(double v) noexcept { return v - std::trunc(v); }

// Round, limited to a range where the conversion to int is defined.
inline int RoundToInt(double v) noexcept {
  return static_cast<int>(RoundEven(std::clamp(v, -2.0e9, 2.0e9)));
}

// ---- Bilinear -----------------------------------------------------------------

struct TBilinearAxis {
  double v;    // the coordinate, moved to 0 when within half a pixel before the image
  double w;    // weight of the first sample
  int i0, i1;  // the two sample indices
};

// Splits a coordinate into two neighbours and the weight of the first. With size 4, v = 1.25 gives
// pixels 1 and 2 with w = 0.75; from v = 3 on both indices are 3, so nothing beyond the edge is
// read. Between -0.5 and 0 the whole weight goes to pixel 0. Below that w = -v is the share lying
// outside, so -0.75 leaves 0.25 for pixel 0.
inline TBilinearAxis BilinearAxis(double v, int size) noexcept {
  TBilinearAxis a{v, 0, 0, 0};
  if (v >= 0) {
    a.w = 1 - Frac(v);
    a.i0 = a.i1 = size - 1;
    if (v < size - 1) {
      a.i0 = static_cast<int>(v);
      a.i1 = a.i0 + 1;
    }
  } else if (v >= -0.5) {
    a.v = 0;
  } else {
    a.w = -v;
  }
  return a;
}

template <bool kSmooth>
inline TColor32 BilinearSample(const TRaster32& img, double x, double y) noexcept {
  const int W = img.Width(), H = img.Height();
  // Without this check an empty image would give row index -1, and NaN would reach the conversion
  // to int as a weight.
  if (W <= 0 || H <= 0 || !std::isfinite(x) || !std::isfinite(y)) return 0;
  const TBilinearAxis ax = BilinearAxis(x, W);
  const TBilinearAxis ay = BilinearAxis(y, H);
  const bool outLeft = ax.v < 0, outRight = ax.v > W - 0.5;
  const bool outTop = ay.v < 0, outBottom = ay.v > H - 0.5;
  const TColor32* r0 = img.PixelRow(ay.i0);
  const TColor32* r1 = img.PixelRow(ay.i1);
  const auto& smooth = SmoothStepTable();
  TWeightedColorSum sum;
  const auto add = [&](double weight, bool outside, const TColor32* row, int col) {
    // Weights become steps of 1/255. Far before the image w = -v exceeds 1: with full weight on
    // the other axis, v = -1.2 gives 306 for the first sample and a negative value for the second.
    // The negative one is dropped, and the table lookup limits the large one to 255.
    int w = RoundToInt(weight * 255);
    if (w <= 0) return;
    if constexpr (kSmooth) w = smooth[std::min(w, 255)];
    if (outside)
      sum.AddWeight(w);
    else
      sum.Add(row[col], w);
  };
  add(ax.w * ay.w, outLeft || outTop, r0, ax.i0);
  add((1 - ax.w) * ay.w, outRight || outTop, r0, ax.i1);
  add(ax.w * (1 - ay.w), outLeft || outBottom, r1, ax.i0);
  add((1 - ax.w) * (1 - ay.w), outRight || outBottom, r1, ax.i1);
  return sum.GetColor();
}

// ---- Hermite bicubic ----------------------------------------------------------

// How the four samples of one axis are used (see Interpolate).
enum class THermiteMode : std::uint8_t { hmFull, hmFadeIn, hmFirst, hmStart, hmSecond, hmFadeOut };

struct THermiteAxis {
  int t;
  THermiteMode mode;
};

inline THermiteAxis HermiteAxis(double v, int n) noexcept {
  THermiteAxis a{0, THermiteMode::hmFull};
  if (v >= 1) {
    a.t = RoundToInt(Frac(v) * 255);
    a.mode = v <= n - 1 ? THermiteMode::hmFull : v <= n - 0.5 ? THermiteMode::hmSecond : THermiteMode::hmFadeOut;
  } else if (v >= -0.5) {
    if (v < 0 || (n == 1 && v < 0.5)) {
      a.mode = THermiteMode::hmFirst;
    } else if (n != 1 || v <= 0.5) {
      a.t = RoundToInt(Frac(v) * 255);
      a.mode = THermiteMode::hmStart;
    } else {
      // A single pixel has no second sample to go to, so it fades out by running the fade-in
      // backwards: v = 0.75 gives t = 32.
      a.t = RoundToInt((1 - v) * 127);
      a.mode = THermiteMode::hmFadeIn;
    }
  } else {
    a.t = RoundToInt((v + 1) * 255);
    a.mode = THermiteMode::hmFadeIn;
  }
  // Far outside the image the formulas leave 0..255; the tables stop there.
  a.t = std::clamp(a.t, 0, 255);
  return a;
}

// One sample of a window: its colour and an identity (-1 for the transparent
// filler) so that "the same sample" can be recognised.
struct TSample {
  TColor32 c;
  int id;
};

// Cubic Hermite curve from p1 to p2 on each of the four channels, with p0 and p3 shaping the
// slopes. The mode first maps the window onto these points; kZ stands for the transparent space
// outside the image.
inline TColor32 Interpolate(const TSample (&d)[4], int t, THermiteMode mode) noexcept {
  constexpr TSample kZ{0, -1};
  TSample p0, p1, p2, p3;
  switch (mode) {
    case THermiteMode::hmFull: p0 = d[0]; p1 = d[1]; p2 = d[2]; p3 = d[3]; break;
    case THermiteMode::hmFadeIn: p0 = kZ; p1 = kZ; p2 = d[0]; p3 = d[0]; break;
    case THermiteMode::hmFirst: return d[0].c;
    case THermiteMode::hmStart: p0 = d[0]; p1 = d[0]; p2 = d[1]; p3 = d[1]; break;
    case THermiteMode::hmSecond: return d[1].c;
    default: p0 = d[1]; p1 = d[1]; p2 = kZ; p3 = kZ; break;
  }
  TColor32 c1 = p1.c, c2 = p2.c;
  const bool t1 = (c1 >> 24) == 0, t2 = (c2 >> 24) == 0;
  if (t1 && t2) return 0;
  // At an edge the window repeats a sample, and between a sample and itself there is nothing to
  // blend. The id decides, not the colour: two different pixels of equal colour still take their
  // slopes from p0 and p3.
  if (p1.id == p2.id) return c1;
  // A transparent middle sample takes over its neighbour's colour with alpha 0; its own RGB, black
  // for kZ, would otherwise tint the blend. At this point at most one of the two is transparent.
  if (t1) c1 = c2 & 0x00FFFFFFu;
  if (t2) c2 = c1 & 0x00FFFFFFu;
  const double f1 = kT1[t], f2 = kT2[t], f3 = kT3[t];
  double v0[4], v1[4], v2[4], v3[4], out[4];
  for (int k = 0; k < 4; ++k) {
    v0[k] = (p0.c >> (8 * k)) & 0xFF;
    v1[k] = (c1 >> (8 * k)) & 0xFF;
    v2[k] = (c2 >> (8 * k)) & 0xFF;
    v3[k] = (p3.c >> (8 * k)) & 0xFF;
  }
  for (int k = 0; k < 4; ++k) {
    // a and b are the slopes at p1 and p2. Samples 0, 100, 200, 200 give a = 100 and b = 50; at t
    // = 51 the terms are 100 + 20 + 2 - 0.4 = 121.6, stored as 122.
    const double a = (v2[k] - v0[k]) / 2, b = (v3[k] - v1[k]) / 2;
    const double v = v1[k] + a * f1 + (3 * v2[k] - 3 * v1[k] - 2 * a - b) * f2 + (2 * v1[k] - 2 * v2[k] + a + b) * f3;
    // The curve can overshoot: 0, 255, 255, 0 reaches about 287 halfway. Unlimited, such a value
    // would spill into the next channel when the bytes are packed.
    out[k] = RoundEven(std::max(0.0, std::min(v, 255.0)));
  }
  TColor32 result = 0;
  for (int k = 0; k < 4; ++k) result |= TColor32(static_cast<int>(out[k])) << (8 * k);
  return result;
}

// ---- Area reduction -------------------------------------------------------------

struct TSpanWeight {
  int index;
  int weight;  // in 1/256 pixel
};

// For each of newSize target cells, the source cells it covers with their
// coverage (24.8 fixed point). Boundaries past the source edge count as it.
void AreaWeights(int size, int newSize, std::vector<int>& starts, std::vector<TSpanWeight>& weights) {
  // Source cells per target cell in 1/256 steps. Size 5 to 2 gives 640: target 0 takes cells 0 and
  // 1 with 256 and cell 2 with 128, target 1 takes the other 128 of cell 2, then 3 and 4.
  const double f = double(size) / newSize * 256;
  const int limit = size * 256;
  starts.assign(std::size_t(newSize) + 1, 0);
  weights.clear();
  int lo = 0;
  for (int i = 0; i < newSize; ++i) {
    // Computed from i + 1 rather than by adding f, so rounding errors don't build up. The boundary
    // becomes the next lo, so the cells join without gap or overlap.
    const int hi = std::min(RoundToInt(f * (i + 1)), limit);
    starts[i] = static_cast<int>(weights.size());
    if (hi > lo) {
      const int first = lo >> 8, last = hi >> 8;
      if (first == last) {
        weights.push_back({first, hi - lo});
      } else {
        weights.push_back({first, 256 - (lo & 255)});
        for (int k = first + 1; k < last; ++k) weights.push_back({k, 256});
        // A boundary exactly on a cell edge adds no entry. At the end of the source, last equals
        // size there, and an entry would index past the image.
        if ((hi & 255) != 0) weights.push_back({last, hi & 255});
      }
    }
    lo = std::max(lo, hi);
  }
  starts[newSize] = static_cast<int>(weights.size());
}

// Maps each position of rec back through inv, whose third row holds the translation. Positions
// more than half a target pixel outside the source (0.5 / sx in source units) are skipped and keep
// the 0 that pixels was filled with, while out still advances.
template <typename TSampler>
void TransformLoop(const TRaster32& img, TArrayOfColor32& pixels, const TRect& rec, const TMatrixD& inv,
                   double sx, double sy, TSampler sample) {
  const int W = img.Width(), H = img.Height();
  const double minX = -0.5 / sx, maxX = W + 0.5 / sx;
  const double minY = -0.5 / sy, maxY = H + 0.5 / sy;
  const int w = rec.Width();
  TColor32* out = pixels.data();
  for (int j = rec.Top; j < rec.Bottom; ++j) {
    for (int i = rec.Left; i < rec.Left + w; ++i, ++out) {
      const double X = i * inv[0][0] + j * inv[1][0] + inv[2][0];
      const double Y = i * inv[0][1] + j * inv[1][1] + inv[2][1];
      if (X > minX && X < maxX && Y > minY && Y < maxY) *out = sample(img, X - 0.5, Y - 0.5);
    }
  }
}

bool IsPureScale(const TMatrixD& m, double sx, double sy) noexcept {
  return m[0][0] == sx && m[1][1] == sy && m[0][1] == 0 && m[1][0] == 0 && m[2][0] == 0 && m[2][1] == 0 &&
         m[2][2] == 1;
}

bool IsFiniteMatrix(const TMatrixD& m) noexcept {
  for (const auto& row : m.m)
    for (double v : row)
      if (!std::isfinite(v)) return false;
  return true;
}

// Resamples img through the inverse matrix into rec of the transformed space.
void TransformInto(const TRaster32& img, TRaster32& target, const TMatrixD& inv, const TRect& rec, double sx,
                   double sy, int resamplerId) {
  // The callers have made sure that the id is registered, so func isn't null; the last branch
  // calls it unchecked.
  const TResamplerFunction func = FindResampler(resamplerId);
  TArrayOfColor32 pixels(std::size_t(rec.Width()) * std::size_t(rec.Height()), 0);
  // The built-in samplers are inlined into the loop; others are called through the pointer.
  if (func == &NearestNeighbor)
    TransformLoop(img, pixels, rec, inv, sx, sy,
                  [](const TRaster32& im, double x, double y) { return NearestNeighbor(im, x, y); });
  else if (func == &Bilinear)
    TransformLoop(img, pixels, rec, inv, sx, sy,
                  [](const TRaster32& im, double x, double y) { return BilinearSample<false>(im, x, y); });
  else if (func == &WeightedBilinear)
    TransformLoop(img, pixels, rec, inv, sx, sy,
                  [](const TRaster32& im, double x, double y) { return BilinearSample<true>(im, x, y); });
  else if (func == &HermiteBicubic)
    TransformLoop(img, pixels, rec, inv, sx, sy,
                  [](const TRaster32& im, double x, double y) { return HermiteBicubic(im, x, y); });
  else
    TransformLoop(img, pixels, rec, inv, sx, sy, func);
  target.AssignPixelArray(std::move(pixels), rec.Width(), rec.Height());
}

}  // namespace

// ---- Registry -------------------------------------------------------------------

int AddResampler(TResamplerFunction func, const std::string& name) {
  auto& registry = Registry();
  // Ids count up from 1, which leaves 0 free for "none" and lets FindResampler index directly, so
  // entries must not be removed or reordered. A repeated name gets a new id, but GetResamplerId
  // keeps giving the first.
  const int id = static_cast<int>(registry.size()) + 1;
  registry.push_back({id, name, func});
  return id;
}

TResamplerFunction FindResampler(int id) noexcept {
  const auto& registry = Registry();
  if (id <= 0 || id > static_cast<int>(registry.size())) return nullptr;
  return registry[std::size_t(id) - 1].func;
}

int GetResamplerId(std::string_view name) noexcept {
  for (const TResamplerObj& r : Registry())
    if (r.name == name) return r.id;
  return 0;
}

int NearestNeighborResampler() noexcept { return gNearestId; }
int BilinearResampler() noexcept { return gBilinearId; }
int HermiteBicubicResampler() noexcept { return gBicubicId; }
int WeightedBilinearResampler() noexcept { return gWeightedBilinearId; }

// A second call would append the four samplers again under new ids, hence the check on the first
// id. The default is set last because it needs the bilinear id.
void RegisterResamplers() {
  if (gNearestId != 0) return;
  gNearestId = AddResampler(&NearestNeighbor, "NearestNeighbor");
  gBilinearId = AddResampler(&Bilinear, "Bilinear");
  gBicubicId = AddResampler(&HermiteBicubic, "HermiteBicubic");
  gWeightedBilinearId = AddResampler(&WeightedBilinear, "WeightedBilinear");
  SetDefaultResampler(gBilinearId);
}

// Built during static initialisation, so reading it needs no guard.
const std::array<std::uint8_t, 256> kSmoothStep = MakeSmoothStep();

const std::array<std::uint8_t, 256>& SmoothStepTable() noexcept { return kSmoothStep; }

// ---- Weighted colour sum -----------------------------------------------------------

TColor32 TWeightedColorSum::GetColor() const noexcept {
  if (fAlphaTot <= 0 || fWeight < 1) return 0;
  // Alpha is averaged over the whole weight, rounding half up: 765 / 510 = 1.5 gives 2. The
  // colours are divided by the alpha total instead, so weight that brought no alpha lowers the
  // opacity without darkening the colour.
  const std::int64_t a = std::min<std::int64_t>((fAlphaTot + fWeight / 2) / fWeight, 255);
  const double recip = 1.0 / double(fAlphaTot);
  const auto channel = [recip](std::int64_t total) -> TColor32 {
    if (total == 0) return 0;
    return TColor32(std::min(RoundToInt(double(total) * recip), 255));
  };
  return (TColor32(a) << 24) | (channel(fRedTot) << 16) | (channel(fGreenTot) << 8) | channel(fBlueTot);
}

// ---- Samplers ------------------------------------------------------------------------

TColor32 NearestNeighbor(const TRaster32& img, double x, double y) noexcept {
  // Halves go to the even neighbour in the default rounding mode, so 0.5 reads pixel 0 and 1.5
  // reads pixel 2. The range is tested on the doubles before the casts, and the negated form sends
  // NaN to the 0 result as well.
  const double rx = std::nearbyint(x), ry = std::nearbyint(y);
  if (!(rx >= 0 && ry >= 0 && rx < img.Width() && ry < img.Height())) return 0;
  return img.PixelRow(static_cast<int>(ry))[static_cast<int>(rx)];
}

TColor32 Bilinear(const TRaster32& img, double x, double y) noexcept { return BilinearSample<false>(img, x, y); }

TColor32 WeightedBilinear(const TRaster32& img, double x, double y) noexcept {
  return BilinearSample<true>(img, x, y);
}

TColor32 HermiteBicubic(const TRaster32& img, double x, double y) noexcept {
  const int W = img.Width(), H = img.Height();
  if (W <= 0 || H <= 0 || !std::isfinite(x) || !std::isfinite(y)) return 0;
  const THermiteAxis ax = HermiteAxis(x, W);
  const THermiteAxis ay = HermiteAxis(y, H);
  // The window starts one pixel before the sample, held inside the image: W = 4 and x = 2.2 give
  // columns 1, 2, 3, 3. Below x = 1 it starts at 0, which is why hmStart reads samples 0 and 1.
  const int col0 = static_cast<int>(std::max(std::min(x - 1, double(W - 1)), 0.0));
  const int row0 = static_cast<int>(std::max(std::min(y - 1, double(H - 1)), 0.0));
  // Window cells past the right or bottom edge repeat the edge pixel.
  int cols[4];
  for (int k = 0; k < 4; ++k) cols[k] = std::min(col0 + k, W - 1);
  TSample rows[4];
  for (int k = 0; k < 4; ++k) {
    const int r = std::min(row0 + k, H - 1);
    const TColor32* p = img.PixelRow(r);
    const TSample d[4] = {{p[cols[0]], cols[0]}, {p[cols[1]], cols[1]}, {p[cols[2]], cols[2]}, {p[cols[3]], cols[3]}};
    // The row number serves as id, so rows repeated at the bottom edge are recognised in the
    // vertical pass just as repeated columns are in this one.
    rows[k] = {Interpolate(d, ax.t, ax.mode), r};
  }
  return Interpolate(rows, ay.t, ay.mode);
}

// ---- Whole-image operations -----------------------------------------------------------

void AreaDownsample(const TRaster32& img, TRaster32& target, double sx, double sy) {
  const double w = std::max(1.0, std::nearbyint(img.Width() * sx));
  const double h = std::max(1.0, std::nearbyint(img.Height() * sy));
  if (!(w <= kMaxImageSide && h <= kMaxImageSide)) throw EEngineError(kErrImageTooLarge);
  AreaDownsampleTo(img, target, static_cast<int>(w), static_cast<int>(h));
}

void AreaDownsampleTo(const TRaster32& img, TRaster32& target, int newWidth, int newHeight) {
  if (newWidth <= 0 || newHeight <= 0 || img.IsEmpty()) {
    target.SetSize(std::max(newWidth, 0), std::max(newHeight, 0));
    return;
  }
  std::vector<int> xStarts, yStarts;
  std::vector<TSpanWeight> xWeights, yWeights;
  AreaWeights(img.Width(), newWidth, xStarts, xWeights);
  AreaWeights(img.Height(), newHeight, yStarts, yWeights);
  TArrayOfColor32 pixels(std::size_t(newWidth) * std::size_t(newHeight));
  TColor32* out = pixels.data();
  TWeightedColorSum sum;
  for (int j = 0; j < newHeight; ++j) {
    for (int i = 0; i < newWidth; ++i, ++out) {
      sum.Reset();
      for (int yk = yStarts[j]; yk < yStarts[j + 1]; ++yk) {
        const TColor32* row = img.PixelRow(yWeights[yk].index);
        const int wy = yWeights[yk].weight;
        for (int xk = xStarts[i]; xk < xStarts[i + 1]; ++xk) {
          // The product is in 1/65536 pixel; the shift brings it back to 1/256. 256 and 128 give
          // 128, while 10 and 20 give 0 and are skipped.
          const int w = (xWeights[xk].weight * wy) >> 8;
          if (w != 0) sum.Add(row[xWeights[xk].index], w);
        }
      }
      if (sum.Weight() == 0) {
        // No coverage at all: the box's top-left source pixel.
        const int sxIdx = xStarts[i] < xStarts[i + 1] ? xWeights[xStarts[i]].index : 0;
        const int syIdx = yStarts[j] < yStarts[j + 1] ? yWeights[yStarts[j]].index : 0;
        *out = img.PixelRow(syIdx)[sxIdx];
      } else {
        *out = sum.GetColor();
      }
    }
  }
  target.AssignPixelArray(std::move(pixels), newWidth, newHeight);
}

void NearestPixelResize(const TRaster32& img, TRaster32& target, int newWidth, int newHeight) {
  const int W = img.Width(), H = img.Height();
  if (newWidth == W && newHeight == H) {
    if (&target != &img) target.Assign(&img);
    return;
  }
  if (newWidth <= 0 || newHeight <= 0 || img.IsEmpty()) {
    target.SetSize(std::max(newWidth, 0), std::max(newHeight, 0));
    return;
  }
  if (newWidth > kMaxImageSide || newHeight > kMaxImageSide) throw EEngineError(kErrImageTooLarge);
  std::vector<int> cols(std::size_t(newWidth), 0);
  // Rounds down, so 5 columns to 3 read 0, 1 and 3; the index stays below W because i stays below
  // newWidth. The product is 64-bit to avoid overflow.
  for (int i = 0; i < newWidth; ++i) cols[i] = static_cast<int>(std::int64_t(i) * W / newWidth);
  TArrayOfColor32 pixels(std::size_t(newWidth) * std::size_t(newHeight));
  TColor32* out = pixels.data();
  for (int j = 0; j < newHeight; ++j) {
    const TColor32* row = img.PixelRow(static_cast<int>(std::int64_t(j) * H / newHeight));
    for (int i = 0; i < newWidth; ++i) *out++ = row[cols[i]];
  }
  target.AssignPixelArray(std::move(pixels), newWidth, newHeight);
}

// Uses target's own resampler; offset tells where the result's top-left pixel lies in the
// transformed space. An identity or non-finite matrix, an empty image or an unregistered resampler
// gives a plain copy with offset 0, 0.
void TransformImage(const TRaster32& img, TRaster32& target, const TMatrixD& matrix, TPoint& offset) {
  offset = TPoint{0, 0};
  const auto copyUnchanged = [&] {
    if (&target != &img) target.Assign(&img);
  };
  if (vector::IsIdentity(matrix) || img.IsEmpty() || target.Resampler() == 0 ||
      FindResampler(target.Resampler()) == nullptr || !IsFiniteMatrix(matrix)) {
    copyUnchanged();
    return;
  }
  // The image's bounds transformed, rounded outwards past floating-point noise.
  const double W = img.Width(), H = img.Height();
  const vector::TPointD corners[4] = {vector::TransformPoint(matrix, {0, 0}), vector::TransformPoint(matrix, {W, 0}),
                                      vector::TransformPoint(matrix, {W, H}), vector::TransformPoint(matrix, {0, H})};
  double l = corners[0].X, t = corners[0].Y, r = l, b = t;
  for (const auto& p : corners) {
    l = std::min(l, p.X);
    r = std::max(r, p.X);
    t = std::min(t, p.Y);
    b = std::max(b, p.Y);
  }
  // A corner meant to be 3 may come out as 2.9999999999999, and a plain floor would add an empty
  // column. The small shift makes it 3; right and bottom get the mirrored treatment.
  l = std::floor(l + 1e-12);
  t = std::floor(t + 1e-12);
  r = std::ceil(r - 1e-12);
  b = std::ceil(b - 1e-12);

  double sx = 0, sy = 0;
  vector::ScaleOfMatrix(matrix, sx, sy);
  // Shrinking through a sampler would skip source pixels, so this case is averaged. offset stays
  // 0, 0, which holds because IsPureScale rules out a translation.
  if (sx < 1 && sy < 1 && IsPureScale(matrix, sx, sy)) {
    AreaDownsample(img, target, sx, sy);
    return;
  }
  if (!(r - l <= kMaxImageSide && b - t <= kMaxImageSide) || std::abs(l) > 1e9 || std::abs(t) > 1e9)
    throw EEngineError(kErrImageTooLarge);
  const TRect rec{static_cast<int>(l), static_cast<int>(t), static_cast<int>(r), static_cast<int>(b)};
  offset = TPoint{rec.Left, rec.Top};
  TMatrixD inv = matrix;
  // A zero scale has to stop here, since TransformLoop divides by sx and sy.
  if (!vector::InvertMatrix(inv) || sx <= 0 || sy <= 0) {
    copyUnchanged();
    return;
  }
  TransformInto(img, target, inv, rec, sx, sy, target.Resampler());
}

void ResampleInto(const TRaster32& img, TRaster32& target, int newWidth, int newHeight) {
  // An unknown id falls back to nearest neighbour. That id is itself 0 until RegisterResamplers
  // has run, which is why 0 is tested too and still gives a result.
  int id = target.Resampler();
  if (FindResampler(id) == nullptr) id = NearestNeighborResampler();
  if (id == 0 || id == NearestNeighborResampler()) {
    NearestPixelResize(img, target, newWidth, newHeight);
    return;
  }
  const double sx = double(newWidth) / img.Width(), sy = double(newHeight) / img.Height();
  if (sx < 1 && sy < 1) {
    AreaDownsampleTo(img, target, newWidth, newHeight);
    return;
  }
  // The scale is applied directly (not through the matrix helpers' near-1
  // shortcut) and the result has exactly the requested size.
  TMatrixD inv;
  inv[0][0] = 1 / sx;
  inv[1][1] = 1 / sy;
  TransformInto(img, target, inv, TRect{0, 0, newWidth, newHeight}, sx, sy, id);
}

}  // namespace engine::raster
