#include "fostrik/Cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/FileIO.h"

#include <PngSamples.h>
#include <RunCommand.h>

namespace fostrik {
namespace {

namespace fs = std::filesystem;
using test_support::RunCommand;
using test_support::ShellQuoted;

std::pair<int, std::string> RunFostrik(const std::string& arguments, bool withStderr = false) {
  return RunCommand(ShellQuoted(FOSTRIK_CLI_PATH) + " " + arguments, withStderr);
}

TEST(FostrikCliTest, ParsesTheIconAndThePngsInOrder) {
  std::string error;
  const auto options = ParseCliArguments({"out.ico", "b.png", "--", "-a.png"}, error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->IconFile, "out.ico");
  EXPECT_EQ(options->PngFiles, (std::vector<std::string>{"b.png", "-a.png"}));
  for (const std::vector<std::string>& bad :
       std::vector<std::vector<std::string>>{{}, {"--sizes", "32", "a.ico"}, {"a.ico", "--lang"}, {"-q", "a.ico"}}) {
    EXPECT_FALSE(ParseCliArguments(bad, error));
    std::string arguments;
    for (const std::string& arg : bad) arguments += ShellQuoted(arg) + " ";
    EXPECT_EQ(RunFostrik(arguments), (std::pair<int, std::string>{2, ""}));
    EXPECT_NE(RunFostrik(arguments, true).second.find("Usage: fostrik-cli"), std::string::npos);
  }
}

TEST(FostrikCliTest, WholeProgram) {
  const fs::path dir = fs::path(TEST_BINARY_DIR) / "fostrik-cli";
  fs::remove_all(dir);
  fs::create_directories(dir);
  test_support::TPngSample s;
  s.Width = 20;
  s.Height = 10;
  s.Samples.assign(20 * 10 * 4, 200);
  apps::WriteFileAtomically((dir / "-wide.png").string(), test_support::MakePng(s));
  std::ofstream(dir / "bad.png") << "not a png";
  const std::string icon = (dir / "out.ico").string();

  auto [status, out] = RunFostrik(ShellQuoted(icon) + " -- " + ShellQuoted((dir / "-wide.png").string()));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "Icon \"" + icon + "\" was created\n");
  EXPECT_TRUE(fs::exists(icon));
  const auto size = fs::file_size(icon);

  // An undecodable PNG: status 1, the message on stderr, the old icon kept.
  std::tie(status, out) = RunFostrik(ShellQuoted(icon) + " " + ShellQuoted((dir / "bad.png").string()), true);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("bad.png"), std::string::npos) << out;
  EXPECT_EQ(fs::file_size(icon), size);

  std::tie(status, out) = RunFostrik(ShellQuoted(icon), true);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("No PNG imaged selected"), std::string::npos) << out;
  EXPECT_EQ(RunFostrik("--version").second.rfind("fostrik-cli ", 0), 0u);
}

}  // namespace
}  // namespace fostrik
