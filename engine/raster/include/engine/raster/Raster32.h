#pragma once

// The engine's image buffer: a width x height array of 32-bit ARGB pixels,
// the byte tables behind all colour arithmetic, and the blend functions.

#include <array>
#include <cstdint>
#include <new>
#include <functional>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <engine/Color32.h>
#include <engine/vector/Geometry.h>

namespace engine::raster {

using engine::vector::TPoint;
using engine::vector::TPointD;
using engine::vector::TRect;

using engine::TColor32;
using PColor32 = TColor32*;

// The four bytes of a TColor32 in memory order.
struct TARGB {
  std::uint8_t B = 0;
  std::uint8_t G = 0;
  std::uint8_t R = 0;
  std::uint8_t A = 0;

  constexpr TARGB() noexcept = default;
  constexpr TARGB(TColor32 color) noexcept  // NOLINT: implicit view of a pixel
      : B(static_cast<std::uint8_t>(color)),
        G(static_cast<std::uint8_t>(color >> 8)),
        R(static_cast<std::uint8_t>(color >> 16)),
        A(static_cast<std::uint8_t>(color >> 24)) {}
  constexpr TColor32 Color() const noexcept {
    return (TColor32{A} << 24) | (TColor32{R} << 16) | (TColor32{G} << 8) | TColor32{B};
  }
};

// Pixel arrays of at least this many bytes take their memory straight from
// the system as fresh pages, which read as zero and take no memory until
// written; TransparentPixels leaves them untouched.
inline constexpr std::size_t kUntouchedPixelBytes = std::size_t{8} << 20;
// Such arrays below this size are asked for in huge pages.
inline constexpr std::size_t kHugePixelPagesLimit = std::size_t{32} << 20;

namespace detail {
// Set while TransparentPixels takes a large array: its memory is fresh zero
// pages and is not written again.
inline thread_local bool tZeroedPixelMemory = false;
void* AllocatePixelMemory(std::size_t bytes);
void FreePixelMemory(void* p, std::size_t bytes) noexcept;
}  // namespace detail

// The allocator of pixel arrays: large blocks are fresh pages from the
// system, smaller ones come from the standard allocator.
template <typename T>
struct TPixelAllocator {
  using value_type = T;

  TPixelAllocator() noexcept = default;
  template <typename U>
  TPixelAllocator(const TPixelAllocator<U>&) noexcept {}  // NOLINT: rebinding

  T* allocate(std::size_t n) {
    if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(detail::AllocatePixelMemory(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { detail::FreePixelMemory(p, n * sizeof(T)); }

  template <typename U, typename... TArgs>
  void construct(U* p, TArgs&&... args) {
    if constexpr (sizeof...(TArgs) == 0)
      if (detail::tZeroedPixelMemory) return;  // zero already, and left untouched
    ::new (static_cast<void*>(p)) U(std::forward<TArgs>(args)...);
  }

  friend bool operator==(const TPixelAllocator&, const TPixelAllocator&) noexcept { return true; }
};

using TArrayOfColor32 = std::vector<TColor32, TPixelAllocator<TColor32>>;

// COUNT transparent pixels. A large array (kUntouchedPixelBytes and more, as a
// big picture at a high scale) takes no memory until drawn on, so that areas
// left empty cost nothing; a smaller one is written at once: drawing on a page
// never touched costs a second page fault (the read maps the shared zero
// page, the write replaces it on every core the process runs on).
TArrayOfColor32 TransparentPixels(std::size_t count);
using TArrayOfInteger = std::vector<std::int32_t>;
using TArrayOfByte = std::vector<std::uint8_t>;

constexpr std::uint8_t AlphaOf(TColor32 c) noexcept { return static_cast<std::uint8_t>(c >> 24); }
constexpr std::uint8_t RedOf(TColor32 c) noexcept { return static_cast<std::uint8_t>(c >> 16); }
constexpr std::uint8_t GreenOf(TColor32 c) noexcept { return static_cast<std::uint8_t>(c >> 8); }
constexpr std::uint8_t BlueOf(TColor32 c) noexcept { return static_cast<std::uint8_t>(c); }
constexpr TColor32 Color32(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept {
  return (TColor32{a} << 24) | (TColor32{r} << 16) | (TColor32{g} << 8) | TColor32{b};
}

// Neither side of an image may exceed this many pixels.
inline constexpr int kMaxImageSide = 20000;
inline constexpr const char* kErrImageTooLarge = "Raster32 error: the image is too large.";
inline constexpr const char* kErrPixelArraySize =
    "Raster32 error: the specified pixels array and the size does not match.";

// Byte tables, indexed [i][j]:
//   ByteMulTable[i][j] = Round(i*j/255);
//   ByteDivTable[i][j] = Round(i*255/j) for i < j, else 255 (row and column 0 are 0).
// Built by the compiler, so they are ready before any static initialiser runs.
using TByteTable = std::array<std::array<std::uint8_t, 256>, 256>;
extern const TByteTable ByteMulTable;
extern const TByteTable ByteDivTable;

inline std::uint8_t MulBytes(std::uint8_t a, std::uint8_t b) noexcept { return ByteMulTable[a][b]; }

// Per-pixel blend: result = f(background, foreground).
using TBlendFunction = TColor32 (*)(TColor32 bgColor, TColor32 fgColor);
// Row blend: dst[i] combined with src[i] for count pixels, dst changed in place.
using TBlendLineFunction = void (*)(PColor32 dst, const TColor32* src, int count);

TColor32 BlendOntoOpaque(TColor32 bgColor, TColor32 fgColor) noexcept;
TColor32 BlendOver(TColor32 bgColor, TColor32 fgColor) noexcept;
TColor32 BlendAlphaMask(TColor32 bgColor, TColor32 fgColor) noexcept;

void BlendOverLine(PColor32 dst, const TColor32* src, int count) noexcept;
void BlendAlphaMaskLine(PColor32 dst, const TColor32* src, int count) noexcept;          // SVG "in"
void BlendInverseAlphaMaskLine(PColor32 dst, const TColor32* src, int count) noexcept;   // SVG "out"
void BlendBlueMaskLine(PColor32 dst, const TColor32* src, int count) noexcept;

// Whether every pixel is 0 (transparent black).
bool AllZeroPixels(std::span<const TColor32> pixels) noexcept;
// Sets every pixel to 0, writing only those that are not, and handing the
// whole memory pages inside the run back to the system (they read as zero
// and take no memory until written again). For pixels of a TArrayOfColor32.
void ZeroPixels(std::span<TColor32> pixels) noexcept;
// The pixels in one memory page.
std::size_t PagePixels() noexcept;

// Premultiplies count pixels from src into dst; src and dst may be the same run.
void PremultiplyPixels(const TColor32* src, PColor32 dst, int count) noexcept;

// Hue, saturation, luminance and alpha, each 0..255 (hue 0..255 is the full circle).
struct THsl {
  std::uint8_t hue = 0;
  std::uint8_t sat = 0;
  std::uint8_t lum = 0;
  std::uint8_t alpha = 0;
};
THsl RgbToHsl(TColor32 color) noexcept;
TColor32 HslToRgb(THsl hsl) noexcept;

enum class TGrayscaleMode : std::uint8_t { gsmSaturation, gsmLinear, gsmColorimetric };

// The id of the resampler a new image takes; 0 (never resample) until the
// resampler registry is built by InitRasterCore.
int DefaultResampler() noexcept;
void SetDefaultResampler(int id) noexcept;

// Builds the process-wide registries of the raster core (resamplers, the BMP
// image format). Idempotent; called by the engine's start-up.
void InitRasterCore();

class TRaster32;
class TImageFormat;
using TNotifyEvent = std::function<void(TRaster32& sender)>;

// A format class: makes a new format object for one load or save.
using TImageFormatClass = std::unique_ptr<TImageFormat> (*)();
enum class TClipboardPriority : std::uint8_t { cpLow = 0, cpMedium = 1, cpHigh = 2 };

class TRaster32 {
public:
  explicit TRaster32(int width = 0, int height = 0);
  // Takes pixels as its own; their count must be width*height (else kErrPixelArraySize).
  TRaster32(TArrayOfColor32 src, int width, int height);
  TRaster32(const TRaster32& src);
  // The pixels of srcRec clipped to src's bounds, with src's resampler and anti-aliasing.
  TRaster32(const TRaster32& src, const TRect& srcRec);
  TRaster32(TRaster32&& src) noexcept;
  TRaster32& operator=(const TRaster32& src);  // Assign
  virtual ~TRaster32();

  // Assignment keeps the destination's callbacks and notifies it once.
  void Assign(const TRaster32* src);
  void AssignTo(TRaster32& dst) const;
  void AssignSettings(const TRaster32& src);
  void AssignPixelArray(TArrayOfColor32 src, int width, int height);
  // Hands the pixel array over by move; the image is then empty (0 x 0, not
  // premultiplied). Nobody is notified.
  TArrayOfColor32 TakePixels() noexcept;

  // Change notification. See BeginUpdate/BlockNotify for the bracket rules.
  virtual void NotifyChanged();
  virtual void NotifyResized();
  void BeginUpdate() noexcept;
  void EndUpdate();
  void BlockNotify() noexcept;
  void UnblockNotify() noexcept;
  int UpdateCount() const noexcept { return fUpdateCnt; }

  // Size and content. SetSize keeps no old pixels: an image of the same
  // pixel count is refilled in place, otherwise the old array is freed before
  // the new one is allocated (an allocation failure leaves the image empty).
  void SetSize(int newWidth, int newHeight, TColor32 color = 0);
  void Clear(TColor32 color = 0);
  void Clear(const TRect& rec, TColor32 color);
  void FillRect(const TRect& rec, TColor32 color);
  void SetBackgroundColor(TColor32 bgColor);

  TColor32 GetPixel(int x, int y) const noexcept;
  void SetPixel(int x, int y, TColor32 color) noexcept;
  TColor32 Pixel(int x, int y) const noexcept { return GetPixel(x, y); }
  // Address of the row's first pixel, unchecked; null for an empty image.
  PColor32 PixelRow(int row) noexcept { return fPixels.empty() ? nullptr : fPixels.data() + std::ptrdiff_t{row} * fWidth; }
  const TColor32* PixelRow(int row) const noexcept {
    return fPixels.empty() ? nullptr : fPixels.data() + std::ptrdiff_t{row} * fWidth;
  }
  PColor32 GetPixelRow(int row) noexcept { return PixelRow(row); }
  PColor32 PixelBase() noexcept { return fPixels.empty() ? nullptr : fPixels.data(); }
  const TColor32* PixelBase() const noexcept { return fPixels.empty() ? nullptr : fPixels.data(); }
  std::span<TColor32> Pixels() noexcept { return fPixels; }
  std::span<const TColor32> Pixels() const noexcept { return fPixels; }

  int Width() const noexcept { return fWidth; }
  int Height() const noexcept { return fHeight; }
  TRect Bounds() const noexcept;
  TPointD MidPoint() const noexcept;
  bool IsEmpty() const noexcept { return fPixels.empty(); }
  bool IsBlank() const noexcept;
  bool HasTransparency() const noexcept;
  bool IsPreMultiplied() const noexcept { return fIsPremultiplied; }
  bool AntiAliased() const noexcept { return fAntiAliased; }
  void SetAntiAliased(bool value) noexcept { fAntiAliased = value; }
  int Resampler() const noexcept { return fResampler; }
  void SetResampler(int id) noexcept { fResampler = id; }
  // Number of distinct colours; cached until the next change notification.
  int ColorCount();

  const TNotifyEvent& OnChange() const noexcept { return fOnChange; }
  void SetOnChange(TNotifyEvent handler) { fOnChange = std::move(handler); }
  const TNotifyEvent& OnResize() const noexcept { return fOnResize; }
  void SetOnResize(TNotifyEvent handler) { fOnResize = std::move(handler); }

  // Scaling through the resamplers (the target's resampler decides how).
  void Resize(int newWidth, int newHeight);
  void ResizeTo(TRaster32& target, int newWidth, int newHeight) const;
  void Scale(double s);
  void Scale(double sx, double sy);
  void ScaleTo(TRaster32& target, double s) const;
  void ScaleTo(TRaster32& target, double sx, double sy) const;
  void FlipVertical();

  // Copying with optional blending; true when something was copied. Rectangles
  // whose sides differ by more than one pixel scale the source.
  bool Copy(const TRaster32& src, const TRect& srcRec, const TRect& dstRec);
  bool CopyBlend(const TRaster32& src, const TRect& srcRec, const TRect& dstRec, TBlendFunction blendFunc);
  bool CopyBlend(const TRaster32& src, const TRect& srcRec, const TRect& dstRec, TBlendLineFunction blendLineFunc);

  // Colour adjustments.
  void SetRGB(TColor32 rgbColor);
  void SetRGB(TColor32 rgbColor, const TRect& rec);
  void SetAlpha(std::uint8_t alpha);
  void ReduceOpacity(std::uint8_t opacity);
  void ReduceOpacity(std::uint8_t opacity, const TRect& rec);
  void PreMultiply();
  // percent in -100..100 (taken modulo 101): -100 removes all saturation.
  void AdjustSaturation(int percent);
  // gsmSaturation is AdjustSaturation(-100) and ignores the amount. gsmLinear
  // mixes each pixel towards its Rec. 601 luma of the coded values,
  // gsmColorimetric towards the luminance of its linear-light colour, by
  // linearAmountPercentage (0..100).
  void Grayscale(TGrayscaleMode mode = TGrayscaleMode::gsmSaturation, int linearAmountPercentage = 100);

  // Composites the whole image, top-left at (x, y), onto a caller's premultiplied
  // 32-bit buffer of dstWidth x dstHeight pixels (rows top first), clipping to it.
  // When transparent is set and some pixel's alpha is below 254, the image is
  // premultiplied and blended source-over (t := s + t*(255 - sa)/255 per channel,
  // alpha too); otherwise its pixels are copied as they are.
  void CopyToBuffer(std::span<TColor32> dst, int dstWidth, int dstHeight, int x, int y,
                    bool transparent = true) const;

  // File and stream input and output through the image format registry.
  bool SaveToFile(const std::string& filename, int compressionQuality = 0) const;
  bool SaveToStream(std::ostream& stream, const std::string& fmtExt, int compressionQuality = 0) const;
  bool LoadFromFile(const std::string& filename);
  bool LoadFromStream(std::istream& stream, int imgIdx = 0);

  // The image format registry (class operations).
  static void RegisterImageFormatClass(const std::string& ext, TImageFormatClass bm32ExClass,
                                       TClipboardPriority clipPriority);
  static TImageFormatClass GetImageFormatClass(const std::string& ext);
  static TImageFormatClass GetImageFormatClass(std::istream& stream);
  static bool IsRegisteredFormat(const std::string& ext);

private:
  TArrayOfColor32 CopyPixels(const TRect& rect) const;
  bool CopyRegion(const TRaster32& src, TRect srcRec, TBlendLineFunction lineFunc,
                  TBlendFunction pixelFunc, TRect dstRec);
  bool CopyRegionImpl(const TRaster32& src, TRect srcRec, TBlendLineFunction lineFunc,
                      TBlendFunction pixelFunc, TRect dstRec, bool allowScaling);

  std::int32_t fWidth = 0;
  std::int32_t fHeight = 0;
  std::int32_t fResampler = 0;
  bool fIsPremultiplied = false;
  std::int32_t fColorCount = 0;
  TArrayOfColor32 fPixels;
  TNotifyEvent fOnChange;
  TNotifyEvent fOnResize;
  std::int32_t fUpdateCnt = 0;
  bool fAntiAliased = true;
  std::int32_t fNotifyBlockCnt = 0;
};

}  // namespace engine::raster
