#pragma once

// A fresh scratch folder per test case, named after the suite's folder and the
// case, with the names it holds (a leftover temporary file shows there).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

class TTestFolder : public testing::Test {
protected:
  explicit TTestFolder(std::string group) : fGroup(std::move(group)) {}
  void SetUp() override {
    fDir = std::filesystem::path(TEST_BINARY_DIR) / fGroup /
           testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(fDir);
    std::filesystem::create_directories(fDir);
  }
  std::string Path(const std::string& name) const { return (fDir / name).string(); }
  // Every name in the folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(fDir)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path fDir;

private:
  std::string fGroup;
};

}  // namespace test_support
