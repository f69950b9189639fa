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
//
// Loading builds the tree and resolves its references; drawing only reads it,
// so one loaded reader may be drawn from several threads at once (each into
// its own image). Loading, Clear and the setters need the reader to itself.
// The drawing operations are implemented by the drawing library
// (engine/svg/drawing), which the engine::svg target links.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <engine/raster/Raster32.h>
#include <engine/svg/DrawData.h>
#include <engine/svg/Warnings.h>
#include <engine/vector/Geometry.h>
#include <engine/vector/Matrix.h>

namespace engine::svg {

class TBaseElement;
class TSvgElement;
class TSvgParser;
class TSvgPath;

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
  // raises engine::EEngineError while loading, an allocation failure
  // std::bad_alloc.
  bool LoadFromFile(const std::string& filename);
  bool LoadFromStream(std::istream& stream);
  bool LoadFromString(std::string_view utf8Text);
  // LoadFromString without a copy of the text: `bytes` must stay alive and
  // unchanged until the reader is cleared, loads again or is destroyed.
  bool LoadFromBorrowedBuffer(std::string_view bytes);
  bool LoadFromString(std::u16string_view text);

  bool IsEmpty() const noexcept { return !fRootElement; }

  // Draws the document into `img`. With `scaleToImage` false (or an empty
  // image) the image is sized to the viewBox; otherwise the document is
  // scaled into the image's current size (keeping its aspect ratio when
  // KeepAspectRatio is set, which may shrink the image in one direction).
  // Raises engine::EEngineError for an image too large or a non-affine
  // matrix; the reader stays usable. Warnings of the drawing (shapes left
  // out over a budget) go to `warnings` when given.
  void DrawImage(TRaster32& img, bool scaleToImage, TSvgWarnings* warnings = nullptr) const;
  void DrawImage(TRaster32* img, bool scaleToImage) const;
  // Draws the document into `img` as it is (size and background unchanged)
  // through `deviceMatrix`, which maps the root's user space (viewBox
  // coordinates) to the image's pixels. DrawImage above is FitToImage
  // followed by this.
  void DrawImage(TRaster32& img, const TMatrixD& deviceMatrix, TSvgWarnings* warnings = nullptr) const;

  // How DrawImage(img, true) places the document into a `width` x `height`
  // image: the device matrix and the image size it leaves (smaller in one
  // direction when the aspect ratio is kept). False when there is nothing to
  // draw (no root, an empty or non-finite viewBox); a size that is NaN,
  // infinite or negative is then also said in `warnings` when given.
  struct TFit {
    TMatrixD matrix = engine::vector::IdentityMatrix;
    int width = 0;
    int height = 0;
  };
  bool FitToImage(int width, int height, TFit& fit, TSvgWarnings* warnings = nullptr) const;
  // Warnings of the last load: references cut as part of a cycle, and parts
  // of the document left out at a limit (nesting depth, entity expansion,
  // style-match budget). The load itself still succeeds.
  const TSvgWarnings& LoadWarnings() const noexcept { return fLoadWarnings; }
  // Used by the elements while loading.
  void AddLoadWarning(TSvgWarningKind kind, std::string_view text) { fLoadWarnings.Add(kind, text); }

  // Depth first, an element before its children; ids compared ignoring ASCII case.
  TBaseElement* FindElement(std::string_view idName) const;
  void SetOverrideFillColor(TColor32 color);
  // A root without viewBox takes 100 % (of the default document size 300 x
  // 150) for a width or height it leaves out, so that it has a size and draws.
  void SizeMissingSidesByDefault();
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

  // Used by the elements while loading.
  TSvgIdNameHashMap& IdList() noexcept { return *fIdList; }
  const TSvgIdNameHashMap& IdList() const noexcept { return *fIdList; }
  TSvgParser& SvgParser() noexcept { return *fSvgParser; }
  // Elements that hold references, noted while loading (each once).
  void NoteReferrer(TBaseElement* element) { fReferrers.push_back(element); }
  // Takes the path data of `path` while a document loads and returns true:
  // the reader parses all of it at the end of the load, on several threads
  // (the text stays valid until then). False outside a load: the caller
  // parses it itself.
  bool NotePathData(TSvgPath& path, std::string_view data);

  // The value of the keyword currentColor where no element sets one: moved
  // along the document while it loads (stop colours read it), then the root's
  // colour or black. Drawing takes colours from the draw data, this last.
  TColor32 currentColor = 0xFF000000;

private:
  // Builds the element tree from the parsed XML tree and resolves its references.
  bool LoadTree();
  // Warnings for the limits the parse ran into.
  void WarnParseLimits();
  // Parses the path data noted while loading, the last text noted for each
  // path, spread over the helper threads.
  void ParseNotedPathData();

  std::unique_ptr<TSvgParser> fSvgParser;
  TColor32 fBkgndColor = 0;
  int fBlurQuality = 1;
  std::unique_ptr<TSvgIdNameHashMap> fIdList;
  std::unique_ptr<TSvgElement> fRootElement;
  bool fUsePropScale = true;
  bool fSimpleDraw = false;
  std::vector<std::unique_ptr<TSimpleDrawData>> fSimpleDrawList;
  TSvgWarnings fLoadWarnings;
  std::vector<TBaseElement*> fReferrers;
  struct TNotedPathData {
    TSvgPath* path;
    std::string_view data;
  };
  std::vector<TNotedPathData> fNotedPathData;
  bool fNotingPathData = false;  // set while LoadTree builds the tree
};

// Resolves the references of `referrers`, the elements of the loaded tree
// below `root` that hold one (paint servers, clip paths, masks, filters,
// markers, use and href targets), into the links of the elements and their
// draw data, and cuts the references that would make drawing recurse forever
// (an element drawn again inside itself), with a warning each. Runs once
// after loading.
void ResolveReferences(TSvgElement& root, std::span<TBaseElement* const> referrers, TSvgWarnings& warnings);

}  // namespace engine::svg
