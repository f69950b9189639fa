/*
 * Turns premultiplied pixels into straight RGBA bytes and hands them to the PNG encoder, in memory
 * or on the way to a file. A paint target is encoded row by row through a callback, so no second
 * full-size RGBA image is built here. One variant also gives up the target's pixels while it
 * encodes. An empty target becomes a single transparent pixel.
 */
#include "apps/Png.h"

#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "apps/FileIO.h"
#include "apps/PaintTarget.h"

#include <engine/raster/Raster32.h>

namespace apps {
namespace {

// kUnpremultiply[a * 256 + c] = Round(c * 255 / a) with halves to even, capped at
// 255; row a = 0 is all 0. Exact integer arithmetic: c * 255 = q * a + r.
const std::array<std::uint8_t, 256 * 256>& UnpremultiplyTable() {
  // Built on the first call and shared afterwards; the language makes this initialisation happen
  // once even when several threads arrive together.
  static const auto table = [] {
    std::array<std::uint8_t, 256 * 256> t{};
    for (int a = 1; a < 256; ++a) {
      for (int c = 0; c < 256; ++c) {
        const int product = c * 255;
        int q = product / a;
        // Comparing twice the remainder with a finds the half without fractions. For c = 1, a = 2:
        // 255 / 2 is 127 rest 1, twice the rest equals a and 127 is odd, so the result is 128.
        const int twiceRest = 2 * (product % a);
        if (twiceRest > a || (twiceRest == a && (q & 1) != 0)) ++q;
        t[a * 256 + c] = static_cast<std::uint8_t>(q > 255 ? 255 : q);
      }
    }
    return t;
  }();
  return table;
}

// Un-premultiplies `count` target pixels into RGBA bytes. Icons are mostly
// opaque or transparent: four such pixels in a row are converted at once
// (opaque ones keep their colour bytes, transparent ones become 0).
void UnpremultiplyRow(const std::uint32_t* pixels, std::size_t count, std::uint8_t* out) noexcept {
  const auto& table = UnpremultiplyTable();
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= count; i += 4, out += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
    const __m128i alpha = _mm_srli_epi32(v, 24);
    // The mask has one bit for each of the 16 bytes, so 0xFFFF means that all four alphas match.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_set1_epi32(255))) == 0xFFFF) {
      // Bytes B G R A in memory become R G B A: blue and red change places.
      const __m128i ga = _mm_and_si128(v, _mm_set1_epi32(int(0xFF00FF00u)));
      const __m128i rb = _mm_and_si128(v, _mm_set1_epi32(0x00FF00FF));
      // Pixel 0xFF112233 leaves 0x00110033 in rb; the two shifts give 0x00330011, and with ga the
      // result is 0xFF332211, stored as 11 22 33 FF.
      const __m128i rgba = _mm_or_si128(ga, _mm_or_si128(_mm_srli_epi32(rb, 16), _mm_slli_epi32(rb, 16)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), rgba);
      continue;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_setzero_si128());
      continue;
    }
    // A mixed group goes through the table. Alpha picks the row: pixel 0x80400000 has a = 128 and
    // red 64, and 64 * 255 / 128 = 127.5 becomes 128.
    for (std::size_t k = 0; k < 4; ++k) {
      const std::uint32_t pixel = pixels[i + k];
      const std::uint8_t* row = table.data() + (pixel >> 24) * 256;
      out[4 * k] = row[(pixel >> 16) & 0xFF];
      out[4 * k + 1] = row[(pixel >> 8) & 0xFF];
      out[4 * k + 2] = row[pixel & 0xFF];
      out[4 * k + 3] = static_cast<std::uint8_t>(pixel >> 24);
    }
  }
#endif
  // Takes the up to three pixels left over, or the whole row where SSE2 is absent.
  for (; i < count; ++i, out += 4) {
    const std::uint32_t pixel = pixels[i];
    const unsigned a = pixel >> 24;
    const std::uint8_t* row = table.data() + a * 256;
    out[0] = row[(pixel >> 16) & 0xFF];
    out[1] = row[(pixel >> 8) & 0xFF];
    out[2] = row[pixel & 0xFF];
    out[3] = static_cast<std::uint8_t>(a);
  }
}

}  // namespace

TPngImage BitmapToPng(const PaintTarget& target) {
  TPngImage image;
  if (target.IsEmpty()) {
    image.Width = 1;
    image.Height = 1;
    image.Rgba.assign(4, 0);
    return image;
  }
  image.Width = target.Width();
  image.Height = target.Height();
  image.Rgba.resize(target.Pixels().size() * 4);
  UnpremultiplyRow(target.Pixels().data(), target.Pixels().size(), image.Rgba.data());
  return image;
}

std::vector<std::uint8_t> EncodePng(const PaintTarget& target) {
  if (target.IsEmpty()) return EncodePng(BitmapToPng(target));
  return engine::raster::EncodePngRows(target.Width(), target.Height(), [&](int y, std::uint8_t* out) {
    const auto row = target.Row(y);
    UnpremultiplyRow(row.data(), row.size(), out);
  });
}

std::vector<std::uint8_t> EncodePngReleasing(PaintTarget& target) {
  if (target.IsEmpty()) return EncodePng(BitmapToPng(target));
  // This view must stay valid until the encoder returns, so the target is replaced only
  // afterwards. If encoding throws, the target keeps its size, but rows already released may be
  // zero.
  const std::span<std::uint32_t> pixels = target.Pixels();
  const auto width = static_cast<std::size_t>(target.Width());
  std::vector<std::uint8_t> png = engine::raster::EncodePngRows(
      target.Width(), target.Height(),
      [&](int y, std::uint8_t* out) {
        UnpremultiplyRow(pixels.data() + static_cast<std::size_t>(y) * width, width, out);
      },
      engine::raster::kPngThreadsBySize,
      [&](int firstRow, int endRow) {
        // endRow is exclusive: with width 100, rows 8 to 16 clear 800 pixels from index 800.
        engine::raster::ZeroPixels(pixels.subspan(static_cast<std::size_t>(firstRow) * width,
                                                  static_cast<std::size_t>(endRow - firstRow) * width));
      });
  target = PaintTarget();
  return png;
}

void SavePngToFile(const TPngImage& image, const std::string& path) {
  // Encoding finishes before the write starts, so an exception from it leaves the file as it was.
  WriteFileAtomically(path, EncodePng(image));
}

void SavePngToFile(const PaintTarget& target, const std::string& path) {
  WriteFileAtomically(path, EncodePng(target));
}

}  // namespace apps
