#include "quendle/SvgToIcon.h"

#include <filesystem>
#include <new>
#include <system_error>

#include "apps/FileIO.h"
#include "apps/IconFile.h"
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

bool TConvertCommand::ConvertFile(ISVG& svg, const std::string& name, const std::string& destDir,
                                  std::string& line, std::vector<std::string>& extraLines) {
  const std::string source = JoinPath(fOptions.SourceDir, name);
  if (!FileExists(source)) {
    line += " *** " + Translate("File not found!");
    return false;
  }
  try {
    svg.LoadFromFile(source);
  } catch (...) {
    // The reason is not shown: the line says what went wrong for the user.
    line += " *** " + Translate("Error loading file!");
    return false;
  }
  // An error while drawing or writing fails this file only; the log says why.
  std::string message;
  try {
    std::vector<std::vector<std::uint8_t>> images;
    bool stopped = false;
    for (const int size : SizesOfMask(fOptions.SizeMask)) {
      line += images.empty() ? " (" : ",";
      line += std::to_string(size);
      std::vector<std::uint8_t> png;
      if (!RenderIconSize(size, svg, png)) {
        stopped = true;
        break;
      }
      images.push_back(std::move(png));
    }
    if (!stopped) line += ")";
    if (WriteIconFile(JoinPath(destDir, ReplaceExtension(name, "ico")), images)) {
      line += " => " + Translate("Done");
      return true;
    }
    extraLines.push_back("  *** " + Translate("Error"));
    return false;
  } catch (const std::bad_alloc&) {
    message = Translate("units", "Out of memory.");
  } catch (const std::exception& error) {
    // The engine's fixed messages are English; the program's own arrive translated.
    message = Translate(error.what());
  }
  line += " *** " + Translate("Error");
  if (!message.empty()) extraLines.push_back("  *** " + message);
  return false;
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
  auto emit = [&](std::string line) {
    fLines.push_back(std::move(line));
    if (onLine) onLine(fLines.back());
  };
  // Texts from file names are shown with their control characters escaped, so
  // that no name can break or forge a log line.
  TRunOutputs outputs;
  for (const std::string& name : names) {
    std::string line = Translate("Creating icon from ") + ": " + EscapeControlChars(name);
    std::vector<std::string> extraLines;
    const std::string icoName = ReplaceExtension(name, "ico");
    const std::string destination = JoinPath(destDir, icoName);
    if (const std::optional<std::string> earlier = outputs.WrittenBy(destination)) {
      // Two names giving one icon (letter case, extension): the first icon stays.
      line += " *** " + Translate("Error");
      extraLines.push_back(
          "  *** " + TRunOutputs::WouldOverwriteText(name, JoinPath(fOptions.DestText, icoName), *earlier));
      ++fFailed;
    } else if (ConvertFile(*svg, name, destDir, line, extraLines)) {
      ++fCreated;
      outputs.Add(destination, name);
    } else {
      ++fFailed;
    }
    emit(std::move(line));
    for (std::string& extra : extraLines) emit(EscapeControlChars(extra));
  }
}

}  // namespace quendle
