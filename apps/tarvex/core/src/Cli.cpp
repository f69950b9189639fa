#include "tarvex/Cli.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <ostream>
#include <system_error>

#include <engine/raster/Raster32.h>

#include "apps/FileList.h"
#include "apps/Paths.h"
#include "apps/Startup.h"
#include "apps/Texts.h"
#include "apps/Translate.h"

#ifndef TARVEX_VERSION
#define TARVEX_VERSION "0.0.0"
#endif

namespace tarvex {
using namespace apps;  // the shared program helpers
namespace {

constexpr const char* kProgram = "tarvex-cli";

// A whole decimal number in 1..max; nullopt otherwise.
std::optional<int> ParseCount(std::string_view text, int max) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > max) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::string CliUsage() {
  return "Usage: tarvex-cli [--scale P | --size WxH] [--dest TEXT] [--lang CODE] [--ini PATH]\n"
         "                  [--portable] SOURCE_DIR [NAME...]\n"
         "Converts SVG files of SOURCE_DIR into PNG files and prints the conversion log.\n"
         "\n"
         "  --scale P    scale in per cent: 50, 75, 100, 150 or 200 (default 100)\n"
         "  --size WxH   paint every document into W x H pixels, keeping its proportions\n"
         "  --dest TEXT  destination directory, relative to SOURCE_DIR unless it starts\n"
         "               with / (default png); created when missing\n" +
         StartOptionsUsage() +
         "  --help       show this text\n"
         "  --version    show the version\n"
         "\n"
         "NAMEs are file names in SOURCE_DIR, converted in the given order; without\n"
         "NAMEs every *.svg file of SOURCE_DIR (letter case ignored) is converted,\n"
         "sorted by name.\n"
         "Exit status: 0 every file converted, 1 a file failed or none was selected,\n"
         "2 a usage error.\n";
}

std::optional<TCliOptions> ParseCliArguments(const std::vector<std::string>& args,
                                             std::string& error) {
  TCliOptions options;
  const std::string programDir = CurrentProgramPlace().Dir;
  std::vector<std::string> positional;
  bool scaleGiven = false;
  bool sizeGiven = false;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      options.Help = true;
      continue;
    }
    if (arg == "--version") {
      options.Version = true;
      continue;
    }
    if (TakeStartOption(args, i, programDir, options.Start, error)) {
      if (!error.empty()) return std::nullopt;
      continue;
    }
    // Options with a value: "--name value" or "--name=value".
    std::string name = arg;
    std::optional<std::string> value;
    if (const std::size_t equals = arg.find('='); equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    if (name != "--scale" && name != "--size" && name != "--dest") {
      error = "unknown option " + arg;
      return std::nullopt;
    }
    if (!value) {
      if (i + 1 >= args.size()) {
        error = "option " + name + " needs a value";
        return std::nullopt;
      }
      value = args[++i];
    }
    if (name == "--scale") {
      const std::optional<int> scale = ParseCount(*value, 1000);
      if (!scale || std::find(ScaleValues.begin(), ScaleValues.end(), *scale) == ScaleValues.end()) {
        error = "--scale takes 50, 75, 100, 150 or 200, not " + *value;
        return std::nullopt;
      }
      options.Convert.Scale = *scale;
      scaleGiven = true;
    } else if (name == "--size") {
      const std::size_t x = value->find_first_of("xX");
      const int max = engine::raster::kMaxImageSide;
      std::optional<int> w, h;
      if (x != std::string::npos) {
        w = ParseCount(std::string_view(*value).substr(0, x), max);
        h = ParseCount(std::string_view(*value).substr(x + 1), max);
      }
      if (!w || !h) {
        error = "--size takes WxH with W and H from 1 to " + std::to_string(max) + ", not " + *value;
        return std::nullopt;
      }
      options.Convert.Size = TPixelSize{*w, *h};
      sizeGiven = true;
    } else {
      options.Convert.DestText = *value;
    }
  }
  if (options.Help || options.Version) return options;
  if (scaleGiven && sizeGiven) {
    error = "--scale and --size cannot be combined";
    return std::nullopt;
  }
  if (positional.empty()) {
    error = "SOURCE_DIR is missing";
    return std::nullopt;
  }
  options.Convert.SourceDir = positional.front();
  options.Names.assign(positional.begin() + 1, positional.end());
  return options;
}

std::string ProgramVersion() { return TARVEX_VERSION; }

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string error;
  const std::optional<TCliOptions> options = ParseCliArguments(args, error);
  if (!options) {
    err << kProgram << ": " << error << "\n\n" << CliUsage();
    return 2;
  }
  if (options->Help) {
    out << CliUsage();
    return 0;
  }
  if (options->Version) {
    out << kProgram << " " << ProgramVersion() << "\n";
    return 0;
  }
  StartProgram(options->Start, CurrentProgramPlace());

  std::vector<std::string> names = options->Names;
  // The log gives a missing file no message line; say why here, off the log.
  for (const std::string& name : names) {
    const std::string path = JoinPath(options->Convert.SourceDir, name);
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::path(path), ec)) {
      err << kProgram << ": " << EscapeControlChars(path) << ": "
          << (ec ? ec.message() : Translate("no such file")) << "\n";
    }
  }
  if (names.empty()) names = ListSourceFiles(kProgram, options->Convert.SourceDir, "*.svg", err);
  TConvertCommand command(options->Convert);
  command.Run(names, [&out](const std::string& line) { out << line << '\n' << std::flush; });
  return command.AllSucceeded() ? 0 : 1;
}

}  // namespace tarvex
