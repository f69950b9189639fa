/*
 * Operates the converter window as a user would, finding widgets by object name, and checks the
 * list, log, status bar and settings file. Each test prepares its folder and settings first and
 * opens the window afterwards, because the settings are read at creation. Conversions run in this
 * process, so the engine is initialised once for the suite.
 */
#include "TarvexWindow.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QToolButton>
#include <engine/svg/EngineStartup.h>
#include <memory>

#include "GuiTest.h"
#include "apps/IniFile.h"
#include "apps/ui/FileListView.h"
#include "apps/ui/HistoryBox.h"
#include "apps/ui/ShellDirDialog.h"

namespace tarvex {
namespace {

using apps::ui::testing_support::TLogPaintWatcher;
using apps::ui::testing_support::WhenModal;

class TarvexWindowTest : public apps::ui::testing_support::TWindowTest {
protected:
  static void SetUpTestSuite() { engine::svg::InitEngine(); }
  void SetUp() override { PrepareWindowTest(QStringLiteral("tarvex"), QStringLiteral("art")); }
  void WriteSvgs(int count) { apps::ui::testing_support::WriteSvgFiles(fSource, count); }
  // The caller owns the window, so a test decides when it is destroyed and its settings are
  // written.
  std::unique_ptr<TTarvexWindow> OpenWindow() {
    auto window = std::make_unique<TTarvexWindow>(fContext);
    window->show();
    return window;
  }
};

TEST_F(TarvexWindowTest, ConvertsABatchAndShowsEachLineAsItsFileIsDone) {
  constexpr int kFiles = 200;
  WriteSvgs(kFiles);
  WriteSettings("[Config]\nLastDir=" + fSource.toStdString() + "\nScale=50\n");
  auto window = OpenWindow();
  auto* list = Child<apps::ui::TFileListView>(window.get(), "ShellListView");
  ASSERT_EQ(list->Count(), kFiles);
  // With nothing chosen yet, the first file alone is selected, hence "1 image of 200" below.
  EXPECT_EQ(list->SelectedNames(), QStringList{QStringLiteral("a000.svg")});
  EXPECT_TRUE(Child<QRadioButton>(window.get(), "rbScale50")->isChecked());
  EXPECT_EQ(window->StatusBarText(), QStringLiteral("1 image of 200 selected"));

  Child<QPushButton>(window.get(), "bbDeselectAll")->click();
  EXPECT_EQ(window->StatusBarText(), QStringLiteral("200 matching images"));
  Child<QPushButton>(window.get(), "bbSelectAll")->click();
  EXPECT_EQ(window->StatusBarText(), QStringLiteral("200 images of 200 selected"));

  auto* log = Child<QPlainTextEdit>(window.get(), "meStatus");
  // Expects 202 lines: one per file and two closing ones. The watcher has to exist before the
  // click, since click() returns only when the batch is over and the log is read straight after
  // it.
  TLogPaintWatcher watcher(log, kFiles + 2);
  Child<QPushButton>(window.get(), "bbConvert")->click();

  const QStringList lines = log->toPlainText().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), kFiles + 2);
  EXPECT_EQ(lines[0], QStringLiteral("Converting: a000.svg -> png/a000.png -> Done"));
  EXPECT_EQ(lines[kFiles], QStringLiteral(" => 200 png images were created"));
  EXPECT_EQ(lines[kFiles + 1], QStringLiteral(" => Done"));
  EXPECT_GT(watcher.PartialPaints(), 0) << "the log was not repainted during the batch";
  EXPECT_TRUE(QFile::exists(fSource + QStringLiteral("/png/a199.png")));
  // An override cursor set for the batch must be gone again by now.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(TarvexWindowTest, SettingsAreReadAtCreationAndWrittenAtDestruction) {
  WriteSvgs(2);
  WriteSettings("[Language]\nLangID=de\n[Config]\nScale=33\nLastDest=out\n"
                "[ImageDirs]\nHistory0=/gone\nHistory1=\nHistory2=" + fSource.toStdString() + "\n");
  {
    auto window = OpenWindow();
    EXPECT_TRUE(Child<QRadioButton>(window.get(), "rbScale100")->isChecked());  // 33 is no scale
    auto* source = Child<apps::ui::THistoryBox>(window.get(), "edtImgDir");
    // LastDir defaults to the documents folder, which goes on top at show time.
    ASSERT_EQ(source->count(), 3);
    // The blank History1 leaves no entry, so History2 sits at index 2, behind the documents folder
    // and /gone.
    EXPECT_EQ(source->itemText(1), QStringLiteral("/gone"));
    EXPECT_EQ(source->itemText(2), fSource);
    source->setCurrentIndex(2);
    // setCurrentIndex does not emit textActivated, which Qt reserves for user choices, so the
    // signal is sent by hand. The window reacts by moving the entry to the top and listing that
    // folder.
    emit source->textActivated(fSource);  // the user picks the third entry
    EXPECT_EQ(source->itemText(0), fSource);
    EXPECT_EQ(Child<apps::ui::TFileListView>(window.get(), "ShellListView")->Count(), 2);
    // Clicks near the left edge, on the radio's indicator. The default point is the widget's
    // centre, which can miss the clickable part when the layout makes the button wider than its
    // label.
    QTest::mouseClick(Child<QRadioButton>(window.get(), "rbScale200"), Qt::LeftButton,
                      Qt::NoModifier, QPoint(5, 5));
    // Nothing is written while the window is open.
    EXPECT_EQ(ReadSettings().ReadInteger("Config", "Scale", 0), 33);
  }
  // The inner scope has closed and destroyed the window, so the file now holds its final state.
  // LangID, which the test never touched, must survive the rewrite.
  const apps::TIniFile ini = ReadSettings();
  EXPECT_EQ(ini.ReadString("Language", "LangID", ""), "de");
  EXPECT_EQ(ini.ReadInteger("Config", "Scale", 0), 200);
  EXPECT_EQ(ini.ReadString("Config", "LastDir", ""), fSource.toStdString());
  EXPECT_EQ(ini.ReadString("Config", "LastDest", ""), "out");
  EXPECT_EQ(ini.ReadString("ImageDirs", "History0", ""), fSource.toStdString());
  EXPECT_EQ(ini.ReadString("PngDirs", "History0", ""), "out");
  // The position depends on the desktop, so only its presence is checked.
  EXPECT_TRUE(ini.Read("Config", "Top").has_value());
}

TEST_F(TarvexWindowTest, DestinationInsideTheSourceIsKeptRelative) {
  QDir().mkpath(fSource + QStringLiteral("/png"));
  WriteSettings("[Config]\nLastDir=" + fSource.toStdString() + "\n");
  auto window = OpenWindow();
  auto* dest = Child<apps::ui::THistoryBox>(window.get(), "edtPngDir");
  QString start;
  // Must be arranged before the button is clicked: the modal dialog blocks that click until this
  // handler presses btnOk. The starting path is noted before the handler types another one.
  WhenModal<apps::ui::TShellDirDialog>([&](apps::ui::TShellDirDialog* d) {
    start = d->SelectedPath();
    auto* box = d->findChild<apps::ui::THistoryBox*>(QStringLiteral("cbxSelectedDir"));
    box->lineEdit()->setText(fSource + QStringLiteral("/png"));
    d->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
  });
  dest->SetText(QStringLiteral("gone"));  // does not exist: the chooser opens at the source
  Child<QToolButton>(window.get(), "btnDestDir")->click();
  EXPECT_EQ(start, fSource);
  // The chooser returned the full path; the part up to the source folder is stripped, both in the
  // text and in the history.
  EXPECT_EQ(dest->Text(), QStringLiteral("png"));
  EXPECT_EQ(dest->itemText(0), QStringLiteral("png"));
}

}  // namespace
}  // namespace tarvex
