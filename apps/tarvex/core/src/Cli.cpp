/*
 * Takes the headless PNG converter from its arguments to its exit status. ParseCliArguments yields
 * either options or an error text; RunCli first deals with usage errors, help and version, then
 * sets language and thread limit, settles the names and hands them to TConvertCommand. During a
 * conversion only log lines go to `out`, while notes and warnings go to `err`, so the log can be
 * piped on its own.
 */
#include "tarvex/Cli.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <ostream>
#include <system_error>

#include <engine/raster/Parallel.h>
#include <engine/raster/Raster32.h>

#include "apps/CliArgs.h"
#include "apps/FileList.h"
#include "apps/Paths.h"
#include "apps/Startup.h"
#include "apps/Texts.h"
#include "apps/Translate.h"

#ifndef TARVEX_VERSION
// Used when the build defines no version.
#define TARVEX_VERSION "0.0.0"
#endif

namespace tarvex {
using namespace apps;  // the shared program helpers
namespace {

constexpr const char* kProgram = "tarvex-cli";
// The largest scale the command line takes, in per cent.
constexpr int kMaxScale = 1000;

// A whole decimal number in 1..max; nullopt otherwise.
std::optional<int> ParseCount(std::string_view text, int max) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Reaching the end of the text is required, so "50%" and "1.5" are refused. A number too large
  // for int sets ec, and "-5" parses but falls below 1.
  if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > max) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::string CliUsage() {
  // The limits and defaults are plain text here, so a change to kMaxScale or to the defaults of
  // TConvertOptions has to be repeated by hand.
  return "Usage: tarvex-cli [--scale P | --size WxH] [-j N] [--dest TEXT] [--lang CODE]\n"
         "                  [--ini PATH] [--portable] SOURCE_DIR [NAME...]\n"
         "Converts SVG files of SOURCE_DIR into PNG files and prints the conversion log.\n"
         "\n"
         "  --scale P    scale in per cent, a whole number from 1 to 1000 (default 100)\n"
         "  --size WxH   paint every document into W x H pixels, keeping its proportions\n"
         "  --dest TEXT  destination directory, relative to SOURCE_DIR unless it starts\n"
         "               with / (default png); created when missing\n" +
         JobsUsage(15) + StartOptionsUsage() +
         "  --help       show this text\n"
         "  --version    show the version\n"
         "  --           end of the options: what follows are names, even with a leading -\n"
         "\n"
         "NAMEs are file names in SOURCE_DIR, converted in the given order; without\n"
         "NAMEs every *.svg file of SOURCE_DIR (letter case ignored) is converted,\n"
         "sorted by name. The log and the files are the same whatever N is.\n"
         "What a document's drawing left out (a budget reached, a reference cycle cut)\n"
         "is said on stderr as \"tarvex-cli: warning: FILE: ...\".\n"
         "Exit status: 0 every file converted, 1 a file failed or none was selected,\n"
         "2 a usage error.\n";
}

std::optional<TCliOptions> ParseCliArguments(const std::vector<std::string>& args,
                                             std::string& error) {
  TCliOptions options;
  // Replaces the single job of TConvertOptions; a -j below overrides it.
  options.Convert.Jobs = DefaultJobs();
  const std::string programDir = CurrentProgramPlace().Dir;
  const std::optional<TCliArgs> scanned = ScanCliArguments(
      args, {"--scale", "--size", "--dest", "-j"}, error,
      [&](const std::vector<std::string>& all, std::size_t& i, std::string& message) {
        return TakeStartOption(all, i, programDir, options.Start, message);
      });
  if (!scanned) return std::nullopt;
  options.Help = scanned->Help;
  options.Version = scanned->Version;
  bool scaleGiven = false;
  bool sizeGiven = false;
  for (const auto& [name, value] : scanned->Options) {
    if (name == "--scale") {
      const std::optional<int> scale = ParseCount(value, kMaxScale);
      if (!scale) {
        error = "--scale takes a whole percentage from 1 to " + std::to_string(kMaxScale) + ", not " + value;
        return std::nullopt;
      }
      options.Convert.Scale = *scale;
      scaleGiven = true;
    } else if (name == "--size") {
      // Splits at the first x: "640x480" gives 640 and 480. "640" has no x and leaves both empty,
      // and "64x48x2" fails because "48x2" is not a whole number.
      const std::size_t x = value.find_first_of("xX");
      const int max = engine::raster::kMaxImageSide;
      std::optional<int> w, h;
      if (x != std::string::npos) {
        w = ParseCount(std::string_view(value).substr(0, x), max);
        h = ParseCount(std::string_view(value).substr(x + 1), max);
      }
      if (!w || !h) {
        error = "--size takes WxH with W and H from 1 to " + std::to_string(max) + ", not " + value;
        return std::nullopt;
      }
      options.Convert.Size = TPixelSize{*w, *h};
      sizeGiven = true;
    } else if (name == "-j") {
      const std::optional<unsigned> jobs = ParseJobs(value, error);
      if (!jobs) return std::nullopt;
      options.Convert.Jobs = *jobs;
    } else {
      // Only --dest is left here. An option added to the scanned list needs its own branch, or its
      // value would end up as the destination.
      options.Convert.DestText = value;
    }
  }
  // Comes before the checks below, so --help works without a SOURCE_DIR. SourceDir is still empty
  // then, and callers must look at Help and Version first. A bad option value has already been
  // refused above.
  if (options.Help || options.Version) return options;
  // The flags are needed because a typed --scale 100 looks the same as the default.
  if (scaleGiven && sizeGiven) {
    error = "--scale and --size cannot be combined";
    return std::nullopt;
  }
  if (scanned->Positional.empty()) {
    error = "SOURCE_DIR is missing";
    return std::nullopt;
  }
  options.Convert.SourceDir = scanned->Positional.front();
  options.Names.assign(scanned->Positional.begin() + 1, scanned->Positional.end());
  return options;
}

std::string ProgramVersion() { return TARVEX_VERSION; }

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string error;
  const std::optional<TCliOptions> options = ParseCliArguments(args, error);
  // `options &&` keeps an empty result from being dereferenced. The code below uses options
  // unchecked, so a usage error has to end here with a status.
  if (const std::optional<int> status =
          AnswerUsageHelpVersion(kProgram, options.has_value(), error, options && options->Help,
                                 options && options->Version, CliUsage(), ProgramVersion(), out, err)) {
    return *status;
  }
  // Sets the language, so it has to come before the first note that goes through Translate.
  StartProgram(options->Start, CurrentProgramPlace());
  // -j N bounds the threads of the whole run: with -j 1 nothing of one
  // image's work (its PNG bands, large blurs, path data) goes to other cores.
  engine::raster::LimitParallelThreads(static_cast<int>(options->Convert.Jobs));

  std::vector<std::string> names = options->Names;
  // The log gives a missing file no message line; say why here, off the log.
  for (const std::string& name : names) {
    const std::string path = JoinPath(options->Convert.SourceDir, name);
    std::error_code ec;
    // With an error code exists() does not throw. It returns false both for a missing file, with
    // ec clear, and for a path it cannot examine, with ec set, and the note tells the two apart.
    // The name stays in the list, so the command still logs it as failed.
    if (!std::filesystem::exists(std::filesystem::path(path), ec)) {
      err << kProgram << ": " << EscapeControlChars(path) << ": "
          << (ec ? ec.message() : Translate("no such file")) << "\n";
    }
  }
  // Done after the loop, since names listed from the directory need no such note.
  if (names.empty()) names = ListSourceFiles(kProgram, options->Convert.SourceDir, "*.svg", err);
  TConvertCommand command(options->Convert);
  command.Run(
      names, [&out](const std::string& line) { out << line << '\n' << std::flush; },
      [&err](const std::string& source, const std::string& text) {
        err << WarningLine(kProgram, source, text) << std::flush;
      });
  // An empty selection creates nothing and so gives 1, the same as a failed file.
  return command.AllSucceeded() ? 0 : 1;
}

}  // namespace tarvex
