#pragma once

#include <QDialog>
#include <QString>

#include "apps/History.h"

class QButtonGroup;
class QCheckBox;
class QFileSystemModel;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QSplitter;
class QToolButton;
class QTreeView;

namespace apps::ui {

class THistoryBox;

// The directory chooser: a folder tree under one of the roots Desktop, Documents
// and Computer (the file-system root), a directory box with the history of
// confirmed choices, the free space of the directory's file system, an optional
// file view beside the tree, and folder creation and deletion (definitely or to
// the desktop's trash). Network stays disabled: this desktop has no browsable
// network neighbourhood of its own. One instance serves the whole run.
class TShellDirDialog : public QDialog {
  Q_OBJECT
public:
  static constexpr std::size_t kHistorySize = 15;

  explicit TShellDirDialog(QWidget* parent = nullptr);
  ~TShellDirDialog() override;

  // Shows the dialog titled `title`, starting at `dir`. True when the user
  // confirmed; `dir` then holds the chosen directory with a trailing delimiter.
  // `hidden` shows hidden folders and files; `fileView` offers "Show files";
  // `zipAsFiles` has no effect here (archives are files in this file system);
  // `homeDir` is the folder of "Go to default folder" (hidden when empty).
  bool Execute(const QString& title, bool hidden, bool fileView, bool zipAsFiles,
               const QString& homeDir, QString& dir);
  // Restores the history and geometry from `section` of the settings file and
  // saves them there whenever the dialog closes.
  void LoadFromIni(const QString& iniName, const QString& section);
  void ResetPosition();

  const THistory& History() const noexcept { return fDirList; }
  // The directory selected in the tree; empty without a selection.
  QString SelectedPath() const;
  // "12.35 GiB free of 476.94 GiB" for the file system of `dir`; empty when it
  // cannot be told.
  static QString FreeSpaceText(const QString& dir);

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void done(int result) override;

private:
  enum class TRoot { rtDesktop, rtDocuments, rtComputer, rtNetwork };

  void BuildControls();
  void NewModels();
  void SetRoot(TRoot root, bool pressButton = true);
  QString RootPath(TRoot root) const;
  void NavigateTo(QString text);
  void SelectInTree(const QString& path);
  void TreeSelectionChanged();
  void DirTextEdited(const QString& text);
  void UpdateOkButton();
  void UpdateFreeSpace();
  void ShowFilesToggled(bool on);
  void OneFolderUp();
  void GoToDefaultFolder();
  void CreateFolder();
  void DeleteFolder();
  void RefreshSelected();
  void SaveToIni() const;

  QString fDefaultDir;
  QString fIniName;
  QString fIniSection;
  QString fPendingScroll;  // the folder to keep selected and in view while the tree loads
  THistory fDirList{kHistorySize};
  TRoot fRoot = TRoot::rtComputer;
  bool fHidden = true;
  bool fTyping = false;
  bool fOkPressed = false;
  bool fCentred = false;
  int fFilePanelWidth = 0;

  QFileSystemModel* fDirModel = nullptr;
  QFileSystemModel* fFileModel = nullptr;
  QButtonGroup* fRootButtons = nullptr;
  QToolButton* fNetwork = nullptr;
  QTreeView* fTree = nullptr;
  QTreeView* fFiles = nullptr;
  QWidget* fFilePanel = nullptr;
  QSplitter* fSplitter = nullptr;
  THistoryBox* cbxSelectedDir = nullptr;
  QToolButton* spbHome = nullptr;
  QToolButton* spbUp = nullptr;
  QToolButton* spbNew = nullptr;
  QCheckBox* cbxFiles = nullptr;
  QPushButton* fOk = nullptr;
  QPushButton* fCancel = nullptr;
  QLabel* laVolHint = nullptr;
  QMenu* fPopup = nullptr;
  QTimer* fScrollTimer = nullptr;
};

}  // namespace apps::ui
