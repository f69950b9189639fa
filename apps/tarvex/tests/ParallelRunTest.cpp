#include "tarvex/SvgToPng.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <MixedSvgFolder.h>
#include <TestFolder.h>

namespace tarvex {
namespace {

namespace fs = std::filesystem;
using test_support::ShellQuoted;

class ParallelRunTest : public test_support::TTestFolder {
protected:
  ParallelRunTest() : TTestFolder("tarvex-parallel") {}

  // The named files of the folder converted in this process with JOBS jobs
  // into DEST: the log lines and the files written.
  auto RunInProcess(const std::vector<std::string>& names, int scale, unsigned jobs, const std::string& dest) {
    TConvertOptions options;
    options.SourceDir = fDir.string();
    options.DestText = dest;
    options.Scale = scale;
    options.Jobs = jobs;
    return test_support::RunCommandInProcess<TConvertCommand>(options, names);
  }
};

// The whole program with one job and with eight: the same log, the same
// messages and warnings on stderr in the same order, the same exit status and
// byte for byte the same files.
TEST_F(ParallelRunTest, EightJobsGiveTheSameRunAsOne) {
  const std::vector<std::string> names = test_support::FillMixedSvgFolder(fDir, true);
  std::string nameArgs;
  for (const std::string& name : names) nameArgs += " " + ShellQuoted(name);
  auto run = [&](const std::string& jobs) {
    return test_support::RunOverFolder(ShellQuoted(TARVEX_CLI_PATH) + " --scale 1000 -j " + jobs + " " +
                                           ShellQuoted(fDir.string()) + nameArgs,
                                       fDir / "png");
  };
  const test_support::TFolderRun one = run("1");
  const test_support::TFolderRun eight = run("8");
  test_support::ExpectSameRun(one, eight);

  // What the run holds: converted files, an unreadable one, one too large,
  // a missing one, two collisions, and the warnings after their files' lines.
  EXPECT_NE(one.out.find("Converting: svg-filter_blur.svg -> png/svg-filter_blur.png -> Done\n"),
            std::string::npos);
  EXPECT_NE(one.out.find("Converting: not-svg.svg -> png/not-svg.png -> *** Error ***\n"
                         "  *** Error parsing SVG with Raster32 Library\n"),
            std::string::npos);
  EXPECT_NE(one.out.find("Converting: wide.svg -> png/wide.png -> *** Error ***\n"
                         "  *** Raster32 error: the image is too large.\n"),
            std::string::npos);
  EXPECT_NE(one.out.find("  *** twice.SVG would overwrite png/twice.png, written from twice.svg in this run\n"),
            std::string::npos);
  EXPECT_NE(one.out.find("  *** cycle.svg would overwrite png/cycle.png, written from cycle.svg in this run\n"),
            std::string::npos);
  const std::string source = fDir.string() + "/";
  EXPECT_EQ(one.err, "tarvex-cli: " + source + "missing.svg: no such file\n"
                     "tarvex-cli: warning: " + source + "cycle.svg: reference cycle cut: href \"g\"\n"
                     "tarvex-cli: warning: " + source + "points.svg: shapes after the drawing's point budget were left out\n"
                     "tarvex-cli: warning: " + source + "deep.svg: elements nested deeper than 256 levels were left out\n");
  EXPECT_TRUE(one.files.count("picture.png"));
  EXPECT_TRUE(one.files.count("text-text-anchor.png"));
}

// Converting a folder on eight threads in one process, each file with its
// own adapter, while the font manager, the format registry and the start-up
// tables are shared (run under ThreadSanitizer by scripts/tsan-test.sh): the
// log and the files are those of a run on one thread.
TEST_F(ParallelRunTest, ThreadsConvertAFolderLikeOneThread) {
  const std::vector<std::string> names = test_support::FillMixedSvgFolder(fDir, false);
  auto run = [&](unsigned jobs, const std::string& dest) { return RunInProcess(names, 150, jobs, dest); };
  const auto one = run(1, "one");
  const auto eight = run(8, "eight");
  EXPECT_EQ(eight.first, one.first);
  EXPECT_TRUE(eight.second == one.second);
  EXPECT_GT(one.second.size(), 20u);
}

// Costly files late in the folder start ahead of their turn: one with a blur,
// one too large to convert and one that fails to load after a root tag that
// promises a large picture. The log, the warnings and the files are still
// those of one thread.
TEST_F(ParallelRunTest, CostlyFilesStartedAheadLeaveTheRunAsOnOneThread) {
  std::vector<std::string> names;
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(fDir / name, std::ios::binary) << text;
    names.push_back(name);
  };
  for (int i = 0; i < 24; ++i) {
    write("small-" + std::to_string(100 + i) + ".svg",
          R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width=")" + std::to_string(1 + i % 8) +
              R"(" height="4" fill="#0a0"/></svg>)");
  }
  write("x-blur.svg",
        R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200"><filter id="f"><feGaussianBlur )svg"
        R"svg(stdDeviation="6"/></filter><circle cx="100" cy="100" r="60" fill="#c00" filter="url(#f)"/></svg>)svg");
  write("y-huge.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="20001" height="10"/>)");
  write("z-broken.svg", R"(<html width="400" height="400"><p>not a picture</p></html>)");
  names.push_back("zz-missing.svg");
  auto run = [&](unsigned jobs, const std::string& dest) { return RunInProcess(names, 100, jobs, dest); };
  const auto one = run(1, "one");
  const auto four = run(4, "four");
  EXPECT_EQ(four.first, one.first);
  EXPECT_TRUE(four.second == one.second);
  EXPECT_EQ(one.second.size(), 25u);  // the small ones and the blur
  EXPECT_TRUE(one.second.count("x-blur.png"));
  std::string log;
  for (const std::string& line : one.first) log += line + "\n";
  EXPECT_NE(log.find("y-huge.png -> *** Error ***\n  *** Raster32 error: the image is too large.\n"), std::string::npos);
  EXPECT_NE(log.find("z-broken.png -> *** Error ***\n  *** Error parsing SVG with Raster32 Library\n"), std::string::npos);
}

}  // namespace
}  // namespace tarvex
