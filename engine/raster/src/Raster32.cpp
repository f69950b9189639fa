/*
 * Holds a 32-bit image as one row-major array of colours with alpha in the top byte, and fills,
 * blends, copies, scales, recolours and outputs it. Blending and alpha arithmetic go through two
 * 256 by 256 byte tables, so the inner loops look values up instead of dividing. The copy methods
 * all end in CopyRegionImpl, which clips, scales if needed and then runs a blend function over the
 * rows; the scaling methods all end in ResizeTo. Width, height and array length are changed
 * together so that the array holds width times height pixels. Most methods that change pixels
 * finish with NotifyChanged or NotifyResized, which stay silent while an update or a block is
 * open.
 */
#include <engine/raster/Raster32.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include <engine/Error.h>

#include <sys/mman.h>
#include <unistd.h>

#include "RasterInternal.h"

namespace engine::raster {

// ---- Byte tables ------------------------------------------------------------

namespace {

constexpr TByteTable MakeMulTable() {
  TByteTable t{};
  for (int i = 0; i < 256; ++i)
    for (int j = 0; j < 256; ++j)
      // i*j/255 never ends in exactly .5 (255 is odd), so adding half rounds correctly.
      t[i][j] = static_cast<std::uint8_t>((i * j + 127) / 255);
  return t;
}

// Undoes a multiplication by alpha: row i, column j gives i as a fraction of j on a 0 to 255
// scale. Row 0 and column 0 stay zero, so a division by zero alpha yields 0.
constexpr TByteTable MakeDivTable() {
  TByteTable t{};
  for (int i = 1; i < 256; ++i)
    for (int j = 1; j < 256; ++j) {
      // A quotient of one or more saturates at 255, which also keeps q below within a byte.
      if (i >= j) {
        t[i][j] = 255;
        continue;
      }
      // Round(i*255/j), halves to even.
      const int num = i * 255;
      int q = num / j;
      const int twiceRem = 2 * (num % j);
      // On a tie only an odd q moves up: 1 and 2 give 127 remainder 1, so 128, while 1 and 6 give
      // 42 remainder 3 and stay at 42.
      if (twiceRem > j || (twiceRem == j && (q & 1) != 0)) ++q;
      t[i][j] = static_cast<std::uint8_t>(q);
    }
  return t;
}

// Read when an image is constructed, so a later change affects new images only.
int gDefaultResampler = 0;

inline TColor32 WithAlpha(TColor32 c, unsigned a) noexcept { return (c & 0x00FFFFFFu) | (TColor32{a} << 24); }

TRect Intersect(const TRect& a, const TRect& b) noexcept {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  // Every empty overlap becomes the same default rectangle, so callers need only test IsEmpty and
  // never see negative sides.
  if (r.IsEmpty()) return TRect{};
  return r;
}

// b - a without overflow.
double Side(std::int32_t a, std::int32_t b) noexcept { return double(b) - double(a); }

// A rounded double brought into the int range.
int ToInt(double v) noexcept { return static_cast<int>(std::clamp(v, -2147483647.0, 2147483647.0)); }

void FillPixels(TArrayOfColor32& pixels, TColor32 color) noexcept {
  if (color == 0)
    std::memset(pixels.data(), 0, pixels.size() * sizeof(TColor32));
  else
    std::fill(pixels.begin(), pixels.end(), color);
}

// Callers run this before they change any member or allocate, so a refused size leaves an existing
// image as it was.
void CheckSides(int width, int height) {
  if (width > kMaxImageSide || height > kMaxImageSide) throw EEngineError(kErrImageTooLarge);
}

}  // namespace

namespace detail {

// Small arrays come from the ordinary heap, large ones straight from the kernel as zeroed pages
// that take no memory until they are touched.
void* AllocatePixelMemory(std::size_t bytes) {
  if (bytes < kUntouchedPixelBytes) return ::operator new(bytes);
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  // Up to output sizes of icons and drawings at their own size, huge pages:
  // the first drawing on a fresh page reads before it writes, which costs two
  // faults per page (the second on every core the process runs on), and a huge
  // page takes them once for 512 pages. Larger arrays keep small pages, so
  // that what stays transparent of a big picture takes no memory.
  if (bytes < kHugePixelPagesLimit) madvise(p, bytes, MADV_HUGEPAGE);
  return p;
}

// The size alone decides how the memory is returned, so it must be the very number of bytes given
// to AllocatePixelMemory.
void FreePixelMemory(void* p, std::size_t bytes) noexcept {
  if (bytes < kUntouchedPixelBytes)
    ::operator delete(p);
  else
    munmap(p, bytes);
}

}  // namespace detail

// Gives COUNT pixels of value 0. For a large array the pages come from mmap already zero, and
// writing zeros to them would only make the kernel supply memory for each one.
TArrayOfColor32 TransparentPixels(std::size_t count) {
  TArrayOfColor32 pixels;
  if (count * sizeof(TColor32) < kUntouchedPixelBytes) {
    pixels.resize(count);
    return pixels;
  }
  // The flag is up only during the resize below. The destructor lowers it even if the allocation
  // throws, so it cannot leak into later, unrelated allocations.
  struct TZeroedScope {
    TZeroedScope() noexcept { detail::tZeroedPixelMemory = true; }
    ~TZeroedScope() { detail::tZeroedPixelMemory = false; }
    TZeroedScope(const TZeroedScope&) = delete;
    TZeroedScope& operator=(const TZeroedScope&) = delete;
  } scope;
  pixels.resize(count);  // one allocation of exactly COUNT pixels: fresh pages
  return pixels;
}

// Both tables are computed at compile time, so they can be used even while other static objects
// are being initialised.
constinit const TByteTable ByteMulTable = MakeMulTable();
constinit const TByteTable ByteDivTable = MakeDivTable();

int DefaultResampler() noexcept { return gDefaultResampler; }
void SetDefaultResampler(int id) noexcept { gDefaultResampler = id; }

// ---- Blend functions --------------------------------------------------------

TColor32 BlendOntoOpaque(TColor32 bgColor, TColor32 fgColor) noexcept {
  const unsigned fa = fgColor >> 24;
  if (fa == 0) return bgColor;
  if (fa == 255) return fgColor;
  const auto& f = ByteMulTable[fa];
  // The two weights add up to 255, so the sum of two rounded products cannot exceed 255 or carry
  // into the next channel. With fa 128, a foreground of 200 over 100 gives 100 + 50 = 150.
  const auto& b = ByteMulTable[255 - fa];
  const TARGB fg(fgColor), bg(bgColor);
  const unsigned r = f[fg.R] + b[bg.R];
  const unsigned g = f[fg.G] + b[bg.G];
  const unsigned bl = f[fg.B] + b[bg.B];
  return 0xFF000000u | (r << 16) | (g << 8) | bl;
}

// Blends two colours that may both be partly transparent and are not premultiplied. BlendOverLine
// gives the same result for a whole row, so the two must be changed together.
TColor32 BlendOver(TColor32 bgColor, TColor32 fgColor) noexcept {
  const unsigned ba = bgColor >> 24;
  const unsigned fa = fgColor >> 24;
  if (ba == 0 || fa == 255) return fgColor;
  if (fa == 0) return bgColor;
  // The transparencies multiply, and what is left is the resulting alpha. Two alphas of 128 give
  // 255 - 63 = 192.
  const unsigned ra = 255 - ByteMulTable[255 - fa][255 - ba];
  // The share of the foreground in the resulting colour: 128 of 192 becomes 170, which leaves 85
  // for the background. Neither alpha is zero here, so ra is not zero either.
  const unsigned w = ByteDivTable[fa][ra];
  const auto& f = ByteMulTable[w];
  const auto& b = ByteMulTable[255 - w];
  const TARGB fg(fgColor), bg(bgColor);
  return (TColor32{ra} << 24) | (TColor32(f[fg.R] + b[bg.R]) << 16) | (TColor32(f[fg.G] + b[bg.G]) << 8) |
         TColor32(f[fg.B] + b[bg.B]);
}

// Keeps the background colour and multiplies its alpha by that of the foreground, whose colour is
// ignored. A product of zero clears the whole pixel, colour bits included.
TColor32 BlendAlphaMask(TColor32 bgColor, TColor32 fgColor) noexcept {
  const unsigned a = ByteMulTable[bgColor >> 24][fgColor >> 24];
  if (a == 0) return 0;
  return WithAlpha(bgColor, a);
}

void BlendOverLine(PColor32 dst, const TColor32* src, int count) noexcept {
  // The table rows depend only on the pair of alphas; keep them while it repeats.
  unsigned lastPair = 0xFFFFFFFFu;
  TColor32 raBits = 0;
  const std::uint8_t* fRow = nullptr;
  const std::uint8_t* bRow = nullptr;
  for (int i = 0; i < count; ++i) {
    const TColor32 s = src[i];
    const TColor32 d = dst[i];
    const unsigned sa = s >> 24;
    const unsigned da = d >> 24;
    if (da == 0) {
      if (s != d) dst[i] = s;  // transparent onto transparent leaves the page untouched
      continue;
    }
    // These shortcuts must stay ahead of the table lookup: they spare the arithmetic for the
    // commonest pixels and do not disturb the remembered pair.
    if (sa == 0) continue;
    if (sa == 255) {
      dst[i] = s;
      continue;
    }
    const unsigned pair = (da << 8) | sa;
    if (pair != lastPair) {
      lastPair = pair;
      const unsigned ra = 255 - ByteMulTable[255 - sa][255 - da];
      const unsigned w = ByteDivTable[sa][ra];
      raBits = TColor32{ra} << 24;
      fRow = ByteMulTable[w].data();
      bRow = ByteMulTable[255 - w].data();
    }
    dst[i] = raBits | (TColor32(fRow[(s >> 16) & 0xFF] + bRow[(d >> 16) & 0xFF]) << 16) |
             (TColor32(fRow[(s >> 8) & 0xFF] + bRow[(d >> 8) & 0xFF]) << 8) |
             TColor32(fRow[s & 0xFF] + bRow[d & 0xFF]);
  }
}

// Multiplies each destination alpha by the source alpha. The cases avoid lookups and writes: a
// pixel that is already 0 and a mask of 255 leave memory untouched.
void BlendAlphaMaskLine(PColor32 dst, const TColor32* src, int count) noexcept {
  for (int i = 0; i < count; ++i) {
    const TColor32 d = dst[i];
    if (d == 0) continue;
    const unsigned da = d >> 24;
    const unsigned sa = src[i] >> 24;
    if (da == 0) {
      dst[i] = 0;
    } else if (da == 255) {
      // With an alpha of 255 the product is simply the mask alpha, so no lookup is needed.
      dst[i] = WithAlpha(d, sa);
    } else if (sa == 0) {
      dst[i] = 0;
    } else if (sa != 255) {
      const unsigned a = ByteMulTable[da][sa];
      dst[i] = a == 0 ? 0 : WithAlpha(d, a);
    }
  }
}

// Erases where the source is opaque: each destination alpha is multiplied by the source's
// transparency.
void BlendInverseAlphaMaskLine(PColor32 dst, const TColor32* src, int count) noexcept {
  for (int i = 0; i < count; ++i) {
    const unsigned a = ByteMulTable[dst[i] >> 24][255 - (src[i] >> 24)];
    // A remaining alpha of 1 is cleared as well, so 255 under a source alpha of 254 ends as 0
    // rather than as a barely visible trace.
    dst[i] = a < 2 ? 0 : WithAlpha(dst[i], a);
  }
}

// Uses the lowest byte of the source, its blue channel, as the mask; the source alpha plays no
// part.
void BlendBlueMaskLine(PColor32 dst, const TColor32* src, int count) noexcept {
  for (int i = 0; i < count; ++i) dst[i] = WithAlpha(dst[i], ByteMulTable[dst[i] >> 24][src[i] & 0xFF]);
}

namespace {

// Scales the colour channels by alpha and keeps alpha itself. A colour with alpha 0 becomes 0,
// whatever its colour bits were.
TColor32 PremultipliedPixel(TColor32 c) noexcept {
  const unsigned a = c >> 24;
  if (a == 0) return 0;
  if (a == 255) return c;
  const auto& m = ByteMulTable[a];
  return (c & 0xFF000000u) | (TColor32{m[(c >> 16) & 0xFF]} << 16) | (TColor32{m[(c >> 8) & 0xFF]} << 8) |
         TColor32{m[c & 0xFF]};
}

}  // namespace

std::size_t PagePixels() noexcept {
  static const auto pixels = static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) / sizeof(TColor32);
  return pixels;
}

// Clears pixels by handing whole pages back to the kernel and zeroing only the partial pages at
// either end. The span must lie in private anonymous memory, since pages of a mapped file would
// come back with the file's contents.
void ZeroPixels(std::span<TColor32> pixels) noexcept {
  const std::uintptr_t kPage = PagePixels() * sizeof(TColor32);
  const auto begin = reinterpret_cast<std::uintptr_t>(pixels.data());
  const auto end = begin + pixels.size_bytes();
  // The start is rounded up and the end down, so no byte outside the span is discarded. With
  // 4096-byte pages, bytes 5000 to 13000 give 8192 to 12288: one page dropped, two edges cleared
  // by hand. A span within a single page gives last <= first and is cleared by the loop.
  const std::uintptr_t first = (begin + kPage - 1) / kPage * kPage;
  const std::uintptr_t last = end / kPage * kPage;
  const auto clear = [](TColor32* from, TColor32* to) {
    for (; from < to; ++from)
      if (*from != 0) *from = 0;
  };
  // Private anonymous pages (all heap memory) read as zero once discarded.
  if (last > first && madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED) == 0) {
    clear(pixels.data(), reinterpret_cast<TColor32*>(first));
    clear(reinterpret_cast<TColor32*>(last), pixels.data() + pixels.size());
  } else {
    clear(pixels.data(), pixels.data() + pixels.size());
  }
}

// An empty span counts as all zero.
bool AllZeroPixels(std::span<const TColor32> pixels) noexcept {
  // Blocks are OR-ed whole, which vectorises; the first non-zero block ends it.
  constexpr std::size_t kBlock = 1024;
  for (std::size_t at = 0; at < pixels.size(); at += kBlock) {
    TColor32 any = 0;
    for (const TColor32 c : pixels.subspan(at, std::min(kBlock, pixels.size() - at))) any |= c;
    if (any != 0) return false;
  }
  return true;
}

// Each pixel is read before its own slot is written, so src and dst may be the same array.
void PremultiplyPixels(const TColor32* src, PColor32 dst, int count) noexcept {
  for (int i = 0; i < count; ++i) dst[i] = PremultipliedPixel(src[i]);
}

// ---- HSL --------------------------------------------------------------------

THsl RgbToHsl(TColor32 color) noexcept {
  const TARGB c(color);
  const int r = c.R, g = c.G, b = c.B;
  const int mx = std::max({r, g, b});
  const int mn = std::min({r, g, b});
  const int sum = mx + mn;
  const int d = mx - mn;
  THsl h;
  h.lum = static_cast<std::uint8_t>(sum >> 1);
  h.alpha = c.A;
  // A grey has no hue, and returning here also avoids dividing by d = 0 below. Hue and saturation
  // keep their initial values.
  if (d == 0) return h;
  // The divisor is the widest spread possible at this lightness. For bright colours 511 - sum
  // stays at least 1 even for a sum of 510.
  h.sat = sum < 256 ? ByteDivTable[d][sum] : ByteDivTable[d][511 - sum];
  // The offset from the strongest channel's base hue, at most 42, a sixth of the turn. Yellow has
  // r = g = 255 and b = 0, which gives 255 * 255 / 1530 = 42.
  const auto q = [d](int v) { return v * 255 / (6 * d); };
  int hue;
  if (mx == r)
    hue = g < b ? 255 - q(b - g) : q(g - b);
  else if (mx == g)
    hue = r < b ? 85 + q(b - r) : 85 - q(r - b);
  else
    hue = g < r ? 170 + q(r - g) : 170 - q(g - r);
  h.hue = static_cast<std::uint8_t>(hue & 0xFF);
  return h;
}

// Works in integers with shifts in place of divisions by 255, so a round trip through RgbToHsl is
// close but not exact: pure red becomes hue 0, saturation 255, lightness 127 and returns as 254,
// 3, 1. With saturation 0 all three channels equal the lightness.
TColor32 HslToRgb(THsl hsl) noexcept {
  const int H = hsl.hue, S = hsl.sat, L = hsl.lum;
  // The spread between strongest and weakest channel, still scaled by 256. It is largest at middle
  // lightness and shrinks towards black and white.
  const int c = (255 - std::abs(2 * L - 255)) * S;
  const int C = c >> 8;
  // Half the spread is taken off the lightness, giving the weakest channel, which is added to all
  // three at the end.
  const int m = L - (c >> 9);
  // The middle channel, rising and falling once in every 85 steps of hue.
  const int X = ((255 - std::abs(252 - 6 * (H % 85))) * C) >> 8;
  int r = 0, g = 0, b = 0;
  switch ((H * 6) >> 8) {
    case 0: r = C; g = X; break;
    case 1: r = X; g = C; break;
    case 2: g = C; b = X; break;
    case 3: g = X; b = C; break;
    case 4: r = X; b = C; break;
    default: r = C; b = X; break;
  }
  return Color32(hsl.alpha, static_cast<std::uint8_t>(r + m), static_cast<std::uint8_t>(g + m),
                 static_cast<std::uint8_t>(b + m));
}

// ---- TRaster32: construction and assignment -------------------------------

TRaster32::TRaster32(int width, int height) : fResampler(gDefaultResampler) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  CheckSides(width, height);
  fWidth = width;
  fHeight = height;
  fPixels = TransparentPixels(std::size_t(width) * std::size_t(height));
}

TRaster32::TRaster32(TArrayOfColor32 src, int width, int height) : fResampler(gDefaultResampler) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // The array must match the clamped sides exactly, because rows are addressed by width alone and
  // a shorter array would be read past its end.
  if (src.size() != std::size_t(width) * std::size_t(height)) throw EEngineError(kErrPixelArraySize);
  CheckSides(width, height);
  fWidth = width;
  fHeight = height;
  fPixels = std::move(src);
}

TRaster32::TRaster32(const TRaster32& src) : fResampler(gDefaultResampler) { Assign(&src); }

// Cuts out the part of srcRec that lies inside the source. The new image has the size of that
// part, and is empty if there is none.
TRaster32::TRaster32(const TRaster32& src, const TRect& srcRec)
    : fResampler(src.fResampler), fAntiAliased(src.fAntiAliased) {
  const TRect r = Intersect(srcRec, src.Bounds());
  if (r.IsEmpty()) return;
  fWidth = r.Width();
  fHeight = r.Height();
  fPixels = src.CopyPixels(r);
}

// Takes over the pixel array without copying and leaves the source empty with zero sides. Handlers
// and update counters are not carried over.
TRaster32::TRaster32(TRaster32&& src) noexcept
    : fWidth(src.fWidth),
      fHeight(src.fHeight),
      fResampler(src.fResampler),
      fIsPremultiplied(src.fIsPremultiplied),
      fColorCount(src.fColorCount),
      fPixels(std::move(src.fPixels)),
      fAntiAliased(src.fAntiAliased) {
  src.fWidth = 0;
  src.fHeight = 0;
  src.fPixels.clear();
}

TRaster32& TRaster32::operator=(const TRaster32& src) {
  Assign(&src);
  return *this;
}

TRaster32::~TRaster32() = default;

void TRaster32::Assign(const TRaster32* src) {
  if (src != nullptr) src->AssignTo(*this);
}

// Copies settings, pixels and size inside one update, so that the change handler runs once, after
// everything is in place.
void TRaster32::AssignTo(TRaster32& dst) const {
  if (&dst == this) return;
  dst.BeginUpdate();
  try {
    dst.AssignSettings(*this);
    dst.fPixels = fPixels;
    dst.fWidth = fWidth;
    dst.fHeight = fHeight;
    dst.NotifyResized();
  } catch (...) {
    // If the copy fails the target ends up empty and nothing is thrown. Array and sides are reset
    // together so that they still agree.
    dst.fPixels.clear();
    dst.fWidth = 0;
    dst.fHeight = 0;
  }
  dst.EndUpdate();
  // This has to follow EndUpdate, whose notification resets the cached count.
  dst.fColorCount = fColorCount;
}

void TRaster32::AssignSettings(const TRaster32& src) {
  if (&src == this) return;
  BeginUpdate();
  fResampler = src.fResampler;
  fIsPremultiplied = src.fIsPremultiplied;
  fAntiAliased = src.fAntiAliased;
  EndUpdate();
  fColorCount = 0;
}

void TRaster32::AssignPixelArray(TArrayOfColor32 src, int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (src.size() != std::size_t(width) * std::size_t(height)) throw EEngineError(kErrPixelArraySize);
  CheckSides(width, height);
  // Compared before the sides are overwritten below.
  const bool resized = width != fWidth || height != fHeight;
  BeginUpdate();
  fWidth = width;
  fHeight = height;
  fPixels = std::move(src);
  EndUpdate();
  // Inside the update this notice would be swallowed, so it comes after EndUpdate.
  if (resized) NotifyResized();
}

// ---- Notification -----------------------------------------------------------

void TRaster32::NotifyChanged() {
  if (fUpdateCnt != 0) return;
  // Zero marks the count as unknown; ColorCount works it out again when next asked.
  fColorCount = 0;
  if (fOnChange) fOnChange(*this);
}

// A resize handler takes the place of the change handler. Without one, a resize is reported as an
// ordinary change.
void TRaster32::NotifyResized() {
  if (fUpdateCnt != 0) return;
  if (fOnResize)
    fOnResize(*this);
  else
    NotifyChanged();
}

// Calls may be nested; the notice goes out when the last one is closed. During a block this and
// EndUpdate both do nothing, so a pair has to lie wholly inside or wholly outside the block.
// Opened before and closed within, it would leave the counter raised for good.
void TRaster32::BeginUpdate() noexcept {
  if (fNotifyBlockCnt > 0) return;
  ++fUpdateCnt;
}

void TRaster32::EndUpdate() {
  // An unbalanced EndUpdate must not leave the counter negative: that would
  // silence every later notification.
  if (fNotifyBlockCnt > 0 || fUpdateCnt <= 0) return;
  if (--fUpdateCnt == 0) NotifyChanged();
}

// Raises both counters, so the notify methods stay silent and BeginUpdate and EndUpdate are
// ignored until UnblockNotify.
void TRaster32::BlockNotify() noexcept {
  ++fNotifyBlockCnt;
  ++fUpdateCnt;
}

// Unlike EndUpdate it sends nothing, so the caller has to send the notice itself, as ResizeTo
// does.
void TRaster32::UnblockNotify() noexcept {
  if (fNotifyBlockCnt <= 0) return;
  --fNotifyBlockCnt;
  --fUpdateCnt;
}

// ---- Size and content -------------------------------------------------------

void TRaster32::SetSize(int newWidth, int newHeight, TColor32 color) {
  CheckSides(newWidth, newHeight);
  newWidth = std::max(newWidth, 0);
  newHeight = std::max(newHeight, 0);
  const std::size_t count = std::size_t(newWidth) * std::size_t(newHeight);
  // The old contents are about to go, and with them the mark that they were premultiplied.
  fIsPremultiplied = false;
  // Going from 40 by 30 to 60 by 20 takes this path, as both have 1200 pixels. A count of zero
  // goes the other way, which frees the old array.
  if (count != 0 && count == fPixels.size()) {
    // The same number of pixels: refilled in place, nothing allocated.
    fWidth = newWidth;
    fHeight = newHeight;
    FillPixels(fPixels, color);
  } else {
    // The old pixels are not kept, so they are freed before the new ones are
    // taken: a resize never holds both. Should the allocation fail, the
    // image is left empty.
    TArrayOfColor32().swap(fPixels);
    // Zero sides during the allocation keep the image consistent if it throws; the new sides are
    // set only once the pixels exist.
    fWidth = 0;
    fHeight = 0;
    if (color == 0) {
      fPixels = TransparentPixels(count);
    } else {
      fPixels.assign(count, color);
    }
    fWidth = newWidth;
    fHeight = newHeight;
  }
  NotifyResized();
}

void TRaster32::Clear(TColor32 color) {
  fIsPremultiplied = false;
  if (IsEmpty()) return;
  FillPixels(fPixels, color);
  NotifyChanged();
}

void TRaster32::Clear(const TRect& rec, TColor32 color) { FillRect(rec, color); }

// Replaces the pixels, alpha included, without blending. The part of the rectangle outside the
// image is ignored, and nothing is announced if no part is inside.
void TRaster32::FillRect(const TRect& rec, TColor32 color) {
  const TRect r = Intersect(rec, Bounds());
  if (r.IsEmpty()) return;
  for (int y = r.Top; y < r.Bottom; ++y) {
    PColor32 row = PixelRow(y);
    std::fill(row + r.Left, row + r.Right, color);
  }
  NotifyChanged();
}

void TRaster32::SetBackgroundColor(TColor32 bgColor) {
  for (TColor32& p : fPixels) p = BlendOntoOpaque(bgColor, p);
  NotifyChanged();
}

// Coordinates outside the image read as transparent black.
TColor32 TRaster32::GetPixel(int x, int y) const noexcept {
  if (x < 0 || y < 0 || x >= fWidth || y >= fHeight || fPixels.empty()) return 0;
  return fPixels[std::size_t(x) + std::size_t(y) * std::size_t(fWidth)];
}

// Writes outside the image are ignored. No notice is sent, so the caller has to announce the
// change once its pixels are set.
void TRaster32::SetPixel(int x, int y, TColor32 color) noexcept {
  if (x < 0 || y < 0 || x >= fWidth || y >= fHeight || fPixels.empty()) return;
  fPixels[std::size_t(x) + std::size_t(y) * std::size_t(fWidth)] = color;
}

TRect TRaster32::Bounds() const noexcept { return TRect{0, 0, fWidth, fHeight}; }

TPointD TRaster32::MidPoint() const noexcept { return TPointD{fWidth * 0.5, fHeight * 0.5}; }

// Looks at alpha only, so coloured pixels of alpha 0 still count as blank, and so does an empty
// image.
bool TRaster32::IsBlank() const noexcept {
  return std::none_of(fPixels.begin(), fPixels.end(), [](TColor32 c) { return (c >> 24) != 0; });
}

// Only an alpha below 128 counts as transparent, so soft edges above that do not; an empty image
// does.
bool TRaster32::HasTransparency() const noexcept {
  if (IsEmpty()) return true;
  return std::any_of(fPixels.begin(), fPixels.end(), [](TColor32 c) { return (c >> 24) < 128; });
}

// Counts distinct pixel values, alpha included, by sorting a copy and dropping repeats. The result
// is cached, since this takes a second array of the image's size.
int TRaster32::ColorCount() {
  if (fColorCount == 0 && !fPixels.empty()) {
    TArrayOfColor32 sorted = fPixels;
    std::sort(sorted.begin(), sorted.end());
    fColorCount = static_cast<int>(std::unique(sorted.begin(), sorted.end()) - sorted.begin());
  }
  return fColorCount;
}

TArrayOfColor32 TRaster32::CopyPixels(const TRect& rect) const {
  const int w = std::max(rect.Width(), 0);
  const int h = std::max(rect.Height(), 0);
  // The result has the size asked for, not the clipped one; whatever lies outside the image stays
  // transparent.
  TArrayOfColor32 result(std::size_t(w) * std::size_t(h), 0);
  const TRect r = Intersect(rect, Bounds());
  if (r.IsEmpty()) return result;
  for (int y = r.Top; y < r.Bottom; ++y) {
    const TColor32* s = PixelRow(y) + r.Left;
    // The clipped part keeps its place in the rectangle: with rect.Left at -2 the image's column 0
    // lands in column 2 of the result.
    TColor32* d = result.data() + std::size_t(y - rect.Top) * std::size_t(w) + std::size_t(r.Left - rect.Left);
    std::copy(s, s + r.Width(), d);
  }
  return result;
}

void TRaster32::FlipVertical() {
  if (IsEmpty()) return;
  // The loop stops when the two rows meet, so the middle row of an odd height stays where it is.
  for (int top = 0, bottom = fHeight - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(PixelRow(top), PixelRow(top) + fWidth, PixelRow(bottom));
  NotifyChanged();
}

// ---- Scaling (the resampling itself lives with the resamplers) -------------

void TRaster32::Resize(int newWidth, int newHeight) { ResizeTo(*this, newWidth, newHeight); }

// The target may be this image itself. A side of zero or less empties the target, an equal size
// becomes a plain copy or nothing at all, and an empty source gives a transparent target.
void TRaster32::ResizeTo(TRaster32& target, int newWidth, int newHeight) const {
  if (newWidth <= 0 || newHeight <= 0) {
    target.SetSize(0, 0);
    return;
  }
  if (newWidth == fWidth && newHeight == fHeight) {
    if (&target != this) target.Assign(this);
    return;
  }
  if (IsEmpty()) {
    target.SetSize(newWidth, newHeight);
    return;
  }
  CheckSides(newWidth, newHeight);
  // Everything the resampler does to the target stays silent, so its owner gets a single resize
  // notice at the end. The block is also lifted on an exception, or the target would stay mute.
  target.BlockNotify();
  try {
    ResampleInto(*this, target, newWidth, newHeight);
  } catch (...) {
    target.UnblockNotify();
    throw;
  }
  target.UnblockNotify();
  target.NotifyResized();
}

void TRaster32::Scale(double s) { ScaleTo(*this, s, s); }
void TRaster32::Scale(double sx, double sy) { ScaleTo(*this, sx, sy); }
void TRaster32::ScaleTo(TRaster32& target, double s) const { ScaleTo(target, s, s); }

void TRaster32::ScaleTo(TRaster32& target, double sx, double sy) const {
  if (sx <= 0 || sy <= 0) return;
  // Halves go to the even number in the default rounding mode, so a width of 5 at factor 0.5 gives
  // 2. The limit is tested on the double because converting one too large for an int is undefined.
  const double w = std::nearbyint(fWidth * sx);
  const double h = std::nearbyint(fHeight * sy);
  if (w > kMaxImageSide || h > kMaxImageSide) throw EEngineError(kErrImageTooLarge);
  ResizeTo(target, static_cast<int>(w), static_cast<int>(h));
}

// ---- Copying ------------------------------------------------------------------

bool TRaster32::Copy(const TRaster32& src, const TRect& srcRec, const TRect& dstRec) {
  return CopyRegion(src, srcRec, nullptr, nullptr, dstRec);
}

bool TRaster32::CopyBlend(const TRaster32& src, const TRect& srcRec, const TRect& dstRec,
                          TBlendFunction blendFunc) {
  return CopyRegion(src, srcRec, nullptr, blendFunc, dstRec);
}

bool TRaster32::CopyBlend(const TRaster32& src, const TRect& srcRec, const TRect& dstRec,
                          TBlendLineFunction blendLineFunc) {
  return CopyRegion(src, srcRec, blendLineFunc, nullptr, dstRec);
}

// Draws srcRec of the source into dstRec, with a row function, a pixel function or, if both are
// null, a plain copy. Returns false when nothing is visible.
bool TRaster32::CopyRegion(const TRaster32& src, TRect srcRec, TBlendLineFunction lineFunc,
                           TBlendFunction pixelFunc, TRect dstRec) {
  return CopyRegionImpl(src, srcRec, lineFunc, pixelFunc, dstRec, true);
}

bool TRaster32::CopyRegionImpl(const TRaster32& src, TRect srcRec, TBlendLineFunction lineFunc,
                               TBlendFunction pixelFunc, TRect dstRec, bool allowScaling) {
  if (srcRec.IsEmpty() || dstRec.IsEmpty()) return false;
  // Sides in doubles: rectangles from far-off drawing coordinates may span
  // more than the int range.
  const double sw = Side(srcRec.Left, srcRec.Right), sh = Side(srcRec.Top, srcRec.Bottom);
  const double dw = Side(dstRec.Left, dstRec.Right), dh = Side(dstRec.Top, dstRec.Bottom);
  // A difference of one pixel is not scaled; the surplus row or column is dropped.
  const double scaleX = std::abs(dw - sw) > 1 ? dw / sw : 1.0;
  const double scaleY = std::abs(dh - sh) > 1 ? dh / sh : 1.0;

  const TRect clipped = Intersect(srcRec, src.Bounds());
  if (clipped.IsEmpty()) return false;
  if (clipped != srcRec) {
    // The move is scaled like the rectangle, so the clipped part keeps its place.
    const double left = dstRec.Left + std::nearbyint(Side(srcRec.Left, clipped.Left) * scaleX);
    const double top = dstRec.Top + std::nearbyint(Side(srcRec.Top, clipped.Top) * scaleY);
    dstRec = TRect{ToInt(left), ToInt(top), ToInt(left + std::nearbyint(dw * clipped.Width() / sw)),
                   ToInt(top + std::nearbyint(dh * clipped.Height() / sh))};
    srcRec = clipped;
    if (dstRec.IsEmpty()) return false;
  }

  if (allowScaling && (scaleX != 1.0 || scaleY != 1.0)) {
    // Only what lands inside this image is ever visible: a scaled source
    // beyond the size limit copies nothing instead of raising.
    if (std::nearbyint(src.fWidth * scaleX) > kMaxImageSide || std::nearbyint(src.fHeight * scaleY) > kMaxImageSide)
      return false;
    TRaster32 scaled;
    scaled.AssignSettings(src);
    // The whole source is scaled, not just the rectangle, so srcRec is carried over into the
    // scaled image below. At scale 1.5 a rectangle from 10 to 30 becomes 15 to 45.
    src.ScaleTo(scaled, scaleX, scaleY);
    const int left = ToInt(std::nearbyint(srcRec.Left * scaleX));
    const int top = ToInt(std::nearbyint(srcRec.Top * scaleY));
    const TRect scaledRec{left, top, ToInt(left + std::nearbyint(srcRec.Width() * scaleX)),
                          ToInt(top + std::nearbyint(srcRec.Height() * scaleY))};
    // Scaling is switched off for this second pass: the rounded rectangles may still differ
    // slightly, and must not start another round of scaling.
    return CopyRegionImpl(scaled, scaledRec, lineFunc, pixelFunc, dstRec, false);
  }

  const TRect dstClipped = Intersect(dstRec, Bounds());
  if (dstClipped.IsEmpty()) return false;
  if (dstClipped != dstRec) {
    // From here on source and target run one to one, so the source moves by as many pixels as the
    // target lost. A target from -5 to 15 clipped to 0 to 15 turns a source of 0 to 20 into 5 to
    // 20.
    const double left = srcRec.Left + Side(dstRec.Left, dstClipped.Left);
    const double top = srcRec.Top + Side(dstRec.Top, dstClipped.Top);
    srcRec = TRect{ToInt(left), ToInt(top),
                   ToInt(left + std::nearbyint(double(srcRec.Width()) * dstClipped.Width() /
                                               Side(dstRec.Left, dstRec.Right))),
                   ToInt(top + std::nearbyint(double(srcRec.Height()) * dstClipped.Height() /
                                              Side(dstRec.Top, dstRec.Bottom)))};
    dstRec = dstClipped;
  }
  // Rounding above may push the source past its edge; never read outside it.
  srcRec = Intersect(srcRec, src.Bounds());
  if (srcRec.IsEmpty()) return false;

  // When an image is copied onto an overlapping part of itself, later rows would read pixels
  // already overwritten, so the source part is copied out first.
  if (&src == this && !Intersect(srcRec, dstRec).IsEmpty()) {
    const TRaster32 tmp(TArrayOfColor32(CopyPixels(srcRec)), srcRec.Width(), srcRec.Height());
    return CopyRegionImpl(tmp, tmp.Bounds(), lineFunc, pixelFunc, dstRec, false);
  }

  // The rectangles may still differ by the unscaled pixel, so the smaller side sets the extent.
  const int w = std::min(srcRec.Width(), dstRec.Width());
  const int h = std::min(srcRec.Height(), dstRec.Height());
  if (lineFunc != nullptr) {
    // When the rows span the full width of both images they follow each other without gaps, so one
    // call covers them all and the row function can keep its remembered values across rows.
    if (w == fWidth && w == src.fWidth) {
      lineFunc(PixelRow(dstRec.Top), src.PixelRow(srcRec.Top), w * h);
    } else {
      for (int y = 0; y < h; ++y)
        lineFunc(PixelRow(dstRec.Top + y) + dstRec.Left, src.PixelRow(srcRec.Top + y) + srcRec.Left, w);
    }
  } else if (pixelFunc != nullptr) {
    for (int y = 0; y < h; ++y) {
      PColor32 d = PixelRow(dstRec.Top + y) + dstRec.Left;
      const TColor32* s = src.PixelRow(srcRec.Top + y) + srcRec.Left;
      for (int x = 0; x < w; ++x) d[x] = pixelFunc(d[x], s[x]);
    }
  } else {
    for (int y = 0; y < h; ++y) {
      const TColor32* s = src.PixelRow(srcRec.Top + y) + srcRec.Left;
      std::memmove(PixelRow(dstRec.Top + y) + dstRec.Left, s, std::size_t(w) * sizeof(TColor32));
    }
  }
  NotifyChanged();
  return true;
}

// ---- Colour adjustments -------------------------------------------------------

void TRaster32::SetRGB(TColor32 rgbColor) {
  const TColor32 rgb = rgbColor & 0x00FFFFFFu;
  // Alphas are kept, but fully transparent pixels become 0 instead of taking the colour.
  for (TColor32& p : fPixels) p = (p & 0xFF000000u) == 0 ? 0 : (p & 0xFF000000u) | rgb;
  NotifyChanged();
}

void TRaster32::SetRGB(TColor32 rgbColor, const TRect& rec) {
  const TRect r = Intersect(rec, Bounds());
  if (r.IsEmpty()) return;
  const TColor32 rgb = rgbColor & 0x00FFFFFFu;
  for (int y = r.Top; y < r.Bottom; ++y) {
    PColor32 row = PixelRow(y);
    // Here fully transparent pixels take the colour too, at alpha 0.
    for (int x = r.Left; x < r.Right; ++x) row[x] = (row[x] & 0xFF000000u) | rgb;
  }
  NotifyChanged();
}

void TRaster32::SetAlpha(std::uint8_t alpha) {
  for (TColor32& p : fPixels) p = WithAlpha(p, alpha);
  NotifyChanged();
}

// Multiplies every alpha by opacity: 128 turns an alpha of 200 into 100. Transparent pixels are
// skipped without a write.
void TRaster32::ReduceOpacity(std::uint8_t opacity) {
  if (opacity == 255) return;
  const auto& m = ByteMulTable[opacity];
  for (TColor32& p : fPixels)
    if ((p >> 24) != 0) p = WithAlpha(p, m[p >> 24]);
  NotifyChanged();
}

void TRaster32::ReduceOpacity(std::uint8_t opacity, const TRect& rec) {
  const TRect r = Intersect(rec, Bounds());
  if (r.IsEmpty()) return;
  const auto& m = ByteMulTable[opacity];
  for (int y = r.Top; y < r.Bottom; ++y) {
    PColor32 row = PixelRow(y);
    for (int x = r.Left; x < r.Right; ++x)
      if ((row[x] >> 24) != 0) row[x] = WithAlpha(row[x], m[row[x] >> 24]);
  }
  NotifyChanged();
}

void TRaster32::PreMultiply() {
  if (IsEmpty() || fIsPremultiplied) return;
  // The mark makes a second call do nothing; multiplying twice would darken every partly
  // transparent pixel.
  fIsPremultiplied = true;
  // In place, touching only the pixels that change: runs of transparent
  // black (most of a large picture) are passed over whole, opaque pixels
  // stay as they are.
  constexpr std::size_t kRun = 64;
  const std::span<TColor32> all(fPixels);
  for (std::size_t at = 0; at < all.size(); at += kRun) {
    const std::span<TColor32> run = all.subspan(at, std::min(kRun, all.size() - at));
    if (AllZeroPixels(run)) continue;
    for (TColor32& c : run) {
      if (c != 0 && (c >> 24) != 255) c = PremultipliedPixel(c);
    }
  }
}

// Hands the pixel array to the caller without copying and leaves an empty image behind. No notice
// is sent.
TArrayOfColor32 TRaster32::TakePixels() noexcept {
  TArrayOfColor32 pixels = std::move(fPixels);
  fPixels = TArrayOfColor32();
  fWidth = 0;
  fHeight = 0;
  fIsPremultiplied = false;
  return pixels;
}

void TRaster32::AdjustSaturation(int percent) {
  if (percent == 0 || IsEmpty()) return;
  // Within -100 to 100 the remainder changes nothing and keeps the sign, so -100 gives exactly -1.
  const double x = (percent % 101) / 100.0;
  std::array<std::uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    // Negative amounts shrink the saturation towards 0, positive ones move it towards 255 without
    // passing it. A saturation of 100 becomes 50 at -50 percent and 178 at +50.
    const double v = x <= 0 ? i + x * i : i + x * (255 - i);
    table[i] = static_cast<std::uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0));
  }
  TColor32 lastIn = 0, lastOut = 0;
  bool haveLast = false;
  for (TColor32& p : fPixels) {
    // Black has no saturation to change, with or without alpha.
    if ((p & 0x00FFFFFFu) == 0) continue;
    // Neighbouring pixels are often equal, so the last result is reused. The whole pixel is
    // compared, so the reused alpha is right as well.
    if (haveLast && p == lastIn) {
      p = lastOut;
      continue;
    }
    lastIn = p;
    THsl h = RgbToHsl(p);
    h.sat = table[h.sat];
    p = WithAlpha(HslToRgb(h), p >> 24);
    lastOut = p;
    haveLast = true;
  }
  NotifyChanged();
}

// Saturation mode always removes the colour completely and ignores the amount. The other modes
// move each channel towards a grey by the given percentage, capped at 100, and do nothing for 0 or
// less.
void TRaster32::Grayscale(TGrayscaleMode mode, int linearAmountPercentage) {
  if (mode == TGrayscaleMode::gsmSaturation) {
    AdjustSaturation(-100);
    return;
  }
  if (IsEmpty() || linearAmountPercentage <= 0) return;
  const int amount = std::min(linearAmountPercentage, 100);
  for (TColor32& p : fPixels) {
    const TARGB c(p);
    double grey;
    if (mode == TGrayscaleMode::gsmLinear) {
      // Weighs the coded channel values directly: pure red gives 76, against 127 by the luminance
      // below.
      grey = 0.299 * c.R + 0.587 * c.G + 0.114 * c.B;
    } else {
      // Luminance of the linear-light colour, coded back to sRGB.
      const auto lin = [](std::uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
      };
      const double y = 0.2126 * lin(c.R) + 0.7152 * lin(c.G) + 0.0722 * lin(c.B);
      grey = 255.0 * (y <= 0.0031308 ? 12.92 * y : 1.055 * std::pow(y, 1 / 2.4) - 0.055);
    }
    const auto mix = [&](std::uint8_t v) {
      // A channel of 200 with a grey of 100 and an amount of 25 becomes 175.
      return static_cast<std::uint8_t>(std::clamp(std::nearbyint(v + (grey - v) * amount / 100.0), 0.0, 255.0));
    };
    p = Color32(c.A, mix(c.R), mix(c.G), mix(c.B));
  }
  NotifyChanged();
}

// ---- Output onto a premultiplied buffer --------------------------------------

void TRaster32::CopyToBuffer(std::span<TColor32> dst, int dstWidth, int dstHeight, int x, int y,
                             bool transparent) const {
  if (IsEmpty() || dstWidth <= 0 || dstHeight <= 0) return;
  // A buffer too small for its stated size is left untouched, since the rows below would run past
  // its end.
  if (dst.size() < std::size_t(dstWidth) * std::size_t(dstHeight)) return;
  const TRect target = Intersect(TRect{x, y, x + fWidth, y + fHeight}, TRect{0, 0, dstWidth, dstHeight});
  if (target.IsEmpty()) return;
  // Without a pixel of alpha below 254 the rows are copied as they stand, which spares the
  // blending.
  const bool blend = transparent && std::any_of(fPixels.begin(), fPixels.end(),
                                                [](TColor32 c) { return (c >> 24) < 254; });
  const int w = target.Width();
  TArrayOfColor32 row(std::size_t(w), 0);
  for (int ty = target.Top; ty < target.Bottom; ++ty) {
    const TColor32* s = PixelRow(ty - y) + (target.Left - x);
    TColor32* d = dst.data() + std::size_t(ty) * std::size_t(dstWidth) + std::size_t(target.Left);
    if (!blend) {
      std::copy(s, s + w, d);
      continue;
    }
    const TColor32* ps = s;
    // This image is const, so its pixels are premultiplied into a scratch row that is reused for
    // each line.
    if (!fIsPremultiplied) {
      PremultiplyPixels(s, row.data(), w);
      ps = row.data();
    }
    for (int i = 0; i < w; ++i) {
      const TColor32 c = ps[i];
      const unsigned sa = c >> 24;
      if (sa == 255) {
        d[i] = c;
        continue;
      }
      const auto& m = ByteMulTable[255 - sa];
      const TColor32 t = d[i];
      const auto channel = [&](int shift) {
        // Premultiplied source plus what it lets through of the buffer, alpha treated like the
        // colours. A source of 100 at alpha 128 over 200 gives 100 + 100 = 200. The cap matters if
        // a colour exceeds its own alpha: the sum would otherwise spill into the next channel.
        const unsigned v = ((c >> shift) & 0xFF) + m[(t >> shift) & 0xFF];
        return TColor32{std::min(v, 255u)} << shift;
      };
      d[i] = channel(24) | channel(16) | channel(8) | channel(0);
    }
  }
}

}  // namespace engine::raster
