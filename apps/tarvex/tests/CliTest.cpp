/*
 * Checks the command line of the converter at three depths: the parser alone, RunCli inside the
 * test process with string streams for output and errors, and the built program started through
 * RunProgram or a shell command. The exit status is the common thread: 0 for success, 1 when a
 * file or folder fails or nothing is converted, 2 for wrong usage. Tests that need files build
 * their own folder under TEST_BINARY_DIR, clearing it first so that leftovers of an aborted run
 * cannot change the result.
 */
#include "tarvex/Cli.h"

#include <gtest/gtest.h>

#include "RunProgram.h"
#include "apps/CliArgs.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <ostream>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace tarvex {
using namespace apps;  // the shared program helpers
namespace {

namespace fs = std::filesystem;

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure reports
// instead of the raw bytes of the struct.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

// Numeric limits are probed just outside their range: a scale of 0 or 1001 is refused, while the
// parser test below accepts 1 and 1000. ScaleAndSize combines two values that are each valid alone
// but exclude one another.
const UsageCase kUsageErrors[] = {
    {"NoSource", {}},
    {"UnknownOption", {"--colour", "x", "dir"}},
    {"ScaleZero", {"--scale", "0", "dir"}},
    {"ScaleAboveThousand", {"--scale", "1001", "dir"}},
    {"ScaleFraction", {"--scale", "150.5", "dir"}},
    {"ScaleNotANumber", {"--scale=big", "dir"}},
    {"JobsZero", {"-j", "0", "dir"}},
    {"JobsNotANumber", {"-jmany", "dir"}},
    {"JobsNegative", {"-j=-2", "dir"}},
    {"JobsTooMany", {"-j", "257", "dir"}},
    {"ScaleAndSize", {"--scale", "50", "--size", "8x8", "dir"}},
    {"SizeWithoutX", {"--size", "48", "dir"}},
    {"SizeZero", {"--size", "0x8", "dir"}},
    {"SizeTooLarge", {"--size", "20001x8", "dir"}},
    {"MissingValue", {"dir", "--dest"}},
};

class CliUsageErrorTest : public testing::TestWithParam<UsageCase> {};

// Nothing may reach the normal output, since that stream carries the conversion log; usage belongs
// on the error stream.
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
  // The first free argument is the source folder and the later ones are file names. After "--"
  // nothing is read as an option, so "-a.svg" is taken as a name despite its dash.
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

  // No -j was given above, so the default applies.
  EXPECT_EQ(options->Convert.Jobs, DefaultJobs());

  // Any whole percentage from 1 to 1000; -j with its value apart or attached.
  for (const auto& [scale, expected] : {std::pair{"1", 1}, {"400", 400}, {"1000", 1000}, {"75", 75}}) {
    const auto scaled = ParseCliArguments({"--scale", scale, "-j3", "src"}, error);
    ASSERT_TRUE(scaled) << error;
    EXPECT_EQ(scaled->Convert.Scale, expected);
    EXPECT_EQ(scaled->Convert.Jobs, 3u);
  }

  const auto defaults = ParseCliArguments({"src"}, error);
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->Convert.Scale, 100);
  EXPECT_EQ(defaults->Convert.DestText, "png");
  EXPECT_FALSE(defaults->Convert.Size);
}

TEST(CliTest, HelpAndVersionExitZero) {
  std::ostringstream out, err;
  EXPECT_EQ(RunCli({"--help"}, out, err), 0);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test; the
  // text after it is left open.
  EXPECT_EQ(out.str().rfind("Usage: tarvex-cli", 0), 0u);
  std::ostringstream versionOut;
  EXPECT_EQ(RunCli({"--version"}, versionOut, err), 0);
  EXPECT_EQ(versionOut.str().rfind("tarvex-cli ", 0), 0u);
}

using apps::test::RunProgram;

// Without names the program selects the files itself, and a text file does not qualify.
TEST(CliProgramTest, EmptyFolderSelectsNothingAndExitsOne) {
  const fs::path dir = fs::path(TEST_BINARY_DIR) / "cli-empty";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "notes.txt") << "not selected";
  const auto [status, output] = RunProgram("'" + dir.string() + "'");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(output, "  *** No images selected\n => Done\n");
  // The destination folder is made before any file is looked at, so it exists even after an empty
  // run.
  EXPECT_TRUE(fs::is_directory(dir / "png"));
  fs::remove_all(dir);
}

TEST(CliTest, MissingNamesAreExplainedOffTheLog) {
  const fs::path dir = fs::path(TEST_BINARY_DIR) / "cli-missing";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ostringstream out, err;
  // A missing source leaves the error text empty, so the log shows the failed line without a
  // message under it. The reason goes to the error stream instead.
  EXPECT_EQ(RunCli({"--dest", (dir / "png").string(), dir.string(), "gone.svg"}, out, err), 1);
  EXPECT_EQ(out.str(), "Converting: gone.svg -> " + (dir / "png/gone.png").string() +
                           " -> *** Error ***\n  *** No images selected\n => Done\n");
  EXPECT_EQ(err.str(), "tarvex-cli: " + (dir / "gone.svg").string() + ": no such file\n");
  fs::remove_all(dir);
}

// A FIFO named on the command line is refused at once (it used to wait for a
// writer forever) and the next file goes on.
TEST(CliProgramTest, FifoIsRefusedAndTheNextFileGoesOn) {
  const fs::path dir = fs::path(TEST_BINARY_DIR) / "cli-fifo";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Opening a FIFO for reading blocks until a writer appears, so a conversion that opened it would
  // hang this test rather than fail it.
  ASSERT_EQ(::mkfifo((dir / "f.svg").c_str(), 0644), 0);
  std::ofstream(dir / "ok.svg") << "<svg width='4' height='4'/>";
  const auto [status, output] = RunProgram("'" + dir.string() + "' f.svg ok.svg");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(output, "Converting: f.svg -> png/f.png -> *** Error ***\n"
                    "  *** Cannot read file \"" + (dir / "f.svg").string() + "\": not a regular file\n"
                    "Converting: ok.svg -> png/ok.png -> Done\n"
                    " => 1 png images were created\n => Done\n");
  fs::remove_all(dir);
}

// A source folder that cannot be read says why; names on stderr are escaped.
TEST(CliTest, UnreadableSourceFolderSaysWhy) {
  const fs::path dir = fs::path(TEST_BINARY_DIR) / "cli-unreadable";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "file") << "not a folder";
  // The cases cover a path that does not exist, one that is a regular file, and one whose newline
  // must appear as a backslash and an n so that the message stays on one line.
  const struct {
    std::string source;
    std::string message;
  } cases[] = {
      {(dir / "none").string(), (dir / "none").string() + " is not a readable directory: No such file or directory"},
      {(dir / "file").string(), (dir / "file").string() + " is not a readable directory: Not a directory"},
      {(dir / "new\nline").string(),
       (dir / "new\\nline").string() + " is not a readable directory: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    std::ostringstream out, err;
    // An unreadable folder still ends in a run without files, hence the two closing lines on the
    // normal output.
    EXPECT_EQ(RunCli({"--dest", (dir / "png").string(), c.source}, out, err), 1);
    EXPECT_EQ(err.str(), "tarvex-cli: " + c.message + "\n");
    EXPECT_EQ(out.str(), "  *** No images selected\n => Done\n");
  }
  std::ostringstream out, err;
  RunCli({"--dest", (dir / "png").string(), dir.string(), "gone\n.svg"}, out, err);
  EXPECT_EQ(err.str(), "tarvex-cli: " + (dir / "gone\\n.svg").string() + ": no such file\n");
  fs::remove_all(dir);
}

// A run per file is common, so the program maps at start only what every
// conversion needs: a document without text opens no fontconfig, and (in
// builds without sanitizers, which link them in) no shared image codec or zlib.
TEST(CliProgramTest, ConvertingAnIconLoadsNoFontOrCodecLibrary) {
  const fs::path dir = fs::path(TEST_BINARY_DIR) / "cli-libraries";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "a.svg") << "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
                                  "<rect width='8' height='8' fill='red'/></svg>";
  // LD_DEBUG=files makes the dynamic loader report each library it opens, so a library loaded
  // later during the conversion shows up too, not just those linked at start.
  const auto [status, output] = test_support::RunCommand(
      "LD_DEBUG=files '" + std::string(TARVEX_CLI_PATH) + "' '" + dir.string() + "' a.svg", true);
  EXPECT_EQ(status, 0);
  // Without this check an empty trace would pass all the searches below.
  ASSERT_NE(output.find("file="), std::string::npos) << "the dynamic loader wrote no trace";
  std::vector<std::string> unwanted = {"libfontconfig", "libfreetype"};
#if !defined(__SANITIZE_ADDRESS__)
  unwanted.insert(unwanted.end(), {"libpng", "libjpeg", "libz.so"});
#endif
  for (const std::string& library : unwanted) EXPECT_EQ(output.find(library), std::string::npos) << library;
  EXPECT_TRUE(fs::exists(dir / "png" / "a.png"));
  fs::remove_all(dir);
}

// -j 1 keeps the whole run on one thread: a picture large enough for its
// PNG to be compressed in bands starts no helper thread; -j 4 does (on more
// than one core). The files are the same.
TEST(CliDeathTest, OneJobStartsNoHelperThread) {
  // In this style the child process runs the test binary again from its start, so its thread count
  // is not affected by earlier tests. The statements before the death check are repeated there,
  // including the rebuilding of the folder.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path dir = fs::path(TEST_BINARY_DIR) / "cli-one-job";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "a.svg") << "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 8 8' width='1024' height='1024'>"
                                  "<circle cx='4' cy='4' r='3' fill='red'/></svg>";
  // Whether converting with -j JOBS in this (fresh) process started threads.
  const auto startsHelpers = [&dir](const std::string& jobs) {
    // Linux lists one entry per living thread here. Threads that ended before the second count go
    // unseen, so the check relies on helpers that stay alive after the run.
    const auto threads = [] {
      const fs::directory_iterator tasks("/proc/self/task");
      return int(std::distance(begin(tasks), end(tasks)));
    };
    const int before = threads();
    std::ostringstream out, err;
    const std::vector<std::string> args = {"-j", jobs, "--dest", (dir / jobs).string(), dir.string(), "a.svg"};
    if (RunCli(args, out, err) != 0) std::exit(2);
    std::exit(threads() > before ? 1 : 0);
  };
  EXPECT_EXIT(startsHelpers("1"), testing::ExitedWithCode(0), "");
  // On a single core even -j 4 need not start helpers, so that half is skipped.
  if (std::thread::hardware_concurrency() > 1) {
    EXPECT_EXIT(startsHelpers("4"), testing::ExitedWithCode(1), "");
  }
  // The file does not depend on the threads (its PNG bands are cut by size).
  const auto convert = [&dir](const std::vector<std::string>& jobs) {
    std::vector<std::string> args = jobs;
    args.insert(args.end(), {"--dest", (dir / "png").string(), dir.string(), "a.svg"});
    std::ostringstream out, err;
    EXPECT_EQ(RunCli(args, out, err), 0);
    std::ifstream png(dir / "png" / "a.png", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(png)), {});
  };
  const std::string one = convert({"-j", "1"});
  // Keeps the comparison below from passing on two empty or missing files.
  EXPECT_GT(one.size(), 1000u);
  // Compared as a plain bool, so that a mismatch does not print the binary content.
  EXPECT_TRUE(one == convert({}));  // the default: all cores
  fs::remove_all(dir);
}

TEST(CliProgramTest, UsageErrorExitsTwo) {
  // The status is 2 and not the 1 of an unreadable folder, so the arguments are judged before the
  // source folder is opened.
  EXPECT_EQ(RunProgram("--scale 1001 /nonexistent").first, 2);
}

}  // namespace
}  // namespace tarvex
