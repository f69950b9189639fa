/*
 * Runs a modal folder chooser made of a folder tree, an optional file list and a history box whose
 * text becomes the result. Selecting in the tree writes the path into the box, while typing in the
 * box moves the tree, with fTyping keeping the second from echoing back into the first. The file
 * models fill in the background, so fPendingScroll remembers the folder to bring back into view
 * until the user takes over the tree. The object can be run repeatedly: Execute sets up each run,
 * and done stores history and layout under the names that LoadFromIni was given.
 */
#include "apps/ui/ShellDirDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "apps/DirectoryTree.h"
#include "apps/IniFile.h"
#include "apps/Paths.h"
#include "apps/Texts.h"
#include "apps/ui/HistoryBox.h"
#include "apps/ui/MessageBoxes.h"
#include "apps/ui/QtText.h"
#include "apps/ui/SelectDialog.h"

namespace apps::ui {
namespace {

constexpr QSize kDesignSize{801, 406};
// Width of the file panel when it is first shown, in per cent of the dialog's.
constexpr int kFilePanelPercent = 60;

// The system can name a folder that does not exist on disk, so the path is checked and the home
// folder stands in for an empty or missing one.
QString ExistingOrHome(QStandardPaths::StandardLocation location) {
  const QString path = QStandardPaths::writableLocation(location);
  if (!path.isEmpty() && QFileInfo(path).isDir()) return path;
  return QDir::homePath();
}

// A link to a folder counts as a folder here, because QFileInfo follows links. A relative path is
// tested against the working directory.
bool IsDirectory(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

QString Format(const QString& format, std::initializer_list<TFormatArg> values) {
  return Q(SafeFormat(S(format), values));
}

// The file list beside the tree sizes its columns in X widths: the name gets the
// rest of the list width minus 48, the details 12, 15 and 17.
void ApplyFileColumns(QTreeView* files) {
  // At least 1, because the next line divides by it.
  const int x = std::max(1, files->fontMetrics().horizontalAdvance(QLatin1Char('X')));
  // With an X of 8 pixels, a viewport of 800 holds 100 of them, so the name gets 52, or 416
  // pixels. A viewport of 320 would give 40 - 48 = -8, which the lower limit turns into 8, or 64
  // pixels.
  files->setColumnWidth(0, std::max(8, files->viewport()->width() / x - 48) * x);
  files->setColumnWidth(1, 12 * x);
  files->setColumnWidth(2, 15 * x);
  files->setColumnWidth(3, 17 * x);
}

}  // namespace

TShellDirDialog::TShellDirDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ShellDirDialog"));
  setWindowTitle(Tr("dialogs", "Select directory"));
  // The order matters: NewModels attaches models to the views built here, and SetRoot needs both
  // the directory model and the root buttons. The file panel is hidden last, so the design size
  // applies to the dialog without it.
  BuildControls();
  NewModels();
  SetRoot(TRoot::rtComputer);
  resize(kDesignSize);
  fFilePanel->hide();
}

TShellDirDialog::~TShellDirDialog() = default;

void TShellDirDialog::BuildControls() {
  auto* main = new QVBoxLayout(this);
  fSplitter = new QSplitter(Qt::Horizontal, this);
  fSplitter->setChildrenCollapsible(false);
  auto* left = new QWidget(fSplitter);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  auto* rootRow = new QHBoxLayout;
  fRootButtons = new QButtonGroup(this);
  const struct {
    TRoot Root;
    QString Text;
    const char* Name;
  } roots[] = {{TRoot::rtDesktop, Tr("dialogs", "Desktop"), "spbDesktop"},
               {TRoot::rtDocuments, Tr("dialogs", "Documents"), "spbDocuments"},
               {TRoot::rtComputer, Tr("dialogs", "Computer"), "spbComputer"},
               {TRoot::rtNetwork, Tr("dialogs", "Network"), "spbNetwork"}};
  for (const auto& r : roots) {
    auto* button = new QToolButton(left);
    button->setObjectName(QLatin1String(r.Name));
    button->setText(r.Text);
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The button's id is the enum value itself, so the click handler and SetRoot can convert
    // between the two with a plain cast.
    fRootButtons->addButton(button, static_cast<int>(r.Root));
    rootRow->addWidget(button);
    if (r.Root == TRoot::rtNetwork) {
      fNetwork = button;
      button->setEnabled(false);
    }
  }
  fRootButtons->setExclusive(true);
  // Only real clicks emit idClicked, so the setChecked call in SetRoot does not come back here.
  // The click has already pressed the button, hence the false. Free space is updated explicitly
  // because clearing an already empty selection emits no signal.
  connect(fRootButtons, &QButtonGroup::idClicked, this, [this](int id) {
    SetRoot(static_cast<TRoot>(id), false);
    UpdateFreeSpace();
  });
  leftLayout->addLayout(rootRow);
  fScrollTimer = new QTimer(this);
  // Each start() restarts the countdown, so a burst of row batches leads to one scroll, 30 ms
  // after the last of them.
  fScrollTimer->setSingleShot(true);
  fScrollTimer->setInterval(30);
  connect(fScrollTimer, &QTimer::timeout, this, [this] {
    // The user may have clicked, scrolled or pressed a key between the start of the timer and now,
    // which empties the path and cancels the scroll.
    if (fPendingScroll.isEmpty()) return;
    // A folder just created can be dropped and added again as the model
    // notices it; the selection follows it.
    const QModelIndex wanted = fDirModel->index(fPendingScroll);
    if (wanted.isValid() && fTree->currentIndex() != wanted) fTree->setCurrentIndex(wanted);
    fTree->scrollTo(wanted, QAbstractItemView::PositionAtCenter);
  });
  fTree = new QTreeView(left);
  // Lets eventFilter see key presses in the tree, which end the automatic scrolling just as a
  // click does.
  fTree->installEventFilter(this);
  fTree->setObjectName(QStringLiteral("tvFolders"));
  fTree->setHeaderHidden(true);
  fTree->setContextMenuPolicy(Qt::CustomContextMenu);
  fTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  leftLayout->addWidget(fTree);

  fFiles = new QTreeView(fSplitter);
  fFiles->setObjectName(QStringLiteral("lvFiles"));
  fFiles->setRootIsDecorated(false);
  fFiles->setItemsExpandable(false);
  fFiles->setSortingEnabled(true);
  fFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Watches the viewport rather than the view, since the column widths are worked out from the
  // viewport's width.
  fFiles->viewport()->installEventFilter(this);
  fFilePanel = fFiles;
  fSplitter->addWidget(left);
  fSplitter->addWidget(fFiles);
  fSplitter->setStretchFactor(0, 1);
  fSplitter->setStretchFactor(1, 1);
  connect(fSplitter, &QSplitter::splitterMoved, this, [this] { ApplyFileColumns(fFiles); });
  main->addWidget(fSplitter, 1);

  auto* bottom = new QGridLayout;
  auto* dirLabel = new QLabel(Tr("dialogs", "Directory:"), this);
  cbxSelectedDir = new THistoryBox(this);
  cbxSelectedDir->setObjectName(QStringLiteral("cbxSelectedDir"));
  cbxSelectedDir->setToolTip(Tr("dialogs", "Directory"));
  dirLabel->setBuddy(cbxSelectedDir);
  const auto toolButton = [this](const char* name, const QString& hint, QStyle::StandardPixmap icon) {
    auto* button = new QToolButton(this);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setIcon(style()->standardIcon(icon));
    button->setAutoRaise(true);
    return button;
  };
  spbHome = toolButton("spbHome", Tr("dialogs", "Go to default folder"), QStyle::SP_DirHomeIcon);
  spbUp = toolButton("spbUp", Tr("dialogs", "One folder up"), QStyle::SP_FileDialogToParent);
  spbNew = toolButton("spbNew", Tr("dialogs", "Create new folder"), QStyle::SP_FileDialogNewFolder);
  cbxFiles = new QCheckBox(Tr("dialogs", "Show files"), this);
  cbxFiles->setObjectName(QStringLiteral("cbxFiles"));
  laVolHint = new QLabel(this);
  laVolHint->setObjectName(QStringLiteral("laVolHint"));
  fOk = new QPushButton(Tr("dialogs", "OK"), this);
  fOk->setObjectName(QStringLiteral("btnOk"));
  fOk->setDefault(true);
  fCancel = new QPushButton(Tr("dialogs", "Cancel"), this);
  fCancel->setObjectName(QStringLiteral("btnCancel"));
  fCancel->setAutoDefault(false);
  bottom->addWidget(dirLabel, 0, 0);
  bottom->addWidget(cbxSelectedDir, 0, 1, 1, 3);
  auto* tools = new QHBoxLayout;
  tools->addWidget(spbHome);
  tools->addWidget(spbUp);
  tools->addWidget(spbNew);
  bottom->addLayout(tools, 0, 4, 1, 2);
  bottom->addWidget(cbxFiles, 1, 0, 1, 2);
  bottom->addWidget(laVolHint, 1, 2, 1, 2);
  bottom->addWidget(fOk, 1, 4);
  bottom->addWidget(fCancel, 1, 5);
  bottom->setColumnStretch(1, 1);
  main->addLayout(bottom);

  fPopup = new QMenu(this);
  fPopup->setObjectName(QStringLiteral("pmTree"));
  QAction* create = fPopup->addAction(Tr("dialogs", "Create folder"));
  create->setObjectName(QStringLiteral("miCreate"));
  QAction* remove = fPopup->addAction(Tr("dialogs", "Delete folder"));
  remove->setObjectName(QStringLiteral("miDelete"));
  fPopup->addSeparator();
  QAction* update = fPopup->addAction(Tr("dialogs", "Update"));
  update->setObjectName(QStringLiteral("miUpdate"));
  fPopup->addAction(Tr("dialogs", "Cancel"));
  connect(create, &QAction::triggered, this, &TShellDirDialog::CreateFolder);
  connect(remove, &QAction::triggered, this, &TShellDirDialog::DeleteFolder);
  connect(update, &QAction::triggered, this, &TShellDirDialog::RefreshSelected);
  // Once the user clicks or scrolls, the tree stays where the user puts it.
  connect(fTree, &QTreeView::pressed, this, [this] { fPendingScroll.clear(); });
  // The scroll bar emits actionTriggered for the user's scrolling but not when scrollTo sets its
  // value, so the dialog's own scrolling does not cancel itself.
  connect(fTree->verticalScrollBar(), &QScrollBar::actionTriggered, this,
          [this] { fPendingScroll.clear(); });
  // For a scroll area such as a tree view, Qt reports this position in viewport coordinates, so it
  // fits indexAt as it is and is mapped to the screen through the viewport.
  connect(fTree, &QWidget::customContextMenuRequested, this, [this, remove](const QPoint& at) {
    const QModelIndex index = fTree->indexAt(at);
    if (index.isValid()) fTree->setCurrentIndex(index);  // right-click selects
    // The file-system root is never offered for deletion.
    remove->setEnabled(!SelectedPath().isEmpty() && QDir(SelectedPath()) != QDir::root());
    fPopup->popup(fTree->viewport()->mapToGlobal(at));
  });

  connect(spbHome, &QToolButton::clicked, this, &TShellDirDialog::GoToDefaultFolder);
  connect(spbUp, &QToolButton::clicked, this, &TShellDirDialog::OneFolderUp);
  connect(spbNew, &QToolButton::clicked, this, &TShellDirDialog::CreateFolder);
  connect(cbxFiles, &QCheckBox::toggled, this, &TShellDirDialog::ShowFilesToggled);
  // The textEdited signal comes from typing only, not from text set by the program, so a path
  // written by TreeSelectionChanged does not start another navigation.
  connect(cbxSelectedDir->lineEdit(), &QLineEdit::textEdited, this,
          &TShellDirDialog::DirTextEdited);
  // NavigateTo may fall back to another folder and put that one in the box, so the chosen text is
  // written back afterwards. A history entry whose folder is gone thus stays visible, with OK
  // disabled.
  connect(cbxSelectedDir, &QComboBox::textActivated, this, [this](const QString& text) {
    NavigateTo(text);
    cbxSelectedDir->SetText(text);
    UpdateOkButton();
  });
  // The text has to enter the history before accept(), because accept() leads to done(), which
  // writes the history to the settings file.
  connect(fOk, &QPushButton::clicked, this, [this] {
    fDirList.Add(S(cbxSelectedDir->Text()));
    fOkPressed = true;
    accept();
  });
  connect(fCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Replaces both models, which makes the dialog read the disk afresh with the current fHidden
// setting. Selection and root index are lost in the process, so a caller must call SetRoot
// afterwards and select again if it wants a selection.
void TShellDirDialog::NewModels() {
  const QDir::Filters hidden = fHidden ? QDir::Hidden | QDir::System : QDir::Filters();
  QFileSystemModel* oldDirs = fDirModel;
  QFileSystemModel* oldFiles = fFileModel;
  // A view creates a new selection model in setModel and does not delete the old one, so the old
  // ones are noted here and deleted once the views have let go of them. On the first call there
  // are none, and deleting null does nothing.
  QItemSelectionModel* oldTreeSelection = fTree->selectionModel();
  QItemSelectionModel* oldFileSelection = fFiles->selectionModel();

  fDirModel = new QFileSystemModel(this);
  fDirModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | hidden);
  // An empty root path makes the model cover the whole file system, so paths on any drive can be
  // looked up whatever root the tree shows.
  fDirModel->setRootPath(QString());
  fTree->setModel(fDirModel);
  for (int column = 1; column < fDirModel->columnCount(); ++column) fTree->hideColumn(column);
  // This connection belongs to the selection model that setModel has just created, so it has to be
  // made again for each new model.
  connect(fTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TShellDirDialog::TreeSelectionChanged);
  // Rows come in batches after each folder is read; the selection is brought
  // back into view once they stop coming.
  const auto rowsChanged = [this] {
    if (!fPendingScroll.isEmpty()) fScrollTimer->start();
  };
  connect(fDirModel, &QAbstractItemModel::rowsInserted, this, rowsChanged);
  connect(fDirModel, &QAbstractItemModel::layoutChanged, this, rowsChanged);

  fFileModel = new QFileSystemModel(this);
  fFileModel->setFilter(QDir::Files | hidden);
  fFiles->setModel(fFileModel);
  fFiles->sortByColumn(0, Qt::AscendingOrder);

  delete oldTreeSelection;
  delete oldFileSelection;
  delete oldDirs;
  delete oldFiles;
}

// An empty result is meaningful: SetRoot turns it into an invalid root index, with which the tree
// starts at the model's top level.
QString TShellDirDialog::RootPath(TRoot root) const {
  switch (root) {
    case TRoot::rtDesktop: return ExistingOrHome(QStandardPaths::DesktopLocation);
    case TRoot::rtDocuments: return ExistingOrHome(QStandardPaths::DocumentsLocation);
    case TRoot::rtComputer:
    case TRoot::rtNetwork: break;
  }
  return QString();  // the computer: the level above the file-system root
}

// Switches the top of the tree and clears the selection. Outside typing, a selection that was set
// is also removed from the box through TreeSelectionChanged, so callers note the path they need
// before the call and select it afterwards.
void TShellDirDialog::SetRoot(TRoot root, bool pressButton) {
  // The network has no root of its own, so fRoot never holds rtNetwork and the computer's button
  // is pressed instead.
  if (root == TRoot::rtNetwork) root = TRoot::rtComputer;
  fRoot = root;
  if (pressButton) fRootButtons->button(static_cast<int>(root))->setChecked(true);
  const QString path = RootPath(root);
  fTree->setRootIndex(path.isEmpty() ? QModelIndex() : fDirModel->index(path));
  fTree->setCurrentIndex(QModelIndex());
}

QString TShellDirDialog::SelectedPath() const {
  const QModelIndex index = fTree->currentIndex();
  return index.isValid() ? fDirModel->filePath(index) : QString();
}

// Opens the tree down to the folder and selects it. The tree's root is left alone, so callers
// going to an arbitrary folder switch to the computer first; a folder outside the current root
// would not be shown. A path unknown to the model leaves the selection as it was.
void TShellDirDialog::SelectInTree(const QString& path) {
  // Brings the path into one form, without a trailing slash or dots: "/home/a/../b/" becomes
  // "/home/b".
  const QString clean = QDir::cleanPath(path);
  const QModelIndex index = fDirModel->index(clean);
  if (!index.isValid()) return;
  for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) fTree->expand(up);
  // Changing the current index runs TreeSelectionChanged at once, so the box, the file list and
  // the free space follow before this method goes on.
  fTree->setCurrentIndex(index);
  fTree->expand(index);
  // The model reads folders in the background: the rows above the selection
  // arrive later, so it is scrolled into view again as each folder comes in.
  fPendingScroll = clean;
  fTree->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

// Finds a usable folder for any text. Empty text means the default folder or, without one, the
// Desktop root with nothing selected. A path that is not a folder is replaced by Documents, then
// the home folder, then the working directory.
void TShellDirDialog::NavigateTo(QString text) {
  if (text.isEmpty()) text = fDefaultDir;
  if (text.isEmpty()) {
    SetRoot(TRoot::rtDesktop);
    return;
  }
  if (!IsDirectory(text)) {
    text = ExistingOrHome(QStandardPaths::DocumentsLocation);
    if (!IsDirectory(text)) text = QDir::currentPath();
  }
  // A network path has no root of its own here; it is shown below the computer.
  SetRoot(TRoot::rtComputer);
  SelectInTree(text);
}

void TShellDirDialog::TreeSelectionChanged() {
  const QModelIndex index = fTree->currentIndex();
  const QString path = SelectedPath();
  // While the user types, the box must keep the text as typed. Typing "/usr/" selects "/usr", and
  // writing that back would remove the slash just entered. DirTextEdited updates the OK button
  // itself in that case.
  if (!fTyping) {
    const QFileInfo info(path);
    // A link to a folder shows the folder it leads to.
    cbxSelectedDir->SetText(info.isSymLink() ? info.canonicalFilePath() : path);
    fOk->setEnabled(index.isValid() && fDirModel->isDir(index));
  }
  // isHidden() tells whether the panel was switched off, even while the dialog itself is not on
  // screen yet. isVisible() would be false during the preparations in Execute, and the list would
  // stay unfilled.
  if (!fFilePanel->isHidden() && !path.isEmpty()) {
    fFileModel->setRootPath(path);
    fFiles->setRootIndex(fFileModel->index(path));
  }
  UpdateFreeSpace();
}

void TShellDirDialog::DirTextEdited(const QString& text) {
  // Covers SetRoot as well as SelectInTree, because clearing the selection would otherwise empty
  // the box in the middle of typing.
  fTyping = true;
  if (IsDirectory(text)) {
    // Skipped when the computer is already the root, to avoid clearing the selection and setting
    // it again with each key.
    if (fRoot != TRoot::rtComputer) SetRoot(TRoot::rtComputer);
    SelectInTree(text);
  }
  fTyping = false;
  UpdateOkButton();
  UpdateFreeSpace();
}

void TShellDirDialog::UpdateOkButton() { fOk->setEnabled(IsDirectory(cbxSelectedDir->Text())); }

// Returns an empty text, which blanks the label, when the path is no folder or its volume reports
// no size.
QString TShellDirDialog::FreeSpaceText(const QString& dir) {
  if (!IsDirectory(dir)) return QString();
  const QStorageInfo storage(dir);
  if (!storage.isValid() || storage.bytesTotal() <= 0) return QString();
  const auto bytes = [](qint64 n) {
    // Qt reports -1 for an unknown size, which would become an enormous number in the unsigned
    // type, so negative values count as 0.
    return Q(FormatByteSize(static_cast<std::uint64_t>(std::max<qint64>(0, n)), TByteUnits::buBinary));
  };
  return bytes(storage.bytesAvailable()) + Tr("dialogs", " free of ") + bytes(storage.bytesTotal());
}

void TShellDirDialog::UpdateFreeSpace() { laVolHint->setText(FreeSpaceText(cbxSelectedDir->Text())); }

void TShellDirDialog::ShowFilesToggled(bool on) {
  if (on && fFilePanel->isHidden()) {
    // The first time the width is a share of the dialog: at 801 pixels the panel gets 801 * 60 /
    // 100 = 480, and the dialog grows to 1281. Later the last width is used again.
    const int panel = fFilePanelWidth > 0 ? fFilePanelWidth : width() * kFilePanelPercent / 100;
    fFilePanel->show();
    resize(width() + panel, height());
    fSplitter->setSizes({fSplitter->width() - panel, panel});
    if (IsDirectory(cbxSelectedDir->Text())) SelectInTree(cbxSelectedDir->Text());
    // Called directly because selecting the folder that is already current emits no signal, and
    // the file list was not kept up to date while the panel was hidden.
    TreeSelectionChanged();
    ApplyFileColumns(fFiles);
  } else if (!on && !fFilePanel->isHidden()) {
    // The width is taken before hiding, both to shrink the dialog by the same amount and to
    // restore the panel later.
    fFilePanelWidth = fFilePanel->width();
    fFilePanel->hide();
    resize(std::max(minimumSizeHint().width(), width() - fFilePanelWidth), height());
  }
  const QString path = SelectedPath();
  if (!path.isEmpty()) cbxSelectedDir->SetText(path);
  UpdateFreeSpace();
  UpdateOkButton();
}

void TShellDirDialog::OneFolderUp() {
  const QModelIndex index = fTree->currentIndex();
  const QModelIndex parent = index.parent();
  // With nothing selected, or a folder at the model's top level, there is nothing above to go to.
  // The tree just switches to the computer and keeps the folder selected if there was one.
  if (!index.isValid() || !parent.isValid()) {
    SetRoot(TRoot::rtComputer);
    if (index.isValid()) SelectInTree(fDirModel->filePath(index));
  } else if (parent == fTree->rootIndex()) {
    // Above the top of the Desktop or Documents tree: continue under the computer.
    const QString up = fDirModel->filePath(parent);
    SetRoot(TRoot::rtComputer);
    SelectInTree(up);
  } else {
    fTree->setCurrentIndex(parent);
  }
  fTree->scrollTo(fTree->currentIndex());
  fTree->setFocus();
}

void TShellDirDialog::GoToDefaultFolder() {
  if (IsDirectory(fDefaultDir)) {
    SetRoot(TRoot::rtComputer);
    SelectInTree(fDefaultDir);
    return;
  }
  ErrorBox(this, Format(Tr("dialogs", "Directory not found:\r\n%s!"), {S(fDefaultDir)}));
  const int index = fDirList.Find(S(fDefaultDir));
  if (index >= 0) {
    // This is a copy, so it survives Clear(). The remaining entries are put back in the order they
    // had, without the folder that no longer exists.
    std::vector<std::string> items = fDirList.Items();
    items.erase(items.begin() + index);
    fDirList.Clear();
    for (const std::string& item : items) fDirList.Append(item);
  }
}

void TShellDirDialog::CreateFolder() {
  const QString current = SelectedPath();
  if (current.isEmpty()) return;
  bool ok = false;
  const QString name = QInputDialog::getText(this, current, Tr("dialogs", "New subdirectory:"),
                                             QLineEdit::Normal, QString(), &ok);
  if (!ok || name.isEmpty()) return;
  const QString path = Q(JoinPath(S(current), S(name)));
  // mkpath also succeeds for a folder that already exists, which is then simply selected. The
  // second test makes sure that a folder really is there.
  if (QDir().mkpath(path) && IsDirectory(path)) {
    SetRoot(TRoot::rtComputer);
    SelectInTree(path);
  } else {
    ErrorBox(this, Format(Tr("dialogs", "Could not create directory:\r\n%s!"), {S(path)}));
  }
}

void TShellDirDialog::DeleteFolder() {
  const QString path = SelectedPath();
  // Tested here as well as in the context menu, so the rule holds however this method is called.
  if (path.isEmpty() || QDir(path) == QDir::root()) return;
  const int choice = TSelectDialog::Execute(
      this, QPoint(-1, -1), Tr("dialogs", "Delete directory"),
      Format(Tr("dialogs", "Delete \"%s\""), {S(path)}), TMsgDlgType::mtConfirmation, true,
      {Tr("dialogs", "Definitely"), Tr("dialogs", "To recycle bin")});
  if (choice < 0) return;
  // Moves the selection to the parent before anything is removed, so it does not rest on a
  // vanishing folder and RefreshSelected can find it again.
  OneFolderUp();
  bool ok = false;
  // The low byte is the index of the pressed button: 0 deletes for good, 1 moves to the recycle
  // bin.
  if ((choice & 0xFF) == 1) {
    // The trash lives below the data folder; without it the move would land in
    // the working directory instead.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QString where;
    ok = QFile::moveToTrash(path, &where) && QFileInfo(where).isAbsolute();
    if (ok) InfoBox(this, Format(Tr("dialogs", "%s moved to Recycle Bin!"), {S(path)}));
  } else {
    const TDeleteCounts counts = DeleteDirectoryTree(S(path));
    ok = counts.Failures == 0;
    if (ok) {
      InfoBox(this, Format(Tr("dialogs", "%u directories with %u files deleted!"),
                           {static_cast<std::uint64_t>(counts.Directories),
                            static_cast<std::uint64_t>(counts.Files)}));
    }
  }
  if (!ok) ErrorBox(this, Format(Tr("dialogs", "Error deleting directory:\r\n%s!"), {S(path)}));
  // Also done after a failure, since part of the tree may already be gone.
  RefreshSelected();
}

void TShellDirDialog::RefreshSelected() {
  // The path must be read before NewModels, which drops the selection along with the old model.
  const QString path = SelectedPath();
  const TRoot root = fRoot;
  NewModels();
  SetRoot(root);
  if (!path.isEmpty()) SelectInTree(path);
}

// `dir` is the starting folder on entry and the chosen one, with a trailing delimiter, on success.
// On cancel it keeps its value.
bool TShellDirDialog::Execute(const QString& title, bool hidden, bool fileView, bool /*zipAsFiles*/,
                              const QString& homeDir, QString& dir) {
  setWindowTitle(title);
  fDefaultDir = homeDir;
  // The filters are set only when models are created, so a changed setting needs new ones.
  // NavigateTo follows and gives the tree its root again.
  if (hidden != fHidden) {
    fHidden = hidden;
    NewModels();
  }
  NavigateTo(dir);
  cbxSelectedDir->SetText(SelectedPath());
  UpdateFreeSpace();
  cbxFiles->setVisible(fileView);
  const bool showFiles = fileView && cbxFiles->isChecked();
  // The panel's state can differ from the check box after a run without file view, so the two are
  // compared and the panel is switched only when needed.
  if (showFiles != !fFilePanel->isHidden()) ShowFilesToggled(showFiles);
  fOkPressed = false;
  if (exec() != QDialog::Accepted) return false;
  dir = Q(WithTrailingDelimiter(S(cbxSelectedDir->Text())));
  return true;
}

void TShellDirDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // True once a position exists, either from an earlier showing or from LoadFromIni. From then on
  // the dialog's own position is the starting point.
  if (!fCentred) {
    fCentred = true;
    move(PlacedPosition({-1, -1}, frameGeometry().size()));
  } else {
    move(PlacedPosition(pos(), frameGeometry().size()));
  }
  spbHome->setVisible(!fDefaultDir.isEmpty());
  spbHome->setToolTip(Tr("dialogs", "Default: ") + fDefaultDir);
  const QString text = cbxSelectedDir->Text();
  cbxSelectedDir->ShowItems(fDirList.Items(), -1);
  cbxSelectedDir->SetText(text);
  if (IsDirectory(text)) SelectInTree(text);
  activateWindow();
  fTree->setFocus();
  // Once the dialog has its size, the selection can be brought into view.
  QTimer::singleShot(0, this, [this] {
    fTree->scrollTo(fTree->currentIndex(), QAbstractItemView::PositionAtCenter);
  });
}

bool TShellDirDialog::eventFilter(QObject* watched, QEvent* event) {
  // The null test is needed because the filter is installed on the tree before the file list is
  // created.
  if (fFiles != nullptr && watched == fFiles->viewport() && event->type() == QEvent::Resize) ApplyFileColumns(fFiles);
  if (watched == fTree && event->type() == QEvent::KeyPress) fPendingScroll.clear();
  return QDialog::eventFilter(watched, event);
}

void TShellDirDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    accept();  // Enter confirms the box's text without adding it to the history
    return;
  }
  if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
    RefreshSelected();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Both accepting and rejecting end here, so layout and history are saved after a cancel too.
void TShellDirDialog::done(int result) {
  cbxSelectedDir->ShowItems(fDirList.Items(), -1);
  SaveToIni();
  QDialog::done(result);
}

void TShellDirDialog::LoadFromIni(const QString& iniName, const QString& section) {
  fIniName = iniName;
  fIniSection = section;
  TIniFile ini;
  ini.Load(S(iniName));
  const std::string name = S(section);
  LoadHistory(ini, name, fDirList);
  // A Top of 0 means that no position is stored. The other layout values default to the current
  // ones, so missing keys change nothing.
  const int top = ini.ReadInteger(name, "Top", 0);
  const int left = ini.ReadInteger(name, "Left", x());
  resize(width(), ini.ReadInteger(name, "Height", height()));
  const int dirWidth = ini.ReadInteger(name, "DirWidth", fSplitter->sizes().value(0));
  fFilePanelWidth = ini.ReadInteger(name, "FileWidth", fFilePanelWidth);
  fSplitter->setSizes({dirWidth, fFilePanelWidth});
  // Ticking the box runs ShowFilesToggled, which uses fFilePanelWidth, so the width has to be read
  // first.
  cbxFiles->setChecked(ini.ReadInteger(name, "Fileview", 0) != 0);
  if (top != 0) {
    move(left, top);
    fCentred = true;
  }
}

void TShellDirDialog::SaveToIni() const {
  if (fIniName.isEmpty() || fIniSection.isEmpty()) return;
  const std::string name = S(fIniSection);
  TIniFile ini;
  // The file is loaded before writing so that its other sections and keys are kept.
  ini.Load(S(fIniName));
  SaveHistory(ini, name, fDirList);
  ini.WriteInteger(name, "Top", y());
  ini.WriteInteger(name, "Left", x());
  ini.WriteInteger(name, "Height", height());
  ini.WriteInteger(name, "DirWidth", fSplitter->sizes().value(0));
  // A hidden panel has no useful width of its own, so the remembered one is stored.
  ini.WriteInteger(name, "FileWidth", !fFilePanel->isHidden() ? fFilePanel->width() : fFilePanelWidth);
  ini.WriteInteger(name, "Fileview", cbxFiles->isChecked() ? 1 : 0);
  (void)ini.Save(S(fIniName));  // errors while saving are ignored
}

void TShellDirDialog::ResetPosition() { move(50, 50); }

}  // namespace apps::ui
