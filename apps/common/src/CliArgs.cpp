#include "apps/CliArgs.h"

#include <algorithm>
#include <ostream>

namespace apps {

std::optional<TCliArgs> ScanCliArguments(const std::vector<std::string>& args,
                                         const std::vector<std::string_view>& valueOptions,
                                         std::string& error, const TCliOptionTaker& take) {
  TCliArgs result;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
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
    if (std::find(valueOptions.begin(), valueOptions.end(), name) == valueOptions.end()) {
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
    result.Options.emplace_back(std::move(name), std::move(*value));
  }
  return result;
}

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

}  // namespace apps
