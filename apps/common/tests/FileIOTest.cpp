#include "apps/FileIO.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace apps {
namespace {

namespace fs = std::filesystem;

TEST(ReadWholeFileTest, ReadsUpToTheLimitAndNamesTheFileOnErrors) {
  const fs::path dir = fs::path(TEST_BINARY_DIR) / "fileio";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / "doc.svg").string();
  std::ofstream(path) << std::string(100, 'x');

  EXPECT_EQ(ReadWholeFile(path, 100).size(), 100u);
  try {
    ReadWholeFile(path, 99);
    FAIL() << "no exception";
  } catch (const EFileError& error) {
    EXPECT_EQ(std::string(error.what()), "The file \"" + path + "\" is too large.");
  }
  // A device without end is cut off at the limit instead of filling memory.
  EXPECT_THROW(ReadWholeFile("/dev/zero", 1 << 20), EFileError);
  try {
    ReadWholeFile((dir / "gone.svg").string(), 100);
    FAIL() << "no exception";
  } catch (const EFileError& error) {
    EXPECT_NE(std::string(error.what()).find("gone.svg\": No such file or directory"),
              std::string::npos)
        << error.what();
  }
  EXPECT_THROW(ReadWholeFile(dir.string(), 100), EFileError);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace apps
