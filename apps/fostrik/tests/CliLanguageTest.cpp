// fostrik-cli in German: the outcome and the messages.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "apps/FileIO.h"

#include <PngSamples.h>
#include <RunCommand.h>

namespace fostrik {
namespace {

namespace fs = std::filesystem;
using test_support::RunCommand;
using test_support::ShellQuoted;

// Runs the built program through the shell and compares exit status and complete output, once with
// the language from the option and once from the environment.
TEST(FostrikLanguageTest, GermanOutcomeAndMessages) {
  const fs::path dir = fs::path(TEST_BINARY_DIR) / "fostrik-language";
  // Clears what an earlier, aborted run may have left behind.
  fs::remove_all(dir);
  fs::create_directories(dir);
  test_support::TPngSample s;
  s.Width = 16;
  s.Height = 16;
  // Four samples for each of the 16 x 16 pixels, 1024 in all.
  s.Samples.assign(16 * 16 * 4, 200);
  apps::WriteFileAtomically((dir / "a.png").string(), test_support::MakePng(s));
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // program reads it.
  std::ofstream(dir / "bad.png") << "not a png";
  const std::string program = ShellQuoted(FOSTRIK_CLI_PATH);
  const std::string icon = (dir / "out.ico").string();

  EXPECT_EQ(RunCommand(program + " --lang de " + ShellQuoted(icon) + " " + ShellQuoted((dir / "a.png").string())),
            (std::pair<int, std::string>{0, "Icon „" + icon + "“ wurde erstellt\n"}));
  // An icon name without PNG files is no usage error: status 1 and a translated message.
  EXPECT_EQ(RunCommand("LANGUAGE=de " + program + " " + ShellQuoted(icon), true),
            (std::pair<int, std::string>{1, "fostrik-cli: Keine PNG-Bilder ausgewählt\n"}));
  const std::string bad = (dir / "bad.png").string();
  EXPECT_EQ(RunCommand(program + " --lang=de " + ShellQuoted(icon) + " " + ShellQuoted(bad), true),
            (std::pair<int, std::string>{
                1, "fostrik-cli: \"" + bad + "\": PNG-Fehler: Die Daten sind kein PNG-Bild.\n"}));
  // Never created, so opening it must fail.
  const std::string gone = (dir / "gone.png").string();
  EXPECT_EQ(RunCommand(program + " --lang de " + ShellQuoted(icon) + " " + ShellQuoted(gone), true).second,
            "fostrik-cli: Die Datei „" + gone +
                "“ kann nicht geöffnet werden: Datei oder Verzeichnis nicht gefunden\n");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace fostrik
