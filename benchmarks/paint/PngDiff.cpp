// Compares two PNG files pixel by pixel: prints the number of pixels, the
// number whose largest channel difference exceeds a threshold, and that
// share in per cent. Pixels are compared premultiplied, so the colour of a
// transparent pixel does not count. Images of different sizes differ in
// every pixel of the larger one.
//
//   png-diff [--threshold N] A.png B.png [--diff OUT.png]
// Exit status 0 on success, 2 when a file cannot be read.

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Image {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  std::vector<unsigned char> rgba;
};

bool Read(const char* path, Image& img) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return false;
  image.format = PNG_FORMAT_RGBA;
  img.width = image.width;
  img.height = image.height;
  img.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, img.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  return true;
}

int Premultiplied(const unsigned char* p, int channel) {
  return channel == 3 ? p[3] : (p[channel] * p[3] + 127) / 255;
}

}  // namespace

int main(int argc, char** argv) {
  int threshold = 48;
  std::vector<std::string> files;
  std::string diffPath;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--threshold" && i + 1 < argc) {
      threshold = std::atoi(argv[++i]);
    } else if (arg == "--diff" && i + 1 < argc) {
      diffPath = argv[++i];
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2) {
    std::fprintf(stderr, "usage: png-diff [--threshold N] A.png B.png [--diff OUT.png]\n");
    return 2;
  }
  Image a, b;
  if (!Read(files[0].c_str(), a) || !Read(files[1].c_str(), b)) {
    std::fprintf(stderr, "png-diff: cannot read %s or %s\n", files[0].c_str(), files[1].c_str());
    return 2;
  }
  const png_uint_32 w = std::max(a.width, b.width);
  const png_uint_32 h = std::max(a.height, b.height);
  std::vector<unsigned char> diff(std::size_t(w) * h * 4, 0);
  unsigned long long differing = 0;
  for (png_uint_32 y = 0; y < h; ++y) {
    for (png_uint_32 x = 0; x < w; ++x) {
      int largest = 255;
      if (x < a.width && y < a.height && x < b.width && y < b.height) {
        const unsigned char* pa = &a.rgba[(std::size_t(y) * a.width + x) * 4];
        const unsigned char* pb = &b.rgba[(std::size_t(y) * b.width + x) * 4];
        largest = 0;
        for (int c = 0; c < 4; ++c) largest = std::max(largest, std::abs(Premultiplied(pa, c) - Premultiplied(pb, c)));
      }
      unsigned char* pd = &diff[(std::size_t(y) * w + x) * 4];
      if (largest > threshold) {
        ++differing;
        pd[0] = 255;
        pd[3] = 255;
      } else {
        pd[0] = pd[1] = pd[2] = 128;
        pd[3] = static_cast<unsigned char>(largest * 2 + 24);
      }
    }
  }
  const unsigned long long total = static_cast<unsigned long long>(w) * h;
  std::printf("%llu %llu %.4f\n", total, differing, total ? 100.0 * differing / total : 0.0);
  if (!diffPath.empty()) {
    png_image out{};
    out.version = PNG_IMAGE_VERSION;
    out.width = w;
    out.height = h;
    out.format = PNG_FORMAT_RGBA;
    png_image_write_to_file(&out, diffPath.c_str(), 0, diff.data(), 0, nullptr);
  }
  return 0;
}
