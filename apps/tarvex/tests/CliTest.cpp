#include "tarvex/Cli.h"

#include <gtest/gtest.h>

#include "RunProgram.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace tarvex {
using namespace apps;  // the shared program helpers
namespace {

namespace fs = std::filesystem;

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

const UsageCase kUsageErrors[] = {
    {"NoSource", {}},
    {"UnknownOption", {"--colour", "x", "dir"}},
    {"ScaleNotOffered", {"--scale", "120", "dir"}},
    {"ScaleNotANumber", {"--scale=big", "dir"}},
    {"ScaleAndSize", {"--scale", "50", "--size", "8x8", "dir"}},
    {"SizeWithoutX", {"--size", "48", "dir"}},
    {"SizeZero", {"--size", "0x8", "dir"}},
    {"SizeTooLarge", {"--size", "20001x8", "dir"}},
    {"MissingValue", {"dir", "--dest"}},
};

class CliUsageErrorTest : public testing::TestWithParam<UsageCase> {};

TEST_P(CliUsageErrorTest, ExitsWithTwoAndUsage) {
  std::ostringstream out, err;
  EXPECT_EQ(RunCli(GetParam().args, out, err), 2);
  EXPECT_TRUE(out.str().empty());
  EXPECT_NE(err.str().find("Usage: tarvex-cli"), std::string::npos) << err.str();
}

INSTANTIATE_TEST_SUITE_P(Cases, CliUsageErrorTest, testing::ValuesIn(kUsageErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CliParseTest, ReadsEveryOptionInBothForms) {
  std::string error;
  const auto options = ParseCliArguments(
      {"--size=64x32", "--dest", "/out", "--lang", "de", "src", "b.svg", "--", "-a.svg"}, error);
  ASSERT_TRUE(options) << error;
  ASSERT_TRUE(options->Convert.Size);
  EXPECT_EQ(options->Convert.Size->Width, 64);
  EXPECT_EQ(options->Convert.Size->Height, 32);
  EXPECT_EQ(options->Convert.DestText, "/out");
  EXPECT_EQ(options->Start.Lang, "de");
  EXPECT_EQ(options->Convert.SourceDir, "src");
  EXPECT_EQ(options->Names, (std::vector<std::string>{"b.svg", "-a.svg"}));

  const auto defaults = ParseCliArguments({"src"}, error);
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->Convert.Scale, 100);
  EXPECT_EQ(defaults->Convert.DestText, "png");
  EXPECT_FALSE(defaults->Convert.Size);
}

TEST(CliTest, HelpAndVersionExitZero) {
  std::ostringstream out, err;
  EXPECT_EQ(RunCli({"--help"}, out, err), 0);
  EXPECT_EQ(out.str().rfind("Usage: tarvex-cli", 0), 0u);
  std::ostringstream versionOut;
  EXPECT_EQ(RunCli({"--version"}, versionOut, err), 0);
  EXPECT_EQ(versionOut.str().rfind("tarvex-cli ", 0), 0u);
}

using apps::test::RunProgram;

TEST(CliProgramTest, EmptyFolderSelectsNothingAndExitsOne) {
  const fs::path dir = fs::path(TEST_BINARY_DIR) / "cli-empty";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "notes.txt") << "not selected";
  const auto [status, output] = RunProgram("'" + dir.string() + "'");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(output, "  *** No images selected\n => Done\n");
  EXPECT_TRUE(fs::is_directory(dir / "png"));
  fs::remove_all(dir);
}

TEST(CliTest, MissingNamesAreExplainedOffTheLog) {
  const fs::path dir = fs::path(TEST_BINARY_DIR) / "cli-missing";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ostringstream out, err;
  EXPECT_EQ(RunCli({"--dest", (dir / "png").string(), dir.string(), "gone.svg"}, out, err), 1);
  EXPECT_EQ(out.str(), "Converting: gone.svg -> " + (dir / "png/gone.png").string() +
                           " -> *** Error ***\n  *** No images selected\n => Done\n");
  EXPECT_EQ(err.str(), "tarvex-cli: " + (dir / "gone.svg").string() + ": no such file\n");
  fs::remove_all(dir);
}

TEST(CliProgramTest, UsageErrorExitsTwo) {
  EXPECT_EQ(RunProgram("--scale 33 /tmp").first, 2);
}

}  // namespace
}  // namespace tarvex
