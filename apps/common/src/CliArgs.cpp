#include "apps/CliArgs.h"

#include <algorithm>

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

}  // namespace apps
