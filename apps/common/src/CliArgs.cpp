/*
 * Sorts a command line into options with values and positional arguments, and supplies what goes
 * around that: the answers to usage errors, help and version, the job count, and warning lines.
 * ScanCliArguments only pairs names with values; whether a job count makes sense is decided by
 * ParseJobs. Both return nullopt on failure and leave a message in `error`, which
 * AnswerUsageHelpVersion prints above the usage text.
 */
#include "apps/CliArgs.h"

#include <algorithm>
#include <charconv>
#include <ostream>
#include <thread>

#include "apps/Texts.h"

namespace apps {

std::optional<TCliArgs> ScanCliArguments(const std::vector<std::string>& args,
                                         const std::vector<std::string_view>& valueOptions,
                                         std::string& error, const TCliOptionTaker& take) {
  TCliArgs result;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is shorter than two characters, so it is positional, as is everything after "--".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      result.Positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      result.Help = true;
      continue;
    }
    if (arg == "--version") {
      result.Version = true;
      continue;
    }
    // `take` sees an argument before the value options do. It reports a failure by returning true
    // with `error` set, so `error` has to be empty when the scan starts.
    if (take && take(args, i, error)) {
      if (!error.empty()) return std::nullopt;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> value;
    if (const std::size_t equals = arg.find('='); equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    auto known = [&](std::string_view option) {
      return std::find(valueOptions.begin(), valueOptions.end(), option) != valueOptions.end();
    };
    if (!known(name)) {
      // "-j8": a one-letter option with its value attached.
      if (value || arg[1] == '-' || !known(std::string_view(arg).substr(0, 2))) {
        error = "unknown option " + arg;
        return std::nullopt;
      }
      name = arg.substr(0, 2);
      value = arg.substr(2);
    }
    if (!value) {
      if (i + 1 >= args.size()) {
        error = "option " + name + " needs a value";
        return std::nullopt;
      }
      // The next argument is taken whatever it looks like: with -j as a value option, "-j -h"
      // gives it the value "-h" and does not ask for help.
      value = args[++i];
    }
    result.Options.emplace_back(std::move(name), std::move(*value));
  }
  return result;
}

// A failed parse wins over help, and help over version. A value is the exit code to end with;
// nullopt means there was nothing to answer.
std::optional<int> AnswerUsageHelpVersion(std::string_view program, bool parsed, const std::string& error,
                                          bool help, bool version, const std::string& usage,
                                          std::string_view versionNumber, std::ostream& out,
                                          std::ostream& err) {
  if (!parsed) {
    err << program << ": " << error << "\n\n" << usage;
    return 2;
  }
  if (help) {
    out << usage;
    return 0;
  }
  if (version) {
    out << program << " " << versionNumber << "\n";
    return 0;
  }
  return std::nullopt;
}

unsigned DefaultJobs() noexcept {
  const unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency returns 0 when the number of cores is unknown.
  return cores == 0 ? 1 : std::min(cores, kMaxJobs);
}

std::optional<unsigned> ParseJobs(std::string_view value, std::string& error) {
  unsigned jobs = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), jobs);
  // from_chars takes no leading space or sign and stops at the first character that is not a
  // digit, so the test of `end` is what rejects "8x".
  if (ec != std::errc() || end != value.data() + value.size() || jobs < 1 || jobs > kMaxJobs) {
    error = "-j takes a whole number from 1 to " + std::to_string(kMaxJobs) + ", not " + std::string(value);
    return std::nullopt;
  }
  return jobs;
}

std::string JobsUsage(std::size_t column) {
  const std::string option = "  -j N";
  // With column 20 the 6 characters of the option are followed by 14 spaces; a column of 6 or less
  // still leaves one.
  return option + std::string(column > option.size() ? column - option.size() : 1, ' ') +
         "convert N files at once (default: the number of cores)\n";
}

std::string WarningLine(std::string_view program, std::string_view file, std::string_view text) {
  std::string line(program);
  line += ": warning: ";
  line += EscapeControlChars(file);
  line += ": ";
  line += EscapeControlChars(text);
  line += '\n';
  return line;
}

}  // namespace apps
