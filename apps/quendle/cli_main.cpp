/*
 * Starts the engine and the interrupt cleanup before the command line runs, and returns its status
 * as exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include <engine/svg/EngineStartup.h>

#include "apps/FileIO.h"
#include "quendle/Cli.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  engine::svg::InitEngine();
  apps::InstallInterruptCleanup();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return quendle::RunCli(args, std::cout, std::cerr);
}
