/*
 * Settles at program start where the configuration file is and which interface language applies.
 * Command line options come first, then the configuration file, then the user's environment. The
 * file's path must be known before its language can be read, and the language is chosen before it
 * is set. Two option styles fill the same options structure: a lenient one with "/" or "-" and a
 * colon, and a strict one with "--". Unreadable configuration counts as no configuration, so the
 * start goes on.
 */
#include "apps/Startup.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>
#include <utility>

#include "apps/FileIO.h"
#include "apps/Paths.h"
#include "apps/Translate.h"

namespace apps {
namespace {

constexpr std::array<std::string_view, 82> kInterfaceLanguages = {
    "ar", "bg", "ca", "zh", "cs", "da", "de", "el", "en", "es", "fi", "fr", "hu", "is",
    "it", "ja", "ko", "nl", "no", "pl", "pt", "rm", "ro", "ru", "hr", "sk", "sq", "sv",
    "th", "tr", "ur", "id", "uk", "be", "sl", "et", "lv", "lt", "fa", "vi", "hy", "mk",
    "st", "ve", "xh", "zu", "af", "ka", "fo", "hi", "mt", "se", "ga", "kk", "ky", "sw",
    "tk", "uz", "tt", "pa", "or", "ta", "sa", "mn", "bo", "cy", "lo", "gl", "ne", "fy",
    "ps", "yo", "lb", "om", "so", "ii", "ug", "mi", "co", "wo", "gd", "ku"};

// Changes ASCII letters only and does not depend on the locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCode(std::string_view code) {
  // Only the first two characters count: "de_AT" and "DE" both give "de". A shorter code stays
  // short.
  std::string result(code.substr(0, 2));
  std::transform(result.begin(), result.end(), result.begin(), Lower);
  return result;
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// A non-empty leading part of `option`, letter case ignored.
bool MatchesOption(std::string_view name, std::string_view option) {
  // "l", "la" and "lang" all match "lang"; "language" is too long and does not.
  return !name.empty() && name.size() <= option.size() && SameText(name, option.substr(0, name.size()));
}

std::string_view Trimmed(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// The value of `key` in `section` of an INI text (names compare without letter
// case; the first occurrence counts); nullopt when there is none.
std::optional<std::string> IniValue(std::string_view text, std::string_view section,
                                    std::string_view key) {
  // A UTF-8 byte order mark would otherwise stick to the first line and hide a section header
  // there.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  bool inSection = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Trimmed(text.substr(0, end));
    // The last line may lack a line feed; the whole rest is then taken, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      // A header without "]" closes the current section and opens none. A section that appears
      // again later is searched too.
      inSection = close != std::string_view::npos && SameText(Trimmed(line.substr(1, close - 1)), section);
      continue;
    }
    if (!inSection) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    // The line splits at its first "=", so "a=b=c" has the value "b=c". A key with nothing after
    // "=" yields an empty string, not nullopt.
    if (SameText(Trimmed(line.substr(0, equals)), key)) return std::string(Trimmed(line.substr(equals + 1)));
  }
  return std::nullopt;
}

void SetPortable(TStartOptions& options, std::string_view programDir) {
  options.Portable = true;
  // An explicit path wins in either order: one given earlier is kept here, and one given later
  // overwrites this default.
  if (!options.IniPath) options.IniPath = std::string(programDir);
}

std::string CurrentDirectory() {
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::current_path(ec);
  return ec ? std::string() : dir.string();
}

}  // namespace

TProgramPlace CurrentProgramPlace() {
  const std::string file = host::shell::ProgramFile();
  if (file.empty()) return {WithTrailingDelimiter(CurrentDirectory()), "program"};
  const std::size_t slash = file.rfind(kPathDelimiter);
  // Without a delimiter, npos + 1 wraps to 0, so the directory is empty and the whole text is the
  // name. "/opt/app/tool" gives "/opt/app/" and "tool".
  return {file.substr(0, slash + 1), RemoveExtension(file.substr(slash + 1))};
}

std::string ExpandEnvironment(std::string_view text, const host::shell::TGetEnv& env) {
  std::string result;
  while (!text.empty()) {
    const std::size_t open = text.find('%');
    const std::size_t close = open == std::string_view::npos ? open : text.find('%', open + 1);
    if (close == std::string_view::npos) break;
    const std::string name(text.substr(open + 1, close - open - 1));
    // An empty name is not looked up. In "100%%HOME%" the first pair is empty, so "100%" is copied
    // and the second "%" opens HOME.
    const std::optional<std::string> value = name.empty() ? std::nullopt : env(name);
    if (value) {
      result.append(text.substr(0, open)).append(*value);
      // Inserted text goes straight to the result, so a "%" inside a value is not expanded again.
      text.remove_prefix(close + 1);
    } else {
      // Not a reference: the first "%" stays, the second may open one.
      result.append(text.substr(0, close));
      text.remove_prefix(close);
    }
  }
  // What follows the last complete pair is copied unchanged, including a single "%".
  return result.append(text);
}

TStartOptions ParseStartOptions(const std::vector<std::string>& args, std::string_view programDir,
                                const host::shell::TGetEnv& env) {
  TStartOptions options;
  for (const std::string& arg : args) {
    if (arg.empty() || (arg.front() != '/' && arg.front() != '-')) continue;
    const std::string_view rest = std::string_view(arg).substr(1);
    // Splits "-lang:de" at the first colon; later colons stay in the value. An argument with "--"
    // keeps one dash in its name, so it matches nothing here.
    const std::size_t colon = rest.find(':');
    const std::string_view name = rest.substr(0, colon);
    const std::optional<std::string_view> value =
        colon == std::string_view::npos ? std::nullopt : std::optional(rest.substr(colon + 1));
    if (value && !value->empty() && MatchesOption(name, "lang")) {
      options.Lang = std::string(*value);
    } else if (value && !value->empty() && MatchesOption(name, "ini")) {
      options.IniPath = ExpandEnvironment(*value, env);
    } else if (!value && MatchesOption(name, "portable")) {
      SetPortable(options, programDir);
    }
  }
  return options;
}

// Returns true when the argument was one of these options, even if its value is missing; the
// caller must therefore look at error as well. False leaves i, options and error untouched, so the
// caller can try its own options.
bool TakeStartOption(const std::vector<std::string>& args, std::size_t& i,
                     std::string_view programDir, TStartOptions& options, std::string& error,
                     const host::shell::TGetEnv& env) {
  const std::string& arg = args[i];
  if (arg == "--portable") {
    SetPortable(options, programDir);
    return true;
  }
  const std::size_t equals = arg.find('=');
  const std::string name = arg.substr(0, equals);
  if (name != "--lang" && name != "--ini") return false;
  std::string value;
  if (equals != std::string::npos) {
    value = arg.substr(equals + 1);
  } else if (i + 1 < args.size()) {
    // Moves i onto the value, so that the caller's own step goes past it. The next argument is
    // taken whatever it looks like, even one starting with "--".
    value = args[++i];
  }
  // Covers both "--lang=" and "--lang" as the last argument; options stay as they were.
  if (value.empty()) {
    error = name == "--lang" ? "--lang needs a language code" : "--ini needs a path";
    return true;
  }
  if (name == "--lang") {
    options.Lang = value;
  } else {
    options.IniPath = ExpandEnvironment(value, env);
  }
  return true;
}

std::string StartOptionsUsage(std::size_t column) {
  static constexpr std::pair<std::string_view, std::string_view> kLines[] = {
      {"--lang CODE", "interface language (a two-letter code such as de); without it"},
      {"", "LangID in section Language of the configuration file, then"},
      {"", "the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG)"},
      {"--ini PATH", "where the configuration file is (%NAME% takes the value of"},
      {"", "the environment variable NAME); it is only read"},
      {"--portable", "read the configuration file beside the program"},
  };
  std::string text;
  for (const auto& [name, description] : kLines) {
    std::string line = name.empty() ? std::string() : "  " + std::string(name);
    // Pads to column but leaves at least one space. "  --lang CODE" has 13 characters, so column
    // 16 adds three spaces and column 10 adds one.
    line.resize(std::max(column, line.size() + 1), ' ');
    text.append(line).append(description).append("\n");
  }
  return text;
}

std::string DefaultConfigDir(const host::shell::TGetEnv& env) {
  const std::string config = host::shell::ConfigFolder(env);
  if (config.empty()) return {};
  return JoinPath(config, kConfigSubfolder);
}

std::string ConfigFilePath(const TStartOptions& options, const TProgramPlace& program,
                           std::string_view defaultDir, std::string_view currentDir) {
  const std::string defaultName = program.BaseName + ".cfg";
  // Without a configuration folder the program's own directory stands in.
  const std::string_view fallbackDir = defaultDir.empty() ? std::string_view(program.Dir) : defaultDir;
  // The path can also be empty after expansion, when a variable with an empty value was all it
  // held.
  if (!options.IniPath || options.IniPath->empty()) return JoinPath(fallbackDir, defaultName);
  const std::string& path = *options.IniPath;
  if (path.back() == kPathDelimiter) return JoinPath(path, defaultName);
  const std::size_t slash = path.rfind(kPathDelimiter);
  const std::string dirPart = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  // Outside portable mode the last part of the path only marks the directory: for a program
  // "tool", "/etc/my.ini" gives "/etc/tool.cfg". In portable mode the name is kept and the result
  // is "/etc/my.cfg".
  const std::string fileName =
      options.Portable ? ReplaceExtension(path.substr(slash + 1), "cfg") : defaultName;
  std::string dir;
  if (IsAbsolutePath(path)) {
    dir = dirPart;
  } else if (options.Portable) {
    // A relative path starts at the program's directory in portable mode, so the result does not
    // change with the current directory.
    dir = JoinPath(program.Dir, dirPart);
  } else {
    // A bare name such as "my.ini" leads to the default folder, whereas "sub/my.ini" is looked up
    // below the current directory.
    dir = dirPart.empty() ? std::string(fallbackDir) : JoinPath(currentDir, dirPart);
  }
  return JoinPath(dir, fileName);
}

std::string ReadConfiguredLanguage(const std::string& configFile) {
  // Only a regular file is opened: a FIFO or device would block the start.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::path(configFile), ec)) return {};
  try {
    const std::vector<std::uint8_t> data = ReadWholeFile(configFile, kMaxConfigFileBytes);
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    const std::optional<std::string> value = IniValue(text, "Language", "LangID");
    // An empty result lets ChooseLanguage go on to the user's language. Other exceptions than
    // EFileError pass through to the caller.
    return value ? LowerCode(*value) : std::string();
  } catch (const EFileError&) {
    return {};
  }
}

bool IsInterfaceLanguage(std::string_view code) {
  return std::find(kInterfaceLanguages.begin(), kInterfaceLanguages.end(), code) !=
         kInterfaceLanguages.end();
}

std::string ChooseLanguage(const std::optional<std::string>& option, std::string_view configured,
                           std::string_view userLanguage) {
  // The option and the configured code are used without a check against the list, so "xx" stays
  // "xx"; only the user's language falls back to "en".
  if (option && !option->empty()) return LowerCode(*option);
  if (!configured.empty()) return LowerCode(configured);
  std::string user = LowerCode(userLanguage);
  // The list has "no" but neither of these two codes; without the mapping "nb_NO" would end up as
  // "en".
  if (user == "nb" || user == "nn") user = "no";
  return IsInterfaceLanguage(user) ? user : "en";
}

TStartup StartProgram(const TStartOptions& options, const TProgramPlace& program,
                      const host::shell::TGetEnv& env) {
  AddResourceDomain("units");
  AddResourceDomain("runtime");
  TStartup startup;
  startup.Program = program;
  startup.Portable = options.Portable;
  // Must be set before the next statement, which reads the language from this file.
  startup.ConfigFile = ConfigFilePath(options, program, DefaultConfigDir(env), CurrentDirectory());
  startup.Language = ChooseLanguage(options.Lang, ReadConfiguredLanguage(startup.ConfigFile),
                                    host::shell::InterfaceLanguage(env));
  SetLanguage(startup.Language);
  return startup;
}

TStartup StartFromCommandLine(int argc, const char* const* argv) {
  const TProgramPlace program = CurrentProgramPlace();
  // Skips the program name. With argc = 0 both ends are argv, which gives an empty list.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + std::max(argc, 0));
  return StartProgram(ParseStartOptions(args, program.Dir), program);
}

std::string MakeAppPath(const TProgramPlace& program, const host::shell::TGetEnv& env) {
  const std::string dir = DefaultConfigDir(env);
  if (!dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(dir), ec);
    // The directory test decides, not the error of the creation, so a folder that already exists
    // is accepted. If it can't be made, the program's directory is used.
    if (std::filesystem::is_directory(std::filesystem::path(dir), ec)) return WithTrailingDelimiter(dir);
  }
  return WithTrailingDelimiter(program.Dir);
}

std::string DefPath(const host::shell::TGetEnv& env) {
  return WithTrailingDelimiter(host::shell::DocumentsFolder(env));
}

std::string IniName(std::string_view appPath, std::string_view baseName) {
  // "tool" becomes "tool.ini" in appPath, but a baseName that contains a dot keeps its own ending.
  return BuildFileName(appPath, baseName, "ini");
}

}  // namespace apps
