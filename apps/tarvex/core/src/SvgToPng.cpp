#include "tarvex/SvgToPng.h"

#include <cmath>
#include <filesystem>
#include <new>
#include <system_error>

#include <engine/Error.h>
#include <engine/raster/Raster32.h>

#include "apps/FileIO.h"
#include "apps/PaintTarget.h"
#include "apps/Paths.h"
#include "apps/Png.h"
#include "apps/Texts.h"
#include "apps/Translate.h"

namespace tarvex {
using namespace apps;  // the shared program helpers
namespace {

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::path(path), ec);
}

}  // namespace

int ValidScale(int scale) noexcept {
  for (const int value : ScaleValues) {
    if (value == scale) return scale;
  }
  return 100;
}

int ScaledSide(float size, int scalePercent) noexcept {
  const double value = static_cast<double>(size) * scalePercent / 100;
  if (!(value > 0)) return 0;
  if (value > 1e9) return 1000000000;
  return static_cast<int>(std::nearbyint(value));
}

void SaveSvgAsPng(int width, int height, ISVG& svg, const std::string& destination) {
  // Refused before the target is allocated; the same limit and message as the
  // image buffer's.
  if (width > engine::raster::kMaxImageSide || height > engine::raster::kMaxImageSide) {
    throw engine::EEngineError(engine::raster::kErrImageTooLarge);
  }
  PaintTarget target(width, height);
  svg.PaintTo(target, TRectF{0, 0, static_cast<float>(target.Width()),
                             static_cast<float>(target.Height())},
              true);
  // Written as BitmapToPng(target) would give it, row by row.
  SavePngToFile(target, ReplaceExtension(destination, ".png"));
}

bool ConvertSvgFile(ISVG& svg, int scalePercent, const std::optional<TPixelSize>& size,
                    const std::string& source, const std::string& destination,
                    std::string& errorText) {
  if (!FileExists(source)) return false;
  try {
    svg.LoadFromFile(source);
    int width = 0, height = 0;
    if (size) {
      width = size->Width;
      height = size->Height;
    } else {
      width = ScaledSide(svg.GetWidth(), scalePercent);
      height = ScaledSide(svg.GetHeight(), scalePercent);
    }
    SaveSvgAsPng(width, height, svg, destination);
    return true;
  } catch (const std::bad_alloc&) {
    errorText = Translate("units", "Out of memory.");
  } catch (const std::exception& error) {
    // The engine's fixed messages are English; the program's own arrive translated.
    errorText = Translate(error.what());
  } catch (...) {
  }
  return false;
}

TConvertCommand::TConvertCommand(TConvertOptions options) : fOptions(std::move(options)) {}

std::string TConvertCommand::DestinationDir() const {
  return DestinationDirectory(fOptions.SourceDir, fOptions.DestText);
}

void TConvertCommand::Run(const std::vector<std::string>& names, const TLineSink& onLine) {
  ISVGFactory& factory = fOptions.Factory ? *fOptions.Factory : SvgFactory();
  const std::shared_ptr<ISVG> svg = factory.NewSvg();
  const std::string destDir = DestinationDir();
  // A failure here shows up as the write error of every file.
  std::error_code ignored;
  if (!destDir.empty()) std::filesystem::create_directories(std::filesystem::path(destDir), ignored);

  fLines.clear();
  fCreated = 0;
  fFailed = 0;
  auto add = [&](std::string line) {
    fLines.push_back(std::move(line));
    return fLines.size() - 1;
  };
  auto emit = [&](std::size_t index) {
    if (onLine) onLine(fLines[index]);
  };

  // Every text that comes from a file name is shown with its control
  // characters escaped, so that no name can break or forge a log line.
  TRunOutputs outputs;
  for (const std::string& name : names) {
    const std::string pngName = ReplaceExtension(name, "png");
    const std::string shownPng = EscapeControlChars(JoinPath(fOptions.DestText, pngName));
    const std::size_t lineIndex =
        add(Translate("Converting") + ": " + EscapeControlChars(name) + " -> " + shownPng);
    const std::string destination = JoinPath(destDir, pngName);
    std::string errorText;
    bool converted = false;
    if (const std::optional<std::string> earlier = outputs.WrittenBy(destination)) {
      // Two names giving one output (letter case, extension): the first picture stays.
      errorText = TRunOutputs::WouldOverwriteText(name, JoinPath(fOptions.DestText, pngName), *earlier);
    } else {
      converted = ConvertSvgFile(*svg, fOptions.Scale, fOptions.Size,
                                 JoinPath(fOptions.SourceDir, name), destination, errorText);
      errorText = EscapeControlChars(errorText);
    }
    std::string outcome;
    if (converted) {
      outcome = Translate("Done");
      ++fCreated;
      outputs.Add(destination, name);
    } else {
      outcome = "*** " + Translate("Error") + " ***";
      ++fFailed;
    }
    fLines[lineIndex] += " -> " + outcome;
    emit(lineIndex);
    if (!errorText.empty()) emit(add("  *** " + errorText));
  }

  if (fCreated < 1) {
    emit(add("  *** " + Translate("No images selected")));
  } else {
    emit(add(" => " + SafeFormat(Translate("%u png images were created"),
                                 {static_cast<std::uint64_t>(fCreated)})));
  }
  emit(add(" => " + Translate("Done")));
}

}  // namespace tarvex
