#pragma once

// The SVG document: loads a document into an element tree and draws it into
// a TRaster32.
//
//   engine::svg::InitEngine();
//   engine::svg::TSvgReader reader;
//   if (reader.LoadFromFile("icon.svg")) {
//     engine::raster::TRaster32 img(96, 96);
//     reader.DrawImage(img, true);  // scaled into the 96 x 96 image
//   }

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <engine/raster/Raster32.h>
#include <engine/svg/DrawData.h>
#include <engine/vector/Geometry.h>

namespace engine::vector {
class TCustomRendererCache;
class TLinearGradientRenderer;
class TSvgRadialGradientRenderer;
}  // namespace engine::vector

namespace engine::svg {

class TBaseElement;
class TSvgElement;
class TSvgParser;

using engine::raster::TColor32;
using engine::raster::TRaster32;

struct TSvgIdNameHashMapItem {
  std::uint32_t Hash = 0;
  std::int32_t Next = -1;  // next item of the same bucket, -1 = none
  std::string Name;
  TBaseElement* Element = nullptr;
};

// Id -> element index. The first element registered under an id (ignoring
// ASCII case) keeps it.
class TSvgIdNameHashMap {
public:
  void AddOrIgnore(std::string_view idName, TBaseElement* element);
  TBaseElement* FindElement(std::string_view idName) const;
  void Clear() noexcept;
  std::int32_t Count() const noexcept { return FCount; }

private:
  std::int32_t Find(std::string_view idName, std::uint32_t hash) const;
  void Grow();

  std::vector<TSvgIdNameHashMapItem> FItems;
  std::vector<std::int32_t> FBuckets;  // item indexes, -1 = empty
  std::int32_t FCount = 0;
  std::int32_t FMod = 0;  // number of buckets, always odd
};

struct TSimpleDrawData {
  TPathsD paths;
  TFillRule fillRule = TFillRule::frNonZero;
  TColor32 color = 0;
  int tag = 0;
};

class TSvgReader {
public:
  TSvgReader();
  ~TSvgReader();
  TSvgReader(const TSvgReader&) = delete;
  TSvgReader& operator=(const TSvgReader&) = delete;

  // Frees the document; the reader is empty afterwards.
  void Clear();
  // Each load clears first. False when the input cannot be read or its
  // outermost element is not svg. A transform with a zero scaling factor
  // raises engine::EEngineError while loading.
  bool LoadFromFile(const std::string& filename);
  bool LoadFromStream(std::istream& stream);
  bool LoadFromString(std::string_view utf8Text);
  bool LoadFromString(std::u16string_view text);

  bool IsEmpty() const noexcept { return !fRootElement; }

  // Draws the document into `img`. With `scaleToImage` false (or an empty
  // image) the image is sized to the viewBox; otherwise the document is
  // scaled into the image's current size (keeping its aspect ratio when
  // KeepAspectRatio is set, which may shrink the image in one direction).
  // Raises engine::EEngineError for an image too large or a non-affine
  // matrix; the reader stays usable.
  void DrawImage(TRaster32& img, bool scaleToImage);
  void DrawImage(TRaster32* img, bool scaleToImage);

  // Depth first, an element before its children; ids compared ignoring ASCII case.
  TBaseElement* FindElement(std::string_view idName) const;
  void SetOverrideFillColor(TColor32 color);
  void SetOverrideStrokeColor(TColor32 color);

  TSvgElement* RootElement() const noexcept { return fRootElement.get(); }
  TColor32 BackgroundColor() const noexcept { return fBkgndColor; }
  void SetBackgroundColor(TColor32 color) noexcept { fBkgndColor = color; }
  int BlurQuality() const noexcept { return fBlurQuality; }
  void SetBlurQuality(int quality) noexcept;
  bool KeepAspectRatio() const noexcept { return fUsePropScale; }
  void SetKeepAspectRatio(bool keep) noexcept { fUsePropScale = keep; }
  bool RecordSimpleDraw() const noexcept { return fSimpleDraw; }
  void SetRecordSimpleDraw(bool record) noexcept { fSimpleDraw = record; }
  const std::vector<std::unique_ptr<TSimpleDrawData>>& SimpleDrawList() const noexcept {
    return fSimpleDrawList;
  }

  // Used by the elements while loading and drawing.
  TSvgIdNameHashMap& IdList() noexcept { return *fIdList; }
  const TSvgIdNameHashMap& IdList() const noexcept { return *fIdList; }
  // The shared scratch layer, the size of the output, made on first use
  // during one DrawImage and freed at its end.
  TRaster32& GetTempImage();
  TRaster32* BackgndImage() const noexcept { return fBackgndImage; }
  engine::vector::TCustomRendererCache& RendererCache() noexcept { return *fCustomRendererCache; }
  engine::vector::TLinearGradientRenderer& LinGradRenderer() noexcept { return *fLinGradRenderer; }
  engine::vector::TSvgRadialGradientRenderer& RadGradRenderer() noexcept { return *fRadGradRenderer; }
  TSvgParser& SvgParser() noexcept { return *fSvgParser; }

  // Flattened points that the shapes of one drawing may use together. Real
  // documents stay far below; a shape that starts once they are spent is not
  // drawn, so that a small hostile document (thousands of huge circles or
  // arcs) gives a partial picture instead of gigabytes and minutes of work.
  static constexpr std::size_t kMaxDrawPoints = std::size_t{1} << 24;
  // Points left for the rest of the current drawing.
  std::size_t DrawPointsLeft() const noexcept { return fDrawPointsLeft; }
  // Charges a drawn shape's points to the current drawing (down to zero).
  void TakeDrawPoints(std::size_t count) noexcept {
    fDrawPointsLeft -= count < fDrawPointsLeft ? count : fDrawPointsLeft;
  }

  // The value of the keyword currentColor where no element sets one: moved
  // along the document while it loads (stop colours read it), then the root's
  // colour or black. Drawing takes colours from the draw data, this last.
  TColor32 currentColor = 0xFF000000;
  // The document's viewBox rectangle, set at the start of each drawing.
  TRectD userSpaceBounds{};

private:
  // Builds the element tree from the parsed XML tree.
  bool LoadTree();
  void EndDrawing(TRaster32& img);

  std::unique_ptr<TSvgParser> fSvgParser;
  TColor32 fBkgndColor = 0;
  TRaster32* fBackgndImage = nullptr;
  std::unique_ptr<TRaster32> fTempImage;
  int fTempImageWidth = 0;
  int fTempImageHeight = 0;
  int fBlurQuality = 1;
  std::unique_ptr<TSvgIdNameHashMap> fIdList;
  std::unique_ptr<engine::vector::TLinearGradientRenderer> fLinGradRenderer;
  std::unique_ptr<engine::vector::TSvgRadialGradientRenderer> fRadGradRenderer;
  std::unique_ptr<engine::vector::TCustomRendererCache> fCustomRendererCache;
  std::unique_ptr<TSvgElement> fRootElement;
  bool fUsePropScale = true;
  bool fSimpleDraw = false;
  std::size_t fDrawPointsLeft = kMaxDrawPoints;
  std::vector<std::unique_ptr<TSimpleDrawData>> fSimpleDrawList;
};

}  // namespace engine::svg
