#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <engine/raster/Png.h>

namespace apps {

class PaintTarget;

// An 8-bit RGBA image with straight alpha, rows top first, 4 bytes per pixel.
using engine::raster::TPngImage;

// The image written for a target: un-premultiplied with round-half-to-even
// (c * 255 / a, capped at 255; alpha 0 gives black). An empty target gives a
// 1 x 1 fully transparent image.
TPngImage BitmapToPng(const PaintTarget& target);

// The PNG file of `image`: IHDR (8-bit RGBA, no interlace), the deflated data
// (level 7, every row with filter type 1, Sub) in IDAT chunks of 65535 bytes with
// a shorter last one, then IEND; no other chunk.
using engine::raster::EncodePng;
// The same file as EncodePng(BitmapToPng(target)), without the intermediate image.
std::vector<std::uint8_t> EncodePng(const PaintTarget& target);
// The same file, the target's pixels let go of as they are encoded (so that
// the picture and its file are not both held whole): the target is empty
// afterwards.
std::vector<std::uint8_t> EncodePngReleasing(PaintTarget& target);

// Encodes `image` and writes it to `path` without ever leaving a partial file
// under that name. Raises EFileError on failure.
void SavePngToFile(const TPngImage& image, const std::string& path);
void SavePngToFile(const PaintTarget& target, const std::string& path);

}  // namespace apps
