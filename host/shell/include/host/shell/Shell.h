#pragma once

#include <functional>
#include <optional>
#include <string>

// The desktop shell services the programs need, as the freedesktop.org
// conventions define them on Linux. Every function reads its environment
// through a lookup, so callers and tests can pass their own.
namespace host::shell {

// The value of an environment variable; nullopt when it is not set.
using TGetEnv = std::function<std::optional<std::string>(const std::string& name)>;

// The lookup in the environment of this process.
std::optional<std::string> ProcessEnv(const std::string& name);

// The per-user configuration folder: $XDG_CONFIG_HOME when it is an absolute
// path, otherwise $HOME/.config; empty when neither is known. Not created.
std::string ConfigFolder(const TGetEnv& env = ProcessEnv);

// The user's documents folder: XDG_DOCUMENTS_DIR of user-dirs.dirs in the
// configuration folder when it names an existing directory, otherwise $HOME;
// empty when neither is known.
std::string DocumentsFolder(const TGetEnv& env = ProcessEnv);

// The ISO 639-1 code (two lower-case letters) of the user's interface language:
// the first entry of LANGUAGE, otherwise the first set one of LC_ALL,
// LC_MESSAGES and LANG. Empty for the C and POSIX locales and for names that do
// not start with a two-letter code.
std::string InterfaceLanguage(const TGetEnv& env = ProcessEnv);

// The language code of one locale name ("de_DE.UTF-8@euro" gives "de"); empty
// when it has none.
std::string LanguageOfLocale(const std::string& locale);

// The absolute path of the running program file; empty when the system does not
// tell.
std::string ProgramFile();

}  // namespace host::shell
