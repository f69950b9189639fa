#include "apps/CliArgs.h"

#include <gtest/gtest.h>

namespace apps {
namespace {

using TOptions = std::vector<std::pair<std::string, std::string>>;

TEST(CliArgsTest, SplitsOptionsValuesAndNames) {
  std::string error;
  const auto args = ScanCliArguments({"--dest", "out", "src", "--sizes=32,48", "-", "a.svg"}, {"--dest", "--sizes"}, error);
  ASSERT_TRUE(args) << error;
  EXPECT_EQ(args->Options, (TOptions{{"--dest", "out"}, {"--sizes", "32,48"}}));
  EXPECT_EQ(args->Positional, (std::vector<std::string>{"src", "-", "a.svg"}));
  EXPECT_FALSE(args->Help);
}

TEST(CliArgsTest, DoubleDashEndsTheOptions) {
  std::string error;
  const auto args = ScanCliArguments({"--help", "--", "--dest", "-x.svg", "--"}, {"--dest"}, error);
  ASSERT_TRUE(args) << error;
  EXPECT_TRUE(args->Help);
  EXPECT_TRUE(args->Options.empty());
  EXPECT_EQ(args->Positional, (std::vector<std::string>{"--dest", "-x.svg", "--"}));
}

TEST(CliArgsTest, UnknownOptionsAndMissingValuesAreErrors) {
  const std::vector<std::vector<std::string>> bad = {{"--bogus"}, {"-x"}, {"src", "--dest"}, {"--help=1"}};
  for (const auto& args : bad) {
    std::string error;
    EXPECT_FALSE(ScanCliArguments(args, {"--dest"}, error)) << args.back();
    EXPECT_FALSE(error.empty());
  }
}

TEST(CliArgsTest, TakerIsAskedFirst) {
  std::string error;
  const TCliOptionTaker take = [](const std::vector<std::string>& args, std::size_t& i, std::string& err) {
    if (args[i] != "--portable") return false;
    if (i + 1 < args.size() && args[i + 1] == "bad") err = "bad";
    return true;
  };
  const auto args = ScanCliArguments({"--portable", "src"}, {}, error, take);
  ASSERT_TRUE(args);
  EXPECT_EQ(args->Positional, std::vector<std::string>{"src"});
  EXPECT_FALSE(ScanCliArguments({"--portable", "bad"}, {}, error, take));
  EXPECT_EQ(error, "bad");
}

}  // namespace
}  // namespace apps
