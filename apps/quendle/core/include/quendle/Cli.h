#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "apps/Startup.h"

#include "quendle/SvgToIcon.h"

// The headless converter's command line:
//   quendle-cli [--sizes 32,48,64,128,256] [--dest TEXT] [--lang CODE] SOURCE_DIR [NAME...]
namespace quendle {

struct TCliOptions {
  TConvertOptions Convert;
  std::vector<std::string> Names;  // empty: every *.svg of the source directory
  apps::TStartOptions Start;  // language and configuration file
  bool Help = false;
  bool Version = false;
};

// The options of `args` (without the program name); nullopt with `error` set on
// a usage error.
std::optional<TCliOptions> ParseCliArguments(const std::vector<std::string>& args, std::string& error);

std::string CliUsage();

// Runs the whole program: the log lines go to `out`, usage errors and notes to
// `err`. Returns the exit status: 0 every selected file converted, 1 any failed
// or none selected, 2 a usage error.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace quendle
