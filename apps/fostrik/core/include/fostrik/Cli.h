#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "apps/Startup.h"

// The headless packer's command line:
//   fostrik-cli [--lang CODE] OUTPUT.ico PNG...
namespace fostrik {

struct TCliOptions {
  std::string IconFile;
  std::vector<std::string> PngFiles;  // in the order given
  apps::TStartOptions Start;  // language and configuration file
  bool Help = false;
  bool Version = false;
};

// The options of `args` (without the program name); nullopt with `error` set on
// a usage error.
std::optional<TCliOptions> ParseCliArguments(const std::vector<std::string>& args, std::string& error);

std::string CliUsage();

// Runs the whole program: the status text goes to `out`, errors and usage to
// `err`. Returns the exit status: 0 the icon was written, 1 it was not or no PNG
// was given, 2 a usage error.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace fostrik
