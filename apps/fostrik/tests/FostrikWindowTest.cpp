/*
 * Operates the converter window through its child widgets, with settings written before it opens
 * and the real save dialog replaced by a function. One test follows a selection of PNG files into
 * the finished icon; the other follows the pairs of source and destination directories from the
 * settings file through the window and back.
 */
#include "FostrikWindow.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <engine/raster/Raster32.h>
#include <memory>

#include "GuiTest.h"
#include "apps/IniFile.h"
#include "apps/ui/FileListView.h"
#include "apps/ui/HistoryBox.h"
#include "apps/ui/ShellDirDialog.h"

namespace fostrik {
namespace {

using apps::ui::testing_support::WhenModal;

class FostrikWindowTest : public apps::ui::testing_support::TWindowTest {
protected:
  // Once for the whole suite, before the first window is created.
  static void SetUpTestSuite() { engine::raster::InitRasterCore(); }
  void SetUp() override {
    PrepareWindowTest(QStringLiteral("fostrik"), QStringLiteral("png"));
    fOther = fTemp.path() + QStringLiteral("/icons");
    QDir().mkpath(fOther);
    // Neither sorted nor uniform in case, so the tests notice if the list does not sort or its
    // mask misses c.PNG.
    for (const char* name : {"b.png", "a.png", "c.PNG"}) {
      QImage image(2, 2, QImage::Format_ARGB32);
      image.fill(Qt::transparent);
      image.setPixel(0, 0, qRgba(255, 0, 0, 255));
      ASSERT_TRUE(image.save(fSource + QLatin1Char('/') + QLatin1String(name), "PNG"));
    }
  }
  std::unique_ptr<TFostrikWindow> OpenWindow() {
    auto window = std::make_unique<TFostrikWindow>(fContext);
    // Stands in for the save dialog: records what the window proposes and returns fAnswer, where
    // an empty string means cancelled.
    window->SetAskFileName([this](QWidget*, const QString& dir, const QString& proposed) {
      fAskedDir = dir;
      fProposed = proposed;
      return fAnswer;
    });
    window->show();
    return window;
  }

  QString fOther;
  QString fAskedDir, fProposed, fAnswer;
};

TEST_F(FostrikWindowTest, CreatesOneIconFromTheSelectionInListOrder) {
  WriteSettings("[Config]\nLastDir=" + fSource.toStdString() + "\n");
  auto window = OpenWindow();
  auto* list = Child<apps::ui::TFileListView>(window.get(), "ShellListView");
  ASSERT_EQ(list->Count(), 3);  // the mask ignores letter case
  EXPECT_TRUE(Child<QRadioButton>(window.get(), "rbSourceDir")->isChecked());
  EXPECT_FALSE(Child<QWidget>(window.get(), "cbDestDir")->isEnabled());
  // The rows are a.png, b.png, c.PNG. Choosing b before a means that the proposed name "a" below
  // can come only from list order, not from the order of selection.
  list->SelectRow(1);  // b.png, then a.png added
  list->selectionModel()->select(list->model()->index(0, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
  EXPECT_EQ(window->StatusBarText(), QStringLiteral("2 images of 3 selected"));

  fAnswer = fSource + QStringLiteral("/a.ico");
  Child<QPushButton>(window.get(), "bbConvert")->click();
  EXPECT_EQ(fAskedDir, fSource);
  EXPECT_EQ(fProposed, QStringLiteral("a"));
  EXPECT_EQ(window->StatusBarText(), QStringLiteral("Icon \"%1\" was created").arg(fAnswer));
  QFile icon(fAnswer);
  ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
  const QByteArray bytes = icon.readAll();
  ASSERT_GE(bytes.size(), 6);
  // An icon file starts with a 6-byte header whose last two bytes, low byte first, hold the number
  // of images; byte 4 is therefore 2 here.
  EXPECT_EQ(static_cast<int>(bytes[4]), 2);  // two entries

  // A cancelled save dialog does nothing; no selection gives the error box.
  fAnswer.clear();
  Child<QPushButton>(window.get(), "bbConvert")->click();
  // The earlier success text must be gone, or it would seem to belong to the cancelled attempt.
  EXPECT_EQ(window->StatusBarText(), QString());
  list->DeselectAll();
  QString message;
  WhenModal<QMessageBox>([&](QMessageBox* box) {
    message = box->text();
    box->accept();
  });
  Child<QPushButton>(window.get(), "bbConvert")->click();
  EXPECT_EQ(message, QStringLiteral("No PNG imaged selected"));
}

TEST_F(FostrikWindowTest, EachSourceRemembersItsDestination) {
  const std::string src = fSource.toStdString(), other = fOther.toStdString();
  // fOther is stored first and has no destination; fSource is second and has fOther. LastDir names
  // the second, so the window has to reorder them.
  WriteSettings("[Config]\nLastDir=" + src + "\n[ImageDirs]\nSrc00=" + other + "\nSrc01=" + src +
                "\nDest01=" + other + "\n");
  {
    // The window lives in an inner scope so that it is destroyed, with its settings written,
    // before the file is read below.
    auto window = OpenWindow();
    auto* sourceBox = Child<apps::ui::THistoryBox>(window.get(), "cbImgDir");
    auto* dest = Child<apps::ui::THistoryBox>(window.get(), "cbDestDir");
    ASSERT_EQ(sourceBox->Text(), fSource);  // LastDir moved to the top with its destination
    EXPECT_TRUE(Child<QRadioButton>(window.get(), "rbOtherDir")->isChecked());
    EXPECT_TRUE(dest->isEnabled());
    EXPECT_EQ(dest->Text(), fOther);

    // Emitting the signal acts like a user picking row 1, which is fOther after the reordering.
    emit sourceBox->activated(1);  // the other entry: next to its PNG images
    EXPECT_TRUE(Child<QRadioButton>(window.get(), "rbSourceDir")->isChecked());
    EXPECT_EQ(dest->Text(), QString());
    EXPECT_FALSE(dest->isEnabled());

    // With an empty destination, "Select other directory" opens the chooser.
    WhenModal<apps::ui::TShellDirDialog>([&](apps::ui::TShellDirDialog* d) {
      // Choosing fSource as the destination gives fOther a pair of its own, expected as Src01 and
      // Dest01 at the end.
      d->findChild<apps::ui::THistoryBox*>(QStringLiteral("cbxSelectedDir"))->lineEdit()->setText(fSource);
      d->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    Child<QRadioButton>(window.get(), "rbOtherDir")->click();
    EXPECT_EQ(dest->Text(), fSource);
    EXPECT_TRUE(dest->isEnabled());
  }
  apps::TIniFile ini;
  ini.Load(fContext.IniName.toStdString());
  // Picking fOther did not move it up: fSource stays at Src00 with its destination, while LastDir
  // alone records that fOther was the last source used.
  EXPECT_EQ(ini.ReadString("ImageDirs", "Src00", ""), src);
  EXPECT_EQ(ini.ReadString("ImageDirs", "Dest00", ""), other);
  EXPECT_EQ(ini.ReadString("ImageDirs", "Src01", ""), other);
  EXPECT_EQ(ini.ReadString("ImageDirs", "Dest01", ""), src);
  EXPECT_EQ(ini.ReadString("Destination", "History0", ""), src);
  EXPECT_EQ(ini.ReadString("Config", "LastDir", ""), other);
}

}  // namespace
}  // namespace fostrik
