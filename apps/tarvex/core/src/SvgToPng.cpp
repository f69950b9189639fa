#include "tarvex/SvgToPng.h"

#include <cmath>
#include <filesystem>
#include <new>
#include <system_error>

#include <engine/Error.h>
#include <engine/raster/Raster32.h>

#include "apps/FileIO.h"
#include "apps/OrderedRun.h"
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

namespace {

// The PNG file of the loaded document painted into a new, transparent
// width x height target.
// Refuses an output beyond the image buffer's limit, with its message, before
// anything of that size is taken.
void CheckOutputSize(int width, int height) {
  if (width > engine::raster::kMaxImageSide || height > engine::raster::kMaxImageSide) {
    throw engine::EEngineError(engine::raster::kErrImageTooLarge);
  }
}

std::vector<std::uint8_t> RenderSvgAsPng(int width, int height, ISVG& svg) {
  CheckOutputSize(width, height);
  PaintTarget target(width, height);
  svg.PaintTo(target, TRectF{0, 0, static_cast<float>(target.Width()),
                             static_cast<float>(target.Height())},
              true);
  // Encoded as BitmapToPng(target) would give it, row by row, the picture
  // let go of as its rows are done.
  return EncodePngReleasing(target);
}

// One file converted into memory, waiting to be written in its turn.
struct TPreparedPng {
  bool found = false;  // the source file exists
  std::optional<std::vector<std::uint8_t>> png;
  std::string errorText;
  std::vector<std::string> warnings;  // of a document that loaded
  TPixelLease lease;
};

// Loads and draws one file. With a budget, the file's output pixels are taken
// from it (in file order, `index`) once its size is known.
TPreparedPng PreparePng(ISVG& svg, int scalePercent, const std::optional<TPixelSize>& size,
                        const std::string& source, TPixelBudget* budget, std::size_t index) {
  TPreparedPng file;
  bool admitted = false;
  bool loaded = false;
  if (FileExists(source)) {
    file.found = true;
    try {
      svg.LoadFromFile(source);
      loaded = true;
      int width = 0, height = 0;
      if (size) {
        width = size->Width;
        height = size->Height;
      } else {
        width = ScaledSide(svg.GetWidth(), scalePercent);
        height = ScaledSide(svg.GetHeight(), scalePercent);
      }
      // Too large fails at once instead of waiting to run alone.
      CheckOutputSize(width, height);
      file.lease = TPixelLease(budget, index, static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height));
      admitted = true;
      file.png = RenderSvgAsPng(width, height, svg);
      // The encoded file is all that is held from here on.
      file.lease.ShrinkTo(file.png->size() / 4 + 1);
    } catch (...) {
      file.errorText = CaughtErrorText();
      file.png.reset();
      file.lease.Reset();
    }
    if (loaded) file.warnings = svg.WarningTexts();
  }
  if (!admitted && budget) budget->Pass(index);
  return file;
}

// Writes a prepared file; false with `errorText` set when it cannot be written.
bool WritePreparedPng(TPreparedPng& file, const std::string& destination, std::string& errorText) {
  if (!file.png) {
    errorText = file.errorText;
    return false;
  }
  try {
    WriteFileAtomically(ReplaceExtension(destination, ".png"), *file.png);
    return true;
  } catch (...) {
    errorText = CaughtErrorText();
  }
  return false;
}

}  // namespace

void SaveSvgAsPng(int width, int height, ISVG& svg, const std::string& destination) {
  WriteFileAtomically(ReplaceExtension(destination, ".png"), RenderSvgAsPng(width, height, svg));
}

bool ConvertSvgFile(ISVG& svg, int scalePercent, const std::optional<TPixelSize>& size,
                    const std::string& source, const std::string& destination,
                    std::string& errorText) {
  TPreparedPng file = PreparePng(svg, scalePercent, size, source, nullptr, 0);
  return file.found && WritePreparedPng(file, destination, errorText);
}

TConvertCommand::TConvertCommand(TConvertOptions options) : fOptions(std::move(options)) {}

std::string TConvertCommand::DestinationDir() const {
  return DestinationDirectory(fOptions.SourceDir, fOptions.DestText);
}

void TConvertCommand::Run(const std::vector<std::string>& names, const TLineSink& onLine,
                          const TWarningSink& onWarning) {
  ISVGFactory& factory = fOptions.Factory ? *fOptions.Factory : SvgFactory();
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

  std::vector<std::string> sources, destinations;
  for (const std::string& name : names) {
    sources.push_back(JoinPath(fOptions.SourceDir, name));
    destinations.push_back(JoinPath(destDir, ReplaceExtension(name, "png")));
  }
  // One adapter per worker; files are drawn into memory on the workers and
  // written here, in order, so that the run reads the same as a sequential one.
  TRunWorkers workers(factory, names.size(), fOptions.Jobs);
  // Costly files are started first so that none is left running alone at the end.
  std::vector<TOutputEstimate> estimates;
  if (workers.Count() > 1 && !fOptions.Size) {
    for (const std::string& source : sources) estimates.push_back(EstimateOutput(source, fOptions.Scale));
  }

  // Every text that comes from a file name is shown with its control
  // characters escaped, so that no name can break or forge a log line.
  TRunOutputs outputs;
  RunInOrder<TPreparedPng>(
      names.size(), workers.Count(), SourcesWrittenEarlier(sources, destinations), workers.Budget(),
      [&](std::size_t i, unsigned worker) {
        return PreparePng(*workers.Adapters[worker], fOptions.Scale, fOptions.Size, sources[i],
                          workers.Budget(), i);
      },
      [&](std::size_t i, TPreparedPng&& file) {
        const std::string& name = names[i];
        const std::string pngName = ReplaceExtension(name, "png");
        const std::string shownPng = EscapeControlChars(JoinPath(fOptions.DestText, pngName));
        const std::size_t lineIndex =
            add(Translate("Converting") + ": " + EscapeControlChars(name) + " -> " + shownPng);
        const std::string& destination = destinations[i];
        std::string errorText;
        bool converted = false;
        if (const std::optional<std::string> earlier = outputs.WrittenBy(destination)) {
          // Two names giving one output (letter case, extension): the first picture stays.
          errorText = TRunOutputs::WouldOverwriteText(name, JoinPath(fOptions.DestText, pngName), *earlier);
          file = {};
        } else {
          converted = file.found && WritePreparedPng(file, destination, errorText);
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
        if (onWarning) {
          for (const std::string& warning : file.warnings) onWarning(sources[i], warning);
        }
      },
      estimates);

  if (fCreated < 1) {
    emit(add("  *** " + Translate("No images selected")));
  } else {
    emit(add(" => " + SafeFormat(Translate("%u png images were created"),
                                 {static_cast<std::uint64_t>(fCreated)})));
  }
  emit(add(" => " + Translate("Done")));
}

}  // namespace tarvex
