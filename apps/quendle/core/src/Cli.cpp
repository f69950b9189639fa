/*
 * Turns the command line into conversion options, runs the conversion and reduces its result to an
 * exit status. ParseCliArguments leaves scanning to the shared helpers and then interprets the
 * values; RunCli answers usage errors, help and version before any start-up work. After that come
 * the language and configuration, the thread limit, the file names and the command, whose log goes
 * to one stream and whose warnings go to the other.
 */
#include "quendle/Cli.h"

#include <charconv>
#include <filesystem>
#include <ostream>
#include <system_error>

#include <engine/raster/Parallel.h>

#include "apps/CliArgs.h"
#include "apps/FileList.h"
#include "apps/Paths.h"
#include "apps/Startup.h"
#include "apps/Texts.h"
#include "apps/Translate.h"

#ifndef QUENDLE_VERSION
#define QUENDLE_VERSION "0.0.0"
#endif

namespace quendle {
using namespace apps;  // the shared program helpers
namespace {

constexpr const char* kProgram = "quendle-cli";

// The size mask of a comma-separated list of icon sizes; nullopt for an empty
// list or any other value.
std::optional<unsigned> ParseSizes(std::string_view text) {
  // Each size sets its bit, so order and repeats do not matter: "48,32,48" gives 2 | 1 | 2 = 3.
  unsigned mask = 0;
  for (;;) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    int size = 0;
    const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), size);
    // The whole item must be a number, so "32px" and "32, 48" are refused. A trailing comma leaves
    // an empty last item, which is refused as well.
    if (item.empty() || ec != std::errc() || end != item.data() + item.size() || SizeBit(size) == 0) {
      return std::nullopt;
    }
    mask |= SizeBit(size);
    if (comma == std::string_view::npos) return mask;
    text.remove_prefix(comma + 1);
  }
}

}  // namespace

std::string CliUsage() {
  return "Usage: quendle-cli [--sizes LIST] [-j N] [--dest TEXT] [--lang CODE] [--ini PATH]\n"
         "                   [--portable] SOURCE_DIR [NAME...]\n"
         "Converts SVG files of SOURCE_DIR into icon files and prints the conversion log.\n"
         "\n"
         "  --sizes LIST  icon sizes, comma-separated, from 32, 48, 64, 128 and 256, in any\n"
         "                order (default 32,48,64,128); the icon holds them smallest first\n"
         "  --dest TEXT   destination directory, relative to SOURCE_DIR unless it starts\n"
         "                with / (default ico); created when missing\n" +
         JobsUsage(16) + StartOptionsUsage(16) +
         "  --help        show this text\n"
         "  --version     show the version\n"
         "  --            end of the options: what follows are names, even with a leading -\n"
         "\n"
         "NAMEs are file names in SOURCE_DIR, converted in the given order; without\n"
         "NAMEs every *.svg file of SOURCE_DIR (letter case ignored) is converted,\n"
         "sorted by name. The log and the files are the same whatever N is.\n"
         "What a document's drawing left out (a budget reached, a reference cycle cut)\n"
         "is said on stderr as \"quendle-cli: warning: FILE: ...\".\n"
         "Exit status: 0 every file converted, 1 a file failed or none was selected,\n"
         "2 a usage error.\n";
}

std::optional<TCliOptions> ParseCliArguments(const std::vector<std::string>& args, std::string& error) {
  TCliOptions options;
  // Replaces the single job of TConvertOptions as the default; a -j option overrides it further
  // down.
  options.Convert.Jobs = DefaultJobs();
  const std::string programDir = CurrentProgramPlace().Dir;
  const std::optional<TCliArgs> scanned = ScanCliArguments(
      args, {"--sizes", "--dest", "-j"}, error,
      [&](const std::vector<std::string>& all, std::size_t& i, std::string& message) {
        // Options outside the list above are offered to this callback, which fills options.Start.
        return TakeStartOption(all, i, programDir, options.Start, message);
      });
  if (!scanned) return std::nullopt;
  options.Help = scanned->Help;
  options.Version = scanned->Version;
  for (const auto& [name, value] : scanned->Options) {
    if (name == "--sizes") {
      const std::optional<unsigned> mask = ParseSizes(value);
      if (!mask) {
        error = "--sizes takes sizes from 32, 48, 64, 128 and 256 separated by commas, not " + value;
        return std::nullopt;
      }
      options.Convert.SizeMask = *mask;
    } else if (name == "-j") {
      const std::optional<unsigned> jobs = ParseJobs(value, error);
      if (!jobs) return std::nullopt;
      options.Convert.Jobs = *jobs;
    } else {
      // Only --dest is left here, as the scan was given just three options with values.
      options.Convert.DestText = value;
    }
  }
  // Comes before the check for SOURCE_DIR, so that --help and --version work alone. A bad --sizes
  // or -j value has already been reported by then, even next to --help.
  if (options.Help || options.Version) return options;
  if (scanned->Positional.empty()) {
    error = "SOURCE_DIR is missing";
    return std::nullopt;
  }
  options.Convert.SourceDir = scanned->Positional.front();
  options.Names.assign(scanned->Positional.begin() + 1, scanned->Positional.end());
  return options;
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string error;
  const std::optional<TCliOptions> options = ParseCliArguments(args, error);
  // Without parsed options this has to give a status, since the code below dereferences them. The
  // && guards keep the call itself from reading an empty optional.
  if (const std::optional<int> status =
          AnswerUsageHelpVersion(kProgram, options.has_value(), error, options && options->Help,
                                 options && options->Version, CliUsage(), QUENDLE_VERSION, out, err)) {
    return *status;
  }
  // Comes before the first Translate call, as the start options carry the language.
  StartProgram(options->Start, CurrentProgramPlace());
  // -j N bounds the threads of the whole run: with -j 1 nothing of one
  // image's work (its PNG bands, large blurs, path data) goes to other cores.
  engine::raster::LimitParallelThreads(static_cast<int>(options->Convert.Jobs));

  std::vector<std::string> names = options->Names;
  if (names.empty()) {
    names = ListSourceFiles(kProgram, options->Convert.SourceDir, "*.svg", err);
    // The run goes on with no names: nothing is created, AllSucceeded is false and the exit status
    // becomes 1.
    if (names.empty()) err << kProgram << ": " << Translate("no SVG file selected") << "\n";
  }
  TConvertCommand command(options->Convert);
  command.Run(
      names, [&out](const std::string& line) { out << line << '\n' << std::flush; },
      [&err](const std::string& source, const std::string& text) {
        err << WarningLine(kProgram, source, text) << std::flush;
      });
  return command.AllSucceeded() ? 0 : 1;
}

}  // namespace quendle
