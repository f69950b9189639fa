#pragma once

// Image file formats. TRaster32 loads and saves through a process-wide
// registry of format classes keyed by file extension; a format object is made
// for one load or save and freed afterwards. BMP, JPEG and PNG are registered.

#include <iosfwd>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <engine/raster/Raster32.h>

namespace engine::raster {

struct TImageSize {
  int width = 0;
  int height = 0;
};

class TImageFormat {
public:
  virtual ~TImageFormat() = default;

  // Whether the stream holds data of this format at its current position;
  // the position is left unchanged.
  virtual bool IsValidImageStream(std::istream& stream) = 0;
  virtual void SaveToStream(std::ostream& stream, const TRaster32& image, int quality = 0) = 0;
  // Fails when the name's directory (unless the name begins with ".") does not
  // exist or the file cannot be created.
  virtual bool SaveToFile(const std::string& filename, const TRaster32& image, int quality = 0);
  virtual bool LoadFromStream(std::istream& stream, TRaster32& image, int imgIndex = 0) = 0;
  virtual bool LoadFromFile(const std::string& filename, TRaster32& image);
  virtual int GetImageCount(std::istream& stream);
  // The picture size the header at the stream's position declares, read
  // without decoding the pixels; nullopt when the header is unreadable or the
  // format cannot tell. The position is left unchanged.
  virtual std::optional<TImageSize> GetDeclaredSize(std::istream& stream);
};

template <class T>
std::unique_ptr<TImageFormat> MakeImageFormat() {
  return std::make_unique<T>();
}
// The class reference of a format type, for RegisterImageFormatClass.
template <class T>
constexpr TImageFormatClass ImageFormatClassOf() noexcept {
  return &MakeImageFormat<T>;
}

// Windows bitmaps: every header form (core, info, v4, v5, with or without the
// file header), 1/2/4/8-bit palettes, 16/24/32-bit with channel masks, and
// run-length encoded 4- and 8-bit data. Malformed data never raises: a bad
// header gives false, missing data leaves pixels transparent.
class TImageFormat_BMP : public TImageFormat {
public:
  bool IsValidImageStream(std::istream& stream) override;
  void SaveToStream(std::ostream& stream, const TRaster32& image, int quality = 0) override;
  bool SaveToFile(const std::string& filename, const TRaster32& image, int quality = 0) override;
  bool LoadFromStream(std::istream& stream, TRaster32& image, int imgIndex = 0) override;
  std::optional<TImageSize> GetDeclaredSize(std::istream& stream) override;

  bool IncludeFileHeaderInSaveStream() const noexcept { return fIncludeFileHeaderInSaveStream; }
  void SetIncludeFileHeaderInSaveStream(bool value) noexcept { fIncludeFileHeaderInSaveStream = value; }
  // The device-independent-bitmap form of the writer: always 32 bits with the
  // plain 40-byte header, alpha as stored.
  bool UseClipboardFormat() const noexcept { return fUseClipboardFormat; }
  void SetUseClipboardFormat(bool value) noexcept { fUseClipboardFormat = value; }

private:
  bool fUseClipboardFormat = false;
  bool fIncludeFileHeaderInSaveStream = false;
};

// JPEG (JFIF, Exif and Adobe files): baseline and progressive, greyscale,
// YCbCr, RGB, CMYK and YCCK. Pictures over the image side limit and data that
// ends early or is corrupt give false with the target unchanged. Saving writes
// baseline YCbCr at the given quality (1..100, else 90) with alpha dropped.
class TImageFormat_JPG : public TImageFormat {
public:
  bool IsValidImageStream(std::istream& stream) override;
  void SaveToStream(std::ostream& stream, const TRaster32& image, int quality = 0) override;
  bool LoadFromStream(std::istream& stream, TRaster32& image, int imgIndex = 0) override;
  std::optional<TImageSize> GetDeclaredSize(std::istream& stream) override;
};

// Loads by content, as TRaster32::LoadFromStream does, only when the format
// can tell the declared size beforehand and its pixel count fits pixelBudget;
// the count is then taken from the budget. Otherwise false, image unchanged.
// Errors of the decoders (the image size limit) give false too.
bool LoadFromStreamWithinBudget(TRaster32& image, std::istream& stream, std::int64_t& pixelBudget);

// One registry entry.
struct TImgFmtRec {
  std::string Fmt;  // extension without its dot
  TClipboardPriority SortOrder = TClipboardPriority::cpLow;
  TImageFormatClass Obj = nullptr;
};

}  // namespace engine::raster
