#pragma once

#include <QMainWindow>
#include <QString>
#include <optional>

#include "apps/ui/WindowContext.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace apps::ui {

class TFileListView;
class THistoryBox;

// The parts all three main windows share: the source box with its directory
// button, the file list of the matching files, the about and exit buttons and
// the status bar that counts files. While a command runs the window is busy: the
// busy cursor shows, it cannot be closed and it takes no input, but it repaints.
class TMainWindowBase : public QMainWindow {
public:
  struct TTexts {
    QString Caption;
    QString SourceLabel;
    QString Version;  // the version the headless twin prints
    QString FileMask;
  };

  TMainWindowBase(TWindowContext context, TTexts texts, QWidget* parent = nullptr);

  void SetDirDialog(TShellDirDialog* dialog) { fContext.DirDialog = dialog; }
  const TWindowContext& Context() const noexcept { return fContext; }
  // The about box's text.
  QString AboutText() const;
  QString StatusBarText() const;

protected:
  // Shows `dir` in the file list and updates the status text.
  void ShowFiles(const QString& dir);
  void UpdateStatusText();
  void SetStatusText(const QString& text);
  // The position read from the settings, when there is one.
  void RestorePosition(const std::optional<int>& top, const std::optional<int>& left);
  // Runs `work` with the busy cursor; the window repaints whenever Breathe() is
  // called and processes no input meanwhile.
  template <typename TWork>
  void RunBusy(TWork&& work);
  // Lets the window repaint (and timers run) without taking user input.
  static void Breathe();
  // Opens the directory chooser at `start`; the chosen directory without a
  // trailing delimiter, or nothing when cancelled.
  std::optional<QString> ChooseDirectory(const QString& title, const QString& start);
  void ShowAbout();

  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // Called once, when the window is shown the first time.
  virtual void FirstShow() = 0;

  TWindowContext fContext;
  TTexts fTexts;
  THistoryBox* fSourceBox = nullptr;
  QToolButton* fSourceButton = nullptr;
  TFileListView* fFileList = nullptr;
  QPushButton* fAbout = nullptr;
  QPushButton* fExit = nullptr;
  QLabel* fStatus = nullptr;

private:
  void BeginBusy();
  void EndBusy();
  bool fBusy = false;
  bool fShown = false;
};

template <typename TWork>
void TMainWindowBase::RunBusy(TWork&& work) {
  struct TGuard {
    TMainWindowBase* Window;
    ~TGuard() { Window->EndBusy(); }
  };
  BeginBusy();
  const TGuard guard{this};
  work();
}

// A tool button with "..." that opens the directory chooser.
QToolButton* NewDirectoryButton(QWidget* parent, const char* name);

}  // namespace apps::ui
