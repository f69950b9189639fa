/*
 * Checks which source answers for a Qt text: the carried catalog first, then Qt's own translation,
 * then the untranslated source text. The tests with an application go through
 * QCoreApplication::translate and so cover the order of installation; the other one calls the
 * translator directly.
 */
#include "apps/ui/CatalogTranslator.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "apps/Translate.h"

namespace apps::ui {
namespace {

class CatalogTranslatorTest : public testing::Test {
protected:
  // The language is global to the process and would otherwise leak into the next test.
  void TearDown() override { SetLanguage("en"); }
  // QCoreApplication keeps referring to argc and argv, so they live in the fixture, which outlasts
  // the `app` of a test.
  int fArgc = 1;
  char fName[32] = "apps_ui_translator_tests";
  char* fArgv[2] = {fName, nullptr};
};

TEST_F(CatalogTranslatorTest, GermanFromOurCatalogThenQtsOwn) {
  QCoreApplication app(fArgc, fArgv);
  // Must precede the installation, which looks at the current language just once.
  SetLanguage("de");
  const TToolkitTranslators installed = InstallToolkitTranslators(app);
  ASSERT_TRUE(installed.Catalog);
  ASSERT_TRUE(installed.Qt) << "Qt's German translation (qt6-translations-l10n) is missing";
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("Abbrechen"));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QString::fromUtf8("&Ja"));
  // Not in our catalog: Qt's own German.
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), QString::fromUtf8("Speichern unter"));
  // In no catalog: the source text.
  EXPECT_EQ(QCoreApplication::translate("QNoSuchContext", "Cancel"), QString::fromUtf8("Cancel"));
}

TEST_F(CatalogTranslatorTest, OnlyWithTheContext) {
  SetLanguage("de");
  const TCatalogTranslator translator;
  // An entry equal to its source text still counts as found and is not empty.
  EXPECT_EQ(translator.translate("QPlatformTheme", "OK"), QString::fromUtf8("OK"));
  EXPECT_TRUE(translator.translate("QMessageBox", "Cancel").isEmpty());
  EXPECT_TRUE(translator.translate("", "Cancel").isEmpty());
  EXPECT_TRUE(translator.translate(nullptr, "Cancel").isEmpty());
  EXPECT_FALSE(translator.isEmpty());
}

TEST_F(CatalogTranslatorTest, EnglishInstallsNothing) {
  QCoreApplication app(fArgc, fArgv);
  SetLanguage("en");
  const TToolkitTranslators installed = InstallToolkitTranslators(app);
  EXPECT_FALSE(installed.Catalog);
  EXPECT_FALSE(installed.Qt);
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("Cancel"));
}

}  // namespace
}  // namespace apps::ui
