#pragma once

// Runs the built tarvex-cli through the shell for the tests that check the
// whole program: its exit status and what it printed on stdout.

#include <RunCommand.h>

namespace apps::test {

inline std::pair<int, std::string> RunProgram(const std::string& arguments) {
  return test_support::RunCommand(std::string("'") + TARVEX_CLI_PATH + "' " + arguments);
}

}  // namespace apps::test
