/*
 * Runs the directory chooser as a real modal dialog over a temporary tree that starts with art/png
 * and other. A test first hands WhenModal a callback, then calls Execute; the callback works the
 * dialog's widgets and closes it, and what it copied into captured locals is checked once Execute
 * has returned. Execute's last argument goes in as the start directory and comes out as the chosen
 * one. Dialogs opened from within the chooser get their own callback, armed inside the outer one
 * before the click or menu action that opens them.
 */
#include "apps/ui/ShellDirDialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "GuiTest.h"
#include "apps/IniFile.h"
#include "apps/ui/HistoryBox.h"

namespace apps::ui {
namespace {

using testing_support::WhenModal;

// ASSERT_TRUE in a void helper leaves only this helper: a failed open is recorded as a failure,
// but the calling test runs on.
void MakeFile(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("x");
}

class ShellDirDialogTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(fTemp.isValid());
    fRoot = fTemp.path();
    // mkpath creates missing parents too, so this one call yields both art and art/png.
    ASSERT_TRUE(QDir(fRoot).mkpath(QStringLiteral("art/png")));
    ASSERT_TRUE(QDir(fRoot).mkpath(QStringLiteral("other")));
  }
  QString Path(const QString& relative) const { return fRoot + QLatin1Char('/') + relative; }
  // Looked up by type and object name, so renaming a widget in the dialog means changing the names
  // here as well.
  static THistoryBox* Box(QDialog* d) { return d->findChild<THistoryBox*>(QStringLiteral("cbxSelectedDir")); }
  static QPushButton* Ok(QDialog* d) { return d->findChild<QPushButton*>(QStringLiteral("btnOk")); }

  // Declared before fDialog and therefore destroyed after it: the folders vanish only when the
  // dialog is gone.
  QTemporaryDir fTemp;
  QString fRoot;
  TShellDirDialog fDialog;
};

TEST_F(ShellDirDialogTest, ChoosingTwiceKeepsOneHistoryEntry) {
  // Both rounds use the same fDialog, so its history carries over and the second choice meets the
  // entry left by the first.
  for (int round = 0; round < 2; ++round) {
    QString seen, space;
    WhenModal<TShellDirDialog>([&](TShellDirDialog* d) {
      seen = Box(d)->Text();
      space = d->findChild<QLabel*>(QStringLiteral("laVolHint"))->text();
      EXPECT_TRUE(Ok(d)->isEnabled());
      Ok(d)->click();
    });
    // Set anew in each round, since Execute replaces it: "art" goes in, "art/" comes out. The box
    // and the history hold the path without the closing slash.
    QString dir = Path(QStringLiteral("art"));
    ASSERT_TRUE(fDialog.Execute(QStringLiteral("Pick"), true, true, false, QString(), dir));
    EXPECT_EQ(seen, Path(QStringLiteral("art")));
    EXPECT_EQ(dir, Path(QStringLiteral("art/")));
    EXPECT_TRUE(space.contains(QStringLiteral(" free of "))) << space.toStdString();
  }
  ASSERT_EQ(fDialog.History().Count(), 1u);
  EXPECT_EQ(fDialog.History().Items()[0], Path(QStringLiteral("art")).toStdString());
}

TEST_F(ShellDirDialogTest, TypedMissingPathDisablesOkButEnterTakesIt) {
  const QString missing = Path(QStringLiteral("art/nothing"));
  WhenModal<TShellDirDialog>([&](TShellDirDialog* d) {
    QLineEdit* edit = Box(d)->lineEdit();
    // The box opens with the start directory; without clearing it the typed text would be mixed
    // into that path.
    edit->clear();
    // Typed key by key, the text passes through existing folders such as art before it ends at a
    // missing one, so the check below shows that the button follows the latest text.
    QTest::keyClicks(edit, missing);
    EXPECT_FALSE(Ok(d)->isEnabled());
    QTest::keyClick(edit, Qt::Key_Return);
  });
  QString dir = Path(QStringLiteral("other"));
  ASSERT_TRUE(fDialog.Execute(QStringLiteral("Pick"), true, true, false, QString(), dir));
  EXPECT_EQ(dir, missing + QLatin1Char('/'));
  EXPECT_EQ(fDialog.History().Count(), 0u);  // Enter does not add to the history
}

TEST_F(ShellDirDialogTest, DeletedStartDirectoryOpensTheDocumentsFolder) {
  QString seen;
  WhenModal<TShellDirDialog>([&](TShellDirDialog* d) {
    seen = Box(d)->Text();
    d->reject();
  });
  // The root above "gone" does exist, yet the dialog is expected to open the documents folder and
  // not the nearest existing parent.
  QString dir = Path(QStringLiteral("gone/deeper"));
  EXPECT_FALSE(fDialog.Execute(QStringLiteral("Pick"), true, true, false, QString(), dir));
  EXPECT_EQ(dir, Path(QStringLiteral("gone/deeper")));  // unchanged when cancelled
  // writableLocation names a folder whether or not it exists; on a machine without one the home
  // directory is expected instead.
  QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!QFileInfo(documents).isDir()) documents = QDir::homePath();
  EXPECT_EQ(seen, QDir::cleanPath(documents));
}

TEST_F(ShellDirDialogTest, CreatesFolderWithParentsAndSelectsIt) {
  WhenModal<TShellDirDialog>([&](TShellDirDialog* d) {
    WhenModal<QInputDialog>([&](QInputDialog* input) {
      EXPECT_EQ(input->windowTitle(), Path(QStringLiteral("art")));
      // Two levels in one name, relative to the selected art: both "new" and "new/sub" have to be
      // created.
      input->setTextValue(QStringLiteral("new/sub"));
      input->accept();
      // The zero timer lets the input dialog finish first, so the folder can be created before the
      // tree is examined. `d` is copied because it is a parameter of the outer callback, which may
      // have returned when the timer fires.
      QTimer::singleShot(0, [&, d] {
        // The tree reads the new folder in the background.
        (void)QTest::qWaitFor([&] { return d->SelectedPath() == Path(QStringLiteral("art/new/sub")); });
        // The result of the wait is dropped; a timeout shows up here, together with the path that
        // was really selected.
        EXPECT_EQ(d->SelectedPath(), Path(QStringLiteral("art/new/sub")));
        EXPECT_EQ(Box(d)->Text(), Path(QStringLiteral("art/new/sub")));
        Ok(d)->click();
      });
    }, d);
    d->findChild<QToolButton*>(QStringLiteral("spbNew"))->click();
  });
  QString dir = Path(QStringLiteral("art"));
  ASSERT_TRUE(fDialog.Execute(QStringLiteral("Pick"), true, true, false, QString(), dir));
  EXPECT_EQ(dir, Path(QStringLiteral("art/new/sub/")));
  EXPECT_TRUE(QFileInfo(Path(QStringLiteral("art/new/sub"))).isDir());
}

TEST_F(ShellDirDialogTest, StateKeptInASettingsSection) {
  const QString ini = Path(QStringLiteral("dialog.ini"));
  {
    // The inner scope closes the file, and so flushes it, before LoadFromIni reads it.
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The foreign section [Other] is there to prove that saving the dialog's state leaves the rest
    // of the file alone.
    file.write(("[Other]\nx=1\n[DirDialog]\nHistory0=" + Path(QStringLiteral("other")).toStdString() +
                "\nFileview=1\nTop=0\n").c_str());
  }
  TShellDirDialog dialog;
  dialog.LoadFromIni(ini, QStringLiteral("DirDialog"));
  ASSERT_EQ(dialog.History().Count(), 1u);
  bool filesShown = false;
  WhenModal<TShellDirDialog>([&](TShellDirDialog* d) {
    // isHidden reports the widget's own state, independent of whether its parent window is on
    // screen yet.
    filesShown = !d->findChild<QWidget*>(QStringLiteral("lvFiles"))->isHidden();
    Ok(d)->click();
  });
  QString dir = Path(QStringLiteral("art"));
  ASSERT_TRUE(dialog.Execute(QStringLiteral("Pick"), true, true, false, QString(), dir));
  EXPECT_TRUE(filesShown);

  // Read back while `dialog` still exists, so the state must have been saved by the time Execute
  // returned and not on destruction.
  apps::TIniFile saved;
  saved.Load(ini.toStdString());
  // Newest first: the accepted art takes History0 and pushes the loaded other down to History1.
  EXPECT_EQ(saved.ReadString("DirDialog", "History0", ""), Path(QStringLiteral("art")).toStdString());
  EXPECT_EQ(saved.ReadString("DirDialog", "History1", ""), Path(QStringLiteral("other")).toStdString());
  EXPECT_EQ(saved.ReadInteger("DirDialog", "Fileview", 0), 1);
  // Only its presence is checked; the file written above had no DirWidth, so the dialog must have
  // added it.
  EXPECT_TRUE(saved.Read("DirDialog", "DirWidth").has_value());
  EXPECT_EQ(saved.ReadString("Other", "x", ""), "1");
}

// What the user saw while deleting a folder through the tree's pop-up menu.
struct TDeleteRun {
  QString Question;       // the selection dialog's text
  bool FocusOnCancel = false;
  QString Report;         // the message box after the deletion
  QString SelectedAfter;  // the tree's selection while the report shows
};

// Opens the chooser at `dir`, deletes the selected folder with the answer
// `answer` (0 definitely, 1 to the trash) and cancels the chooser.
TDeleteRun DeleteThroughMenu(TShellDirDialog& dialog, const QString& dir, int answer) {
  TDeleteRun run;
  // Three dialogs are nested here: the chooser, the selection dialog and the report. Each callback
  // arms the next one before it triggers the step that opens it.
  WhenModal<TShellDirDialog>([&](TShellDirDialog* d) {
    WhenModal<QDialog>([&, d](QDialog* select) {
      run.Question = select->findChild<QLabel*>(QStringLiteral("laCaption"))->text();
      // Read before the click below, which would move on from the dialog's initial focus.
      run.FocusOnCancel =
          select->focusWidget() == select->findChild<QPushButton*>(QStringLiteral("btnSelect2"));
      WhenModal<QMessageBox>([&, d](QMessageBox* box) {
        run.Report = box->text();
        run.SelectedAfter = d->SelectedPath();
        box->accept();
        // Deferred so that the report and the selection dialog can unwind before the chooser
        // closes. With `d` as context object the timer is dropped if the chooser is already gone.
        QTimer::singleShot(0, d, [d] { d->reject(); });
      }, select);
      // The answer is part of the button's name: 0 clicks btnSelect0, 1 clicks btnSelect1.
      select->findChild<QPushButton*>(QStringLiteral("btnSelect%1").arg(answer))->click();
    }, d);
    d->findChild<QMenu*>(QStringLiteral("pmTree"))
        ->findChild<QAction*>(QStringLiteral("miDelete"))
        ->trigger();
  });
  // Execute writes to its last argument, hence a copy of the const `dir`.
  QString start = dir;
  EXPECT_FALSE(dialog.Execute(QStringLiteral("Pick"), true, true, false, QString(), start));
  return run;
}

TEST_F(ShellDirDialogTest, DeletesDefinitelyAndReportsTheCounts) {
  const QString top = Path(QStringLiteral("art/tree"));
  ASSERT_TRUE(QDir().mkpath(top + QStringLiteral("/one")));
  ASSERT_TRUE(QDir().mkpath(top + QStringLiteral("/two")));
  // The expected report counts the top folder itself: tree, one and two make 3 directories; a, b,
  // c, d and e make 5 files.
  for (const char* file : {"a", "b", "one/c", "two/d", "two/e"}) MakeFile(top + QLatin1Char('/') + QLatin1String(file));

  const TDeleteRun run = DeleteThroughMenu(fDialog, top, 0);
  EXPECT_EQ(run.Question, QStringLiteral("Delete \"%1\"").arg(top));
  EXPECT_TRUE(run.FocusOnCancel);
  EXPECT_EQ(run.Report, QStringLiteral("3 directories with 5 files deleted!"));
  EXPECT_EQ(run.SelectedAfter, Path(QStringLiteral("art")));  // moved one folder up first
  EXPECT_FALSE(QFileInfo::exists(top));
}

TEST_F(ShellDirDialogTest, DeletesToTheTrashWithARestoreRecord) {
  const QString data = Path(QStringLiteral("xdg-data"));
  const QByteArray oldData = qgetenv("XDG_DATA_HOME");
  // Points the trash into the temporary tree, so the test does not touch the user's own.
  qputenv("XDG_DATA_HOME", data.toUtf8());
  const QString top = Path(QStringLiteral("art/png"));
  MakeFile(top + QStringLiteral("/logo.png"));

  const TDeleteRun run = DeleteThroughMenu(fDialog, top, 1);
  // Put back before the checks, because a failing ASSERT_TRUE below leaves the test at once.
  qputenv("XDG_DATA_HOME", oldData);
  EXPECT_EQ(run.Report, QStringLiteral("%1 moved to Recycle Bin!").arg(top));
  EXPECT_FALSE(QFileInfo::exists(top));
  // The trash keeps the folder under files and its record under info, both named after the last
  // path component, png.
  EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("/Trash/files/png/logo.png")));
  QFile info(data + QStringLiteral("/Trash/info/png.trashinfo"));
  ASSERT_TRUE(info.open(QIODevice::ReadOnly));
  // The record holds the original path percent-encoded with the slashes left as they are.
  EXPECT_TRUE(info.readAll().contains("Path=" + QUrl::toPercentEncoding(top, "/")));
}

}  // namespace
}  // namespace apps::ui
