/*
 * Pins down how command lines are scanned: arguments and the names of the options that take a
 * value go in, and option/value pairs, positional arguments and a help flag come out, or else an
 * empty result with a message in `error`. A caller's own taker can claim arguments ahead of the
 * built-in rules. The job count parser and the warning line format are checked on their own.
 */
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
  // Only the first `--` is swallowed as the separator; the one at the end comes after it and is
  // kept as a positional argument.
  const auto args = ScanCliArguments({"--help", "--", "--dest", "-x.svg", "--"}, {"--dest"}, error);
  ASSERT_TRUE(args) << error;
  EXPECT_TRUE(args->Help);
  EXPECT_TRUE(args->Options.empty());
  EXPECT_EQ(args->Positional, (std::vector<std::string>{"--dest", "-x.svg", "--"}));
}

TEST(CliArgsTest, UnknownOptionsAndMissingValuesAreErrors) {
  // `--dest` is a known option here but has nothing after it, and `--help=1` gives a value to a
  // flag that takes none.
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
    // A taker reports a bad value by filling `err` while still returning true: the argument is
    // claimed, yet the scan fails.
    if (i + 1 < args.size() && args[i + 1] == "bad") err = "bad";
    return true;
  };
  const auto args = ScanCliArguments({"--portable", "src"}, {}, error, take);
  ASSERT_TRUE(args);
  EXPECT_EQ(args->Positional, std::vector<std::string>{"src"});
  EXPECT_FALSE(ScanCliArguments({"--portable", "bad"}, {}, error, take));
  EXPECT_EQ(error, "bad");
}

TEST(CliArgsTest, OneLetterOptionsTakeAnAttachedValue) {
  std::string error;
  const auto args = ScanCliArguments({"-j8", "-j", "3", "-j=2", "src"}, {"-j"}, error);
  ASSERT_TRUE(args) << error;
  // The equals sign is a separator and not part of the value, so `-j=2` gives "2".
  EXPECT_EQ(args->Options, (TOptions{{"-j", "8"}, {"-j", "3"}, {"-j", "2"}}));
  EXPECT_FALSE(ScanCliArguments({"-x8"}, {"-j"}, error));
  EXPECT_FALSE(ScanCliArguments({"--j8"}, {"-j"}, error));
}

TEST(CliArgsTest, JobsAreAWholeNumberInRange) {
  std::string error;
  EXPECT_EQ(ParseJobs("1", error), 1u);
  EXPECT_EQ(ParseJobs("256", error), 256u);
  for (const char* bad : {"0", "257", "-1", "", "2.5", "4x", " 4"}) {
    error.clear();
    EXPECT_FALSE(ParseJobs(bad, error)) << bad;
    EXPECT_EQ(error, std::string("-j takes a whole number from 1 to 256, not ") + bad);
  }
  EXPECT_GE(DefaultJobs(), 1u);
}

TEST(CliArgsTest, WarningLinesEscapeTheFileName) {
  EXPECT_EQ(WarningLine("tarvex-cli", "dir/a\nb.svg", "shapes left out"),
            "tarvex-cli: warning: dir/a\\nb.svg: shapes left out\n");
  // A document's own text in a warning (a reference) cannot forge a line either.
  EXPECT_EQ(WarningLine("quendle-cli", "a.svg", "reference cycle cut: href \"g\nh\""),
            "quendle-cli: warning: a.svg: reference cycle cut: href \"g\\nh\"\n");
}

}  // namespace
}  // namespace apps
