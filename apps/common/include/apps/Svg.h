#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace apps {

class PaintTarget;

// The window toolkit's colour: 0x00BBGGRR, or one of the two markers below, or
// (top bit set) a system colour whose index is the low byte.
using TColor = std::int32_t;
inline constexpr TColor kColorDefault = 0x20000000;  // no colour
inline constexpr TColor kColorNone = 0x1FFFFFFF;

// A rectangle of PaintTo; width is Right - Left, height Bottom - Top.
struct TRectF {
  float Left = 0;
  float Top = 0;
  float Right = 0;
  float Bottom = 0;
};

// A document that cannot be turned into a picture.
class ESVGException : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Untranslated message of ESVGException for a document that cannot be read.
inline constexpr const char* kErrParsingSvg = "Error parsing SVG with Raster32 Library";

// An SVG document as the programs hold it: loaded, measured and painted into a
// PaintTarget, optionally recoloured, greyed or faded.
class ISVG {
public:
  virtual ~ISVG() = default;

  virtual float GetWidth() const = 0;
  virtual float GetHeight() const = 0;
  virtual float GetOpacity() const = 0;
  virtual void SetOpacity(float opacity) = 0;
  virtual bool GetGrayScale() const = 0;
  virtual void SetGrayScale(bool grayScale) = 0;
  virtual TColor GetFixedColor() const = 0;
  virtual void SetFixedColor(TColor color) = 0;
  virtual bool GetApplyFixedColorToRootOnly() const = 0;
  virtual void SetApplyFixedColorToRootOnly(bool rootOnly) = 0;
  // The source text (UTF-8) as last loaded or set.
  virtual std::string GetSource() const = 0;
  virtual void SetSource(const std::string& source) = 0;
  virtual bool IsEmpty() const = 0;
  virtual void Clear() = 0;
  virtual void SaveToStream(std::ostream& stream) const = 0;
  virtual void SaveToFile(const std::string& fileName) const = 0;
  // Raise ESVGException for a stream that holds no SVG document (the adapter
  // is then empty); LoadFromFile raises EFileError for a file it cannot read
  // (the adapter keeps its document).
  virtual void LoadFromStream(std::istream& stream) = 0;
  virtual void LoadFromFile(const std::string& fileName) = 0;
  // Paints the document into `rect` of `target`, centred with the document's
  // proportions when `keepAspect` is set, compositing source-over.
  virtual void PaintTo(PaintTarget& target, const TRectF& rect, bool keepAspect) = 0;
  // Paints the document into each of `targets` whole, as PaintTo(target,
  // {0, 0, width, height}, keepAspect) would, on up to `threads` threads at
  // once (the last target first), and calls painted(i) on the painting
  // thread once target i holds its picture. The error of each target
  // (painting or `painted`), or null. Warnings come in target order. This
  // form paints one after the other.
  virtual std::vector<std::exception_ptr> PaintEach(std::vector<PaintTarget>& targets, bool keepAspect,
                                                    unsigned threads,
                                                    const std::function<void(std::size_t)>& painted);
  // What the last load and the paintings since left out of the picture on
  // purpose (a reference cycle cut, shapes over a budget), in English, each
  // text once, in the order it happened.
  virtual std::vector<std::string> WarningTexts() const { return {}; }
};

class ISVGFactory {
public:
  virtual ~ISVGFactory() = default;
  virtual std::shared_ptr<ISVG> NewSvg() = 0;
};

// The process-wide factory, created on first use.
ISVGFactory& SvgFactory();

}  // namespace apps
