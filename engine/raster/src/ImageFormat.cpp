/*
 * Keeps the process-wide list of image formats and routes the loading and saving of TRaster32
 * through it. Saving chooses a format by extension, loading by asking each format whether it
 * recognises the stream's content. Either way the registered factory makes a fresh format object
 * for the call, which then does the work. A format must be registered before it can be found, and
 * the list has no lock, so registration must not overlap with use on other threads.
 */
#include <engine/raster/ImageFormat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include <engine/Error.h>

#include "RasterInternal.h"

namespace engine::raster {

namespace {

namespace fs = std::filesystem;

// A function-local static is created on first use, so formats can be registered even during the
// static initialisation of other translation units.
std::vector<TImgFmtRec>& FormatList() {
  static std::vector<TImgFmtRec> list;
  return list;
}

// Folds ASCII letters only, which keeps the comparison independent of the locale.
bool SameText(const std::string& a, const std::string& b) noexcept {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// Lower priority values come first and are probed first. The stable sort leaves formats of equal
// priority in the order they were registered.
void SortFormats() {
  std::stable_sort(FormatList().begin(), FormatList().end(), [](const TImgFmtRec& l, const TImgFmtRec& r) {
    return static_cast<int>(l.SortOrder) < static_cast<int>(r.SortOrder);
  });
}

// The extension of a file name without its dot; empty when there is none.
std::string ExtensionOf(const std::string& filename) {
  return fs::path(filename).extension().string();
}

}  // namespace

// ---- Registry -------------------------------------------------------------------

void TRaster32::RegisterImageFormatClass(const std::string& ext, TImageFormatClass bm32ExClass,
                                         TClipboardPriority clipPriority) {
  if (ext.empty() || ext == "." || bm32ExClass == nullptr) return;
  const std::string fmt = ext[0] == '.' ? ext.substr(1) : ext;
  if (fmt.empty()) return;
  const char c = fmt[0];
  if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return;
  auto& list = FormatList();
  for (TImgFmtRec& rec : list) {
    // Registering an extension again, in whatever case, replaces its factory, so the list holds
    // each extension once.
    if (!SameText(rec.Fmt, fmt)) continue;
    rec.Obj = bm32ExClass;
    if (rec.SortOrder != clipPriority) {
      rec.SortOrder = clipPriority;
      // Sorting moves records, so rec may refer to a different format afterwards and must not be
      // used again; the return below follows at once for that reason.
      SortFormats();
    }
    return;
  }
  list.push_back({fmt, clipPriority, bm32ExClass});
  SortFormats();
}

TImageFormatClass TRaster32::GetImageFormatClass(const std::string& ext) {
  if (ext.empty() || ext == ".") return nullptr;
  const std::string fmt = ext[0] == '.' ? ext.substr(1) : ext;
  const auto& list = FormatList();
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (SameText(it->Fmt, fmt)) return it->Obj;
  return nullptr;
}

TImageFormatClass TRaster32::GetImageFormatClass(std::istream& stream) {
  // The first format in priority order that accepts the stream wins. Each probe must restore the
  // stream position, because the next probe and the later load start reading from there.
  for (const TImgFmtRec& rec : FormatList())
    if (rec.Obj()->IsValidImageStream(stream)) return rec.Obj;
  return nullptr;
}

bool TRaster32::IsRegisteredFormat(const std::string& ext) { return GetImageFormatClass(ext) != nullptr; }

// pixelBudget can be shared by several loads and shrinks only on success. With 1000000 left, an
// 800 x 600 image takes 480000 and a second one leaves 40000, so a third is refused. Formats that
// declare no size are refused as well.
bool LoadFromStreamWithinBudget(TRaster32& image, std::istream& stream, std::int64_t& pixelBudget) {
  const TImageFormatClass cls = TRaster32::GetImageFormatClass(stream);
  if (cls == nullptr) return false;
  const std::unique_ptr<TImageFormat> format = cls();
  const std::optional<TImageSize> size = format->GetDeclaredSize(stream);
  if (!size || size->width <= 0 || size->height <= 0 || size->width > kMaxImageSide || size->height > kMaxImageSide)
    return false;
  const std::int64_t declared = std::int64_t{size->width} * size->height;
  // Tested before decoding, so an oversized image costs no pixel memory.
  if (declared > pixelBudget) return false;
  // Decoding into a local raster leaves image unchanged on every failure.
  TRaster32 decoded;
  try {
    if (!format->LoadFromStream(stream, decoded, 0) || decoded.IsEmpty()) return false;
  } catch (const EEngineError&) {
    return false;
  }
  const std::int64_t used = std::int64_t{decoded.Width()} * decoded.Height();
  // The decoded size is checked again, since it need not equal the declared one. Only the real
  // size is charged.
  if (used > pixelBudget) return false;
  pixelBudget -= used;
  image.Assign(&decoded);
  return true;
}

void RegisterBmpFormat() {
  TRaster32::RegisterImageFormatClass("BMP", ImageFormatClassOf<TImageFormat_BMP>(), TClipboardPriority::cpLow);
}

// ---- TRaster32 file and stream input and output -------------------------------------

bool TRaster32::SaveToFile(const std::string& filename, int compressionQuality) const {
  if (IsEmpty() || filename.size() < 5) return false;
  fs::path path(filename);
  // A bare file name is resolved against the current directory, so the format always receives a
  // path with a directory part.
  if (!path.has_parent_path()) {
    std::error_code ec;
    path = fs::current_path(ec) / path;
    if (ec) return false;
  }
  const TImageFormatClass cls = GetImageFormatClass(ExtensionOf(filename));
  if (cls == nullptr) return false;
  return cls()->SaveToFile(path.string(), *this, compressionQuality);
}

bool TRaster32::SaveToStream(std::ostream& stream, const std::string& fmtExt, int compressionQuality) const {
  const TImageFormatClass cls = GetImageFormatClass(fmtExt);
  if (cls == nullptr) return false;
  // The result reports only that a format was found; a failed write shows in the state of the
  // stream.
  cls()->SaveToStream(stream, *this, compressionQuality);
  return true;
}

bool TRaster32::LoadFromFile(const std::string& filename) {
  std::error_code ec;
  // The error_code overload reports a missing or unreadable path as false instead of throwing.
  if (!fs::is_regular_file(filename, ec)) return false;
  std::ifstream stream(filename, std::ios::binary);
  if (!stream) return false;
  return LoadFromStream(stream, 0);
}

bool TRaster32::LoadFromStream(std::istream& stream, int imgIdx) {
  const TImageFormatClass cls = GetImageFormatClass(stream);
  if (cls == nullptr) return false;
  return cls()->LoadFromStream(stream, *this, imgIdx);
}

// ---- TImageFormat defaults -------------------------------------------------------------

bool TImageFormat::SaveToFile(const std::string& filename, const TRaster32& image, int quality) {
  if (filename.empty()) return false;
  if (filename[0] != '.') {
    const fs::path dir = fs::path(filename).parent_path();
    std::error_code ec;
    // An empty directory part means the current directory and needs no check.
    if (!dir.empty() && !fs::is_directory(dir, ec)) return false;
  }
  std::ofstream stream(filename, std::ios::binary | std::ios::trunc);
  if (!stream) return false;
  SaveToStream(stream, image, quality);
  return static_cast<bool>(stream);
}

bool TImageFormat::LoadFromFile(const std::string& filename, TRaster32& image) {
  std::error_code ec;
  if (!fs::is_regular_file(filename, ec)) return false;
  std::ifstream stream(filename, std::ios::binary);
  if (!stream) return false;
  return LoadFromStream(stream, image, 0);
}

int TImageFormat::GetImageCount(std::istream&) { return 1; }

// A format has to override this to be usable with LoadFromStreamWithinBudget, which rejects an
// unknown size.
std::optional<TImageSize> TImageFormat::GetDeclaredSize(std::istream&) { return std::nullopt; }

}  // namespace engine::raster
