/*
 * Checks how a program settles its start options, its configuration file and its language. Tables
 * of cases drive the option parser, the path rules and the language choice as plain functions,
 * with environment variables coming from an in-memory map. A fixture then builds a small directory
 * tree on disk and runs the whole start through it: parsed options pick the configuration file,
 * the language read from that file competes with the option and the environment, and the winner
 * becomes the process-wide language. That language is shared state, so the fixture sets it back to
 * English after each of its tests.
 */
#include "apps/Startup.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "apps/Translate.h"

namespace apps {
namespace {

using TEnv = std::map<std::string, std::string>;

// The map is captured by value, so the returned function stays usable after a temporary passed in
// is gone. An absent name gives nullopt while a variable set to "" gives an empty string;
// ExpandEnvironment treats the two differently.
host::shell::TGetEnv Lookup(const TEnv& vars) {
  return [vars](const std::string& name) -> std::optional<std::string> {
    const auto found = vars.find(name);
    if (found == vars.end()) return std::nullopt;
    return found->second;
  };
}

// Dir ends in a slash, so a file name can be appended to it directly.
const TProgramPlace kProgram{"/opt/tarvex/", "tarvex"};

// An empty optional means the option was not given or not accepted, which is different from an
// empty string.
struct OptionCase {
  // Becomes the suffix of the test name, so it must be unique in its table and hold only letters,
  // digits or underscores.
  const char* name;
  std::vector<std::string> args;
  std::optional<std::string> lang;
  std::optional<std::string> ini;
  bool portable;
};

// Portable supplies the program directory as the path only while no path is set. With "/portable",
// "/ini:a.cfg" the later path replaces the directory; with "-i:a.cfg", "-PORT" the path is already
// there and stays.
const OptionCase kOptionCases[] = {
    {"LangWord", {"/lang:english"}, "english", {}, false},
    {"DashUpperCase", {"-LANG:de"}, "de", {}, false},
    {"OneLetterNames", {"/l:de", "/p"}, "de", "/opt/tarvex/", true},
    {"LaterLangWins", {"/lang:de", "-la:fr"}, "fr", {}, false},
    {"IniExpandsVariables", {"/ini:%TEMP%/x.cfg"}, {}, "/tmp/t/x.cfg", false},
    {"UnsetVariableStays", {"/ini:%NOPE%/x.cfg"}, {}, "%NOPE%/x.cfg", false},
    {"PortableGivesProgramDir", {"/portable"}, {}, "/opt/tarvex/", true},
    {"IniAfterPortableWins", {"/portable", "/ini:a.cfg"}, {}, "a.cfg", true},
    {"IniBeforePortableStays", {"-i:a.cfg", "-PORT"}, {}, "a.cfg", true},
    // Options need their value form: a name alone is not lang or ini, and
    // portable takes no value.
    {"LangWithoutValue", {"/lang", "/lang:", "/ini"}, {}, {}, false},
    {"PortableWithValue", {"/portable:yes"}, {}, {}, false},
    {"EmptyNames", {"/", "-", "/:de"}, {}, {}, false},
    {"OtherArguments", {"file.svg", "/language:de", "--lang:de", "/x:1"}, {}, {}, false},
};

class StartOptionsTest : public testing::TestWithParam<OptionCase> {};

TEST_P(StartOptionsTest, Parses) {
  const OptionCase& c = GetParam();
  const TStartOptions options = ParseStartOptions(c.args, kProgram.Dir, Lookup({{"TEMP", "/tmp/t"}}));
  EXPECT_EQ(options.Lang, c.lang);
  EXPECT_EQ(options.IniPath, c.ini);
  EXPECT_EQ(options.Portable, c.portable);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartOptionsTest, testing::ValuesIn(kOptionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TakeStartOptionTest, HeadlessForms) {
  // Both value forms appear, "--lang de" as two arguments and "--ini=..." as one. The second --ini
  // replaces the first, and the closing "--lang=" has an empty value.
  const std::vector<std::string> args = {"--lang", "de", "--ini=%HOME%/c/", "src", "--portable",
                                         "--ini", "/x/y.cfg", "--language", "--lang="};
  TStartOptions options;
  std::string error;
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // The index goes in by reference: for "--lang" at 0 the call also takes "de" at 1 and moves i
    // there, so the loop's own step lands on 2. That is why "de" and "/x/y.cfg" never show up in
    // rest.
    if (!TakeStartOption(args, i, kProgram.Dir, options, error, Lookup({{"HOME", "/home/u"}}))) {
      rest.push_back(args[i]);
    }
  }
  // The failing "--lang=" at the end is still consumed, but it only sets the error; the earlier
  // value stays.
  EXPECT_EQ(options.Lang, "de");
  EXPECT_EQ(options.IniPath, "/x/y.cfg");
  EXPECT_TRUE(options.Portable);
  EXPECT_EQ(rest, (std::vector<std::string>{"src", "--language"}));
  EXPECT_EQ(error, "--lang needs a language code");

  // The path given before --portable stays the configuration path.
  const std::vector<std::string> iniFirst = {"--ini", "%HOME%/c/", "--portable"};
  TStartOptions second;
  for (std::size_t i = 0; i < iniFirst.size(); ++i) {
    EXPECT_TRUE(TakeStartOption(iniFirst, i, kProgram.Dir, second, error, Lookup({{"HOME", "/home/u"}})));
  }
  EXPECT_EQ(second.IniPath, "/home/u/c/");

  const std::vector<std::string> last = {"--ini"};
  std::size_t i = 0;
  // The message from the first loop is still in error, so it is emptied to show that the next call
  // sets its own.
  error.clear();
  // With nothing after --ini the call still returns true: the argument was recognised, and the
  // failure is told through error alone.
  EXPECT_TRUE(TakeStartOption(last, i, kProgram.Dir, second, error));
  EXPECT_EQ(error, "--ini needs a path");
}

TEST(ExpandEnvironmentTest, ReplacesSetNames) {
  const auto env = Lookup({{"A", "/a"}, {"B", "b"}, {"EMPTY", ""}});
  EXPECT_EQ(ExpandEnvironment("%A%/x", env), "/a/x");
  EXPECT_EQ(ExpandEnvironment("%A%%B%", env), "/ab");
  EXPECT_EQ(ExpandEnvironment("x%EMPTY%y", env), "xy");
  EXPECT_EQ(ExpandEnvironment("100%", env), "100%");
  // The text between the first two percent signs, " of ", is no set name, so the first sign stays
  // as text and the second is free to open %B%.
  EXPECT_EQ(ExpandEnvironment("50% of %B%", env), "50% of b");
  EXPECT_EQ(ExpandEnvironment("%%A%", env), "%/a");
  // X is not set, so "%X" is kept and its closing sign is tried again as an opening one, which
  // gives %B% and so "b".
  EXPECT_EQ(ExpandEnvironment("%X%B%", env), "%Xb");
}

struct ConfigCase {
  const char* name;
  std::optional<std::string> ini;
  bool portable;
  const char* expected;
};

// In portable mode the file name counts too, with its extension changed to .cfg, and a relative
// path starts at the program directory: "sub/x" gives /opt/tarvex/sub/x.cfg. Otherwise "sub/x.ini"
// is taken from the working directory and only its folder is used, while a bare "x.ini" names no
// folder and falls back to the default one.
const ConfigCase kConfigCases[] = {
    {"Default", {}, false, "/home/u/.config/Quorvane/tarvex.cfg"},
    {"Portable", "/opt/tarvex/", true, "/opt/tarvex/tarvex.cfg"},
    // Not portable: only the directory of the path counts.
    {"AbsoluteFile", "/tmp/t/x.cfg", false, "/tmp/t/tarvex.cfg"},
    {"AbsoluteFilePortable", "/tmp/t/x.ini", true, "/tmp/t/x.cfg"},
    {"Directory", "/tmp/t/", false, "/tmp/t/tarvex.cfg"},
    {"BareName", "x.ini", false, "/home/u/.config/Quorvane/tarvex.cfg"},
    {"RelativeFile", "sub/x.ini", false, "/work/sub/tarvex.cfg"},
    {"BareNamePortable", "x.ini", true, "/opt/tarvex/x.cfg"},
    {"RelativeFilePortable", "sub/x", true, "/opt/tarvex/sub/x.cfg"},
    {"RelativeDirectory", "sub/", false, "sub/tarvex.cfg"},
};

class ConfigFilePathTest : public testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigFilePathTest, FollowsTheRules) {
  TStartOptions options;
  options.IniPath = GetParam().ini;
  options.Portable = GetParam().portable;
  EXPECT_EQ(ConfigFilePath(options, kProgram, "/home/u/.config/Quorvane", "/work"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigFilePathTest, testing::ValuesIn(kConfigCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigFilePathTest, NoConfigurationFolderUsesProgramDir) {
  // An empty configuration folder stands for "none known", which is what DefaultConfigDir returns
  // when the lookup finds no variables.
  EXPECT_EQ(ConfigFilePath({}, kProgram, "", "/work"), "/opt/tarvex/tarvex.cfg");
  EXPECT_EQ(DefaultConfigDir(Lookup({})), "");
  EXPECT_EQ(DefaultConfigDir(Lookup({{"HOME", "/home/u"}})), "/home/u/.config/Quorvane");
}

struct ChooseCase {
  const char* name;
  std::optional<std::string> option;
  const char* configured;
  const char* user;
  const char* expected;
};

// The order is option, configured value, user's language, then English. An empty string at any
// stage passes the choice on, even an option that was given, and a language such as "he" ends at
// "en".
const ChooseCase kChooseCases[] = {
    {"OptionFirst", "DE", "fr", "sv", "de"},
    {"OptionWord", "english", "", "de", "en"},
    {"ConfiguredNext", {}, "fr", "de", "fr"},
    {"German", {}, "", "de", "de"},
    {"Hebrew", {}, "", "he", "en"},
    {"NorwegianBokmal", {}, "", "nb", "no"},
    {"NorwegianNynorsk", {}, "", "nn", "no"},
    {"Nothing", {}, "", "", "en"},
    {"EmptyOption", "", "", "ja", "ja"},
};

class ChooseLanguageTest : public testing::TestWithParam<ChooseCase> {};

TEST_P(ChooseLanguageTest, Chooses) {
  const ChooseCase& c = GetParam();
  EXPECT_EQ(ChooseLanguage(c.option, c.configured, c.user), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChooseLanguageTest, testing::ValuesIn(kChooseCases),
                         [](const auto& info) { return std::string(info.param.name); });

class StartupFilesTest : public testing::Test {
protected:
  void SetUp() override {
    // The directory carries the test's name, so tests of this fixture running in separate
    // processes do not disturb each other. Removing it first clears what an aborted run may have
    // left.
    fRoot = std::filesystem::path(TEST_BINARY_DIR) /
            ("startup-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(fRoot);
    std::filesystem::create_directories(fRoot / "home");
    std::filesystem::create_directories(fRoot / "prog");
  }
  void TearDown() override {
    SetLanguage("en");
    std::filesystem::remove_all(fRoot);
  }
  std::string Path(const std::string& relative) const { return (fRoot / relative).string(); }
  // Binary mode keeps the byte order mark and the \r\n endings as written. The temporary stream
  // closes at the end of the statement, so the file is complete before it is read.
  void Write(const std::string& relative, const std::string& text) {
    std::filesystem::create_directories((fRoot / relative).parent_path());
    std::ofstream(fRoot / relative, std::ios::binary) << text;
  }
  // Both variables are overwritten even if the caller set them, which keeps the tests away from
  // the real home directory. SetUp does not create "config"; StartCreatesNothing depends on that.
  TEnv Env(TEnv extra) const {
    extra["HOME"] = Path("home");
    extra["XDG_CONFIG_HOME"] = Path("config");
    return extra;
  }
  TProgramPlace Program() const { return {Path("prog") + "/", "tarvex"}; }
  std::filesystem::path fRoot;
};

TEST_F(StartupFilesTest, ReadsLangIdOfSectionLanguage) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Section, key and language word match in any letter case, with blanks around them ignored. The
  // first LangID inside [Language] wins, so the third case gives "pt", neither the "it" of another
  // section nor the later "es".
  const Case cases[] = {
      {"[Language]\nLangID=fr\n", "fr"},
      {"\xEF\xBB\xBF[language]\r\n  langid = French \r\n", "fr"},
      {"[Other]\nLangID=it\n[Language]\nKey=1\nLangID=pt\nLangID=es\n", "pt"},
      {"; a comment\n[Language]\n;LangID=fi\n", ""},
      {"LangID=fr\n", ""},
      {"[Language]\nLangID=\n", ""},
      {"[Language", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    Write("a.cfg", c.text);
    EXPECT_EQ(ReadConfiguredLanguage(Path("a.cfg")), c.expected) << c.text;
  }
  EXPECT_EQ(ReadConfiguredLanguage(Path("missing.cfg")), "");
  EXPECT_EQ(ReadConfiguredLanguage(Path("home")), "");
  // The entry at the front is valid, but the text is 21 bytes over the limit, and such a file is
  // ignored as a whole rather than read in part.
  Write("big.cfg", "[Language]\nLangID=fr\n" + std::string(kMaxConfigFileBytes, ' '));
  EXPECT_EQ(ReadConfiguredLanguage(Path("big.cfg")), "");
  // A FIFO is not opened, so the start does not wait for a writer.
  ASSERT_EQ(::mkfifo(Path("fifo.cfg").c_str(), 0600), 0);
  EXPECT_EQ(ReadConfiguredLanguage(Path("fifo.cfg")), "");
}

TEST_F(StartupFilesTest, LanguageFromOptionFileOrEnvironment) {
  // No file: the environment decides, German yes, Hebrew no.
  EXPECT_EQ(StartProgram({}, Program(), Lookup(Env({{"LANG", "de_DE.UTF-8"}}))).Language, "de");
  // The translation shows that the start switched the process-wide language and did not just
  // report it.
  EXPECT_EQ(Translate("Done"), "Fertig");
  EXPECT_EQ(StartProgram({}, Program(), Lookup(Env({{"LANG", "he_IL.UTF-8"}}))).Language, "en");
  EXPECT_EQ(Translate("Done"), "Done");

  Write("config/Quorvane/tarvex.cfg", "[Language]\nLangID=fr\n");
  const TStartup fromFile = StartProgram({}, Program(), Lookup(Env({{"LANG", "de_DE.UTF-8"}})));
  EXPECT_EQ(fromFile.ConfigFile, Path("config/Quorvane/tarvex.cfg"));
  EXPECT_EQ(fromFile.Language, "fr");
  EXPECT_EQ(Language(), "fr");

  const TStartOptions english = ParseStartOptions({"/lang:english"}, Program().Dir);
  // The French file written above is still there, so the option beats both the file and LANGUAGE.
  EXPECT_EQ(StartProgram(english, Program(), Lookup(Env({{"LANGUAGE", "de"}}))).Language, "en");
}

TEST_F(StartupFilesTest, PortableAndIniOptionsPickTheFile) {
  Write("prog/tarvex.cfg", "[Language]\nLangID=sv\n");
  Write("tmp/tarvex.cfg", "[Language]\nLangID=it\n");
  // Each file names a different language, so the result tells which one was read; "da" would mean
  // that x.cfg itself had been opened.
  Write("tmp/x.cfg", "[Language]\nLangID=da\n");
  const auto env = Lookup(Env({{"TEMP", Path("tmp")}}));

  const TStartup portable = StartProgram(ParseStartOptions({"/portable"}, Program().Dir, env), Program(), env);
  EXPECT_EQ(portable.ConfigFile, Path("prog") + "/tarvex.cfg");
  EXPECT_EQ(portable.Language, "sv");
  // Settings stay in the configuration folder in portable mode.
  EXPECT_EQ(MakeAppPath(Program(), env), Path("config/Quorvane") + "/");

  // Not portable: the default file name in the given directory.
  const TStartup ini = StartProgram(ParseStartOptions({"/ini:%TEMP%/x.cfg"}, Program().Dir, env), Program(), env);
  EXPECT_EQ(ini.ConfigFile, Path("tmp/tarvex.cfg"));
  EXPECT_EQ(ini.Language, "it");
}

TEST_F(StartupFilesTest, StartCreatesNothing) {
  StartProgram({}, Program(), Lookup(Env({})));
  EXPECT_FALSE(std::filesystem::exists(fRoot / "config"));
}

TEST_F(StartupFilesTest, AppPathDefPathAndIniName) {
  const auto env = Lookup(Env({}));
  // Unlike StartProgram, this call creates the configuration folder, as the directory check below
  // shows.
  const std::string appPath = MakeAppPath(Program(), env);
  EXPECT_EQ(appPath, Path("config/Quorvane") + "/");
  EXPECT_TRUE(std::filesystem::is_directory(appPath));
  EXPECT_EQ(IniName(appPath, "tarvex"), appPath + "tarvex.ini");
  EXPECT_EQ(DefPath(env), Path("home") + "/");

  // A file where the configuration folder should be: the program directory.
  Write("blocked/config", "");
  // Env() would replace XDG_CONFIG_HOME, so the lookup is built directly. No folder can be created
  // beneath a regular file, which forces the fallback.
  const auto blocked = Lookup({{"XDG_CONFIG_HOME", Path("blocked/config")}});
  EXPECT_EQ(MakeAppPath(Program(), blocked), Program().Dir);
}

TEST_F(StartupFilesTest, WindowCommandLine) {
  const char* const argv[] = {"prog", "file.svg", "-L:DE", nullptr};
  // No lookup is passed here, so the test gives a language option, which outranks whatever the
  // machine's environment holds.
  const TStartup startup = StartFromCommandLine(3, argv);
  EXPECT_EQ(startup.Language, "de");
  EXPECT_EQ(Language(), "de");
  // The name comes from the running executable, not from the "prog" in argv[0].
  EXPECT_EQ(startup.Program.BaseName, "apps_tests");
  const char* const none[] = {nullptr};
  // With no arguments the language may depend on the machine, so only Portable is checked.
  EXPECT_FALSE(StartFromCommandLine(0, none).Portable);
}

TEST(CurrentProgramPlaceTest, IsThisTestProgram) {
  const TProgramPlace place = CurrentProgramPlace();
  EXPECT_EQ(place.BaseName, "apps_tests");
  EXPECT_EQ(place.Dir.back(), '/');
  EXPECT_TRUE(std::filesystem::exists(place.Dir + place.BaseName));
}

}  // namespace
}  // namespace apps
