/*
 * Runs the shell functions against made-up environments: Lookup turns a map of variables into the
 * function they expect, so results do not depend on the variables of the machine. The language
 * rules are a table with one named test per row. DocumentsFolder also reads the disk, so its
 * fixture builds a home folder below TEST_BINARY_DIR, passes that path as HOME and removes the
 * tree afterwards. ProgramFile takes no lookup and is checked against the running test binary.
 */
#include "host/shell/Shell.h"

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

namespace host::shell {
namespace {

using TEnv = std::map<std::string, std::string>;

TGetEnv Lookup(const TEnv& vars) {
  // The map is captured by value, so the lookup stays usable after the caller's map is gone. A
  // name missing from the map gives nullopt while an empty value comes back as an empty string,
  // and the tests cover both.
  return [vars](const std::string& name) -> std::optional<std::string> {
    const auto found = vars.find(name);
    if (found == vars.end()) return std::nullopt;
    return found->second;
  };
}

// The name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores. An empty expected value means that no language is found.
struct LanguageCase {
  const char* name;
  TEnv env;
  const char* expected;
};

const LanguageCase kLanguageCases[] = {
    {"LanguageListFirstEntry", {{"LANGUAGE", "de:fr"}, {"LANG", "en_US.UTF-8"}}, "de"},
    // The preference list counts even under the C locale, as the toolkit reads it.
    {"LanguageOverCLocale", {{"LANGUAGE", "de"}, {"LANG", "C.UTF-8"}}, "de"},
    {"LanguageSkipsEmptyEntries", {{"LANGUAGE", "::fr_CA"}}, "fr"},
    {"EmptyLanguageFallsThrough", {{"LANGUAGE", ""}, {"LANG", "de_AT.UTF-8"}}, "de"},
    {"LcAllBeforeLang", {{"LC_ALL", "ja_JP.UTF-8"}, {"LANG", "de_DE"}}, "ja"},
    {"LcMessagesBeforeLang", {{"LC_MESSAGES", "sv_SE"}, {"LANG", "de_DE"}}, "sv"},
    {"ModifierAndCodeset", {{"LANG", "de_DE.ISO-8859-15@euro"}}, "de"},
    {"UpperCaseCode", {{"LANG", "DE_de"}}, "de"},
    {"Hebrew", {{"LANG", "he_IL.UTF-8"}}, "he"},
    {"CLocale", {{"LANG", "C.UTF-8"}}, ""},
    {"PosixLocale", {{"LC_ALL", "POSIX"}}, ""},
    {"ThreeLetterCode", {{"LANG", "fil_PH"}}, ""},
    {"NothingSet", {}, ""},
};

class InterfaceLanguageTest : public testing::TestWithParam<LanguageCase> {};

TEST_P(InterfaceLanguageTest, FollowsTheLocaleVariables) {
  EXPECT_EQ(InterfaceLanguage(Lookup(GetParam().env)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, InterfaceLanguageTest, testing::ValuesIn(kLanguageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigFolderTest, XdgConfigHomeThenHome) {
  EXPECT_EQ(ConfigFolder(Lookup({{"XDG_CONFIG_HOME", "/x/cfg"}, {"HOME", "/home/u"}})), "/x/cfg");
  // A relative XDG_CONFIG_HOME is invalid and ignored.
  EXPECT_EQ(ConfigFolder(Lookup({{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/u"}})),
            "/home/u/.config");
  // A HOME that already ends in a slash must not give a double one.
  EXPECT_EQ(ConfigFolder(Lookup({{"HOME", "/home/u/"}})), "/home/u/.config");
  EXPECT_EQ(ConfigFolder(Lookup({})), "");
}

class DocumentsFolderTest : public testing::Test {
protected:
  void SetUp() override {
    // One folder per case: ctest runs the cases in parallel.
    fRoot = std::filesystem::path(TEST_BINARY_DIR) /
            ("documents-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what a run that ended before TearDown may have left behind.
    std::filesystem::remove_all(fRoot);
    std::filesystem::create_directories(fRoot / "home" / ".config");
  }
  void TearDown() override { std::filesystem::remove_all(fRoot); }
  std::string Home() const { return (fRoot / "home").string(); }
  void WriteUserDirs(const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the text is on file before
    // DocumentsFolder opens it. Each call replaces the previous content. The tests set no
    // XDG_CONFIG_HOME, which makes .config below the home folder the place that is searched.
    std::ofstream(fRoot / "home" / ".config" / "user-dirs.dirs") << text;
  }
  std::filesystem::path fRoot;
};

TEST_F(DocumentsFolderTest, ReadsUserDirsRelativeToHome) {
  // The folder has to exist, or DocumentsFolder would answer with the home folder.
  std::filesystem::create_directories(fRoot / "home" / "Dokumente");
  WriteUserDirs("# written by a tool\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(DocumentsFolder(Lookup({{"HOME", Home()}})), Home() + "/Dokumente");
}

TEST_F(DocumentsFolderTest, AbsoluteEntryAndEscapes) {
  std::filesystem::create_directories(fRoot / "my \"docs\"");
  // In the file the value ends in /my \"docs\"" with the backslashes present; reading it removes
  // them and the outer quotes.
  WriteUserDirs("XDG_DOCUMENTS_DIR=\"" + fRoot.string() + "/my \\\"docs\\\"\"\n");
  EXPECT_EQ(DocumentsFolder(Lookup({{"HOME", Home()}})), fRoot.string() + "/my \"docs\"");
}

// Three ways to end at the home folder, in turn: no user-dirs.dirs at all, an entry whose folder
// does not exist, and "$HOME/", which equals the home folder once its slash is stripped.
TEST_F(DocumentsFolderTest, MissingFolderOrFileGivesHome) {
  EXPECT_EQ(DocumentsFolder(Lookup({{"HOME", Home()}})), Home());
  WriteUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Gone\"\n");
  EXPECT_EQ(DocumentsFolder(Lookup({{"HOME", Home()}})), Home());
  WriteUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/\"\n");
  EXPECT_EQ(DocumentsFolder(Lookup({{"HOME", Home()}})), Home());
}

TEST(ProgramFileTest, NamesThisTestProgram) {
  const std::string file = ProgramFile();
  ASSERT_FALSE(file.empty());
  // Tied to the name of the test executable; renaming that target means changing this string.
  EXPECT_EQ(std::filesystem::path(file).filename(), "host_shell_tests");
}

}  // namespace
}  // namespace host::shell
