#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "apps/Startup.h"
#include "tarvex/SvgToPng.h"

// The headless converter's command line:
//   tarvex-cli [--scale P | --size WxH] [--dest TEXT] [--lang CODE] [--ini PATH] [--portable]
//              SOURCE_DIR [NAME...]
namespace tarvex {

struct TCliOptions {
  TConvertOptions Convert;
  std::vector<std::string> Names;  // empty: every *.svg of the source directory
  apps::TStartOptions Start;  // language and configuration file
  bool Help = false;
  bool Version = false;
};

// The options of `args` (without the program name); nullopt with `error` set on
// a usage error.
std::optional<TCliOptions> ParseCliArguments(const std::vector<std::string>& args,
                                             std::string& error);

std::string CliUsage();

// The program's version, as --version prints it (the window's about box shows it too).
std::string ProgramVersion();

// Runs the whole program: the log lines go to `out`, usage errors and notes to
// `err`. Returns the exit status: 0 every selected file converted, 1 any failed
// or none selected, 2 a usage error.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tarvex
