#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <engine/raster/Raster32.h>
#include <engine/svg/Warnings.h>

#include "apps/Svg.h"

namespace engine::svg {
class TSvgReader;
}

namespace apps {

// Source files above this size are refused before they are read: a document this
// large is no icon or drawing, and the reader would hold several copies of it.
inline constexpr std::uint64_t kMaxSvgFileBytes = 256ull << 20;

// The document adapter over the engine: one reader, one image buffer.
class TRaster32SVG final : public ISVG {
public:
  TRaster32SVG();
  ~TRaster32SVG() override;
  TRaster32SVG(const TRaster32SVG&) = delete;
  TRaster32SVG& operator=(const TRaster32SVG&) = delete;

  float GetWidth() const override { return FWidth; }
  float GetHeight() const override { return FHeight; }
  float GetOpacity() const override { return FOpacity; }
  void SetOpacity(float opacity) override { FOpacity = opacity; }
  bool GetGrayScale() const override { return FGrayScale; }
  void SetGrayScale(bool grayScale) override;
  TColor GetFixedColor() const override { return FFixedColor; }
  void SetFixedColor(TColor color) override;
  bool GetApplyFixedColorToRootOnly() const override { return FApplyFixedColorToRootOnly; }
  void SetApplyFixedColorToRootOnly(bool rootOnly) override;
  std::string GetSource() const override { return FSource; }
  void SetSource(const std::string& source) override;
  bool IsEmpty() const override;
  void Clear() override;
  void SaveToStream(std::ostream& stream) const override;
  void SaveToFile(const std::string& fileName) const override;
  void LoadFromStream(std::istream& stream) override;
  void LoadFromFile(const std::string& fileName) override;
  void PaintTo(PaintTarget& target, const TRectF& rect, bool keepAspect) override;
  // Several targets at once on several threads, each with an image of its own.
  std::vector<std::exception_ptr> PaintEach(std::vector<PaintTarget>& targets, bool keepAspect, unsigned threads,
                                            const std::function<void(std::size_t)>& painted) override;
  std::vector<std::string> WarningTexts() const override;

  // What the document's load and the PaintTo calls since left out on purpose
  // (a reference cycle cut, shapes over a drawing budget), for the programs to show.
  const engine::svg::TSvgWarnings& Warnings() const noexcept { return FWarnings; }

private:
  // Loads the document `bytes` into the reader and takes its size; raises
  // ESVGException when they hold no SVG document (the reader is then empty).
  void LoadDocument(std::string_view bytes);
  void Reload();
  void UpdateSize();
  // Whether `rect` has pixels to paint; raises the image-size error for a
  // side beyond the buffer's limit.
  static bool HasPaintArea(const TRectF& rect);
  // What painting changes in the reader, done before any painting starts.
  void PreparePaint(bool keepAspect);
  // Paints into `target` through `image` (scratch of this painting); only
  // reads the reader, so that several paintings can run at once.
  void PaintWith(engine::raster::TRaster32& image, PaintTarget& target, const TRectF& rect,
                 engine::svg::TSvgWarnings& warnings) const;

  std::unique_ptr<engine::svg::TSvgReader> fSvgReader;
  std::string FSource;
  float FWidth = 0;
  float FHeight = 0;
  TColor FFixedColor = kColorDefault;
  bool FApplyFixedColorToRootOnly = false;
  bool FGrayScale = false;
  float FOpacity = 1.0f;
  std::unique_ptr<engine::raster::TRaster32> FRaster32;
  engine::svg::TSvgWarnings FWarnings;
};

class TRaster32SVGFactory final : public ISVGFactory {
public:
  TRaster32SVGFactory();
  std::shared_ptr<ISVG> NewSvg() override;
};

// A TColor as an opaque TColor32; system colours resolve first.
engine::raster::TColor32 ColorToColor32(TColor color) noexcept;

}  // namespace apps
