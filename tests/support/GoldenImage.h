#pragma once

// Test-only image files and golden-image comparison.
//
// Images are compared as straight-alpha (un-premultiplied) 8-bit RGBA, the
// form they are stored in as PNG; a premultiplied image is un-premultiplied
// first.

#include <string>

#include <engine/raster/Raster32.h>

namespace engine::test {

// Reads a PNG file of any colour type and bit depth into a straight-alpha
// image. False (and an explanation in *error when given) on failure.
bool ReadPng(const std::string& path, raster::TRaster32& image, std::string* error = nullptr);

// Writes an image as an 8-bit RGBA PNG (straight alpha); creates missing folders.
bool WritePng(const std::string& path, const raster::TRaster32& image, std::string* error = nullptr);

// The image as straight-alpha pixels (a copy; un-premultiplied when the
// image says it is premultiplied).
raster::TRaster32 StraightAlphaCopy(const raster::TRaster32& image);

// Compares actual with the PNG at goldenPngPath; every channel may differ by
// channelTolerance. The colour of a pixel whose alpha is 0 in either image is
// not compared (it has no meaning). On a mismatch the test fails with the
// number of differing pixels and the largest difference, and writes
// "<golden name>.failed.png" beside the test binary: expected | diff | actual
// (diff: differing pixels red, the rest a faint grey copy of the expected).
// With the environment variable UPDATE_GOLDEN=1 the golden file is written
// (or overwritten) from actual instead and the comparison passes.
void ExpectMatchesGolden(const raster::TRaster32& actual, const std::string& goldenPngPath,
                         int channelTolerance);

}  // namespace engine::test
