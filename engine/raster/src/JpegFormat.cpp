#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <iterator>
#include <vector>

#include <jpeglib.h>
// jpeglib.h first: jerror.h needs its types.
#include <jerror.h>

#include <engine/raster/ImageFormat.h>

#include "RasterInternal.h"

namespace engine::raster {

namespace {

// Progressive files can hold any number of scans, each a pass over the whole
// coefficient buffer; a hostile file with thousands of tiny scans would take
// minutes. Real encoders write at most a few dozen.
constexpr int kMaxJpegScans = 500;
// Working memory libjpeg may take beyond the output rows (the coefficient
// buffer of a progressive picture at the largest allowed size fits).
constexpr long kMaxJpegWorkMemory = 1L << 30;

// The rest of the stream from its current position.
std::vector<std::uint8_t> ReadRest(std::istream& stream) {
  std::vector<std::uint8_t> data;
  char buf[1 << 16];
  while (stream.read(buf, sizeof buf) || stream.gcount() > 0)
    data.insert(data.end(), buf, buf + stream.gcount());
  return data;
}

// Error manager: fatal errors jump back to the decoder; a premature end of the
// data (which libjpeg reports as a warning and pads with grey) counts as fatal.
struct TJpegError {
  jpeg_error_mgr pub{};
  std::jmp_buf jump{};
};

[[noreturn]] void OnJpegError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<TJpegError*>(cinfo->err)->jump, 1);
}

void OnJpegMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) OnJpegError(cinfo);
}

void OnJpegProgress(j_common_ptr cinfo) {
  const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxJpegScans) OnJpegError(cinfo);
}

// Four-channel (CMYK, or YCCK turned into CMYK by the library) samples to
// opaque colours. Files with an Adobe marker store the inks inverted, as the
// encoders that write such files do.
void CmykRowToColors(const JSAMPLE* src, TColor32* dst, int width, bool inverted) {
  for (int x = 0; x < width; ++x, src += 4) {
    int c = src[0], m = src[1], y = src[2], k = src[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    dst[x] = Color32(255, MulBytes(std::uint8_t(c), std::uint8_t(k)), MulBytes(std::uint8_t(m), std::uint8_t(k)),
                     MulBytes(std::uint8_t(y), std::uint8_t(k)));
  }
}

void GreyRowToColors(const JSAMPLE* src, TColor32* dst, int width) {
  for (int x = 0; x < width; ++x) dst[x] = Color32(255, src[x], src[x], src[x]);
}

// Everything the decoder owns lives here, outside the frame that calls
// setjmp, so a jump back destroys nothing half-built.
struct TJpegDecode {
  jpeg_decompress_struct cinfo{};
  TJpegError err{};
  jpeg_progress_mgr progress{};
  TArrayOfColor32 pixels;
  std::vector<JSAMPLE> row;
  int width = 0;
  int height = 0;
  bool created = false;

  ~TJpegDecode() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

enum class TJpegStage { jsHeader, jsPixels };

// Reads the header (and with jsPixels the whole picture) of data into d.
// Returns false on any error; no C++ object is created or destroyed between
// setjmp and the library calls that may jump back.
bool RunJpegDecode(TJpegDecode& d, const std::vector<std::uint8_t>& data, TJpegStage stage) {
  d.cinfo.err = jpeg_std_error(&d.err.pub);
  d.err.pub.error_exit = OnJpegError;
  d.err.pub.emit_message = OnJpegMessage;
  if (setjmp(d.err.jump) != 0) return false;
  jpeg_create_decompress(&d.cinfo);
  d.created = true;
  d.cinfo.mem->max_memory_to_use = kMaxJpegWorkMemory;
  d.progress.progress_monitor = OnJpegProgress;
  d.cinfo.progress = &d.progress;
  jpeg_mem_src(&d.cinfo, data.data(), static_cast<unsigned long>(data.size()));
  if (jpeg_read_header(&d.cinfo, TRUE) != JPEG_HEADER_OK) return false;
  d.width = static_cast<int>(d.cinfo.image_width);
  d.height = static_cast<int>(d.cinfo.image_height);
  if (stage == TJpegStage::jsHeader) return true;
  if (d.width <= 0 || d.height <= 0 || d.width > kMaxImageSide || d.height > kMaxImageSide) return false;

  const J_COLOR_SPACE in = d.cinfo.jpeg_color_space;
  const bool cmyk = in == JCS_CMYK || in == JCS_YCCK;
  const bool grey = in == JCS_GRAYSCALE;
  d.cinfo.out_color_space = cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_EXT_BGRA;
  jpeg_start_decompress(&d.cinfo);
  const auto w = static_cast<std::size_t>(d.cinfo.output_width);
  if (int(d.cinfo.output_width) != d.width || int(d.cinfo.output_height) != d.height) return false;
  // BGRA output lands straight in the pixels: in memory a TColor32 is B, G, R, A.
  d.pixels.resize(w * std::size_t(d.height));
  if (cmyk || grey) d.row.resize(w * std::size_t(d.cinfo.output_components));
  while (d.cinfo.output_scanline < d.cinfo.output_height) {
    TColor32* dst = d.pixels.data() + std::size_t(d.cinfo.output_scanline) * w;
    JSAMPROW rowPtr = cmyk || grey ? d.row.data() : reinterpret_cast<JSAMPROW>(dst);
    if (jpeg_read_scanlines(&d.cinfo, &rowPtr, 1) != 1) return false;
    if (cmyk)
      CmykRowToColors(d.row.data(), dst, d.width, d.cinfo.saw_Adobe_marker != 0);
    else if (grey)
      GreyRowToColors(d.row.data(), dst, d.width);
  }
  jpeg_finish_decompress(&d.cinfo);
  return true;
}

bool StartsWithJpegSignature(std::istream& stream) {
  stream.clear();
  const std::streampos pos = stream.tellg();
  unsigned char sig[3] = {};
  stream.read(reinterpret_cast<char*>(sig), 3);
  const bool ok = stream.gcount() == 3 && sig[0] == 0xFF && sig[1] == 0xD8 && sig[2] == 0xFF;
  stream.clear();
  stream.seekg(pos);
  return ok;
}

}  // namespace

bool TImageFormat_JPG::IsValidImageStream(std::istream& stream) { return StartsWithJpegSignature(stream); }

std::optional<TImageSize> TImageFormat_JPG::GetDeclaredSize(std::istream& stream) {
  stream.clear();
  const std::streampos pos = stream.tellg();
  const std::vector<std::uint8_t> data = ReadRest(stream);
  stream.clear();
  stream.seekg(pos);
  TJpegDecode d;
  if (!RunJpegDecode(d, data, TJpegStage::jsHeader)) return std::nullopt;
  return TImageSize{d.width, d.height};
}

bool TImageFormat_JPG::LoadFromStream(std::istream& stream, TRaster32& image, int /*imgIndex*/) {
  const std::vector<std::uint8_t> data = ReadRest(stream);
  TJpegDecode d;
  if (!RunJpegDecode(d, data, TJpegStage::jsPixels)) return false;
  image.AssignPixelArray(std::move(d.pixels), d.width, d.height);
  return true;
}

namespace {

struct TJpegEncode {
  jpeg_compress_struct cinfo{};
  TJpegError err{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  bool created = false;

  ~TJpegEncode() {
    if (created) jpeg_destroy_compress(&cinfo);
    std::free(buffer);
  }
};

// Baseline YCbCr at the given quality (1..100; 0 and anything outside take 90).
// Alpha is dropped: colours are written as stored.
bool RunJpegEncode(TJpegEncode& e, const TRaster32& image, int quality) {
  e.cinfo.err = jpeg_std_error(&e.err.pub);
  e.err.pub.error_exit = OnJpegError;
  if (setjmp(e.err.jump) != 0) return false;
  jpeg_create_compress(&e.cinfo);
  e.created = true;
  jpeg_mem_dest(&e.cinfo, &e.buffer, &e.size);
  e.cinfo.image_width = JDIMENSION(image.Width());
  e.cinfo.image_height = JDIMENSION(image.Height());
  e.cinfo.input_components = 4;
  e.cinfo.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&e.cinfo);
  jpeg_set_quality(&e.cinfo, quality >= 1 && quality <= 100 ? quality : 90, TRUE);
  jpeg_start_compress(&e.cinfo, TRUE);
  while (e.cinfo.next_scanline < e.cinfo.image_height) {
    // The library does not change its input rows; its interface is not const.
    JSAMPROW rowPtr = reinterpret_cast<JSAMPROW>(const_cast<TColor32*>(image.PixelRow(int(e.cinfo.next_scanline))));
    jpeg_write_scanlines(&e.cinfo, &rowPtr, 1);
  }
  jpeg_finish_compress(&e.cinfo);
  return true;
}

}  // namespace

void TImageFormat_JPG::SaveToStream(std::ostream& stream, const TRaster32& image, int quality) {
  if (image.IsEmpty()) {
    stream.setstate(std::ios::failbit);
    return;
  }
  TJpegEncode e;
  if (!RunJpegEncode(e, image, quality)) {
    stream.setstate(std::ios::failbit);
    return;
  }
  stream.write(reinterpret_cast<const char*>(e.buffer), std::streamsize(e.size));
}

void RegisterJpegFormat() {
  TRaster32::RegisterImageFormatClass("JPG", ImageFormatClassOf<TImageFormat_JPG>(), TClipboardPriority::cpLow);
}

}  // namespace engine::raster
