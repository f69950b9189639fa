#include "quendle/SvgToIcon.h"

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

namespace quendle {
namespace {

namespace fs = std::filesystem;
using test_support::RunCommand;
using test_support::ShellQuoted;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file of `dir` with its bytes.
std::map<std::string, std::string> FolderContents(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) files[entry.path().filename().string()] = ReadText(entry.path());
  return files;
}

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
  struct TRun {
    int status;
    std::string out, err;
    std::map<std::string, std::string> files;
  };
  auto run = [&](const std::string& jobs) {
    const fs::path errFile = fDir.parent_path() / (std::string(fDir.filename()) + ".err");
    const auto [status, out] =
        RunCommand("(" + ShellQuoted(QUENDLE_CLI_PATH) + " --sizes 32,256 -j " + jobs + " " +
                   ShellQuoted(fDir.string()) + nameArgs + " 2>" + ShellQuoted(errFile.string()) + ")");
    TRun result{status, out, ReadText(errFile), FolderContents(fDir / "ico")};
    fs::remove_all(fDir / "ico");
    return result;
  };
  const TRun one = run("1");
  const TRun eight = run("8");
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(eight.status, one.status);
  EXPECT_EQ(eight.out, one.out);
  EXPECT_EQ(eight.err, one.err);
  EXPECT_TRUE(eight.files == one.files);

  EXPECT_NE(one.out.find("Creating icon from : picture.svg (32,256) => Done\n"), std::string::npos);
  EXPECT_NE(one.out.find("Creating icon from : not-svg.svg *** Error loading file!\n"), std::string::npos);
  EXPECT_NE(one.out.find("Creating icon from : missing.svg *** File not found!\n"), std::string::npos);
  EXPECT_NE(one.out.find("Creating icon from : twice.SVG *** Error\n"
                         "  *** twice.SVG would overwrite ico/twice.ico, written from twice.svg in this run\n"),
            std::string::npos);
  const std::string source = fDir.string() + "/";
  EXPECT_EQ(one.err, "quendle-cli: warning: " + source + "cycle.svg: reference cycle cut: href \"g\"\n"
                     "quendle-cli: warning: " + source + "points.svg: shapes after the drawing's point budget were left out\n");
}

// Icons made on eight threads in one process, each file with its own
// adapter (run under ThreadSanitizer by scripts/tsan-test.sh): the log and
// the files are those of a run on one thread.
TEST_F(QuendleParallelRunTest, ThreadsConvertAFolderLikeOneThread) {
  const std::vector<std::string> names = test_support::FillMixedSvgFolder(fDir, false);
  auto run = [&](unsigned jobs, const std::string& dest) {
    TConvertOptions options;
    options.SourceDir = fDir.string();
    options.DestText = dest;
    options.SizeMask = kAllSizesMask;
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
}  // namespace quendle
