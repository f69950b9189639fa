#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "apps/Svg.h"

// The working core of the SVG-to-PNG converter, shared by its window and its
// headless twin: plain inputs in, log lines out.
namespace tarvex {

using apps::ISVG;
using apps::ISVGFactory;

// The scales of the scale choice, in per cent, in the order of its items.
inline constexpr std::array<int, 5> ScaleValues = {50, 75, 100, 150, 200};

// `scale` when it is one of ScaleValues, otherwise 100.
int ValidScale(int scale) noexcept;

struct TPixelSize {
  int Width = 0;
  int Height = 0;
};

// Round(size * scalePercent / 100) in double precision with halves to even
// (6.5 gives 6, 7.5 gives 8). Negative or undefined sizes give 0; sizes beyond
// any image limit are capped so that they stay beyond it.
int ScaledSide(float size, int scalePercent) noexcept;

// Paints the loaded document into a new, transparent width x height target
// (keeping its proportions, centred) and writes it as PNG to `destination` with
// its extension replaced by ".png". Raises on failure.
void SaveSvgAsPng(int width, int height, ISVG& svg, const std::string& destination);

// Converts one file with `svg`: at `scalePercent` of the document's size, or into
// `size` when given. False on failure; `errorText` gets the message when the
// failure carried one (a missing source file carries none).
bool ConvertSvgFile(ISVG& svg, int scalePercent, const std::optional<TPixelSize>& size,
                    const std::string& source, const std::string& destination,
                    std::string& errorText);

struct TConvertOptions {
  std::string SourceDir;
  // The destination as typed: absolute, or relative to SourceDir.
  std::string DestText = "png";
  int Scale = 100;
  // Paint every document into this size instead of scaling it.
  std::optional<TPixelSize> Size;
  // Where adapters come from; the process-wide factory when null.
  ISVGFactory* Factory = nullptr;
  // Files converted at once, each with its own adapter; the log, the warnings
  // and the files written are the same and in the same order as with 1.
  unsigned Jobs = 1;
};

// The convert command: converts the selected names in order and keeps the status
// log, one line per file plus message and summary lines.
class TConvertCommand {
public:
  // Called with each log line once it is complete, in log order.
  using TLineSink = std::function<void(const std::string& line)>;
  // Called after a file's log lines with each warning of its document: the
  // source path and what the engine left out of the picture.
  using TWarningSink = std::function<void(const std::string& source, const std::string& text)>;

  explicit TConvertCommand(TConvertOptions options);

  void Run(const std::vector<std::string>& names, const TLineSink& onLine = {},
           const TWarningSink& onWarning = {});

  // The directory the PNG files go to.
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

}  // namespace tarvex
