#pragma once

// Pictures embedded in documents: base64 data URIs decoded through the image
// format registry. Links to files are never followed, so a document cannot
// make the engine read other files of the machine.

#include <cstdint>
#include <memory>
#include <string_view>

#include <engine/raster/Raster32.h>

namespace engine::svg {

// Decoded pixels all the pictures of one document may hold together (4 bytes
// each: 256 MiB). A picture that would pass it is not decoded: a few bytes of
// compressed data can declare a picture of 20000 x 20000 pixels.
inline constexpr std::int64_t kDocumentPicturePixels = std::int64_t{1} << 26;

// The picture of a "data:image/png;base64,...", "image/jpeg" or "image/jpg"
// reference (characters up to the space removed first, so base64 broken
// across lines decodes), or null: other references, bad base64, data no
// registered format recognises, a cut-short or damaged picture, or one whose
// declared size passes what is left of `pixelBudget`. The declared type only
// gates acceptance; the bytes' own content picks the decoder. The decoded
// pixel count is taken from `pixelBudget`.
std::unique_ptr<engine::raster::TRaster32> LoadImageFromHref(std::string_view href, std::int64_t& pixelBudget);

class TBaseElement;
// Decodes the picture of every image and feImage element below (and
// including) `root` in document order, once, after loading: drawing only
// reads them. All of them share one budget of kDocumentPicturePixels.
void DecodePictures(TBaseElement& root);

}  // namespace engine::svg
