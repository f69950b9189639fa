#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The command-line conventions of the headless programs: options before or
// between the other arguments, "--name value" or "--name=value" for options
// with a value, "--help" (also "-h") and "--version", and "--" ending the
// options so that a file name beginning with "-" can follow. A lone "-" is an
// ordinary argument. A one-letter option with a value also takes it
// attached ("-j8").
namespace apps {

struct TCliArgs {
  // Options with a value, in the order given (a repeated option appears again).
  std::vector<std::pair<std::string, std::string>> Options;
  std::vector<std::string> Positional;
  bool Help = false;
  bool Version = false;
};

// Given args and the index of an option, consumes it (advancing the index past
// its value) and returns true, setting the error text when it is malformed;
// returns false for an option it does not know.
using TCliOptionTaker =
    std::function<bool(const std::vector<std::string>& args, std::size_t& i, std::string& error)>;

// Splits `args` (without the program name). `valueOptions` are the names
// (with "--") that take a value; `take`, when given, is asked first about each
// option. Unknown options and missing values give nullopt with `error` set.
std::optional<TCliArgs> ScanCliArguments(const std::vector<std::string>& args,
                                         const std::vector<std::string_view>& valueOptions,
                                         std::string& error, const TCliOptionTaker& take = {});

// What every headless program does before its work, as exit status: a usage
// error (not `parsed`) prints "PROGRAM: ERROR", a blank line and the usage on
// `err` (2); `help` prints the usage and `version` "PROGRAM VERSION" on `out`
// (0). nullopt when the program goes on with its work.
std::optional<int> AnswerUsageHelpVersion(std::string_view program, bool parsed, const std::string& error,
                                          bool help, bool version, const std::string& usage,
                                          std::string_view versionNumber, std::ostream& out,
                                          std::ostream& err);

// The most files a headless program converts at once.
inline constexpr unsigned kMaxJobs = 256;

// Files converted at once when -j is not given: the number of cores (1 when the
// system does not tell).
unsigned DefaultJobs() noexcept;

// The value of -j: a whole number from 1 to kMaxJobs; nullopt with `error` set
// otherwise.
std::optional<unsigned> ParseJobs(std::string_view value, std::string& error);

// Usage line of -j, with the description starting in column `column`.
std::string JobsUsage(std::size_t column);

// A warning of the engine about one file, as the headless programs print it on
// stderr: "PROGRAM: warning: FILE: TEXT" (FILE with its control characters
// escaped), with a line end.
std::string WarningLine(std::string_view program, std::string_view file, std::string_view text);

}  // namespace apps
