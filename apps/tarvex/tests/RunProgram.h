#pragma once

// Runs the built tarvex-cli through the shell for the tests that check the
// whole program: its exit status and what it printed on stdout.

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <utility>

namespace apps::test {

inline std::pair<int, std::string> RunProgram(const std::string& arguments) {
  const std::string command = std::string("'") + TARVEX_CLI_PATH + "' " + arguments + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, {}};
  std::string output;
  char buffer[4096];
  while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, count);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

}  // namespace apps::test
