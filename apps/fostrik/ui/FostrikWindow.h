#pragma once

#include <functional>

#include "apps/WindowSettings.h"
#include "apps/ui/MainWindowBase.h"

class QRadioButton;

namespace fostrik {

// The main window of the PNG-to-icon packer: the source box remembers for each
// directory where its icon went, the destination controls follow it, and the
// command asks for the icon's name in a save dialog and reports in the status bar.
class TFostrikWindow final : public apps::ui::TMainWindowBase {
public:
  // Asks for the icon file name, starting in `dir` with `proposed`; empty when
  // cancelled. Tests replace the save dialog through it.
  using TAskFileName = std::function<QString(QWidget* parent, const QString& dir, const QString& proposed)>;

  explicit TFostrikWindow(apps::ui::TWindowContext context, QWidget* parent = nullptr);
  ~TFostrikWindow() override;

  void SetAskFileName(TAskFileName ask) { fAskFileName = std::move(ask); }
  // The command of "Create icon".
  void CreateIcon();

  // The save dialog of the window.
  static QString AskIconFileName(QWidget* parent, const QString& dir, const QString& proposed);

protected:
  void FirstShow() override;

private:
  // Brings the controls in line with the destination state and shows the
  // current source directory's files.
  void ShowDestinations();
  void ShowSources();
  void ShowCurrentSourceFiles();
  void SourceButtonClicked();
  void DestButtonClicked();
  void OtherDirClicked();

  apps::TIconSettings fSettings;
  TAskFileName fAskFileName = AskIconFileName;
  QRadioButton* rbSourceDir = nullptr;
  QRadioButton* rbOtherDir = nullptr;
  apps::ui::THistoryBox* cbDestDir = nullptr;
  QToolButton* btnDestDir = nullptr;
  QPushButton* bbConvert = nullptr;
};

}  // namespace fostrik
