/*
 * Checks the file name masks and the folder listing built on them. The mask cases run as a table,
 * one test per row; the listing test builds a real folder with files, links and a subfolder, then
 * compares names, order and error codes.
 */
#include "apps/FileList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace apps {
namespace {

struct MaskCase {
  const char* name;
  const char* file;
  const char* mask;
  bool matches;
};

// Makes googletest print the case name in failure messages instead of the raw bytes of the struct.
void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

// In BacktrackingStar the first ".svg" fits the mask's tail but leaves text over, so the star has
// to grow from "a" to "a.svg" before the match succeeds.
constexpr MaskCase kMaskCases[] = {
    {"Plain", "logo.svg", "*.svg", true},
    {"UpperCase", "LOGO.SVG", "*.svg", true},
    {"OtherExtension", "logo.svgz", "*.svg", false},
    {"DoubleExtension", "a.svg.png", "*.svg", false},
    {"OnlyExtension", ".svg", "*.svg", true},
    {"Question", "a1.png", "a?.png", true},
    {"QuestionNeedsOne", "a.png", "a?.png", false},
    {"BacktrackingStar", "a.svg.svg", "*.svg", true},
    {"StarInMiddle", "icon-big.svg", "icon*big.svg", true},
};

class MatchesMaskTest : public testing::TestWithParam<MaskCase> {};

TEST_P(MatchesMaskTest, MatchesIgnoringCase) {
  EXPECT_EQ(MatchesMask(GetParam().file, GetParam().mask), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(Cases, MatchesMaskTest, testing::ValuesIn(kMaskCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ListMatchingFilesTest, ListsVisibleMatchingFilesSortedWithoutCase) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(TEST_BINARY_DIR) / "filelist";
  fs::remove_all(dir);
  // This name fits the mask but belongs to a folder, so it must not be listed.
  fs::create_directories(dir / "folder.svg");
  for (const char* name : {"b.svg", "A.SVG", "a.svg", "c.txt", ".hidden.svg", "Zeta.Svg"}) {
    std::ofstream(dir / name) << "<svg/>";
  }
  fs::create_symlink(dir / "b.svg", dir / "link.svg");
  fs::create_symlink(dir / "missing", dir / "dangling.svg");

  const std::vector<std::string> expected = {"A.SVG", "a.svg", "b.svg", "link.svg", "Zeta.Svg"};
  // Starts out as a failure, so the later check proves that a successful listing clears it.
  std::error_code error = std::make_error_code(std::errc::io_error);
  EXPECT_EQ(ListMatchingFiles(dir.string(), "*.svg", &error), expected);
  EXPECT_FALSE(error);
  // An unreadable folder says why.
  EXPECT_TRUE(ListMatchingFiles((dir / "none").string(), "*.svg", &error).empty());
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
  EXPECT_TRUE(ListMatchingFiles((dir / "b.svg").string(), "*.svg", &error).empty());
  EXPECT_EQ(error, std::errc::not_a_directory);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace apps
