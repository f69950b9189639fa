#pragma once

// Inputs for the replay tests of the fuzz entries: every regular file of a
// corpus folder, in name order, and the number of generated rounds.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace test_support {

using TFuzzData = std::vector<std::uint8_t>;

inline std::vector<TFuzzData> ReadCorpus(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.is_regular_file()) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  std::vector<TFuzzData> corpus;
  for (const auto& p : paths) {
    std::ifstream in(p, std::ios::binary);
    corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return corpus;
}

// The environment variable `envName` raises the number of generated inputs
// for a longer local run.
inline int FuzzRounds(const char* envName, int normal) {
  const char* env = std::getenv(envName);
  return env != nullptr && std::atoi(env) > 0 ? std::atoi(env) : normal;
}

}  // namespace test_support
