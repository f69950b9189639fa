// quendle-cli in German: chosen by --lang or by the environment.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <RunCommand.h>

namespace quendle {
namespace {

namespace fs = std::filesystem;
using test_support::RunCommand;
using test_support::ShellQuoted;

class QuendleLanguageTest : public testing::Test {
protected:
  void SetUp() override {
    // Naming the directory after the test keeps tests from sharing files.
    fDir = fs::path(TEST_BINARY_DIR) /
           ("quendle-language-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted run may have left behind.
    fs::remove_all(fDir);
    fs::create_directories(fDir);
    std::ofstream(fDir / "logo.svg") << R"(<svg viewBox="0 0 8 8"><rect width="8" height="8"/></svg>)";
    std::ofstream(fDir / "bad.svg") << "<html/>";
  }
  // Runs even when an ASSERT ends the test early, so LANGUAGE does not leak into later tests of
  // this process or the programs they start.
  void TearDown() override {
    ::unsetenv("LANGUAGE");
    fs::remove_all(fDir);
  }
  // Converts a file that is no SVG, one that does not exist and a good one, so that one run shows
  // all three kinds of log line. The exit status is dropped.
  std::string Run(const std::string& options) {
    return RunCommand(ShellQuoted(QUENDLE_CLI_PATH) + " " + options + " --sizes 32,48 " +
                      ShellQuoted(fDir.string()) + " bad.svg gone.svg logo.svg", true)
        .second;
  }
  fs::path fDir;
};

TEST_F(QuendleLanguageTest, GermanByOptionAndByEnvironment) {
  const std::string german =
      "Erstelle Icon aus : bad.svg *** Fehler beim Laden der Datei!\n"
      "Erstelle Icon aus : gone.svg *** Datei nicht gefunden!\n"
      "Erstelle Icon aus : logo.svg (32,48) => Fertig\n";
  EXPECT_EQ(Run("--lang de"), german);
  ASSERT_EQ(::setenv("LANGUAGE", "de_DE", 1), 0);
  // Without an option the language can only come from the environment.
  EXPECT_EQ(Run(""), german);
  // LANGUAGE is still German here, so this shows that the option wins over it.
  EXPECT_EQ(Run("--lang en"),
            "Creating icon from : bad.svg *** Error loading file!\n"
            "Creating icon from : gone.svg *** File not found!\n"
            "Creating icon from : logo.svg (32,48) => Done\n");
}

// An empty directory selects no file, so the log has no lines and the note is the whole output.
TEST_F(QuendleLanguageTest, NotesOffTheLogInGerman) {
  fs::create_directories(fDir / "empty");
  const auto [status, output] = RunCommand(
      ShellQuoted(QUENDLE_CLI_PATH) + " --lang=de " + ShellQuoted((fDir / "empty").string()), true);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(output, "quendle-cli: keine SVG-Datei ausgewählt\n");
}

}  // namespace
}  // namespace quendle
