#include "apps/Translate.h"

#include <gtest/gtest.h>

#include "apps/Texts.h"

namespace apps {
namespace {

class TranslateTest : public testing::Test {
protected:
  void TearDown() override { SetLanguage("en"); }
};

TEST_F(TranslateTest, GermanCatalogsByDomain) {
  SetLanguage("DE");
  EXPECT_EQ(Language(), "de");
  EXPECT_EQ(Translate("Done"), "Fertig");
  EXPECT_EQ(Translate("dialogs", "Cancel"), "Abbrechen");
  EXPECT_EQ(Translate("dialogs", "Directory not found:\r\n%s!"),
            "Verzeichnis nicht gefunden:\r\n%s!");
  // A named domain is searched alone.
  EXPECT_EQ(Translate("dialogs", "Done"), "Done");
  EXPECT_EQ(Translate("nodomain", "Done"), "Done");
  // No entry: the text as written.
  EXPECT_EQ(Translate("Not in any catalog"), "Not in any catalog");
  EXPECT_EQ(Translate(""), "");
  EXPECT_EQ(SafeFormat(Translate("%u png images were created"), {std::uint64_t{3}}),
            "3 PNG-Bilder wurden erstellt");
}

TEST_F(TranslateTest, OtherLanguagesShowEnglish) {
  for (const char* code : {"en", "fr", "x", ""}) {
    SetLanguage(code);
    EXPECT_EQ(Translate("Done"), "Done") << code;
    EXPECT_EQ(Translate("dialogs", "Cancel"), "Cancel") << code;
  }
}

TEST_F(TranslateTest, ResourceDomainsAfterTheDefault) {
  SetLanguage("de");
  AddResourceDomain("units");
  AddResourceDomain("units");
  // The engine's messages arrive as runtime texts and are found in "units".
  EXPECT_EQ(Translate(std::string("Raster32 error: the image is too large.")),
            "Raster32-Fehler: Das Bild ist zu groß.");
  // The default domain comes first ("Error" is also a message-box caption in "runtime").
  AddResourceDomain("runtime");
  EXPECT_EQ(Translate("Error"), "Fehler");
  EXPECT_EQ(Translate("Information"), "Information");
}

TEST_F(TranslateTest, ToolkitTextsNeedTheirContext) {
  EXPECT_EQ(FindTranslation("de", "runtime", "QPlatformTheme", "Cancel"), "Abbrechen");
  EXPECT_EQ(FindTranslation("de", "runtime", "QPlatformTheme", "&Yes"), "&Ja");
  EXPECT_EQ(FindTranslation("de", "runtime", "QMessageBox", "Cancel"), std::nullopt);
  EXPECT_EQ(FindTranslation("de", "runtime", "", "Cancel"), std::nullopt);
  EXPECT_EQ(FindTranslation("fr", "runtime", "QPlatformTheme", "Cancel"), std::nullopt);
}

}  // namespace
}  // namespace apps
