#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "apps/Svg.h"

// The working core of the SVG-to-icon converter, shared by its window and its
// headless twin: plain inputs in, log lines out.
namespace quendle {

using apps::ISVG;
using apps::ISVGFactory;

// The icon sizes in pixels, in the order of the size boxes; icons hold their
// images in this order, smallest first.
inline constexpr std::array<int, 5> IconSizes = {32, 48, 64, 128, 256};

// The size setting is a bit mask over IconSizes: 1 for 32, 2 for 48, 4 for 64,
// 8 for 128, 16 for 256.
inline constexpr unsigned kDefaultSizeMask = 15;  // every size but 256
inline constexpr unsigned kAllSizesMask = 31;

// The bit of `size` in the size mask; 0 for a size that is not an icon size.
unsigned SizeBit(int size) noexcept;
// The sizes of a mask in ascending order.
std::vector<int> SizesOfMask(unsigned mask);

// Paints the loaded document into a new, transparent size x size square
// (keeping its proportions, centred) and replaces `png` with it as a PNG file.
// Returns true; raises on failure.
bool RenderIconSize(int size, ISVG& svg, std::vector<std::uint8_t>& png);

struct TConvertOptions {
  std::string SourceDir;
  // The destination as typed: absolute, or relative to SourceDir.
  std::string DestText = "ico";
  unsigned SizeMask = kDefaultSizeMask;
  // Where adapters come from; the process-wide factory when null.
  ISVGFactory* Factory = nullptr;
};

// The convert command: every selected SVG file becomes an icon file with one
// image per ticked size; one log line per file, plus a line for a file whose
// icon could not be written.
class TConvertCommand {
public:
  // Called with each log line once it is complete, in log order.
  using TLineSink = std::function<void(const std::string& line)>;

  explicit TConvertCommand(TConvertOptions options);

  void Run(const std::vector<std::string>& names, const TLineSink& onLine = {});

  // The directory the icon files go to.
  std::string DestinationDir() const;
  const std::vector<std::string>& Lines() const noexcept { return fLines; }
  int CreatedCount() const noexcept { return fCreated; }
  int FailedCount() const noexcept { return fFailed; }
  // True when at least one file was selected and every one was converted.
  bool AllSucceeded() const noexcept { return fCreated > 0 && fFailed == 0; }

private:
  // Converts one file: completes its log line and adds the message lines that follow it.
  bool ConvertFile(ISVG& svg, const std::string& name, const std::string& destDir, std::string& line,
                   std::vector<std::string>& extraLines);

  TConvertOptions fOptions;
  std::vector<std::string> fLines;
  int fCreated = 0;
  int fFailed = 0;
};

}  // namespace quendle
