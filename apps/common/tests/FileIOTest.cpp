#include "apps/FileIO.h"

#include <gtest/gtest.h>

#include "TestFolder.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace apps {
namespace {

namespace fs = std::filesystem;

class FileIOTest : public test_support::TTestFolder {
protected:
  FileIOTest() : TTestFolder("fileio") {}
  void TearDown() override { fs::remove_all(fDir); }
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const std::string& path, const std::string& text) {
  WriteFileAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The message of the EFileError `call` raises; empty when it raises none.
template <typename F>
std::string ErrorOf(F call) {
  try {
    call();
  } catch (const EFileError& error) {
    return error.what();
  }
  return {};
}

// A process id that is certainly not running: a child that has exited and
// been reaped (its id is not handed out again this soon).
long DeadPid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return static_cast<long>(child);
}

TEST_F(FileIOTest, ReadsUpToTheLimitAndNamesTheFileOnErrors) {
  const std::string path = Path("doc.svg");
  std::ofstream(path) << std::string(100, 'x');

  EXPECT_EQ(ReadWholeFile(path, 100).size(), 100u);
  EXPECT_EQ(ErrorOf([&] { ReadWholeFile(path, 99); }), "The file \"" + path + "\" is too large.");
  EXPECT_NE(ErrorOf([&] { ReadWholeFile(Path("gone.svg"), 100); })
                .find("gone.svg\": No such file or directory"),
            std::string::npos);
}

// Anything but a regular file is refused once opened, without waiting for a
// writer (a FIFO) or reading without end (a device).
TEST_F(FileIOTest, NonRegularFilesAreRefusedWithoutBlocking) {
  ASSERT_EQ(::mkfifo(Path("pipe.svg").c_str(), 0644), 0);
  fs::create_symlink(fDir / "pipe.svg", fDir / "link.svg");
  fs::create_directories(fDir / "folder.svg");
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {Path("pipe.svg"), "not a regular file"},
      {Path("link.svg"), "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {"/dev/null", "not a regular file"},
      {Path("folder.svg"), "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ErrorOf([&] { ReadWholeFile(c.path, 1 << 20); }),
              "Cannot read file \"" + c.path + "\": " + c.reason);
  }
}

struct NameCase {
  const char* name;
  std::size_t bytes;  // length of the output name
  const char* unit;   // repeated to make it
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

const NameCase kNameCases[] = {
    {"Short", 5, "a"},
    {"LongestKeptWhole", 235, "a"},
    {"FirstCut", 236, "a"},
    {"ThirteenBelowTheLimit", 243, "b"},
    {"AtTheLimit", 255, "c"},
    {"TwoByteCharacters", 254, "\xC3\xA4"},
    {"ThreeByteCharacters", 255, "\xE2\x82\xAC"},
};

class TemporaryNameTest : public FileIOTest, public testing::WithParamInterface<NameCase> {};

// Whenever the output name fits, its temporary name fits too (even with the
// longest process id and attempt), keeps whole characters, and is recognised
// as a temporary file of that name only.
TEST_P(TemporaryNameTest, FitsWheneverTheNameFits) {
  const NameCase& c = GetParam();
  std::string name;
  while (name.size() + std::strlen(c.unit) <= c.bytes) name += c.unit;
  name.resize(c.bytes, 'z');
  const std::string temporary = TemporaryFileName(name, 4194304, 99);
  EXPECT_LE(temporary.size(), kMaxFileNameBytes);
  EXPECT_TRUE(temporary.ends_with(".4194304-99.tmp"));
  // A cut never splits a character: the stem is a prefix made of whole units.
  const std::string stem = temporary.substr(1, temporary.size() - 1 - std::strlen(".4194304-99.tmp"));
  EXPECT_EQ(name.rfind(stem, 0), 0u);
  if (stem.size() < name.size() && std::strlen(c.unit) > 1) {
    EXPECT_EQ(stem.size() % std::strlen(c.unit), 0u);
  }
  long pid = 0;
  EXPECT_TRUE(IsTemporaryFileNameOf(temporary, name, pid));
  EXPECT_EQ(pid, 4194304);
  EXPECT_FALSE(IsTemporaryFileNameOf(temporary, "other.png", pid));

  // And the file is written under the full name.
  const std::string path = Path(name);
  Write(path, "png");
  EXPECT_EQ(ReadText(path), "png");
  EXPECT_EQ(Names(), std::vector<std::string>{name});
}

INSTANTIATE_TEST_SUITE_P(Cases, TemporaryNameTest, testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TemporaryNamePatternTest, OnlyTheExactPatternIsATemporaryFile) {
  const struct {
    const char* entry;
    bool matches;
  } cases[] = {
      {".a.png.123-0.tmp", true},   {".a.png.123-99.tmp", true},  {".a.png.0123-0.tmp", false},
      {".a.png.123-00.tmp", false}, {".a.png.123-100.tmp", false}, {".a.png.12a-0.tmp", false},
      {".a.png.123.tmp", false},    {".a.png.-0.tmp", false},      {".a.png.123-0.tmpx", false},
      {"a.png.123-0.tmp", false},   {".b.png.123-0.tmp", false},   {".a.png.x.123-0.tmp", false},
      {".a.png.0-0.tmp", false},    {".A.png.123-0.tmp", false},
  };
  for (const auto& c : cases) {
    long pid = 0;
    EXPECT_EQ(IsTemporaryFileNameOf(c.entry, "a.png", pid), c.matches) << c.entry;
  }
}

TEST_F(FileIOTest, ReplacingKeepsTheModeAndLeavesNoTemporaryFile) {
  const std::string path = Path("icon.png");
  Write(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  Write(path, "new");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadText(path), "new");

  // A new file gets the usual mode (0666 less the umask).
  const mode_t mask = ::umask(022);
  Write(Path("fresh.png"), "x");
  ::umask(mask);
  ASSERT_EQ(::stat(Path("fresh.png").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  EXPECT_EQ(Names(), (std::vector<std::string>{"fresh.png", "icon.png"}));
}

TEST_F(FileIOTest, UncommittedFileLeavesTheOldContent) {
  const std::string path = Path("icon.png");
  Write(path, "old");
  {
    TAtomicFile file(path);
    const std::string text = "half";
    file.Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }
  EXPECT_EQ(ReadText(path), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"icon.png"});
}

// Temporary files of `a.png` left by processes that are gone are removed when
// a.png is written again; those of running processes, of other names and of
// other patterns stay. A file left after the folder was first read is seen too.
TEST_F(FileIOTest, StaleTemporaryFilesOfDeadRunsAreRemoved) {
  const long dead = DeadPid();
  const std::string deadName = TemporaryFileName("a.png", dead, 0);
  const std::string runningName = TemporaryFileName("a.png", static_cast<long>(::getppid()), 3);
  const std::string otherOutput = TemporaryFileName("b.png", dead, 0);
  const std::string otherPattern = ".a.png." + std::to_string(dead) + ".tmp";
  for (const std::string& name : {deadName, runningName, otherOutput, otherPattern}) {
    std::ofstream(Path(name)) << "left";
  }
  Write(Path("a.png"), "png");
  std::vector<std::string> expected = {otherPattern, otherOutput, runningName, "a.png"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(), expected);

  const std::string later = TemporaryFileName("a.png", dead, 7);
  std::ofstream(Path(later)) << "left";
  Write(Path("a.png"), "png");
  EXPECT_EQ(Names(), expected);
}

TEST_F(FileIOTest, WriteErrorsNameTheFile) {
  std::ofstream(Path("blocker")) << "a file";
  EXPECT_EQ(ErrorOf([&] { Write(Path("blocker/x.png"), "png"); }),
            "Cannot create file \"" + Path("blocker/x.png") + "\": Not a directory");
  const std::string tooLong = Path(std::string(256, 'n'));
  EXPECT_EQ(ErrorOf([&] { Write(tooLong, "png"); }),
            "Cannot create file \"" + tooLong + "\": File name too long");
}

class InterruptTest : public FileIOTest, public testing::WithParamInterface<int> {};

// A run interrupted while it writes removes its temporary file and exits with
// 128 + the signal number.
TEST_P(InterruptTest, RemovesTheTemporaryFileAndExitsWith128PlusSignal) {
  const int signal = GetParam();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const std::string path = Path("icon.png");
  const pid_t child = ::fork();
  if (child == 0) {
    InstallInterruptCleanup();
    try {
      TAtomicFile file(path);
      const std::uint8_t data[] = {1, 2, 3};
      file.Write(data);
      (void)!::write(ready[1], "r", 1);
      for (;;) ::pause();
    } catch (...) {
      ::_exit(99);
    }
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(Names().size(), 1u);  // the temporary file while it is written
  ::kill(child, signal);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
  EXPECT_TRUE(Names().empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptTest, testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return info.param == SIGINT ? "Int" : "Term"; });

TEST_F(FileIOTest, RunOutputsKnowEachFileByPathAndOnDisk) {
  TRunOutputs outputs;
  Write(Path("a.png"), "png");
  outputs.Add(Path("a.png"), "a.svg");
  fs::create_symlink(fDir / "a.png", fDir / "link.png");
  Write(Path("b.png"), "png");
  EXPECT_EQ(outputs.WrittenBy(Path("a.png")), "a.svg");
  EXPECT_EQ(outputs.WrittenBy(Path("link.png")), "a.svg");  // the same file
  EXPECT_EQ(outputs.WrittenBy(Path("b.png")), std::nullopt);
  EXPECT_EQ(outputs.WrittenBy(Path("c.png")), std::nullopt);
}

}  // namespace
}  // namespace apps
