/*
 * Finds the user's folders, the interface language and the program file from environment
 * variables, user-dirs.dirs and /proc. NonEmpty treats an unset variable and an empty one alike,
 * so both fall through to the next source. DocumentsFolder looks for its file in the result of
 * ConfigFolder, and InterfaceLanguage picks a locale name that LanguageOfLocale cuts down to a
 * code. The functions keep no state between calls, so a changed environment shows at the next
 * call.
 */
#include "host/shell/Shell.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

namespace host::shell {
namespace {

// user-dirs.dirs holds a handful of lines; anything larger is not one.
constexpr std::size_t kMaxUserDirsBytes = 64 * 1024;

// With the error_code overload a missing or inaccessible path counts as no directory instead of
// throwing.
bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(std::filesystem::path(path), ec);
}

std::string NonEmpty(const TGetEnv& env, const char* name) {
  const std::optional<std::string> value = env(name);
  return value ? *value : std::string();
}

// The result is a view into the caller's characters and must not outlive them. A trailing carriage
// return goes too, so files with CRLF line ends parse alike.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// The folder that one line of user-dirs.dirs gives: KEY="$HOME/rel" or
// KEY="/abs", with \" \\ \$ escapes as in shell double quotes. Empty when the
// value has another form.
std::string UserDirValue(std::string_view value, const std::string& home) {
  // The size check comes first because a single quote character would pass as both the opening and
  // the closing one.
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
  value = value.substr(1, value.size() - 2);
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    text += value[i];
  }
  constexpr std::string_view kHome = "$HOME";
  // The character after $HOME must be a slash or the end. "$HOMEX/a" therefore does not match, and
  // as it is not absolute either, it gives an empty string.
  if (text.compare(0, kHome.size(), kHome) == 0 &&
      (text.size() == kHome.size() || text[kHome.size()] == '/')) {
    if (home.empty()) return {};
    return home + text.substr(kHome.size());
  }
  if (!text.empty() && text.front() == '/') return text;
  return {};
}

}  // namespace

std::optional<std::string> ProcessEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string ConfigFolder(const TGetEnv& env) {
  const std::string config = NonEmpty(env, "XDG_CONFIG_HOME");
  // A relative value is invalid by the base directory rules and is ignored.
  if (!config.empty() && config.front() == '/') return config;
  const std::string home = NonEmpty(env, "HOME");
  if (home.empty()) return {};
  return (home.back() == '/' ? home : home + "/") + ".config";
}

std::string DocumentsFolder(const TGetEnv& env) {
  const std::string home = NonEmpty(env, "HOME");
  const std::string config = ConfigFolder(env);
  if (!config.empty()) {
    std::ifstream file(config + "/user-dirs.dirs", std::ios::binary);
    std::string content(kMaxUserDirsBytes, '\0');
    file.read(content.data(), static_cast<std::streamsize>(content.size()));
    // A missing file reads zero bytes, which leaves no lines to search and leads to the home
    // folder. Of a longer file the first 64 KiB count.
    content.resize(static_cast<std::size_t>(file.gcount()));
    std::istringstream lines(content);
    std::string found;
    for (std::string line; std::getline(lines, line);) {
      const std::string_view text = Trimmed(line);
      constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
      // The last assignment wins, as it would in a shell; if its value has another form, an
      // earlier good one is dropped as well.
      if (text.substr(0, kKey.size()) == kKey) found = UserDirValue(text.substr(kKey.size()), home);
    }
    // "$HOME/" alone means the folder is switched off; the home folder stands in.
    while (found.size() > 1 && found.back() == '/') found.pop_back();
    // An entry for a folder that has since been deleted falls back to the home folder.
    if (!found.empty() && found != home && IsDirectory(found)) return found;
  }
  return home;
}

std::string LanguageOfLocale(const std::string& locale) {
  // Without a separator, end is npos and the whole name is the code. "C.UTF-8" leaves "C" and
  // "fil_PH" leaves "fil"; neither has two letters.
  const std::size_t end = locale.find_first_of("_.@-");
  const std::string_view code = std::string_view(locale).substr(0, end);
  if (code.size() != 2) return {};
  std::string result;
  for (const char c : code) {
    if (c >= 'a' && c <= 'z') {
      result += c;
    } else if (c >= 'A' && c <= 'Z') {
      result += static_cast<char>(c - 'A' + 'a');
    } else {
      return {};
    }
  }
  return result;
}

std::string InterfaceLanguage(const TGetEnv& env) {
  // LANGUAGE is a list of preferences separated by ":"; its first entry counts.
  const std::string languages = NonEmpty(env, "LANGUAGE");
  std::string_view list = languages;
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    const std::string_view entry = list.substr(0, colon);
    // The first non-empty entry decides even when it yields no code: "::fr_CA" gives "fr", but
    // "C:de" gives an empty result and LANG is not consulted.
    if (!entry.empty()) return LanguageOfLocale(std::string(entry));
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const std::string locale = NonEmpty(env, name);
    if (!locale.empty()) return LanguageOfLocale(locale);
  }
  return {};
}

std::string ProgramFile() {
  std::error_code ec;
  const std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return file.string();
}

}  // namespace host::shell
