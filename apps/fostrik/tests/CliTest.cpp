/*
 * Tests the command line on two levels: ParseCliArguments directly, and the built program as a
 * child process whose exit status and output are compared. The process tests work in a fresh
 * folder with one valid and one broken PNG.
 */
#include "fostrik/Cli.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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

// Without `withStderr` only standard output is returned, which lets a test tell the two streams
// apart.
std::pair<int, std::string> RunFostrik(const std::string& arguments, bool withStderr = false) {
  return RunCommand(ShellQuoted(FOSTRIK_CLI_PATH) + " " + arguments, withStderr);
}

TEST(FostrikCliTest, ParsesTheIconAndThePngsInOrder) {
  std::string error;
  // After "--" the argument -a.png counts as a file despite its leading dash; the "--" itself is
  // not stored.
  const auto options = ParseCliArguments({"out.ico", "b.png", "--", "-a.png"}, error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->IconFile, "out.ico");
  EXPECT_EQ(options->PngFiles, (std::vector<std::string>{"b.png", "-a.png"}));
  // In turn: no icon name, an unknown long option, --lang without its value, and an unknown short
  // option.
  for (const std::vector<std::string>& bad :
       std::vector<std::vector<std::string>>{{}, {"--sizes", "32", "a.ico"}, {"a.ico", "--lang"}, {"-q", "a.ico"}}) {
    EXPECT_FALSE(ParseCliArguments(bad, error));
    std::string arguments;
    for (const std::string& arg : bad) arguments += ShellQuoted(arg) + " ";
    // Status 2 with nothing on standard output; the usage text appears only once standard error is
    // included, as the next check shows.
    EXPECT_EQ(RunFostrik(arguments), (std::pair<int, std::string>{2, ""}));
    EXPECT_NE(RunFostrik(arguments, true).second.find("Usage: fostrik-cli"), std::string::npos);
  }
}

// A fresh folder `name` holding an opaque 20 x 10 PNG `pngName` and a file
// bad.png that is no PNG.
fs::path MakeFixture(const std::string& name, const std::string& pngName) {
  const fs::path dir = fs::path(TEST_BINARY_DIR) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  test_support::TPngSample s = test_support::PngSample(20, 10, 6, 8);
  // Keeps the number of samples that PngSample chose and gives them all the value 200.
  s.Samples.assign(s.Samples.size(), 200);
  apps::WriteFileAtomically((dir / pngName).string(), test_support::MakePng(s));
  std::ofstream(dir / "bad.png") << "not a png";
  return dir;
}

TEST(FostrikCliTest, WholeProgram) {
  const fs::path dir = MakeFixture("fostrik-cli", "-wide.png");
  const std::string icon = (dir / "out.ico").string();

  auto [status, out] = RunFostrik(ShellQuoted(icon) + " -- " + ShellQuoted((dir / "-wide.png").string()));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "Icon \"" + icon + "\" was created\n");
  EXPECT_TRUE(fs::exists(icon));
  // Remembered as the mark of the good icon: the failing runs below name the same output file and
  // must leave it at this size.
  const auto size = fs::file_size(icon);

  // An undecodable PNG: status 1, the message on stderr, the old icon kept.
  std::tie(status, out) = RunFostrik(ShellQuoted(icon) + " " + ShellQuoted((dir / "bad.png").string()), true);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("bad.png"), std::string::npos) << out;
  EXPECT_EQ(fs::file_size(icon), size);

  // A FIFO among the PNGs is refused at once instead of waiting for a writer.
  ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0644), 0);
  // Opening a FIFO for reading normally blocks until a writer appears, so without the refusal this
  // call would hang the test.
  std::tie(status, out) = RunFostrik(ShellQuoted(icon) + " " + ShellQuoted((dir / "pipe.png").string()), true);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("pipe.png\": not a regular file"), std::string::npos) << out;
  EXPECT_EQ(fs::file_size(icon), size);

  // Here the PNG list is empty, which is reported as status 1 and not as a usage error.
  std::tie(status, out) = RunFostrik(ShellQuoted(icon), true);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("No PNG imaged selected"), std::string::npos) << out;
  // rfind with position 0 can match only at the start, so this tests for a prefix whatever the
  // version is.
  EXPECT_EQ(RunFostrik("--version").second.rfind("fostrik-cli ", 0), 0u);
}

// The outcome and the messages in German.
TEST(FostrikCliTest, GermanOutcomeAndMessages) {
  const fs::path dir = MakeFixture("fostrik-language", "a.png");
  const std::string icon = (dir / "out.ico").string();

  EXPECT_EQ(RunFostrik("--lang de " + ShellQuoted(icon) + " " + ShellQuoted((dir / "a.png").string())),
            (std::pair<int, std::string>{0, "Icon „" + icon + "“ wurde erstellt\n"}));
  // Calls RunCommand directly, because the variable assignment has to stand before the program's
  // name.
  EXPECT_EQ(RunCommand("LANGUAGE=de " + ShellQuoted(FOSTRIK_CLI_PATH) + " " + ShellQuoted(icon), true),
            (std::pair<int, std::string>{1, "fostrik-cli: Keine PNG-Bilder ausgewählt\n"}));
  const std::string bad = (dir / "bad.png").string();
  // The joined spelling --lang=de must work like the separate "--lang de" above.
  EXPECT_EQ(RunFostrik("--lang=de " + ShellQuoted(icon) + " " + ShellQuoted(bad), true),
            (std::pair<int, std::string>{
                1, "fostrik-cli: \"" + bad + "\": PNG-Fehler: Die Daten sind kein PNG-Bild.\n"}));
  const std::string gone = (dir / "gone.png").string();
  EXPECT_EQ(RunFostrik("--lang de " + ShellQuoted(icon) + " " + ShellQuoted(gone), true).second,
            "fostrik-cli: Die Datei „" + gone +
                "“ kann nicht geöffnet werden: Datei oder Verzeichnis nicht gefunden\n");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace fostrik
