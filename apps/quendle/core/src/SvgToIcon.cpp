#include "quendle/SvgToIcon.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <new>
#include <system_error>

#include "apps/FileIO.h"
#include "apps/IconFile.h"
#include "apps/OrderedRun.h"
#include "apps/PaintTarget.h"
#include "apps/Paths.h"
#include "apps/Png.h"
#include "apps/Texts.h"
#include "apps/Translate.h"

namespace quendle {
using namespace apps;  // the shared program helpers
namespace {

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::path(path), ec);
}

}  // namespace

unsigned SizeBit(int size) noexcept {
  for (std::size_t i = 0; i < IconSizes.size(); ++i)
    if (IconSizes[i] == size) return 1u << i;
  return 0;
}

std::vector<int> SizesOfMask(unsigned mask) {
  std::vector<int> sizes;
  for (const int size : IconSizes)
    if ((mask & SizeBit(size)) != 0) sizes.push_back(size);
  return sizes;
}

bool RenderIconSize(int size, ISVG& svg, std::vector<std::uint8_t>& png) {
  PaintTarget target(size, size);
  const float side = static_cast<float>(size);
  svg.PaintTo(target, TRectF{0, 0, side, side}, true);
  png = EncodePng(target);
  return true;
}

TConvertCommand::TConvertCommand(TConvertOptions options) : fOptions(std::move(options)) {}

std::string TConvertCommand::DestinationDir() const {
  return DestinationDirectory(fOptions.SourceDir, fOptions.DestText);
}

namespace {

// One file drawn and made into icon bytes in memory, waiting to be written in
// its turn.
struct TPreparedIcon {
  enum class TStage { stMissing, stNotLoaded, stDrawn };
  TStage stage = TStage::stMissing;
  std::vector<int> sizesShown;  // the sizes begun, as the line lists them
  bool sizesComplete = false;   // every size drawn: the list is closed
  bool failed = false;          // an error while drawing or building the icon
  std::string message;          // its text, when it had one
  std::vector<std::uint8_t> icon;
  std::vector<std::string> warnings;  // of a document that loaded
  TPixelLease lease;
};

// Loads one file and makes its icon. `sizeThreads` above 1 draws the sizes
// at once on that many threads.
TPreparedIcon PrepareIcon(ISVG& svg, const std::vector<int>& sizes, unsigned sizeThreads,
                          const std::string& source, const std::string& destination, TPixelBudget* budget,
                          std::size_t index) {
  TPreparedIcon file;
  bool admitted = false;
  if (FileExists(source)) {
    file.stage = TPreparedIcon::TStage::stNotLoaded;
    try {
      svg.LoadFromFile(source);
      file.stage = TPreparedIcon::TStage::stDrawn;
    } catch (...) {
      // The reason is not shown: the line says what went wrong for the user.
    }
  }
  if (file.stage == TPreparedIcon::TStage::stDrawn) {
    std::uint64_t pixels = 0;
    for (const int size : sizes) pixels += static_cast<std::uint64_t>(size) * static_cast<std::uint64_t>(size);
    try {
      file.lease = TPixelLease(budget, index, pixels);
      admitted = true;
      std::vector<std::vector<std::uint8_t>> images;
      bool stopped = false;
      if (sizeThreads > 1 && sizes.size() > 1) {
        // All sizes at once, each drawn and encoded on its own thread; the
        // line and the icon are those of drawing them one after the other.
        std::vector<PaintTarget> targets;
        for (const int size : sizes) targets.emplace_back(size, size);
        std::vector<std::vector<std::uint8_t>> pngs(sizes.size());
        const std::vector<std::exception_ptr> errors =
            svg.PaintEach(targets, true, sizeThreads, [&](std::size_t i) {
              pngs[i] = EncodePng(targets[i]);
              targets[i] = PaintTarget();
            });
        for (std::size_t i = 0; i < sizes.size(); ++i) {
          file.sizesShown.push_back(sizes[i]);
          if (errors[i]) std::rethrow_exception(errors[i]);
          images.push_back(std::move(pngs[i]));
        }
      } else {
        for (const int size : sizes) {
          file.sizesShown.push_back(size);
          std::vector<std::uint8_t> png;
          if (!RenderIconSize(size, svg, png)) {
            stopped = true;
            break;
          }
          images.push_back(std::move(png));
        }
      }
      file.sizesComplete = !stopped;
      file.icon = IconFileBytes(destination, images);
      file.lease.ShrinkTo(file.icon.size() / 4 + 1);
    } catch (...) {
      file.failed = true;
      file.message = CaughtErrorText();
      file.icon = {};
      file.lease.Reset();
    }
    file.warnings = svg.WarningTexts();
  }
  if (!admitted && budget) budget->Pass(index);
  return file;
}

// Completes the log line of a prepared file, adds the message lines that
// follow it and writes its icon; true when the icon was written.
bool CommitIcon(TPreparedIcon& file, const std::string& destination, std::string& line,
                std::vector<std::string>& extraLines) {
  switch (file.stage) {
    case TPreparedIcon::TStage::stMissing:
      line += " *** " + Translate("File not found!");
      return false;
    case TPreparedIcon::TStage::stNotLoaded:
      line += " *** " + Translate("Error loading file!");
      return false;
    case TPreparedIcon::TStage::stDrawn:
      break;
  }
  for (std::size_t i = 0; i < file.sizesShown.size(); ++i) {
    line += i == 0 ? " (" : ",";
    line += std::to_string(file.sizesShown[i]);
  }
  if (file.sizesComplete) line += ")";
  // An error while drawing or writing fails this file only; the log says why.
  std::string message = file.message;
  if (!file.failed) {
    try {
      if (WriteIconFileBytes(destination, file.icon)) {
        line += " => " + Translate("Done");
        return true;
      }
      extraLines.push_back("  *** " + Translate("Error"));
      return false;
    } catch (...) {
      message = CaughtErrorText();
    }
  }
  line += " *** " + Translate("Error");
  if (!message.empty()) extraLines.push_back("  *** " + message);
  return false;
}

}  // namespace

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
  auto emit = [&](std::string line) {
    fLines.push_back(std::move(line));
    if (onLine) onLine(fLines.back());
  };

  const std::vector<int> sizes = SizesOfMask(fOptions.SizeMask);
  std::vector<std::string> sources, destinations;
  for (const std::string& name : names) {
    sources.push_back(JoinPath(fOptions.SourceDir, name));
    destinations.push_back(JoinPath(destDir, ReplaceExtension(name, "ico")));
  }
  // One adapter per worker; icons are made in memory on the workers and
  // written here, in order, so that the run reads the same as a sequential one.
  TRunWorkers workers(factory, names.size(), fOptions.Jobs);
  // With fewer files than jobs the jobs left over draw the sizes of each file
  // at once (the document is drawn from several threads, each size into an
  // image of its own, the largest first).
  const unsigned sizeThreads =
      std::min<unsigned>(fOptions.Jobs / workers.Count(), static_cast<unsigned>(sizes.size()));

  // Texts from file names are shown with their control characters escaped, so
  // that no name can break or forge a log line.
  TRunOutputs outputs;
  RunInOrder<TPreparedIcon>(
      names.size(), workers.Count(), SourcesWrittenEarlier(sources, destinations), workers.Budget(),
      [&](std::size_t i, unsigned worker) {
        return PrepareIcon(*workers.Adapters[worker], sizes, sizeThreads, sources[i], destinations[i],
                           workers.Budget(), i);
      },
      [&](std::size_t i, TPreparedIcon&& file) {
        const std::string& name = names[i];
        std::string line = Translate("Creating icon from ") + ": " + EscapeControlChars(name);
        std::vector<std::string> extraLines;
        const std::string icoName = ReplaceExtension(name, "ico");
        const std::string& destination = destinations[i];
        if (const std::optional<std::string> earlier = outputs.WrittenBy(destination)) {
          // Two names giving one icon (letter case, extension): the first icon stays.
          line += " *** " + Translate("Error");
          extraLines.push_back(
              "  *** " + TRunOutputs::WouldOverwriteText(name, JoinPath(fOptions.DestText, icoName), *earlier));
          ++fFailed;
          file = {};
        } else if (CommitIcon(file, destination, line, extraLines)) {
          ++fCreated;
          outputs.Add(destination, name);
        } else {
          ++fFailed;
        }
        emit(std::move(line));
        for (std::string& extra : extraLines) emit(EscapeControlChars(extra));
        if (onWarning) {
          for (const std::string& warning : file.warnings) onWarning(sources[i], warning);
        }
      });
}

}  // namespace quendle
