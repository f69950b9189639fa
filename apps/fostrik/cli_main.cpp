/*
 * Prepares the process, then hands the arguments after the program name to RunCli, whose result
 * becomes the exit status.
 */
#include <iostream>
#include <string>
#include <vector>

#include <engine/raster/Raster32.h>

#include "apps/FileIO.h"
#include "fostrik/Cli.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  engine::raster::InitRasterCore();
  apps::InstallInterruptCleanup();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return fostrik::RunCli(args, std::cout, std::cerr);
}
