#pragma once

// Runs a command line through the shell for the tests that check whole
// programs or outside tools: its exit status and what it printed on stdout
// (and on stderr too when asked).

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <utility>

namespace test_support {

inline std::pair<int, std::string> RunCommand(const std::string& commandLine, bool withStderr = false) {
  const std::string command = commandLine + (withStderr ? " 2>&1" : " 2>/dev/null");
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, {}};
  std::string output;
  char buffer[4096];
  while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, count);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// A text quoted for the shell.
inline std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace test_support
