/*
 * Turns a command line into one icon file and an exit status. RunCli parses first and answers
 * usage errors, help and version before any further setup; then it starts the program with the
 * parsed language and configuration, and lets CreateIcon do the packing. Outcomes and exceptions
 * end up as one line of text and status 0 or 1.
 */
#include "fostrik/Cli.h"

#include <new>
#include <ostream>

#include "apps/CliArgs.h"
#include "apps/Startup.h"
#include "apps/Texts.h"
#include "apps/Translate.h"
#include "fostrik/PngToIcon.h"

#ifndef FOSTRIK_VERSION
// Used only when the build defines no version.
#define FOSTRIK_VERSION "0.0.0"
#endif

namespace fostrik {
using namespace apps;  // the shared program helpers
namespace {

constexpr const char* kProgram = "fostrik-cli";

}  // namespace

std::string CliUsage() {
  return "Usage: fostrik-cli [--lang CODE] [--ini PATH] [--portable] OUTPUT.ico PNG...\n"
         "Packs the PNG files, unscaled and in the given order, into the icon file\n"
         "OUTPUT.ico and prints the outcome.\n"
         "\n" +
         StartOptionsUsage() +
         "  --help       show this text\n"
         "  --version    show the version\n"
         "  --           end of the options: what follows are files, even with a leading -\n"
         "\n"
         "An existing OUTPUT.ico is replaced only by a completely written new one.\n"
         "Exit status: 0 the icon was written, 1 it was not or no PNG was given,\n"
         "2 a usage error.\n";
}

std::optional<TCliOptions> ParseCliArguments(const std::vector<std::string>& args, std::string& error) {
  TCliOptions options;
  const std::string programDir = CurrentProgramPlace().Dir;
  // The callback tries each option offered to it as a start option and stores the result in
  // options.Start. `i` is a reference so that an option with a separate value, as in "--lang de",
  // can step over it.
  const std::optional<TCliArgs> scanned = ScanCliArguments(
      args, {}, error, [&](const std::vector<std::string>& all, std::size_t& i, std::string& message) {
        return TakeStartOption(all, i, programDir, options.Start, message);
      });
  if (!scanned) return std::nullopt;
  options.Help = scanned->Help;
  options.Version = scanned->Version;
  // Returns ahead of the check for OUTPUT.ico, so "--help" alone is no usage error.
  if (options.Help || options.Version) return options;
  if (scanned->Positional.empty()) {
    error = "OUTPUT.ico is missing";
    return std::nullopt;
  }
  options.IconFile = scanned->Positional.front();
  // begin() + 1 is valid because the empty case has returned above. With OUTPUT.ico alone the list
  // stays empty, which RunCli answers with status 1, not 2.
  options.PngFiles.assign(scanned->Positional.begin() + 1, scanned->Positional.end());
  return options;
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string error;
  const std::optional<TCliOptions> options = ParseCliArguments(args, error);
  // `options` may be empty here, hence the guards before Help and Version.
  if (const std::optional<int> status =
          AnswerUsageHelpVersion(kProgram, options.has_value(), error, options && options->Help,
                                 options && options->Version, CliUsage(), FOSTRIK_VERSION, out, err)) {
    return *status;
  }
  // Has to come before the first Translate, since it receives the language chosen by the options.
  StartProgram(options->Start, CurrentProgramPlace());
  if (options->PngFiles.empty()) {
    err << kProgram << ": " << Translate(kTextNoneSelected) << "\n";
    return 1;
  }
  try {
    const TCreateResult result = CreateIcon(options->IconFile, options->PngFiles);
    // File names are shown with their control characters escaped.
    (result.Written ? out : err) << EscapeControlChars(result.StatusText) << "\n";
    return result.Written ? 0 : 1;
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base class, whose handler would otherwise take it.
    err << kProgram << ": " << Translate("units", "Out of memory.") << "\n";
  } catch (const std::exception& failure) {
    // The engine's fixed messages are English; the program's own arrive translated.
    err << kProgram << ": " << EscapeControlChars(Translate(failure.what())) << "\n";
  }
  return 1;
}

}  // namespace fostrik
