#include <engine/svg/FilterPixels.h>

#include <engine/raster/Parallel.h>
#include <engine/raster/RoundEven.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::svg {

using engine::raster::AlphaOf;
using engine::raster::BlueOf;
using engine::raster::Color32;
using engine::raster::GreenOf;
using engine::raster::RedOf;

namespace {

bool SameSize(const TRaster32& a, const TRaster32& b) noexcept {
  return a.Width() == b.Width() && a.Height() == b.Height();
}

TRect Intersect(const TRect& a, const TRect& b) noexcept {
  return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
}

std::uint8_t ClampByte(double v) noexcept { return std::uint8_t(std::clamp(std::nearbyint(v), 0.0, 255.0)); }

// Running sums of a box window: alpha and alpha-weighted colour.
struct TBoxSums {
  std::uint32_t a = 0, r = 0, g = 0, b = 0;

  void Add(TColor32 c, std::uint32_t times = 1) noexcept {
    const std::uint32_t ca = AlphaOf(c);
    if (ca == 0) return;
    a += ca * times;
    r += ca * RedOf(c) * times;
    g += ca * GreenOf(c) * times;
    b += ca * BlueOf(c) * times;
  }
  void Sub(TColor32 c) noexcept {
    const std::uint32_t ca = AlphaOf(c);
    if (ca == 0) return;
    a -= ca;
    r -= ca * RedOf(c);
    g -= ca * GreenOf(c);
    b -= ca * BlueOf(c);
  }
  // Alpha: the window's mean; colours: the alpha-weighted means, rounded
  // (one reciprocal instead of three divisions).
  TColor32 Pixel(std::uint32_t count) const noexcept {
    if (a == 0) return 0;
    const double inv = 1.0 / a;
    const auto ch = [inv](std::uint32_t s) { return std::uint8_t(std::min(engine::raster::RoundEven(s * inv), 255.0)); };
    return Color32(std::uint8_t(std::min<std::uint32_t>((a + count / 2) / count, 255)), ch(r), ch(g), ch(b));
  }
};

// Window sums for position 0 of a line of n pixels (read through at(i)) and
// radius r: positions before the line repeat its first pixel, after it its last.
template <class TAt>
TBoxSums FirstWindow(TAt at, int n, int r) {
  TBoxSums s;
  s.Add(at(0), std::uint32_t(r) + 1);
  const int inside = std::min(r, n - 1);
  for (int i = 1; i <= inside; ++i) s.Add(at(i));
  if (r > n - 1) s.Add(at(n - 1), std::uint32_t(r - (n - 1)));
  return s;
}

// The plain passes, one pixel and one channel at a time: the reference of
// the vector passes below, and the passes of builds without SSE2.

// Box blur of rows y0 .. y1 - 1 of a w x h buffer, src -> dst.
void BlurRowsPlain(const TColor32* src, TColor32* dst, int w, int r, int y0, int y1) {
  const std::uint32_t count = 2 * std::uint32_t(r) + 1;
  for (int y = y0; y < y1; ++y) {
    const TColor32* line = src + std::ptrdiff_t(y) * w;
    TColor32* out = dst + std::ptrdiff_t(y) * w;
    TBoxSums s = FirstWindow([line](int i) { return line[i]; }, w, r);
    for (int x = 0; x < w; ++x) {
      out[x] = s.Pixel(count);
      s.Add(line[std::min(x + r + 1, w - 1)]);
      s.Sub(line[std::max(x - r, 0)]);
    }
  }
}

// Box blur of columns x0 .. x1 - 1, src -> dst, a row at a time: one window
// per column, so memory is read in row order.
void BlurColumnsPlain(const TColor32* src, TColor32* dst, int w, int h, int r, int x0, int x1) {
  const std::uint32_t count = 2 * std::uint32_t(r) + 1;
  std::vector<TBoxSums> sums(static_cast<std::size_t>(x1 - x0));
  for (int x = x0; x < x1; ++x)
    sums[std::size_t(x - x0)] = FirstWindow([&](int i) { return src[std::ptrdiff_t(i) * w + x]; }, h, r);
  for (int y = 0; y < h; ++y) {
    TColor32* out = dst + std::ptrdiff_t(y) * w;
    const TColor32* in = src + std::ptrdiff_t(std::min(y + r + 1, h - 1)) * w;
    const TColor32* gone = src + std::ptrdiff_t(std::max(y - r, 0)) * w;
    for (int x = x0; x < x1; ++x) {
      TBoxSums& s = sums[std::size_t(x - x0)];
      out[x] = s.Pixel(count);
      s.Add(in[x]);
      s.Sub(gone[x]);
    }
  }
}

#if defined(__SSE2__)
// The same passes with the four sums of a window in one vector register,
// lanes (blue, green, red) * alpha and alpha, in the pixel's byte order.
// The integer sums are the plain ones (wrapping alike), and the mean takes
// the same double operations lane by lane, so the pixels are identical.

// The weighted lanes of two pixels, each below 2^16: 16-bit products suffice.
inline void WeightedPair(__m128i pixels16, __m128i& first, __m128i& second) noexcept {
  __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
  alpha = _mm_insert_epi16(_mm_insert_epi16(alpha, 1, 3), 1, 7);  // alpha itself counts once
  const __m128i products = _mm_mullo_epi16(pixels16, alpha);
  first = _mm_unpacklo_epi16(products, _mm_setzero_si128());
  second = _mm_unpackhi_epi16(products, _mm_setzero_si128());
}

// The lanes of `added` minus those of `removed`, to move a window by one.
inline __m128i WeightedStep(TColor32 added, TColor32 removed) noexcept {
  const __m128i pair = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(added)), _mm_cvtsi32_si128(int(removed)));
  __m128i in, out;
  WeightedPair(_mm_unpacklo_epi8(pair, _mm_setzero_si128()), in, out);
  return _mm_sub_epi32(in, out);
}

// Four adjacent pixels' weighted lanes.
inline void Weighted4(const TColor32* p, __m128i (&lanes)[4]) noexcept {
  const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  WeightedPair(_mm_unpacklo_epi8(pixels, _mm_setzero_si128()), lanes[0], lanes[1]);
  WeightedPair(_mm_unpackhi_epi8(pixels, _mm_setzero_si128()), lanes[2], lanes[3]);
}

__m128i ToLanes(const TBoxSums& s) noexcept {
  return _mm_setr_epi32(int(s.b), int(s.g), int(s.r), int(s.a));
}

// floor(n / count) for n < 2^24 as a product: with m = ceil(2^40 / count),
// n * (m * count - 2^40) < 2^24 * count <= 2^40 keeps the error below one step.
struct TDivide {
  explicit TDivide(std::uint32_t count) noexcept : half(count / 2), m(((std::uint64_t{1} << 40) + count - 1) / count) {}
  std::uint32_t Mean(std::uint32_t a) const noexcept { return std::uint32_t((std::uint64_t(a + half) * m) >> 40); }
  std::uint32_t half;
  std::uint64_t m;
};

// TBoxSums::Pixel of the lanes. A colour sum is at most 255 times the alpha
// sum, so its mean rounds to 255 at most and needs no cap; the conversion
// rounds half to even as RoundEven does (both follow the rounding mode).
inline TColor32 MeanPixel(__m128i s, const TDivide& divide) noexcept {
  const auto a = std::uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(s, _MM_SHUFFLE(3, 3, 3, 3))));
  if (a == 0) return 0;
  const __m128d inv = _mm_set1_pd(1.0 / a);
  // The colour lanes are below 2^31 (kVectorBlurMaxCount), so the signed
  // conversion reads them right; the alpha lane's quotient is not used.
  const __m128i bg = _mm_cvtpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(s), inv));
  const __m128i rx = _mm_cvtpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(s, 8)), inv));
  const __m128i bgr = _mm_unpacklo_epi64(bg, rx);
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(bgr, bgr), bgr);
  const std::uint32_t alpha = std::min<std::uint32_t>(divide.Mean(a), 255);
  return (std::uint32_t(_mm_cvtsi128_si32(bytes)) & 0xFFFFFFu) | alpha << 24;
}

// Windows up to this many pixels keep the colour sums below 2^31
// (255 * 255 * count) and alpha below 2^24: wider ones take the plain passes.
constexpr std::uint32_t kVectorBlurMaxCount = 33025;

void BlurRows(const TColor32* src, TColor32* dst, int w, int r, int y0, int y1) {
  const std::uint32_t count = 2 * std::uint32_t(r) + 1;
  if (count > kVectorBlurMaxCount) return BlurRowsPlain(src, dst, w, r, y0, y1);
  const TDivide divide(count);
  for (int y = y0; y < y1; ++y) {
    const TColor32* line = src + std::ptrdiff_t(y) * w;
    TColor32* out = dst + std::ptrdiff_t(y) * w;
    __m128i s = ToLanes(FirstWindow([line](int i) { return line[i]; }, w, r));
    for (int x = 0; x < w; ++x) {
      out[x] = MeanPixel(s, divide);
      s = _mm_add_epi32(s, WeightedStep(line[std::min(x + r + 1, w - 1)], line[std::max(x - r, 0)]));
    }
  }
}

void BlurColumns(const TColor32* src, TColor32* dst, int w, int h, int r, int x0, int x1) {
  const std::uint32_t count = 2 * std::uint32_t(r) + 1;
  if (count > kVectorBlurMaxCount) return BlurColumnsPlain(src, dst, w, h, r, x0, x1);
  const TDivide divide(count);
  const int n = x1 - x0;
  struct TLanes {
    __m128i v;
  };
  std::vector<TLanes> sums(static_cast<std::size_t>(n));
  for (int x = x0; x < x1; ++x)
    sums[std::size_t(x - x0)].v = ToLanes(FirstWindow([&](int i) { return src[std::ptrdiff_t(i) * w + x]; }, h, r));
  for (int y = 0; y < h; ++y) {
    TColor32* out = dst + std::ptrdiff_t(y) * w + x0;
    const TColor32* in = src + std::ptrdiff_t(std::min(y + r + 1, h - 1)) * w + x0;
    const TColor32* gone = src + std::ptrdiff_t(std::max(y - r, 0)) * w + x0;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
      __m128i added[4], removed[4];
      Weighted4(in + i, added);
      Weighted4(gone + i, removed);
      for (int k = 0; k < 4; ++k) {
        __m128i& s = sums[std::size_t(i + k)].v;
        out[i + k] = MeanPixel(s, divide);
        s = _mm_sub_epi32(_mm_add_epi32(s, added[k]), removed[k]);
      }
    }
    for (; i < n; ++i) {
      __m128i& s = sums[std::size_t(i)].v;
      out[i] = MeanPixel(s, divide);
      s = _mm_add_epi32(s, WeightedStep(in[i], gone[i]));
    }
  }
}
#else
void BlurRows(const TColor32* src, TColor32* dst, int w, int r, int y0, int y1) {
  BlurRowsPlain(src, dst, w, r, y0, y1);
}
void BlurColumns(const TColor32* src, TColor32* dst, int w, int h, int r, int x0, int x1) {
  BlurColumnsPlain(src, dst, w, h, r, x0, x1);
}
#endif

// Blurs of at least this many pixels run on several threads, rows in groups and
// columns in stripes: every line is summed as on one thread, so the pixels are
// the same.
constexpr std::size_t kParallelBlurPixels = 128 * 128;
constexpr int kBlurRowsPerItem = 16;
constexpr int kBlurColumnsPerItem = 64;

// Runs part(begin, end) over 0 .. n in pieces of `step`, on several threads
// when `parallel`.
template <class TPart>
void InPieces(bool parallel, int n, int step, const TPart& part) {
  if (!parallel) return part(0, n);
  engine::raster::RunInParallel(std::size_t((n + step - 1) / step), engine::raster::ParallelThreads() - 1,
                                [&](std::size_t i) {
                                  const int begin = int(i) * step;
                                  part(begin, std::min(n, begin + step));
                                });
}

// Porter-Duff and arithmetic compositing of one premultiplied channel set.
struct TPremul {
  double a, r, g, b;  // 0..1
};

TPremul ToPremul(TColor32 c) noexcept {
  const double a = AlphaOf(c) / 255.0;
  return {a, RedOf(c) / 255.0 * a, GreenOf(c) / 255.0 * a, BlueOf(c) / 255.0 * a};
}

TColor32 FromPremul(TPremul p) noexcept {
  const double a = std::clamp(p.a, 0.0, 1.0);
  const std::uint8_t alpha = ClampByte(a * 255);
  if (alpha == 0) return 0;
  const auto ch = [a](double v) { return ClampByte(std::clamp(v, 0.0, a) / a * 255); };
  return Color32(alpha, ch(p.r), ch(p.g), ch(p.b));
}

}  // namespace

std::vector<int> BoxBlurRadii(double stdDev, int passes) {
  // Box widths wl (odd) and wl + 2 whose variances add up closest to stdDev^2;
  // the first m passes take the narrower one.
  const double n = passes;
  const double var12 = 12 * stdDev * stdDev;
  int wl = int(std::floor(std::sqrt(var12 / n + 1)));
  if (wl % 2 == 0) --wl;
  const double m = std::nearbyint((n * wl * wl + 4 * n * wl + 3 * n - var12) / (4 * (wl + 1)));
  std::vector<int> radii(std::size_t(std::max(passes, 0)));
  for (int i = 0; i < passes; ++i) radii[std::size_t(i)] = (wl - 1) / 2 + (i < m ? 0 : 1);
  return radii;
}

namespace {

void BoxBlur(TRaster32& img, TRect rect, double stdDev, int repeats, bool plain) {
  rect = Intersect(rect, img.Bounds());
  const int w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
  if (w < 2 || h < 2 || !(stdDev > 0)) return;
  const std::size_t count = std::size_t(w) * std::size_t(h);
  // The whole image (a filter primitive's case) is blurred in its own
  // buffer; a part of it is copied out and back.
  const bool whole = w == img.Width() && h == img.Height();
  engine::raster::TArrayOfColor32 part(whole ? 0 : count), b(count);  // b: every pixel written before read
  TColor32* a = whole ? img.Pixels().data() : part.data();
  const bool parallel = !plain && count >= kParallelBlurPixels;
  const auto rows = plain ? BlurRowsPlain : BlurRows;
  const auto columns = plain ? BlurColumnsPlain : BlurColumns;
  if (!whole) {
    for (int y = 0; y < h; ++y)
      std::memcpy(a + std::ptrdiff_t(y) * w, img.PixelRow(rect.Top + y) + rect.Left, std::size_t(w) * sizeof(TColor32));
  }
  for (int r : BoxBlurRadii(stdDev, repeats + 1)) {
    // A window wider than the largest image adds nothing but repeated edges.
    r = std::clamp(r, 0, engine::raster::kMaxImageSide);
    if (r == 0) continue;
    InPieces(parallel, h, kBlurRowsPerItem, [&](int y0, int y1) { rows(a, b.data(), w, r, y0, y1); });
    InPieces(parallel, w, kBlurColumnsPerItem, [&](int x0, int x1) { columns(b.data(), a, w, h, r, x0, x1); });
  }
  img.BeginUpdate();
  if (!whole) {
    for (int y = 0; y < h; ++y)
      std::memcpy(img.PixelRow(rect.Top + y) + rect.Left, a + std::ptrdiff_t(y) * w, std::size_t(w) * sizeof(TColor32));
  }
  img.EndUpdate();
}

}  // namespace

void BoxGaussianBlur(TRaster32& img, TRect rect, double stdDev, int repeats) {
  BoxBlur(img, rect, stdDev, repeats, false);
}

void BoxGaussianBlurPlain(TRaster32& img, TRect rect, double stdDev, int repeats) {
  BoxBlur(img, rect, stdDev, repeats, true);
}

void ColorMatrix(const TRaster32& src, TRaster32& dst, std::span<const double> values) {
  if (values.size() < 20 || !SameSize(src, dst)) return;
  const std::span<const TColor32> in = src.Pixels();
  const std::span<TColor32> out = dst.Pixels();
  for (std::size_t i = 0; i < in.size(); ++i) {
    const TColor32 c = in[i];
    const double ch[4] = {double(RedOf(c)), double(GreenOf(c)), double(BlueOf(c)), double(AlphaOf(c))};
    std::uint8_t res[4];
    for (int row = 0; row < 4; ++row) {
      const double* m = values.data() + row * 5;
      res[row] = ClampByte(m[0] * ch[0] + m[1] * ch[1] + m[2] * ch[2] + m[3] * ch[3] + m[4] * 255);
    }
    out[i] = res[3] == 0 ? 0 : Color32(res[3], res[0], res[1], res[2]);  // transparent is transparent black
  }
  dst.NotifyChanged();
}

std::optional<TTransferTable> BuildTransferTable(TFuncType type, std::span<const double> v, double slope,
                                                 double intercept) {
  TTransferTable t{};
  const auto byte = [](double x) { return ClampByte(x * 255); };
  switch (type) {
    case TFuncType::ftTable: {
      const int n = int(v.size());
      if (n < 2) return std::nullopt;
      const int step = 256 / (n - 1);
      for (int i = 0; i < n - 1; ++i)
        for (int j = 0; j <= step && step * i + j < 256; ++j)
          t[std::size_t(step * i + j)] = byte(v[std::size_t(i)] + j * (v[std::size_t(i) + 1] - v[std::size_t(i)]) / step);
      for (int e = step * (n - 1) + 1; e < 256; ++e) t[std::size_t(e)] = byte(v[std::size_t(n) - 1]);
      return t;
    }
    case TFuncType::ftDiscrete: {
      const int n = int(v.size());
      if (n < 1) return std::nullopt;
      const int step = 256 / n;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j <= step && step * i + j < 256; ++j) t[std::size_t(step * i + j)] = byte(v[std::size_t(i)]);
      for (int e = step * n; e < 256; ++e) t[std::size_t(e)] = byte(v[std::size_t(n) - 1]);
      return t;
    }
    case TFuncType::ftLinear:
      for (int i = 0; i < 256; ++i) t[std::size_t(i)] = ClampByte(i * slope + intercept * 255);
      return t;
    case TFuncType::ftIdentity:
    case TFuncType::ftGamma:
      break;
  }
  return std::nullopt;
}

void ComponentTransfer(const TRaster32& src, TRaster32& dst, const std::array<std::optional<TTransferTable>, 4>& rgba) {
  if (!SameSize(src, dst)) return;
  const std::span<const TColor32> in = src.Pixels();
  const std::span<TColor32> out = dst.Pixels();
  const auto look = [&rgba](int k, std::uint8_t v) { return rgba[std::size_t(k)] ? (*rgba[std::size_t(k)])[v] : v; };
  for (std::size_t i = 0; i < in.size(); ++i) {
    const TColor32 c = in[i];
    const std::uint8_t a = look(3, AlphaOf(c));
    out[i] = a == 0 ? 0 : Color32(a, look(0, RedOf(c)), look(1, GreenOf(c)), look(2, BlueOf(c)));
  }
  dst.NotifyChanged();
}

void Composite(const TRaster32& in1, const TRaster32& in2, TRaster32& dst, TCompositeOp op,
               const std::array<double, 4>& k) {
  if (!SameSize(in1, dst) || !SameSize(in2, dst)) return;
  const auto given = [](double v) { return std::isfinite(v) ? v : 0.0; };
  const double k1 = given(k[0]), k2 = given(k[1]), k3 = given(k[2]), k4 = given(k[3]);
  const std::span<const TColor32> s1 = in1.Pixels(), s2 = in2.Pixels();
  const std::span<TColor32> out = dst.Pixels();
  for (std::size_t i = 0; i < out.size(); ++i) {
    const TPremul a = ToPremul(s1[i]), b = ToPremul(s2[i]);
    double fa = 0, fb = 0;  // Porter-Duff factors of in1 and in2
    switch (op) {
      case TCompositeOp::coOver: fa = 1; fb = 1 - a.a; break;
      case TCompositeOp::coIn: fa = b.a; break;
      case TCompositeOp::coOut: fa = 1 - b.a; break;
      case TCompositeOp::coAtop: fa = b.a; fb = 1 - a.a; break;
      case TCompositeOp::coXOR: fa = 1 - b.a; fb = 1 - a.a; break;
      case TCompositeOp::coArithmetic: {
        const auto f = [&](double x, double y) { return std::clamp(k1 * x * y + k2 * x + k3 * y + k4, 0.0, 1.0); };
        out[i] = FromPremul({f(a.a, b.a), f(a.r, b.r), f(a.g, b.g), f(a.b, b.b)});
        continue;
      }
    }
    out[i] = FromPremul({a.a * fa + b.a * fb, a.r * fa + b.r * fb, a.g * fa + b.g * fb, a.b * fa + b.b * fb});
  }
  dst.NotifyChanged();
}

void BlendOnto(const TRaster32& src, TRaster32& dst) {
  if (!SameSize(src, dst) || src.IsEmpty()) return;
  dst.CopyBlend(src, src.Bounds(), dst.Bounds(), engine::raster::BlendOverLine);
}

void Flood(TRaster32& dst, TRect rec, TColor32 color) {
  dst.FillRect(rec, color);
}

void OffsetImage(const TRaster32& src, TRaster32& dst, int dx, int dy) {
  if (!SameSize(src, dst)) return;
  const int w = src.Width(), h = src.Height();
  engine::raster::TArrayOfColor32 moved(std::size_t(w) * std::size_t(h));
  // Offsets are clamped so that the arithmetic below cannot overflow.
  dx = std::clamp(dx, -w, w);
  dy = std::clamp(dy, -h, h);
  const int x0 = std::max(0, dx), x1 = std::min(w, w + dx);
  for (int y = std::max(0, dy); y < std::min(h, h + dy) && x1 > x0; ++y)
    std::memcpy(moved.data() + std::ptrdiff_t(y) * w + x0, src.PixelRow(y - dy) + (x0 - dx),
                std::size_t(x1 - x0) * sizeof(TColor32));
  dst.AssignPixelArray(std::move(moved), w, h);
}

void ShadowColor(const TRaster32& src, TRaster32& dst, TColor32 color) {
  if (!SameSize(src, dst)) return;
  const std::uint8_t opacity = AlphaOf(color);
  const TColor32 rgb = color & 0x00FFFFFFu;
  const std::span<const TColor32> in = src.Pixels();
  const std::span<TColor32> out = dst.Pixels();
  for (std::size_t i = 0; i < in.size(); ++i) {
    const std::uint8_t a = engine::raster::MulBytes(AlphaOf(in[i]), opacity);
    out[i] = a == 0 ? 0 : rgb | (TColor32{a} << 24);
  }
  dst.NotifyChanged();
}

void CopyImage(const TRaster32& src, TRaster32& dst, bool alphaOnly) {
  if (!SameSize(src, dst)) return;
  const std::span<const TColor32> in = src.Pixels();
  const std::span<TColor32> out = dst.Pixels();
  if (alphaOnly) {
    for (std::size_t i = 0; i < in.size(); ++i) out[i] = in[i] & 0xFF000000u;
  } else if (&src != &dst) {
    std::copy(in.begin(), in.end(), out.begin());
  }
  dst.NotifyChanged();
}

}  // namespace engine::svg
