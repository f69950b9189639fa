#include "apps/Raster32Svg.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <istream>
#include <iterator>
#include <ostream>
#include <thread>
#include <vector>

#include <engine/Error.h>
#include <engine/raster/Resampler.h>
#include <engine/svg/DrawData.h>
#include <engine/svg/Elements.h>
#include <engine/svg/EngineStartup.h>
#include <engine/svg/SvgReader.h>
#include <engine/svg/Values.h>

#include "apps/FileIO.h"
#include "apps/PaintTarget.h"
#include "apps/Translate.h"

namespace apps {
namespace {

using engine::raster::TColor32;

constexpr const char* kEmptySvg = "<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>";

// This platform has no system colours; every index resolves to black.
TColor ResolveSystemColor(TColor color) noexcept { return color < 0 ? 0 : color; }

int RoundToInt(double value) noexcept {
  // Sides far beyond the image limit stay beyond it without overflowing an int.
  if (!(value > -1e9)) return value != value ? 0 : -1000000000;
  if (value > 1e9) return 1000000000;
  return static_cast<int>(std::nearbyint(value));
}

// Moves a width x height picture held in the front of `pixels` (rows of
// `width`) to (left, top) of the image of `stride`-pixel rows that `pixels`
// holds, and clears the rest of that image. The image is walked from its
// end: every pixel takes its value from one at or before it, so what is
// still to move is never overwritten. Only pixels that change are written,
// and the whole memory pages that end up transparent are handed back to the
// system instead, so that the margins and the transparent parts of the
// picture take no memory, whatever was drawn there while it was in front.
void PlacePicture(std::span<TColor32> pixels, int width, int height, int stride, int left, int top) {
  const auto w = static_cast<std::size_t>(width);
  const auto s = static_cast<std::size_t>(stride);
  const auto l = static_cast<std::size_t>(left);
  const auto t = static_cast<std::size_t>(top);
  const auto h = static_cast<std::size_t>(height);
  TColor32* data = pixels.data();
  // Calls f(first, last, from) for the parts of pixels [begin, end) row by
  // row from the end: `from` the picture pixels they take, null for margins.
  const auto parts = [&](std::size_t begin, std::size_t end, auto&& f) {
    while (end > begin) {
      const std::size_t y = (end - 1) / s;
      const std::size_t row = y * s;
      const std::size_t a = std::max(begin, row);
      if (y < t || y >= t + h) {
        if (!f(a, end, nullptr)) return false;
      } else {
        const std::size_t pl = row + l, pr = row + l + w;
        const TColor32* src = data + (y - t) * w;
        if (end > pr && !f(std::max(a, pr), end, nullptr)) return false;
        if (std::min(end, pr) > std::max(a, pl) &&
            !f(std::max(a, pl), std::min(end, pr), src + (std::max(a, pl) - pl)))
          return false;
        if (pl > a && !f(a, std::min(end, pl), nullptr)) return false;
      }
      end = a;
    }
    return true;
  };
  const auto place = [&](std::size_t begin, std::size_t end) {
    parts(begin, end, [&](std::size_t a, std::size_t b, const TColor32* from) {
      TColor32* to = data + a;
      if (!from) {
        for (std::size_t i = b - a; i-- > 0;)
          if (to[i] != 0) to[i] = 0;
      } else if (from != to) {
        for (std::size_t i = b - a; i-- > 0;)
          if (to[i] != from[i]) to[i] = from[i];
      }
      return true;
    });
  };
  const auto endsZero = [&](std::size_t begin, std::size_t end) {
    return parts(begin, end, [](std::size_t a, std::size_t b, const TColor32* from) {
      return !from || engine::raster::AllZeroPixels(std::span(from, b - a));
    });
  };
  // Whole pages, from the last: runs of pages that end up transparent are
  // handed back at once; the part-pages at the ends are written.
  const std::size_t page = engine::raster::PagePixels();
  const auto misalign = (reinterpret_cast<std::uintptr_t>(data) / sizeof(TColor32)) % page;
  const std::size_t first = std::min(pixels.size(), misalign == 0 ? 0 : page - misalign);
  const std::size_t last = first + (pixels.size() - first) / page * page;
  place(last, pixels.size());
  std::size_t zeroEnd = last;  // the run of transparent pages below it, not yet handed back
  for (std::size_t p = last; p > first; p -= page) {
    if (endsZero(p - page, p)) continue;
    engine::raster::ZeroPixels(pixels.subspan(p, zeroEnd - p));
    place(p - page, p);
    zeroEnd = p - page;
  }
  engine::raster::ZeroPixels(pixels.subspan(first, zeroEnd - first));
  place(0, first);
}

}  // namespace

TColor32 ColorToColor32(TColor color) noexcept {
  const auto rgb = static_cast<std::uint32_t>(ResolveSystemColor(color));
  const std::uint32_t red = rgb & 0xFF, green = (rgb >> 8) & 0xFF, blue = (rgb >> 16) & 0xFF;
  return 0xFF000000u + red * 65536u + green * 256u + blue;
}

TRaster32SVG::TRaster32SVG()
    : fSvgReader(std::make_unique<engine::svg::TSvgReader>()),
      FRaster32(std::make_unique<engine::raster::TRaster32>()) {
  FRaster32->SetResampler(engine::raster::GetResamplerId("HermiteBicubic"));
}

TRaster32SVG::~TRaster32SVG() = default;

void TRaster32SVG::LoadDocument(std::string_view bytes) {
  bool loaded = false;
  try {
    // The reader parses FSource in place, which stays unchanged until the
    // reader is cleared or loads again.
    loaded = fSvgReader->LoadFromBorrowedBuffer(bytes);
  } catch (...) {
    // A value that stops the load (a zero scaling factor) leaves no usable document.
    fSvgReader->Clear();
    FWarnings.Clear();
    throw;
  }
  if (!loaded || fSvgReader->IsEmpty()) {
    fSvgReader->Clear();
    FWarnings.Clear();
    throw ESVGException(Translate(kErrParsingSvg));
  }
  FWarnings = fSvgReader->LoadWarnings();
  UpdateSize();
}

void TRaster32SVG::UpdateSize() {
  const engine::svg::TSvgElement* root = fSvgReader->RootElement();
  if (!root) return;
  // A root without viewBox and without width or height is 300 x 150: the missing
  // side counts as 100 % of the default size, so the reader draws it too.
  fSvgReader->SizeMissingSidesByDefault();
  const engine::vector::TRectWH size = root->DocumentSize();
  FWidth = static_cast<float>(size.Width);
  FHeight = static_cast<float>(size.Height);
}

void TRaster32SVG::Reload() {
  if (FSource.empty()) return;
  LoadDocument(FSource);
}

void TRaster32SVG::LoadFromStream(std::istream& stream) {
  // The source text is the whole stream; the document is read from the current
  // position on. Both come from one read, so the reader parses once.
  const std::streampos start = stream.tellg();
  std::size_t offset = 0;
  if (start != std::streampos(-1) && stream.seekg(0, std::ios_base::beg)) {
    offset = static_cast<std::size_t>(std::streamoff(start));
  } else {
    stream.clear();
  }
  std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  if (offset > bytes.size()) offset = bytes.size();
  fSvgReader->Clear();  // its tree views the old source
  FSource = std::move(bytes);
  LoadDocument(std::string_view(FSource).substr(offset));
}

void TRaster32SVG::LoadFromFile(const std::string& fileName) {
  std::vector<std::uint8_t> bytes = ReadWholeFile(fileName, kMaxSvgFileBytes);
  fSvgReader->Clear();  // its tree views the old source
  FSource.assign(bytes.begin(), bytes.end());
  bytes = {};
  LoadDocument(FSource);
}

void TRaster32SVG::SetSource(const std::string& source) {
  if (source == FSource) return;
  fSvgReader->Clear();  // its tree views the old source
  FSource = source;
  Reload();
}

bool TRaster32SVG::IsEmpty() const { return fSvgReader->IsEmpty(); }

void TRaster32SVG::Clear() { SetSource(kEmptySvg); }

void TRaster32SVG::SaveToStream(std::ostream& stream) const {
  stream.write(FSource.data(), static_cast<std::streamsize>(FSource.size()));
}

void TRaster32SVG::SaveToFile(const std::string& fileName) const {
  WriteFileAtomically(fileName, std::span(reinterpret_cast<const std::uint8_t*>(FSource.data()),
                                          FSource.size()));
}

void TRaster32SVG::SetFixedColor(TColor color) {
  if (color == FFixedColor) return;
  if ((FGrayScale && color != kColorDefault) ||
      (FFixedColor != kColorDefault && color == kColorDefault)) {
    Reload();
  }
  FFixedColor = color < 0 ? ResolveSystemColor(color) : color;
  FGrayScale = false;
}

void TRaster32SVG::SetGrayScale(bool grayScale) {
  if (grayScale == FGrayScale) return;
  if (FGrayScale || FFixedColor != kColorDefault) Reload();
  FGrayScale = grayScale;
  FFixedColor = kColorDefault;
}

void TRaster32SVG::SetApplyFixedColorToRootOnly(bool rootOnly) {
  if (rootOnly == FApplyFixedColorToRootOnly) return;
  FApplyFixedColorToRootOnly = rootOnly;
  if (FFixedColor != kColorDefault) {
    const TColor remembered = FFixedColor;
    FFixedColor = kColorDefault;
    Reload();
    SetFixedColor(remembered);
  }
}

void TRaster32SVG::PaintTo(PaintTarget& target, const TRectF& rect, bool keepAspect) {
  const bool hasArea = HasPaintArea(rect);
  if (fSvgReader->IsEmpty()) return;
  if (!hasArea) {
    // A rectangle without area draws nothing (the reader would otherwise size
    // an empty image to the document), but a document size that cannot be
    // drawn at all is still said.
    engine::svg::TSvgReader::TFit fit;
    fSvgReader->FitToImage(0, 0, fit, &FWarnings);
    return;
  }
  PreparePaint(keepAspect);
  PaintWith(*FRaster32, target, rect, FWarnings);
}

bool TRaster32SVG::HasPaintArea(const TRectF& rect) {
  const int width = RoundToInt(static_cast<double>(rect.Right) - rect.Left);
  const int height = RoundToInt(static_cast<double>(rect.Bottom) - rect.Top);
  // Checked before anything else so that no side of any size is allocated.
  if (width > engine::raster::kMaxImageSide || height > engine::raster::kMaxImageSide) {
    throw engine::EEngineError(engine::raster::kErrImageTooLarge);
  }
  return width > 0 && height > 0;
}

void TRaster32SVG::PreparePaint(bool keepAspect) {
  const bool hasFixedColor = FFixedColor != kColorDefault && FFixedColor != kColorNone;
  if (FApplyFixedColorToRootOnly && !FGrayScale && hasFixedColor) {
    // The root's default fill, and its stroke where it has one.
    const TColor32 color = ColorToColor32(FFixedColor);
    fSvgReader->SetOverrideFillColor(color);
    fSvgReader->SetOverrideStrokeColor(color);
  }
  fSvgReader->SetKeepAspectRatio(keepAspect);
}

void TRaster32SVG::PaintWith(engine::raster::TRaster32& image, PaintTarget& target, const TRectF& rect,
                             engine::svg::TSvgWarnings& warnings) const {
  const double rectWidth = static_cast<double>(rect.Right) - rect.Left;
  const double rectHeight = static_cast<double>(rect.Bottom) - rect.Top;
  const int width = RoundToInt(rectWidth);
  const int height = RoundToInt(rectHeight);
  // One device matrix fits the document into the rectangle; the picture it
  // leaves (smaller in one direction when the aspect is kept) is centred in
  // the rectangle on whole pixels below. A document without a drawable size
  // paints nothing (and says why when its size is unusable).
  engine::svg::TSvgReader::TFit fit;
  if (!fSvgReader->FitToImage(width, height, fit, &warnings)) return;
  const int left = RoundToInt(rect.Left + (rectWidth - fit.width) / 2);
  const int top = RoundToInt(rect.Top + (rectHeight - fit.height) / 2);

  // A picture that fits inside a still transparent target is drawn straight
  // into the target's pixels, so that no second buffer of the output's size
  // exists: source-over onto zero is the premultiplied picture. A picture
  // smaller than the target (the aspect kept) is drawn in the front of the
  // buffer and then moved into its place, the margins cleared.
  const int targetWidth = target.Width();
  const int targetHeight = target.Height();
  const bool inPlace = left >= 0 && top >= 0 && fit.width > 0 && fit.height > 0 &&
                       fit.width <= targetWidth - left && fit.height <= targetHeight - top &&
                       engine::raster::AllZeroPixels(target.Pixels());
  if (inPlace) {
    engine::raster::TArrayOfColor32 pixels = target.ReleasePixels();
    // Shrinking keeps the vector's capacity: growing it back later takes no new buffer.
    pixels.resize(std::size_t(fit.width) * std::size_t(fit.height));
    image.AssignPixelArray(std::move(pixels), fit.width, fit.height);
  } else {
    image.SetSize(fit.width, fit.height);
  }
  const auto giveBack = [&](engine::raster::TArrayOfColor32 pixels, bool clear) {
    pixels.resize(std::size_t(targetWidth) * std::size_t(targetHeight));
    if (clear) {
      engine::raster::ZeroPixels(pixels);
    } else {
      PlacePicture(pixels, fit.width, fit.height, targetWidth, left, top);
    }
    target.AdoptPixels(std::move(pixels), targetWidth, targetHeight);
  };
  try {
    if (fSvgReader->BackgroundColor() != 0) image.Clear(fSvgReader->BackgroundColor());
    fSvgReader->DrawImage(image, fit.matrix, &warnings);
    if (FGrayScale) {
      image.Grayscale(engine::raster::TGrayscaleMode::gsmSaturation, 1);
    } else if (FFixedColor != kColorDefault && !FApplyFixedColorToRootOnly) {
      image.SetRGB(ColorToColor32(FFixedColor));
    }
    if (FOpacity != 1.0f) {
      const double opacity = std::nearbyint(static_cast<double>(FOpacity) * 255);
      image.ReduceOpacity(static_cast<std::uint8_t>(opacity < 0 ? 0 : opacity > 255 ? 255 : opacity));
    }
  } catch (...) {
    // The target is given back as it was: transparent.
    if (inPlace) giveBack(image.TakePixels(), true);
    image.SetSize(0, 0);
    throw;
  }
  if (inPlace) {
    // Copied as they are when every alpha is 254 or 255, as below.
    const auto pixels = image.Pixels();
    if (std::any_of(pixels.begin(), pixels.end(), [](TColor32 c) { return (c >> 24) < 254; })) {
      image.PreMultiply();
    }
    giveBack(image.TakePixels(), false);
  } else {
    image.CopyToBuffer(target.Pixels(), target.Width(), target.Height(), left, top, true);
  }
  // The image is scratch of one painting: released, not kept for the next file.
  image.SetSize(0, 0);
}

std::vector<std::exception_ptr> TRaster32SVG::PaintEach(std::vector<PaintTarget>& targets, bool keepAspect,
                                                        unsigned threads,
                                                        const std::function<void(std::size_t)>& painted) {
  if (threads <= 1 || targets.size() <= 1) return ISVG::PaintEach(targets, keepAspect, threads, painted);
  // The reader is changed once here; the threads below only read it.
  if (!fSvgReader->IsEmpty()) PreparePaint(keepAspect);
  std::vector<std::exception_ptr> errors(targets.size());
  std::vector<engine::svg::TSvgWarnings> warnings(targets.size());
  // Handed out from the last target on, so that the last (the largest, as
  // callers order them) starts first and the rest share the other threads.
  std::atomic<std::size_t> taken{0};
  auto work = [&] {
    for (std::size_t n = taken++; n < targets.size(); n = taken++) {
      const std::size_t i = targets.size() - 1 - n;
      try {
        PaintTarget& target = targets[i];
        const TRectF rect{0, 0, static_cast<float>(target.Width()), static_cast<float>(target.Height())};
        if (HasPaintArea(rect) && !fSvgReader->IsEmpty()) {
          engine::raster::TRaster32 image;
          image.SetResampler(FRaster32->Resampler());
          PaintWith(image, target, rect, warnings[i]);
        }
        if (painted) painted(i);
      } catch (...) {
        errors[i] = std::current_exception();
      }
    }
  };
  std::vector<std::thread> helpers;
  const std::size_t count = std::min<std::size_t>(threads, targets.size());
  try {
    for (std::size_t t = 1; t < count; ++t) helpers.emplace_back(work);
  } catch (...) {
    // Fewer threads than asked: the ones there (and this one) do the work.
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  for (const engine::svg::TSvgWarnings& each : warnings) FWarnings.Append(each);
  return errors;
}

std::vector<std::string> TRaster32SVG::WarningTexts() const {
  std::vector<std::string> texts;
  for (const engine::svg::TSvgWarning& warning : FWarnings.Items()) texts.push_back(warning.text);
  return texts;
}

TRaster32SVGFactory::TRaster32SVGFactory() { engine::svg::InitEngine(); }

std::shared_ptr<ISVG> TRaster32SVGFactory::NewSvg() { return std::make_shared<TRaster32SVG>(); }

ISVGFactory& SvgFactory() {
  static TRaster32SVGFactory factory;
  return factory;
}

}  // namespace apps
