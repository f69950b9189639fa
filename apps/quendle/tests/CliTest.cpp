/*
 * Checks the command line at two levels: ParseCliArguments is called directly, and the built
 * quendle-cli is run as a child process. Each wrong usage in the table goes through both. The last
 * test writes its own directory and runs the program over it several times, comparing exit status
 * and log.
 */
#include "quendle/Cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <RunCommand.h>

namespace quendle {
namespace {

namespace fs = std::filesystem;
using test_support::RunCommand;
using test_support::ShellQuoted;

std::pair<int, std::string> RunQuendle(const std::string& arguments, bool withStderr = false) {
  return RunCommand(ShellQuoted(QUENDLE_CLI_PATH) + " " + arguments, withStderr);
}

TEST(QuendleCliTest, SizesInAnyOrderCountOnce) {
  std::string error;
  auto options = ParseCliArguments({"--sizes", "256,32,32,64", "src"}, error);
  ASSERT_TRUE(options) << error;
  // The mask is a set of bits, so the second 32 changes nothing and the typed order is lost.
  EXPECT_EQ(options->Convert.SizeMask, SizeBit(32) | SizeBit(64) | SizeBit(256));
  EXPECT_EQ(options->Convert.SourceDir, "src");
  EXPECT_EQ(ParseCliArguments({"-j", "3", "src"}, error)->Convert.Jobs, 3u);
  // The first positional argument is the source directory and the rest are names. "--" ends the
  // options, which lets "-b.svg" through as a name.
  options = ParseCliArguments({"src", "a.svg", "--", "-b.svg"}, error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->Convert.SizeMask, kDefaultSizeMask);
  EXPECT_EQ(options->Convert.DestText, "ico");
  EXPECT_EQ(options->Names, (std::vector<std::string>{"a.svg", "-b.svg"}));
}

struct TUsageCase {
  const char* name;
  std::vector<std::string> args;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TUsageCase; a failure then shows the case's name.
void PrintTo(const TUsageCase& c, std::ostream* os) { *os << c.name; }

const TUsageCase kUsageErrors[] = {
    {"NoSource", {}},
    {"OtherSize", {"--sizes", "33", "src"}},
    {"EmptySize", {"--sizes", "32,,48", "src"}},
    {"TrailingComma", {"--sizes=32,", "src"}},
    {"SizesWithoutValue", {"src", "--sizes"}},
    {"DestWithoutValue", {"src", "--dest"}},
    {"UnknownOption", {"--scale", "50", "src"}},
    {"EmptyLanguage", {"--lang=", "src"}},
    {"JobsZero", {"-j0", "src"}},
    {"JobsWithoutValue", {"src", "-j"}},
};

class QuendleUsageTest : public testing::TestWithParam<TUsageCase> {};

TEST_P(QuendleUsageTest, IsAUsageError) {
  std::string error;
  EXPECT_FALSE(ParseCliArguments(GetParam().args, error));
  EXPECT_FALSE(error.empty());
  std::string arguments;
  // Quoted one by one, so that the shell passes on each argument unchanged.
  for (const std::string& arg : GetParam().args) arguments += ShellQuoted(arg) + " ";
  // Exit status 2 and the usage text on stderr, nothing on stdout.
  EXPECT_EQ(RunQuendle(arguments), (std::pair<int, std::string>{2, ""}));
  const auto [status, both] = RunQuendle(arguments, true);
  EXPECT_NE(both.find("Usage: quendle-cli"), std::string::npos) << both;
}

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, QuendleUsageTest, testing::ValuesIn(kUsageErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QuendleCliTest, WholeProgramExitStatusAndLog) {
  const fs::path dir = fs::path(TEST_BINARY_DIR) / "quendle-cli";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "b.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><circle cx="4" cy="4" r="3"/></svg>)";
  std::ofstream(dir / "-a.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"/>)";
  std::ofstream(dir / "notes.txt") << "not an icon";

  // Without names the *.svg files are taken in sorted order: "-a.svg" comes before "b.svg", and
  // notes.txt is passed over.
  auto [status, out] = RunQuendle("--sizes 48,32 " + ShellQuoted(dir.string()));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "Creating icon from : -a.svg (32,48) => Done\nCreating icon from : b.svg (32,48) => Done\n");
  EXPECT_TRUE(fs::exists(dir / "ico" / "b.ico"));

  // No --sizes here, so the default four sizes apply. One missing file is enough for status 1,
  // although the other was converted.
  std::tie(status, out) = RunQuendle("--dest out -- " + ShellQuoted(dir.string()) + " -a.svg missing.svg");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "Creating icon from : -a.svg (32,48,64,128) => Done\nCreating icon from : missing.svg *** File not found!\n");

  fs::create_directories(dir / "empty");
  std::tie(status, out) = RunQuendle(ShellQuoted((dir / "empty").string()));
  EXPECT_EQ(status, 1);
  // Only stdout is captured, so a note on stderr would not show here.
  EXPECT_EQ(out, "");
  EXPECT_EQ(RunQuendle("--help").first, 0);
  // rfind with position 0 matches only at the start, which makes this a prefix check.
  EXPECT_EQ(RunQuendle("--version").second.rfind("quendle-cli ", 0), 0u);
}

}  // namespace
}  // namespace quendle
