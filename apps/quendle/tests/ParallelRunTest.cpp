#include "quendle/SvgToIcon.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <MixedSvgFolder.h>
#include <TestFolder.h>

namespace quendle {
namespace {

namespace fs = std::filesystem;
using test_support::ShellQuoted;

class QuendleParallelRunTest : public test_support::TTestFolder {
protected:
  QuendleParallelRunTest() : TTestFolder("quendle-parallel") {}
};

// The whole program with one job and with eight: the same log, the same
// warnings in the same order, the same exit status and the same icon files.
TEST_F(QuendleParallelRunTest, EightJobsGiveTheSameRunAsOne) {
  const std::vector<std::string> names = test_support::FillMixedSvgFolder(fDir, true);
  std::string nameArgs;
  for (const std::string& name : names) nameArgs += " " + ShellQuoted(name);
  auto run = [&](const std::string& jobs) {
    return test_support::RunOverFolder(ShellQuoted(QUENDLE_CLI_PATH) + " --sizes 32,256 -j " + jobs + " " +
                                           ShellQuoted(fDir.string()) + nameArgs,
                                       fDir / "ico");
  };
  const test_support::TFolderRun one = run("1");
  const test_support::TFolderRun eight = run("8");
  test_support::ExpectSameRun(one, eight);

  EXPECT_NE(one.out.find("Creating icon from : picture.svg (32,256) => Done\n"), std::string::npos);
  EXPECT_NE(one.out.find("Creating icon from : not-svg.svg *** Error loading file!\n"), std::string::npos);
  EXPECT_NE(one.out.find("Creating icon from : missing.svg *** File not found!\n"), std::string::npos);
  EXPECT_NE(one.out.find("Creating icon from : twice.SVG *** Error\n"
                         "  *** twice.SVG would overwrite ico/twice.ico, written from twice.svg in this run\n"),
            std::string::npos);
  const std::string source = fDir.string() + "/";
  EXPECT_EQ(one.err, "quendle-cli: warning: " + source + "cycle.svg: reference cycle cut: href \"g\"\n"
                     "quendle-cli: warning: " + source + "points.svg: shapes after the drawing's point budget were left out\n"
                     "quendle-cli: warning: " + source + "deep.svg: elements nested deeper than 256 levels were left out\n");
}

// Icons made on eight threads in one process, each file with its own
// adapter (run under ThreadSanitizer by scripts/tsan-test.sh): the log and
// the files are those of a run on one thread.
TEST_F(QuendleParallelRunTest, ThreadsConvertAFolderLikeOneThread) {
  std::vector<std::string> names = test_support::FillMixedSvgFolder(fDir, false);
  auto run = [&](unsigned jobs, const std::string& dest) {
    TConvertOptions options;
    options.SourceDir = fDir.string();
    options.DestText = dest;
    options.SizeMask = kAllSizesMask;
    options.Jobs = jobs;
    return test_support::RunCommandInProcess<TConvertCommand>(options, names);
  };
  const auto one = run(1, "one");
  const auto eight = run(8, "eight");
  EXPECT_EQ(eight.first, one.first);
  EXPECT_TRUE(eight.second == one.second);
  EXPECT_GT(one.second.size(), 20u);

  // Fewer files than jobs: the sizes of each document are drawn at once.
  names.assign({"text-text-path.svg", "svg-clips_masks.svg", "cycle.svg"});
  const auto sizesOne = run(1, "sizes-one");
  const auto sizesAtOnce = run(15, "sizes-at-once");
  EXPECT_EQ(sizesAtOnce.first, sizesOne.first);
  EXPECT_TRUE(sizesAtOnce.second == sizesOne.second);
  EXPECT_EQ(sizesOne.second.size(), 3u);
}

}  // namespace
}  // namespace quendle
