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
  // Files converted at once, each with its own adapter; the log, the warnings
  // and the files written are the same and in the same order as with 1.
  unsigned Jobs = 1;
};

// The convert command: every selected SVG file becomes an icon file with one
// image per ticked size; one log line per file, plus a line for a file whose
// icon could not be written.
class TConvertCommand {
public:
  // Called with each log line once it is complete, in log order.
  using TLineSink = std::function<void(const std::string& line)>;
  // Called after a file's log lines with each warning of its document: the
  // source path and what the engine left out of the pictures.
  using TWarningSink = std::function<void(const std::string& source, const std::string& text)>;

  explicit TConvertCommand(TConvertOptions options);

  void Run(const std::vector<std::string>& names, const TLineSink& onLine = {},
           const TWarningSink& onWarning = {});

  // The directory the icon files go to.
  std::string DestinationDir() const;
  const std::vector<std::string>& Lines() const noexcept { return fLines; }
  int CreatedCount() const noexcept { return fCreated; }
  int FailedCount() const noexcept { return fFailed; }
  // True when at least one file was selected and every one was converted.
  bool AllSucceeded() const noexcept { return fCreated > 0 && fFailed == 0; }

private:
  TConvertOptions fOptions;
  std::vector<std::string> fLines;
  int fCreated = 0;
  int fFailed = 0;
};

}  // namespace quendle
