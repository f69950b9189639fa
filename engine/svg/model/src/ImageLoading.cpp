/*
 * Decodes the JPEG and PNG pictures embedded as base64 data URIs in image and feImage elements.
 * DecodePictures walks the tree with one pixel budget passed by reference, so all pictures of a
 * document share it. Other hrefs and failed decodes leave the element with a null picture.
 */
#include <engine/svg/ImageLoading.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include <engine/raster/ImageFormat.h>
#include <engine/svg/ElementNames.h>
#include <engine/svg/Elements.h>
#include <engine/svg/Values.h>

namespace engine::svg {

namespace {

// Only text is folded to lower case, so prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) noexcept {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<engine::raster::TRaster32> LoadImageFromHref(std::string_view href, std::int64_t& pixelBudget) {
  std::string text;
  text.reserve(href.size());
  // Drops blanks, line breaks and control characters, which may split long base64 data. The
  // unsigned cast keeps bytes above 127, which a signed char would make negative.
  for (const char c : href)
    if (static_cast<unsigned char>(c) > 32) text.push_back(c);
  constexpr std::string_view kPrefix = "data:image/";
  if (!StartsWithNoCase(text, kPrefix)) return nullptr;
  std::string_view rest = std::string_view(text).substr(kPrefix.size());
  static constexpr std::array<std::string_view, 3> kTypes = {"jpg;base64,", "jpeg;base64,", "png;base64,"};
  bool accepted = false;
  for (const std::string_view type : kTypes) {
    if (StartsWithNoCase(rest, type)) {
      rest.remove_prefix(type.size());
      accepted = true;
      break;
    }
  }
  if (!accepted) return nullptr;
  std::vector<std::uint8_t> bytes;
  if (!Base64Decode(rest.data(), rest.size(), bytes)) return nullptr;
  std::istringstream stream(std::string(bytes.begin(), bytes.end()));
  auto image = std::make_unique<engine::raster::TRaster32>();
  if (!engine::raster::LoadFromStreamWithinBudget(*image, stream, pixelBudget)) return nullptr;
  return image;
}

namespace {

void DecodeBelow(TBaseElement& el, std::int64_t& budget) {
  if (el.NameHashOf() == names::kImage) {
    // The cast relies on CreateKnownElement making this class for this name.
    auto& img = static_cast<TImageElement&>(el);
    if (!img.fRefEl.empty()) img.fImage = LoadImageFromHref(img.fRefEl, budget);
  } else if (el.NameHashOf() == names::kFeImage) {
    auto& img = static_cast<TFeImageElement&>(el);
    if (!img.refEl.empty()) img.fImage = LoadImageFromHref(img.refEl, budget);
  }
  for (const auto& child : el.fChilds) DecodeBelow(*child, budget);
}

}  // namespace

void DecodePictures(TBaseElement& root) {
  std::int64_t budget = kDocumentPicturePixels;
  DecodeBelow(root, budget);
}

}  // namespace engine::svg
