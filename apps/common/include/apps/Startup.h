#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <host/shell/Shell.h>

// Start-up of the programs: where they run from, which configuration file holds
// the language choice, which interface language applies, and the per-user
// folders the windows keep their settings in.
namespace apps {

// Below the per-user configuration folder.
inline constexpr std::string_view kConfigSubfolder = "Quorvane";
// A configuration file holds one small section; a larger file is not read.
inline constexpr std::size_t kMaxConfigFileBytes = 64 * 1024;

// The running program: its directory (with a trailing delimiter) and its file
// name without extension.
struct TProgramPlace {
  std::string Dir;
  std::string BaseName;
};

// Of the running program file; the current directory and "program" when the
// system does not tell.
TProgramPlace CurrentProgramPlace();

// What the command line says about configuration and language.
struct TStartOptions {
  std::optional<std::string> Lang;     // the code as given
  std::optional<std::string> IniPath;  // environment references expanded
  bool Portable = false;
};

// `text` with each %NAME% replaced by the value of the environment variable
// NAME. A name that is not set, and a lone "%", stay as written.
std::string ExpandEnvironment(std::string_view text,
                              const host::shell::TGetEnv& env = host::shell::ProcessEnv);

// The windows' command line: an argument that starts with "/" or "-" is an
// option, its name optionally followed by ":" and a value. A name matches an
// option when it is, ignoring letter case, a non-empty leading part of it:
// "lang" (with a value), then "ini" (with a value), then "portable" (without).
// "portable" makes `programDir` the configuration path unless one was given
// before it. Other arguments are ignored.
TStartOptions ParseStartOptions(const std::vector<std::string>& args, std::string_view programDir,
                                const host::shell::TGetEnv& env = host::shell::ProcessEnv);

// The headless programs' forms of the same options, whose arguments are paths:
// "--lang CODE", "--ini PATH" (also "--lang=CODE", "--ini=PATH") and
// "--portable". Looks at args[i]: when it is one of them, takes it (and its
// value, advancing `i`) into `options` and returns true; a missing or empty
// value sets `error` and also returns true. Returns false for anything else.
bool TakeStartOption(const std::vector<std::string>& args, std::size_t& i,
                     std::string_view programDir, TStartOptions& options, std::string& error,
                     const host::shell::TGetEnv& env = host::shell::ProcessEnv);

// Usage lines of those options, for the headless programs' help texts: the
// descriptions start in column `column` (counted from 0) as the program's own.
std::string StartOptionsUsage(std::size_t column = 15);

// The per-user configuration folder with the subfolder; empty when the system
// knows no configuration folder. Nothing is created.
std::string DefaultConfigDir(const host::shell::TGetEnv& env = host::shell::ProcessEnv);

// The configuration file: `defaultDir` and the base name with ".cfg" unless
// the options give a path. A path ending in a delimiter is the directory of that
// file. Otherwise the file name is the path's own name with the extension
// ".cfg" in portable mode and the default name when not; the directory is the
// path's directory when it is absolute, and else, in portable mode, the program
// directory (with the path's directory below it), and when not portable, the
// default directory for a bare name or the path's directory below `currentDir`.
std::string ConfigFilePath(const TStartOptions& options, const TProgramPlace& program,
                           std::string_view defaultDir, std::string_view currentDir);

// The first two characters of LangID in section Language of the configuration
// file; empty when the file, the section or the key is missing or unreadable.
std::string ReadConfiguredLanguage(const std::string& configFile);

// True for the 82 ISO 639-1 codes the programs accept as interface languages.
bool IsInterfaceLanguage(std::string_view code);

// The language rule: the option when given, else the configured code, else the
// user's interface language when it is one of the accepted codes (nb and nn
// count as no), else "en". Codes are the first two characters, in lower case.
std::string ChooseLanguage(const std::optional<std::string>& option, std::string_view configured,
                           std::string_view userLanguage);

struct TStartup {
  TProgramPlace Program;
  std::string ConfigFile;
  std::string Language;
  bool Portable = false;
};

// The whole start-up after the options are read: registers the resource text
// domains "units" and "runtime", locates the configuration file, reads it (it is
// never written, and no folder is created), chooses the language and selects it.
TStartup StartProgram(const TStartOptions& options, const TProgramPlace& program,
                      const host::shell::TGetEnv& env = host::shell::ProcessEnv);

// The windows' start: ParseStartOptions of argv[1..] and StartProgram for the
// running program. Call before the window toolkit takes its own arguments.
TStartup StartFromCommandLine(int argc, const char* const* argv);

// The windows' folders. `AppPath`: the configuration folder with the subfolder,
// created with its parents; the program directory when there is no configuration
// folder or it cannot be created. Both end in a delimiter.
std::string MakeAppPath(const TProgramPlace& program,
                        const host::shell::TGetEnv& env = host::shell::ProcessEnv);
// `DefPath`: the user's documents folder with a trailing delimiter.
std::string DefPath(const host::shell::TGetEnv& env = host::shell::ProcessEnv);
// `IniName`: the settings file, BuildFileName(appPath, baseName, "ini").
std::string IniName(std::string_view appPath, std::string_view baseName);

}  // namespace apps
