// The headless converter in German: chosen by --lang, by the configuration
// file (--ini) or by the environment, in that order.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "RunProgram.h"
#include "apps/Translate.h"
#include "tarvex/Cli.h"

namespace tarvex {
namespace {

namespace fs = std::filesystem;
using apps::test::RunProgram;

// The source that fails comes first, so the log also proves that a later file still converts. The
// message of a failure follows directly under its own line, and the closing count covers only
// pictures written, here 1 of 2.
const char* const kGermanLog =
    "Konvertiere: huge.svg -> png/huge.png -> *** Fehler ***\n"
    "  *** Raster32-Fehler: Das Bild ist zu groß.\n"
    "Konvertiere: logo.svg -> png/logo.png -> Fertig\n"
    " => 1 PNG-Bilder wurden erstellt\n"
    " => Fertig\n";

const char* const kEnglishLog =
    "Converting: huge.svg -> png/huge.png -> *** Error ***\n"
    "  *** Raster32 error: the image is too large.\n"
    "Converting: logo.svg -> png/logo.png -> Done\n"
    " => 1 png images were created\n"
    " => Done\n";

// Each test works in a folder named after itself, with one source that converts and one that is
// too large.
class CliLanguageTest : public testing::Test {
protected:
  void SetUp() override {
    fDir = fs::path(TEST_BINARY_DIR) /
           ("cli-language-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(fDir);
    fs::create_directories(fDir / "conf");
    std::ofstream(fDir / "logo.svg") << R"(<svg viewBox="0 0 8 8"><rect width="8" height="8"/></svg>)";
    // Without width and height the size comes from the viewBox. At 100 percent that is 30000
    // pixels across, beyond the image limit, so the file fails with a translatable message before
    // any pixels are allocated.
    std::ofstream(fDir / "huge.svg") << R"(<svg viewBox="0 0 30000 10"/>)";
  }
  void TearDown() override {
    ::unsetenv("LANGUAGE");
    // RunCli runs inside this process and the chosen language outlives the call, so it is set back
    // for the tests that follow.
    apps::SetLanguage("en");
    fs::remove_all(fDir);
  }
  // Starts the program afresh, so no language carries over from one call to the next. The exit
  // status is dropped and only the printed text is returned.
  std::string Run(const std::string& options) {
    return RunProgram(options + " '" + fDir.string() + "' huge.svg logo.svg").second;
  }
  fs::path fDir;
};

TEST_F(CliLanguageTest, LangOptionPrintsGermanLogLines) {
  EXPECT_EQ(Run("--lang de"), kGermanLog);
  EXPECT_EQ(Run("--lang=DE"), kGermanLog);
  EXPECT_EQ(Run(""), kEnglishLog);
  // A language without a catalog shows the English texts.
  EXPECT_EQ(Run("--lang fr"), kEnglishLog);
}

TEST_F(CliLanguageTest, EnvironmentComesAfterOptionAndFile) {
  // The started program inherits this variable.
  ASSERT_EQ(::setenv("LANGUAGE", "de", 1), 0);
  EXPECT_EQ(Run(""), kGermanLog);
  EXPECT_EQ(Run("--lang en"), kEnglishLog);
  // The configuration file comes before the environment.
  std::ofstream(fDir / "conf" / "tarvex-cli.cfg") << "[Language]\nLangID=en\n";
  EXPECT_EQ(Run("--ini '" + (fDir / "conf").string() + "/'"), kEnglishLog);
  ::unsetenv("LANGUAGE");
  // Opening the stream truncates the file, so this replaces the English setting. With LANGUAGE
  // unset, German can now come only from the file.
  std::ofstream(fDir / "conf" / "tarvex-cli.cfg") << "[Language]\nLangID=de\n";
  EXPECT_EQ(Run("--ini '" + (fDir / "conf").string() + "/'"), kGermanLog);
  // Not portable: the directory of the path with the program's own file name.
  EXPECT_EQ(Run("--ini '" + (fDir / "conf" / "other.cfg").string() + "'"), kGermanLog);
  EXPECT_FALSE(fs::exists(fDir / "conf" / "other.cfg"));
}

TEST_F(CliLanguageTest, MessagesOffTheLogAndFileErrorsInGerman) {
  // A regular file in place of a parent folder makes creating blocker/out fail. The run goes on
  // regardless and reports the problem when logo.svg is written.
  std::ofstream(fDir / "blocker") << "a file where a folder should be";
  std::ostringstream out, err;
  EXPECT_EQ(RunCli({"--lang", "de", "--dest", "blocker/out", fDir.string(), "gone.svg", "logo.svg"},
                   out, err),
            1);
  EXPECT_EQ(err.str(), "tarvex-cli: " + (fDir / "gone.svg").string() + ": Datei nicht gefunden\n");
  const std::string log = out.str();
  const std::string written = (fDir / "blocker/out/logo.png").string();
  EXPECT_NE(log.find("  *** Die Datei „" + written + "“ kann nicht erstellt werden: Kein Verzeichnis\n"),
            std::string::npos)
      << log;
  // Both files failed, so nothing was created and the closing lines are those of an empty
  // selection.
  EXPECT_NE(log.find("  *** Keine Bilder ausgewählt\n => Fertig\n"), std::string::npos) << log;

  std::ostringstream out2, err2;
  EXPECT_EQ(RunCli({"--lang", "de", (fDir / "nowhere").string()}, out2, err2), 1);
  EXPECT_EQ(err2.str(), "tarvex-cli: " + (fDir / "nowhere").string() + " ist kein lesbares Verzeichnis: Datei oder Verzeichnis nicht gefunden\n");
}

TEST_F(CliLanguageTest, StartOptionsNeedTheirValues) {
  // The option stands last, so no argument is left to serve as its value.
  for (const char* option : {"--lang", "--ini"}) {
    std::ostringstream out, err;
    EXPECT_EQ(RunCli({fDir.string(), option}, out, err), 2) << option;
    EXPECT_NE(err.str().find(std::string(option) + " needs"), std::string::npos) << err.str();
  }
}

}  // namespace
}  // namespace tarvex
