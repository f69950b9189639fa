#include "tarvex/SvgToPng.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <MixedSvgFolder.h>
#include <RunCommand.h>
#include <TestFolder.h>

namespace tarvex {
namespace {

namespace fs = std::filesystem;
using test_support::RunCommand;
using test_support::ShellQuoted;

// Every file of `dir` with its bytes.
std::map<std::string, std::string> FolderContents(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ParallelRunTest : public test_support::TTestFolder {
protected:
  ParallelRunTest() : TTestFolder("tarvex-parallel") {}
};

// The whole program with one job and with eight: the same log, the same
// messages and warnings on stderr in the same order, the same exit status and
// byte for byte the same files.
TEST_F(ParallelRunTest, EightJobsGiveTheSameRunAsOne) {
  const std::vector<std::string> names = test_support::FillMixedSvgFolder(fDir, true);
  std::string nameArgs;
  for (const std::string& name : names) nameArgs += " " + ShellQuoted(name);
  struct TRun {
    int status;
    std::string out, err;
    std::map<std::string, std::string> files;
  };
  auto run = [&](const std::string& jobs) {
    const fs::path errFile = fDir.parent_path() / (std::string(fDir.filename()) + ".err");
    const auto [status, out] =
        RunCommand("(" + ShellQuoted(TARVEX_CLI_PATH) + " --scale 1000 -j " + jobs + " " +
                   ShellQuoted(fDir.string()) + nameArgs + " 2>" + ShellQuoted(errFile.string()) + ")");
    TRun result{status, out, ReadText(errFile), FolderContents(fDir / "png")};
    fs::remove_all(fDir / "png");
    return result;
  };
  const TRun one = run("1");
  const TRun eight = run("8");
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(eight.status, one.status);
  EXPECT_EQ(eight.out, one.out);
  EXPECT_EQ(eight.err, one.err);
  EXPECT_TRUE(eight.files == one.files);
  EXPECT_EQ(eight.files.size(), one.files.size());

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
                     "tarvex-cli: warning: " + source + "points.svg: shapes after the drawing's point budget were left out\n");
  EXPECT_TRUE(one.files.count("picture.png"));
  EXPECT_TRUE(one.files.count("text-text-anchor.png"));
}

// Converting a folder on eight threads in one process, each file with its
// own adapter, while the font manager, the format registry and the start-up
// tables are shared (run under ThreadSanitizer by scripts/tsan-test.sh): the
// log and the files are those of a run on one thread.
TEST_F(ParallelRunTest, ThreadsConvertAFolderLikeOneThread) {
  const std::vector<std::string> names = test_support::FillMixedSvgFolder(fDir, false);
  auto run = [&](unsigned jobs, const std::string& dest) {
    TConvertOptions options;
    options.SourceDir = fDir.string();
    options.DestText = dest;
    options.Scale = 150;
    options.Jobs = jobs;
    TConvertCommand command(options);
    std::vector<std::string> warnings;
    command.Run(names, {}, [&](const std::string& file, const std::string& text) {
      warnings.push_back(file + ": " + text);
    });
    std::vector<std::string> lines = command.Lines();
    for (std::string& line : lines) {
      const std::size_t at = line.find(dest + "/");
      if (at != std::string::npos) line.replace(at, dest.size(), "DEST");
    }
    lines.insert(lines.end(), warnings.begin(), warnings.end());
    return std::make_pair(lines, FolderContents(fDir / dest));
  };
  const auto one = run(1, "one");
  const auto eight = run(8, "eight");
  EXPECT_EQ(eight.first, one.first);
  EXPECT_TRUE(eight.second == one.second);
  EXPECT_GT(one.second.size(), 20u);
}

}  // namespace
}  // namespace tarvex
