/*
 * Follows window settings from ini text to typed values and back to the file. The lower tests
 * cover the ini parser and the history list alone; the fixture tests then load a file, read
 * settings through a layout, change them and save through UpdateSettingsFile, whose callback fills
 * the ini object it is handed. Saved files are compared as whole texts, so the order of keys and
 * sections and the blank lines between them are part of what is checked.
 */
#include "apps/WindowSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/History.h"
#include "apps/IniFile.h"

namespace apps {
namespace {

namespace fs = std::filesystem;

// Returns a copy of the list, so that entries and their order can be compared in one expectation.
std::vector<std::string> Items(const THistory& history) { return history.Items(); }

// Gives a test its own directory and a settings path in it.
class SettingsFileTest : public testing::Test {
protected:
  // The directory is emptied but the settings file is not created; the test of the defaults
  // depends on its absence.
  void SetUp() override {
    fDir = fs::path(TEST_BINARY_DIR) / "settings" /
           testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(fDir);
    fs::create_directories(fDir);
    fPath = (fDir / "Tarvex.ini").string();
  }
  // Binary mode keeps line ends as written, and the temporary stream is closed before the next
  // statement loads the file.
  void WriteFile(const std::string& text) { std::ofstream(fPath, std::ios::binary) << text; }
  std::string ReadFile() const {
    std::ifstream in(fPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  fs::path fDir;
  std::string fPath;
};

TEST(IniFileTest, ReadsSectionsAndKeysWithoutRegardToCase) {
  TIniFile ini;
  // The input mixes a byte order mark, a comment, both kinds of line end and blanks around an
  // equals sign. None of these may end up in a name or value, but the blank inside "/home/a b"
  // must stay.
  ini.SetText("\xEF\xBB\xBF; comment\r\n[Config]\r\nTop = 12\r\nlastdir=/home/a b\r\n"
              "Top=99\r\n[Other]\nx=1\n");
  EXPECT_EQ(ini.ReadInteger("config", "TOP", 0), 12);  // the first occurrence wins
  EXPECT_EQ(ini.ReadString("Config", "LastDir", ""), "/home/a b");
  EXPECT_TRUE(ini.SectionExists("OTHER"));
  EXPECT_FALSE(ini.SectionExists("Missing"));
}

TEST(IniFileTest, IntegersFallBackOnAnythingElse) {
  TIniFile ini;
  ini.SetText("[C]\na=-40\nb=0x1F\nc=12px\nd=\ne=99999999999\n");
  EXPECT_EQ(ini.ReadInteger("C", "a", 7), -40);
  // Hexadecimal is accepted: 0x1F is 31. Trailing letters, an empty value and a number too large
  // for an int give the default instead of a partial or clipped result.
  EXPECT_EQ(ini.ReadInteger("C", "b", 7), 31);
  EXPECT_EQ(ini.ReadInteger("C", "c", 7), 7);
  EXPECT_EQ(ini.ReadInteger("C", "d", 7), 7);
  EXPECT_EQ(ini.ReadInteger("C", "e", 7), 7);
  EXPECT_EQ(ini.ReadInteger("C", "missing", 7), 7);
}

TEST(IniFileTest, ValuesWithLineBreaksAreNotWritten) {
  // A name holding a line break must not smuggle a key or section into the file.
  TIniFile ini;
  EXPECT_FALSE(ini.WriteString("ImageDirs", "History0", "/a\n[Config]\nScale=50"));
  // The refused write leaves nothing behind, not even an empty section.
  EXPECT_FALSE(ini.SectionExists("ImageDirs"));
  EXPECT_TRUE(ini.WriteString("ImageDirs", "History0", "/a"));
  EXPECT_EQ(ini.Text(), "[ImageDirs]\nHistory0=/a\n");
}

TEST(HistoryTest, AddMovesExistingEntriesAndDropsTheOldest) {
  THistory history(20);
  // New entries go to the front, so adding 20 down to 1 leaves /dir1 first and /dir20 last.
  for (int i = 20; i >= 1; --i) history.Add("/dir" + std::to_string(i));
  ASSERT_EQ(history.Count(), 20u);
  history.Add("/new");
  EXPECT_EQ(history.Count(), 20u);
  EXPECT_EQ(history.Items().front(), "/new");
  EXPECT_EQ(history.Items().back(), "/dir19");  // /dir20 was the oldest

  history.Add("/DIR5");  // present as /dir5: moves up, spelled as chosen now
  EXPECT_EQ(history.Count(), 20u);
  EXPECT_EQ(history.Items()[0], "/DIR5");
  EXPECT_EQ(history.Items()[1], "/new");
  EXPECT_EQ(history.Find("/dir5"), 0);
  EXPECT_EQ(history.Current(), 0);

  // An empty text is ignored and does not become an entry.
  history.Add("");
  EXPECT_EQ(history.Items()[0], "/DIR5");
}

TEST(HistoryTest, FormFollowsTheNumberOfEntries) {
  THistory history(15);
  EXPECT_FALSE(history.IsDropDown());
  history.Add("/a");
  EXPECT_FALSE(history.IsDropDown());
  history.Add("/b");
  // A list needs at least two entries; with one there is nothing else to pick.
  EXPECT_TRUE(history.IsDropDown());
}

TEST(HistoryTest, LoadSkipsGapsAndKeysBeyondTheSize) {
  TIniFile ini;
  // A history of size 3 reads the keys History0 to History2 only. The empty History1 is skipped,
  // and History3 is not read in its place, so two entries remain.
  ini.SetText("[ImageDirs]\nHistory0=/A\nHistory1=\nHistory2=/B\nHistory3=/C\n");
  THistory history(3);
  history.Add("/designed");
  // A successful load replaces the entries that were there before; when the section is missing, as
  // with PngDirs below, the result is false and they stay.
  ASSERT_TRUE(LoadHistory(ini, "ImageDirs", history));
  EXPECT_EQ(Items(history), (std::vector<std::string>{"/A", "/B"}));
  EXPECT_EQ(history.Current(), 0);

  THistory untouched(3);
  untouched.Add("/designed");
  EXPECT_FALSE(LoadHistory(ini, "PngDirs", untouched));
  EXPECT_EQ(Items(untouched), (std::vector<std::string>{"/designed"}));
}

TEST(HistoryTest, SaveRenumbersFromZeroAndErasesOldKeys) {
  TIniFile ini;
  ini.SetText("[PngDirs]\nHistory0=/old\nHistory7=/stale\n");
  THistory history(2);
  // Size 2 pushes out /c when /a arrives, leaving /a and /b to be saved.
  history.Add("/c");
  history.Add("/b");
  history.Add("/a");
  SaveHistory(ini, "PngDirs", history);
  // Old keys go even when their number lies beyond the size, as History7 does here; otherwise they
  // would outlive the entries they belonged to.
  EXPECT_EQ(ini.Text(), "[PngDirs]\nHistory0=/a\nHistory1=/b\n");
}

TEST_F(SettingsFileTest, MissingFileGivesTheDefaults) {
  TIniFile ini;
  ini.Load(fPath);
  const TConverterSettings settings = LoadConverterSettings(ini, kTarvexSettingsLayout, "/home/u/");
  // Top and Left are optional values: this checks that no position is present, which differs from
  // a stored 0.
  EXPECT_FALSE(settings.Top);
  EXPECT_FALSE(settings.Left);
  EXPECT_EQ(settings.LastDir, "/home/u/");
  EXPECT_EQ(settings.LastDest, "png");
  EXPECT_EQ(settings.Option, 100);
  EXPECT_TRUE(settings.Sources.Empty());

  const TConverterSettings icons = LoadConverterSettings(ini, kQuendleSettingsLayout, "/home/u/");
  EXPECT_EQ(icons.LastDest, "ico");
  EXPECT_EQ(icons.Option, 15);
}

TEST_F(SettingsFileTest, RoundTripKeepsOtherSectionsAndWritesExactlyTheTableKeys) {
  // Language and Extra are not part of the converter settings, and the empty History1 leaves a gap
  // that the save has to close.
  WriteFile("[Language]\nLangID=de\n[Config]\nTop=5\nLeft=6\nExtra=kept\n"
            "[ImageDirs]\nHistory0=/art\nHistory1=\nHistory2=/more\n");
  TIniFile ini;
  ini.Load(fPath);
  TConverterSettings settings = LoadConverterSettings(ini, kTarvexSettingsLayout, "/home/u/");
  EXPECT_EQ(settings.Top, 5);
  EXPECT_EQ(settings.Left, 6);
  EXPECT_EQ(Items(settings.Sources), (std::vector<std::string>{"/art", "/more"}));

  // What the window does while it is open, then at destruction.
  settings.Sources.Add("/new");
  settings.Dests.Add("png");
  settings.LastDir = "/new";
  settings.LastDest = "png";
  settings.Option = 150;
  settings.Top = 40;
  // The callback only sees the file's ini object, so the sections it does not touch must come from
  // the file as it is on disk.
  UpdateSettingsFile(fPath, [&](TIniFile& file) {
    SaveConverterSettings(file, kTarvexSettingsLayout, settings);
  });

  // Existing keys are changed in place and new ones appended after them, which is why Extra stands
  // before LastDir.
  EXPECT_EQ(ReadFile(),
            "[Language]\nLangID=de\n\n"
            "[Config]\nTop=40\nLeft=6\nExtra=kept\nLastDir=/new\nLastDest=png\nScale=150\n\n"
            "[ImageDirs]\nHistory0=/new\nHistory1=/art\nHistory2=/more\n\n"
            "[PngDirs]\nHistory0=png\n");

  TIniFile again;
  again.Load(fPath);
  // A different default directory is passed here, so LastDir can only match if it was read from
  // the file.
  const TConverterSettings reread = LoadConverterSettings(again, kTarvexSettingsLayout, "/x/");
  EXPECT_EQ(reread.LastDir, "/new");
  EXPECT_EQ(reread.Option, 150);
  EXPECT_EQ(Items(reread.Sources), Items(settings.Sources));
  EXPECT_EQ(Items(reread.Dests), (std::vector<std::string>{"png"}));
}

TEST_F(SettingsFileTest, IconWindowKeepsEachSourcesDestination) {
  TIconSettings settings;
  settings.LastDir = "/png/b";
  TIconDestinations& d = settings.Destinations;
  // A destination belongs to the source chosen last, so the order of these calls matters: /icons
  // goes to /png/a, and /png/b stays without one.
  d.SourceChosen("/png/a");
  d.DestinationChosen("/icons");
  d.SourceChosen("/png/b");  // next to its PNG images
  UpdateSettingsFile(fPath, [&](TIniFile& file) { SaveIconSettings(file, settings); });

  // Sources are numbered from the newest, and a destination shares its source's number: Src01 goes
  // with Dest01. /png/b has no destination, so no Dest00 is written.
  EXPECT_EQ(ReadFile(),
            "[Config]\nLastDir=/png/b\n\n"
            "[ImageDirs]\nSrc00=/png/b\nSrc01=/png/a\nDest01=/icons\n\n"
            "[Destination]\nHistory0=/icons\n");

  TIniFile ini;
  ini.Load(fPath);
  const TIconSettings reread = LoadIconSettings(ini, "/home/u/");
  ASSERT_EQ(reread.Destinations.Sources.Count(), 2u);
  // The missing Dest00 is read back as an empty text, and must not take over the destination of
  // the other source.
  EXPECT_EQ(reread.Destinations.Sources.Items()[0].Info.InfoString, "");
  EXPECT_EQ(reread.Destinations.Sources.Items()[1].Info.InfoString, "/icons");
  EXPECT_EQ(Items(reread.Destinations.Dests), (std::vector<std::string>{"/icons"}));
}

TEST_F(SettingsFileTest, UnwritableFileIsIgnored) {
  // The settings path is a directory: the write fails without a report or a throw.
  fs::create_directories(fPath);
  TConverterSettings settings;
  EXPECT_NO_THROW(UpdateSettingsFile(fPath, [&](TIniFile& file) {
    SaveConverterSettings(file, kTarvexSettingsLayout, settings);
  }));
  // The directory standing at the settings path must still be there, not replaced by a file.
  EXPECT_TRUE(fs::is_directory(fPath));
}

}  // namespace
}  // namespace apps
