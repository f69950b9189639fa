/*
 * Holds what the main windows share: the source box, the file list, the About and Exit buttons,
 * the status text, the directory chooser call and the busy state. The constructor creates the
 * controls without laying them out; a derived window places them and fills them in FirstShow.
 * BeginBusy and EndBusy enclose a running command, during which Breathe keeps the window painted
 * and closeEvent refuses to close.
 */
#include "apps/ui/MainWindowBase.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>

#include "apps/Destinations.h"
#include "apps/WindowTexts.h"
#include "apps/ui/FileListView.h"
#include "apps/ui/HistoryBox.h"
#include "apps/ui/MessageBoxes.h"
#include "apps/ui/QtText.h"
#include "apps/ui/ShellDirDialog.h"

namespace apps::ui {

QToolButton* NewDirectoryButton(QWidget* parent, const char* name) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setText(QStringLiteral("..."));
  return button;
}

TMainWindowBase::TMainWindowBase(TWindowContext context, TTexts texts, QWidget* parent)
    : QMainWindow(parent), fContext(std::move(context)), fTexts(std::move(texts)) {
  setObjectName(QStringLiteral("MainForm"));
  // Reads the member, since the parameter has already been moved from.
  setWindowTitle(fTexts.Caption);
  fSourceBox = new THistoryBox(this);
  fSourceButton = NewDirectoryButton(this, "btnImgDir");
  fFileList = new TFileListView(this);
  fFileList->setObjectName(QStringLiteral("ShellListView"));
  fAbout = new QPushButton(Tr("About"), this);
  fAbout->setObjectName(QStringLiteral("bbInfo"));
  fExit = new QPushButton(Tr("Exit"), this);
  fExit->setObjectName(QStringLiteral("bbExit"));
  fStatus = new QLabel(this);
  fStatus->setObjectName(QStringLiteral("StatusBar"));
  statusBar()->addWidget(fStatus, 1);
  statusBar()->setSizeGripEnabled(true);

  connect(fFileList, &TFileListView::selectionChangedByUser, this, [this] { UpdateStatusText(); });
  connect(fAbout, &QPushButton::clicked, this, [this] { ShowAbout(); });
  // Override cursors are stacked, so the loop runs until the last one is gone.
  connect(fExit, &QPushButton::clicked, this, [this] {
    while (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
    close();
  });
}

void TMainWindowBase::ShowFiles(const QString& dir) {
  fFileList->ShowDirectory(dir, fTexts.FileMask);
  UpdateStatusText();
}

void TMainWindowBase::UpdateStatusText() {
  fStatus->setText(Q(StatusText(static_cast<std::size_t>(fFileList->Count()),
                                static_cast<std::size_t>(fFileList->SelectedCount()))));
}

// The text lasts until the next UpdateStatusText, which a change of selection also triggers.
void TMainWindowBase::SetStatusText(const QString& text) { fStatus->setText(text); }

QString TMainWindowBase::StatusBarText() const { return fStatus->text(); }

// A missing coordinate keeps its present value: top 100 without left moves to (x(), 100). With
// neither stored, the window is not moved at all.
void TMainWindowBase::RestorePosition(const std::optional<int>& top, const std::optional<int>& left) {
  if (top || left) move(left.value_or(x()), top.value_or(y()));
}

// Painting and timers run, while clicks and keys stay queued until normal event handling resumes,
// so they cannot start a second command inside the first.
void TMainWindowBase::Breathe() {
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TMainWindowBase::BeginBusy() {
  // Set before Breathe, so a close request handled there is already refused.
  fBusy = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Breathe();
}

void TMainWindowBase::EndBusy() {
  QApplication::restoreOverrideCursor();
  fBusy = false;
}

// Without a chooser the result is the same as for a cancelled one. The empty home directory hides
// the chooser's button for the default folder, and the trailing delimiter it returns is taken off.
std::optional<QString> TMainWindowBase::ChooseDirectory(const QString& title, const QString& start) {
  if (fContext.DirDialog == nullptr) return std::nullopt;
  QString dir = start;
  if (!fContext.DirDialog->Execute(title, true, true, false, QString(), dir)) return std::nullopt;
  return Q(WithoutTrailingDelimiter(S(dir)));
}

QString TMainWindowBase::AboutText() const {
  // The date shown is the modification date of the program file.
  const QFileInfo program(QCoreApplication::applicationFilePath());
  const QString date = QLocale().toString(program.lastModified().date(), QLocale::ShortFormat);
  // The prefix is needed: inside the class, the plain name finds this member function instead of
  // the free one.
  return Q(apps::AboutText(S(fTexts.Caption), S(fTexts.Version), S(date),
                           Translate("Provided as is, without any warranty."),
                           Translate("Sources, notes and reports: see the README.")));
}

void TMainWindowBase::ShowAbout() { InfoBox(this, AboutText(), TopLeftOnScreen(fExit)); }

void TMainWindowBase::closeEvent(QCloseEvent* event) {
  if (fBusy) {
    event->ignore();  // a command is running; it ends by itself
    return;
  }
  QMainWindow::closeEvent(event);
}

void TMainWindowBase::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (fShown) return;
  // Set before the call, so a show event raised during FirstShow does not start it again; hiding
  // and showing the window later does not repeat it either.
  fShown = true;
  FirstShow();
}

}  // namespace apps::ui
