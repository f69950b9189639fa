/*
 * Encodes a sample description as a PNG in memory through libpng. MakePng sets the header, palette
 * and transparency, packs the 16-bit samples into rows of the wanted bit depth and lets libpng
 * write them, with Append collecting the output bytes in a vector. libpng errors leave as
 * exceptions, and a local cleanup object frees the libpng structures on either way out.
 */
#include "PngSamples.h"

#include <png.h>

#include <stdexcept>

namespace test_support {
namespace {

void Append(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

void Flush(png_structp) {}

// libpng requires that its error handler does not return; throwing meets that.
void Throw(png_structp, png_const_charp message) { throw std::runtime_error(message); }

}  // namespace

int ChannelsOf(int colorType) {
  switch (colorType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    // Grey and palette images have one sample per pixel.
    default: return 1;
  }
}

TPngSample PngSample(int width, int height, int colorType, int bitDepth) {
  TPngSample s;
  s.Width = width;
  s.Height = height;
  s.ColorType = colorType;
  s.BitDepth = bitDepth;
  s.Samples.assign(std::size_t(width) * height * ChannelsOf(colorType), 0);
  return s;
}

std::vector<std::uint8_t> MakePng(const TPngSample& sample) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Throw, nullptr);
  png_infop info = png_create_info_struct(png);
  struct TCleanup {
    png_structp& png;
    png_infop& info;
    ~TCleanup() { png_destroy_write_struct(&png, &info); }
  } cleanup{png, info};
  png_set_write_fn(png, &out, Append, Flush);
  png_set_IHDR(png, info, png_uint_32(sample.Width), png_uint_32(sample.Height), sample.BitDepth,
               sample.ColorType, sample.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  for (const auto& c : sample.Palette) palette.push_back({c[0], c[1], c[2]});
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  png_color_16 trans{};
  if (sample.TransparentColor.size() == 1) trans.gray = sample.TransparentColor[0];
  if (sample.TransparentColor.size() == 3) {
    trans.red = sample.TransparentColor[0];
    trans.green = sample.TransparentColor[1];
    trans.blue = sample.TransparentColor[2];
  }
  // Palette alphas win over a transparent colour when both are given.
  if (!sample.TransparencyAlpha.empty()) {
    std::vector<png_byte> alpha(sample.TransparencyAlpha.begin(), sample.TransparencyAlpha.end());
    png_set_tRNS(png, info, alpha.data(), int(alpha.size()), nullptr);
  } else if (!sample.TransparentColor.empty()) {
    png_set_tRNS(png, info, nullptr, 0, &trans);
  }
  // This writes the chunks that precede the image data, so the palette and transparency must be
  // set by now.
  png_write_info(png, info);

  const int channels = ChannelsOf(sample.ColorType);
  const std::size_t rowBits = std::size_t(sample.Width) * channels * sample.BitDepth;
  // Rows round up to whole bytes: 3 pixels of 1 bit take (3 + 7) / 8 = 1 byte.
  std::vector<std::vector<png_byte>> rows(sample.Height, std::vector<png_byte>((rowBits + 7) / 8));
  for (int y = 0; y < sample.Height; ++y) {
    for (int i = 0; i < sample.Width * channels; ++i) {
      // at() throws when Samples holds fewer values than the size and colour type need.
      const std::uint16_t v = sample.Samples.at(std::size_t(y) * sample.Width * channels + i);
      auto& row = rows[y];
      if (sample.BitDepth == 16) {
        row[2 * i] = png_byte(v >> 8);
        row[2 * i + 1] = png_byte(v);
      } else if (sample.BitDepth == 8) {
        row[i] = png_byte(v);
      } else {
        const std::size_t bit = std::size_t(i) * sample.BitDepth;
        // The leftmost sample takes the highest bits. At depth 2, sample 1 starts at bit 2 and
        // shifts by 8 - 2 - 2 = 4, so value 3 sets 0x30. The OR relies on rows starting as zeros
        // and on values that fit the depth.
        row[bit / 8] |= png_byte(v << (8 - sample.BitDepth - bit % 8));
      }
    }
  }
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  // Takes whole rows even for an interlaced image; libpng makes the passes itself.
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  return out;
}

}  // namespace test_support
