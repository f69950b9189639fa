/*
 * Checks PNG decoding against pixels worked out independently, then the PNG format class behind
 * TRaster32. Samples are described in a TPngSample, encoded by MakePng and decoded by DecodePng;
 * SampleOf builds the expected colours alongside the samples. The tests of damaged or edited files
 * patch the encoded bytes at fixed offsets and, after a header edit, renew the header's CRC so
 * that the edited field itself is what gets judged. Decoder errors are expected as exceptions,
 * while the stream interface reports them as false.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <engine/raster/Png.h>

#include <PngSamples.h>

namespace engine::raster {
namespace {

using test_support::MakePng;
using test_support::PngSample;
using test_support::TPngSample;

TColor32 Argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// A 16-bit sample rounded to 8 bits.
std::uint32_t Round16(std::uint32_t v) { return std::uint32_t(std::nearbyint(v * 255.0 / 65535.0)); }

// Below 16 bits the division is exact, because 1, 3, 15 and 255 all divide 255: level 5 at depth 4
// gives 5 * 255 / 15 = 85. No rounding rule is needed there, unlike at 16 bits.
std::uint32_t To8(std::uint32_t v, int depth) {
  if (depth == 16) return Round16(v);
  return v * 255 / ((1u << depth) - 1);
}

// An image of every kind with samples that run through the whole range of
// its depth, and the pixels it must decode to.
struct TKind {
  int colorType;
  int depth;
};

// Appends one colour per pixel to expected, which the caller must pass in empty. At 13 pixels
// wide, a 1-bit row without interlacing fills one byte and 5 bits of the next, so the padding bits
// must be skipped.
TPngSample SampleOf(TKind kind, bool interlaced, std::vector<TColor32>& expected) {
  TPngSample s;
  s.Width = 13;  // odd sizes exercise packing and every interlace pass
  s.Height = 9;
  s.ColorType = kind.colorType;
  s.BitDepth = kind.depth;
  s.Interlaced = interlaced;
  const std::uint32_t max = (1u << kind.depth) - 1;
  const int channels = test_support::ChannelsOf(kind.colorType);
  if (kind.colorType == 3) {
    // One entry for each index the depth can express, so no sample points outside the palette. The
    // products wrap to a byte: index 40 gets red 280 - 256 = 24.
    for (std::uint32_t i = 0; i <= max; ++i) s.Palette.push_back({std::uint8_t(i * 7), std::uint8_t(255 - i), std::uint8_t(i * 3)});
  }
  std::uint32_t n = 0;
  for (int p = 0; p < s.Width * s.Height; ++p) {
    std::uint32_t v[4];
    for (int c = 0; c < channels; ++c) {
      // Spread the values: neighbours differ, the extremes appear.
      v[c] = (n * 40503u + c * 977u) % (max + 1);
      // The first two pixels pin the extremes, since 117 pixels cannot cover the 65536 values of a
      // 16-bit sample.
      if (p == 0) v[c] = 0;
      if (p == 1) v[c] = max;
      s.Samples.push_back(std::uint16_t(v[c]));
    }
    ++n;
    switch (kind.colorType) {
      case 0: expected.push_back(Argb(255, To8(v[0], kind.depth), To8(v[0], kind.depth), To8(v[0], kind.depth))); break;
      case 2: expected.push_back(Argb(255, To8(v[0], kind.depth), To8(v[1], kind.depth), To8(v[2], kind.depth))); break;
      case 3: {
        const auto& e = s.Palette[v[0]];
        expected.push_back(Argb(255, e[0], e[1], e[2]));
        break;
      }
      case 4: {
        const std::uint32_t g = To8(v[0], kind.depth);
        expected.push_back(Argb(To8(v[1], kind.depth), g, g, g));
        break;
      }
      // Colour type 6 stores alpha as the last sample, whereas Argb takes it first.
      default:
        expected.push_back(Argb(To8(v[3], kind.depth), To8(v[0], kind.depth), To8(v[1], kind.depth), To8(v[2], kind.depth)));
    }
  }
  return s;
}

TEST(PngDecodeTest, EveryColourTypeAndDepthPlainAndInterlaced) {
  static constexpr TKind kKinds[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                                     {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
  for (const TKind kind : kKinds) {
    for (const bool interlaced : {false, true}) {
      SCOPED_TRACE("colour type " + std::to_string(kind.colorType) + ", depth " + std::to_string(kind.depth) +
                   (interlaced ? ", interlaced" : ""));
      std::vector<TColor32> expected;
      const TDecodedPng png = DecodePng(MakePng(SampleOf(kind, interlaced, expected)));
      EXPECT_EQ(png.Width, 13);
      EXPECT_EQ(png.Height, 9);
      EXPECT_EQ(int(png.ColorType), kind.colorType);
      EXPECT_EQ(png.BitDepth, kind.depth);
      EXPECT_EQ(png.Interlaced, interlaced);
      EXPECT_EQ(png.Pixels, expected);
      // The palette keeps its full length, for instance 16 entries at depth 4, and stays empty for
      // the other colour types.
      EXPECT_EQ(png.Palette.size(), kind.colorType == 3 ? std::size_t{1} << kind.depth : 0u);
      EXPECT_FALSE(png.TransparentColor.has_value());
    }
  }
}

TEST(PngDecodeTest, SixteenBitSamplesRoundToNearest) {
  // 256 x 256 pixels give each 16-bit value exactly one pixel.
  TPngSample s = PngSample(256, 256, 0, 16);
  for (std::uint32_t v = 0; v < 65536; ++v) s.Samples[v] = std::uint16_t(v);
  const TDecodedPng png = DecodePng(MakePng(s));
  for (std::uint32_t v = 0; v < 65536; ++v) {
    // The low byte is enough because the image is grey. Value 129 tells rounding from dropping the
    // low byte: 129 * 255 / 65535 is about 0.502 and rounds to 1, while its high byte is 0.
    ASSERT_EQ(png.Pixels[v] & 0xFF, Round16(v)) << v;
  }
}

TEST(PngDecodeTest, TransparencyChunks) {
  // Grey: the named level becomes transparent, other pixels stay opaque.
  TPngSample grey = PngSample(3, 1, 0, 4);
  grey.Samples = {5, 6, 5};
  // The level is given at the image's own depth, so 5 here means 85 after scaling.
  grey.TransparentColor = {5};
  TDecodedPng png = DecodePng(MakePng(grey));
  EXPECT_EQ(png.Pixels, (std::vector<TColor32>{Argb(0, 85, 85, 85), Argb(255, 102, 102, 102), Argb(0, 85, 85, 85)}));
  // The colour is reported as opaque, although the pixels that match it decode with alpha 0.
  EXPECT_EQ(png.TransparentColor, Argb(255, 85, 85, 85));

  // 16-bit RGB: an exact match of all three samples only.
  TPngSample rgb = PngSample(2, 1, 2, 16);
  // 3000 and 3001 both round to 12 in 8 bits, so the comparison has to be made on the full
  // samples, before they are reduced.
  rgb.Samples = {1000, 2000, 3000, 1000, 2000, 3001};
  rgb.TransparentColor = {1000, 2000, 3000};
  png = DecodePng(MakePng(rgb));
  EXPECT_EQ(png.Pixels[0] >> 24, 0u);
  EXPECT_EQ(png.Pixels[1] >> 24, 255u);
  EXPECT_EQ(png.TransparentColor, Argb(255, Round16(1000), Round16(2000), Round16(3000)));

  // Palette: alpha values for the first entries, the rest opaque.
  TPngSample pal = PngSample(3, 1, 3, 8);
  pal.Palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
  pal.TransparencyAlpha = {0, 128};
  pal.Samples = {0, 1, 2};
  png = DecodePng(MakePng(pal));
  const std::vector<TColor32> colours = {Argb(0, 10, 20, 30), Argb(128, 40, 50, 60), Argb(255, 70, 80, 90)};
  EXPECT_EQ(png.Pixels, colours);
  // The decoded palette carries the alpha values too, and the count below covers the two that were
  // given, not all three entries.
  EXPECT_EQ(png.Palette, colours);
  EXPECT_EQ(png.TransparencyCount, 2);
}

// The caller must make sure that four bytes exist from at onwards.
std::uint32_t BigEndian(const std::vector<std::uint8_t>& d, std::size_t at) {
  return (std::uint32_t(d[at]) << 24) | (std::uint32_t(d[at + 1]) << 16) | (std::uint32_t(d[at + 2]) << 8) | d[at + 3];
}

void PutBigEndian(std::vector<std::uint8_t>& d, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) d[at + k] = std::uint8_t(v >> (24 - 8 * k));
}

// The IHDR's CRC after an edit of its fields.
void FixHeaderCrc(std::vector<std::uint8_t>& d) { PutBigEndian(d, 29, std::uint32_t(crc32(0, &d[12], 17))); }

// 4 x 3 pixels of four channels take 48 samples. The largest is 47 * 5 = 235, so each fits in 8
// bits, and alpha varies from pixel to pixel.
std::vector<std::uint8_t> SmallRgba() {
  TPngSample s = PngSample(4, 3, 6, 8);
  for (int i = 0; i < 48; ++i) s.Samples[i] = std::uint16_t(i * 5);
  return MakePng(s);
}

TEST(PngDecodeTest, GammaIsNotApplied) {
  std::vector<std::uint8_t> png = SmallRgba();
  const TDecodedPng plain = DecodePng(png);
  // A gAMA chunk of 1.0 (100000) right after IHDR.
  std::vector<std::uint8_t> chunk = {0, 0, 0, 4, 'g', 'A', 'M', 'A', 0, 0x01, 0x86, 0xA0, 0, 0, 0, 0};
  // A chunk's CRC covers its type and data but not its length: here 4 + 4 bytes from offset 4.
  PutBigEndian(chunk, 12, std::uint32_t(crc32(0, &chunk[4], 8)));
  // IHDR ends at 33: 8 bytes of signature, then 4 of length, 4 of type, 13 of data and 4 of CRC.
  png.insert(png.begin() + 33, chunk.begin(), chunk.end());
  EXPECT_EQ(DecodePng(png).Pixels, plain.Pixels);
}

TEST(PngDecodeTest, OversizedDeclaredSizeGivesTheImageSizeError) {
  for (const std::uint32_t side : {20001u, 0x7FFFFFFFu}) {
    // IHDR's data starts at 16, with the width there and the height at 20, so each side is tried
    // alone.
    for (const std::size_t field : {16u, 20u}) {
      std::vector<std::uint8_t> png = SmallRgba();
      PutBigEndian(png, field, side);
      FixHeaderCrc(png);
      // EPngError is caught ahead of EEngineError, so a decoding error cannot pass for the size
      // error.
      try {
        DecodePng(png);
        ADD_FAILURE() << "accepted a side of " << side;
      } catch (const EPngError& e) {
        ADD_FAILURE() << "decoding error instead of the size error: " << e.what();
      } catch (const EEngineError& e) {
        EXPECT_STREQ(e.what(), kErrImageTooLarge);
      }
    }
  }
}

TEST(PngDecodeTest, DamagedDataIsADecodingError) {
  const std::vector<std::uint8_t> good = SmallRgba();
  // IEND has no data, so its length, type and CRC take 12 bytes, and iend is where the chunk
  // begins.
  const std::size_t iend = good.size() - 12;
  ASSERT_EQ(BigEndian(good, iend + 4), 0x49454E44u);  // "IEND"
  // Every cut before the end of the image data.
  for (std::size_t n = 0; n < iend; ++n) {
    const std::vector<std::uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(n));
    EXPECT_THROW(DecodePng(cut), EPngError) << n << " bytes";
  }
  // Without its IEND the image is still whole.
  EXPECT_EQ(DecodePng(std::vector<std::uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(iend))).Pixels,
            DecodePng(good).Pixels);

  std::vector<std::uint8_t> badCrc = good;
  badCrc[iend - 1] ^= 0xFF;  // the IDAT's CRC
  EXPECT_THROW(DecodePng(badCrc), EPngError);
  std::vector<std::uint8_t> badHeader = good;
  badHeader[24] = 7;  // bit depth 7
  // With the CRC renewed, the bit depth is what remains to be refused.
  FixHeaderCrc(badHeader);
  EXPECT_THROW(DecodePng(badHeader), EPngError);
  EXPECT_THROW(DecodePng(std::vector<std::uint8_t>(100, 'x')), EPngError);

  // A palette image without a palette.
  TPngSample pal = PngSample(2, 2, 0, 8);
  pal.Samples = {0, 1, 2, 3};
  std::vector<std::uint8_t> noPalette = MakePng(pal);
  // Byte 25 is the colour type. The file was encoded as grey and so has no palette for type 3 to
  // use.
  noPalette[25] = 3;
  FixHeaderCrc(noPalette);
  EXPECT_THROW(DecodePng(noPalette), EPngError);
}

TEST(PngFormatTest, RegisteredAndRecognisedByContent) {
  // The lookups by extension and by content below go through the format registry, unlike the
  // direct DecodePng calls above.
  InitRasterCore();
  EXPECT_EQ(TRaster32::GetImageFormatClass(".png"), ImageFormatClassOf<TImageFormat_PNG>());
  const std::vector<std::uint8_t> data = SmallRgba();
  // Two leading bytes put the picture at a non-zero position. Recognition and the size query must
  // read from there and return to 2, or the load that follows would start in the wrong place.
  std::istringstream in("xx" + std::string(data.begin(), data.end()));
  in.seekg(2);
  EXPECT_EQ(TRaster32::GetImageFormatClass(in), ImageFormatClassOf<TImageFormat_PNG>());
  EXPECT_EQ(in.tellg(), 2);
  TImageFormat_PNG format;
  const std::optional<TImageSize> declared = format.GetDeclaredSize(in);
  ASSERT_TRUE(declared.has_value());
  EXPECT_EQ(declared->width, 4);
  EXPECT_EQ(declared->height, 3);
  EXPECT_EQ(in.tellg(), 2);
  TRaster32 image;
  ASSERT_TRUE(image.LoadFromStream(in));
  EXPECT_EQ(image.Width(), 4);
  EXPECT_EQ(image.Height(), 3);
  EXPECT_EQ(std::vector<TColor32>(image.Pixels().begin(), image.Pixels().end()), DecodePng(data).Pixels);

  // Saved as PNG and read back unchanged.
  std::ostringstream out;
  // The samples include partly transparent pixels, such as alpha 15 in the first, so the round
  // trip must preserve alpha as well as colour.
  ASSERT_TRUE(image.SaveToStream(out, "PNG"));
  std::istringstream back(out.str());
  TRaster32 again;
  ASSERT_TRUE(again.LoadFromStream(back));
  EXPECT_EQ(std::vector<TColor32>(again.Pixels().begin(), again.Pixels().end()),
            std::vector<TColor32>(image.Pixels().begin(), image.Pixels().end()));

  // Damaged data: false, the image unchanged.
  std::string cut(data.begin(), data.begin() + 40);
  // Forty bytes hold the signature, the whole IHDR and 7 bytes of the next chunk, so the header is
  // intact but the pixels are missing.
  std::istringstream bad(cut);
  EXPECT_FALSE(again.LoadFromStream(bad));
  EXPECT_EQ(again.Width(), 4);
}

}  // namespace
}  // namespace engine::raster
