#include "fostrik/Cli.h"

#include <new>
#include <ostream>

#include "apps/CliArgs.h"
#include "apps/Translate.h"
#include "fostrik/PngToIcon.h"

#ifndef FOSTRIK_VERSION
#define FOSTRIK_VERSION "0.0.0"
#endif

namespace fostrik {
using namespace apps;  // the shared program helpers
namespace {

constexpr const char* kProgram = "fostrik-cli";

}  // namespace

std::string CliUsage() {
  return "Usage: fostrik-cli [--lang CODE] OUTPUT.ico PNG...\n"
         "Packs the PNG files, unscaled and in the given order, into the icon file\n"
         "OUTPUT.ico and prints the outcome.\n"
         "\n"
         "  --lang CODE  interface language of the messages (a two-letter code such as de)\n"
         "  --help       show this text\n"
         "  --version    show the version\n"
         "  --           end of the options: what follows are files, even with a leading -\n"
         "\n"
         "An existing OUTPUT.ico is replaced only by a completely written new one.\n"
         "Exit status: 0 the icon was written, 1 it was not or no PNG was given,\n"
         "2 a usage error.\n";
}

std::optional<TCliOptions> ParseCliArguments(const std::vector<std::string>& args, std::string& error) {
  const std::optional<TCliArgs> scanned = ScanCliArguments(args, {"--lang"}, error);
  if (!scanned) return std::nullopt;
  TCliOptions options;
  options.Help = scanned->Help;
  options.Version = scanned->Version;
  for (const auto& option : scanned->Options) {
    if (option.second.empty()) {
      error = "--lang needs a language code";
      return std::nullopt;
    }
    options.Lang = option.second;
  }
  if (options.Help || options.Version) return options;
  if (scanned->Positional.empty()) {
    error = "OUTPUT.ico is missing";
    return std::nullopt;
  }
  options.IconFile = scanned->Positional.front();
  options.PngFiles.assign(scanned->Positional.begin() + 1, scanned->Positional.end());
  return options;
}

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
    out << kProgram << " " << FOSTRIK_VERSION << "\n";
    return 0;
  }
  if (!options->Lang.empty()) SetLanguage(options->Lang);
  if (options->PngFiles.empty()) {
    err << kProgram << ": " << Translate(kTextNoneSelected) << "\n";
    return 1;
  }
  try {
    const TCreateResult result = CreateIcon(options->IconFile, options->PngFiles);
    (result.Written ? out : err) << result.StatusText << "\n";
    return result.Written ? 0 : 1;
  } catch (const std::bad_alloc&) {
    err << kProgram << ": " << Translate("Out of memory.") << "\n";
  } catch (const std::exception& failure) {
    err << kProgram << ": " << failure.what() << "\n";
  }
  return 1;
}

}  // namespace fostrik
