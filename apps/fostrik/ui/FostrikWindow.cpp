/*
 * Keeps the window in step with one state object, fSettings.Destinations: a user action first
 * changes that object, then the Show methods copy it back into the controls. The constructor loads
 * the settings and wires the signals, FirstShow opens the last directory, and the destructor
 * writes the settings back. A change of source refreshes the source box, the destination controls
 * and the file list, because the destination depends on the source. CreateIcon takes the selected
 * names, asks for a file name and hands the paths to the packer.
 */
#include "FostrikWindow.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "apps/IniFile.h"
#include "apps/Paths.h"
#include "apps/ui/FileListView.h"
#include "apps/ui/HistoryBox.h"
#include "apps/ui/MessageBoxes.h"
#include "apps/ui/QtText.h"
#include "fostrik/PngToIcon.h"

namespace fostrik {

using apps::ui::Q;
using apps::ui::S;
using apps::ui::Tr;

TFostrikWindow::TFostrikWindow(apps::ui::TWindowContext context, QWidget* parent)
    : TMainWindowBase(std::move(context),
                      {Tr("Create Icon from PNG"), Tr("Directory with PNG images"),
                       QStringLiteral(FOSTRIK_VERSION), QStringLiteral("*.png")},
                      parent) {
  {
    apps::TIniFile ini;
    ini.Load(S(fContext.IniName));
    fSettings = apps::LoadIconSettings(ini, S(fContext.DefPath));
  }
  fSourceBox->setObjectName(QStringLiteral("cbImgDir"));
  rbSourceDir = new QRadioButton(Tr("Same as PNG"), this);
  rbSourceDir->setObjectName(QStringLiteral("rbSourceDir"));
  rbOtherDir = new QRadioButton(Tr("Select other directory"), this);
  rbOtherDir->setObjectName(QStringLiteral("rbOtherDir"));
  cbDestDir = new apps::ui::THistoryBox(this);
  cbDestDir->setObjectName(QStringLiteral("cbDestDir"));
  btnDestDir = apps::ui::NewDirectoryButton(this, "btnDestDir");
  bbConvert = new QPushButton(Tr("Create icon"), this);
  bbConvert->setObjectName(QStringLiteral("bbConvert"));

  auto* central = new QWidget(this);
  auto* grid = new QGridLayout(central);
  auto* sourceLabel = new QLabel(fTexts.SourceLabel, central);
  sourceLabel->setBuddy(fSourceBox);
  grid->addWidget(sourceLabel, 0, 0, 1, 2);
  grid->addWidget(fSourceBox, 1, 0);
  grid->addWidget(fSourceButton, 1, 1);
  grid->addWidget(fFileList, 2, 0, 1, 2);
  auto* group = new QGroupBox(Tr("Destination directory of icon"), central);
  auto* groupLayout = new QGridLayout(group);
  auto* radios = new QHBoxLayout;
  radios->addWidget(rbSourceDir);
  radios->addWidget(rbOtherDir);
  radios->addStretch(1);
  groupLayout->addLayout(radios, 0, 0, 1, 2);
  groupLayout->addWidget(cbDestDir, 1, 0);
  groupLayout->addWidget(btnDestDir, 1, 1);
  grid->addWidget(group, 3, 0, 1, 2);
  auto* commands = new QHBoxLayout;
  commands->addWidget(bbConvert);
  commands->addStretch(1);
  commands->addWidget(fAbout);
  commands->addWidget(fExit);
  grid->addLayout(commands, 4, 0, 1, 2);
  // Row 2 holds the file list, so it alone takes the extra height when the window grows.
  grid->setRowStretch(2, 1);
  setCentralWidget(central);
  resize(600, 560);
  RestorePosition(fSettings.Top, fSettings.Left);
  rbSourceDir->setChecked(true);
  ShowSources();
  ShowDestinations();

  // The reference names a member of the window, not a local, so the lambdas can go on using it
  // after the constructor has returned.
  apps::TIconDestinations& d = fSettings.Destinations;
  connect(fSourceBox, &QComboBox::activated, this, [this, &d](int index) {
    d.SourceClosedUp(index);
    ShowSources();
    ShowDestinations();
    ShowCurrentSourceFiles();
  });
  // Typing alone does not change the source; the directory is taken over when Enter is pressed.
  connect(fSourceBox->lineEdit(), &QLineEdit::returnPressed, this, [this, &d] {
    d.SourceChosen(S(fSourceBox->Text()));
    ShowSources();
    ShowDestinations();
    ShowCurrentSourceFiles();
  });
  connect(fSourceButton, &QToolButton::clicked, this, [this] { SourceButtonClicked(); });
  connect(rbSourceDir, &QRadioButton::clicked, this, [this, &d] {
    d.SameAsPngClicked();
    ShowDestinations();
  });
  connect(rbOtherDir, &QRadioButton::clicked, this, [this] { OtherDirClicked(); });
  connect(btnDestDir, &QToolButton::clicked, this, [this] { DestButtonClicked(); });
  connect(cbDestDir, &QComboBox::activated, this, [this, &d](int index) {
    d.DestinationClosedUp(index);
    ShowDestinations();
  });
  // textEdited fires for the user's typing but not for SetText calls from the program, so
  // ShowDestinations does not write back into the state it is showing.
  connect(cbDestDir->lineEdit(), &QLineEdit::textEdited, this,
          [&d](const QString& text) { d.DestText = S(text); });
  connect(bbConvert, &QPushButton::clicked, this, [this] { CreateIcon(); });
}

// The child widgets are still alive in this body, as the QWidget base deletes them later, so the
// box text and the position can be read here. The text is saved as LastDir even if Enter was never
// pressed on it.
TFostrikWindow::~TFostrikWindow() {
  fSettings.LastDir = S(fSourceBox->Text());
  fSettings.Top = y();
  fSettings.Left = x();
  apps::UpdateSettingsFile(S(fContext.IniName),
                           [this](apps::TIniFile& ini) { apps::SaveIconSettings(ini, fSettings); });
}

void TFostrikWindow::FirstShow() {
  fSettings.Destinations.SourceChosen(fSettings.LastDir);
  ShowSources();
  ShowDestinations();
  ShowCurrentSourceFiles();
  // With a row selected from the start, the create command can be used at once; an empty directory
  // leaves nothing selected.
  if (fFileList->Count() > 0) fFileList->SelectRow(0);
  UpdateStatusText();
}

void TFostrikWindow::ShowSources() {
  std::vector<std::string> dirs;
  for (const apps::TSourceItem& item : fSettings.Destinations.Sources.Items()) dirs.push_back(item.Dir);
  fSourceBox->ShowItems(dirs, fSettings.Destinations.Sources.Current());
}

// setChecked does not emit clicked, so setting the radio buttons here cannot start their handlers
// again. The directory box and its button are usable only while OtherDir is set.
void TFostrikWindow::ShowDestinations() {
  const apps::TIconDestinations& d = fSettings.Destinations;
  cbDestDir->ShowHistory(d.Dests);
  cbDestDir->SetText(Q(d.DestText));
  (d.OtherDir ? rbOtherDir : rbSourceDir)->setChecked(true);
  cbDestDir->setEnabled(d.OtherDir);
  btnDestDir->setEnabled(d.OtherDir);
}

void TFostrikWindow::ShowCurrentSourceFiles() {
  ShowFiles(Q(fSettings.Destinations.Sources.CurrentDir()));
}

void TFostrikWindow::SourceButtonClicked() {
  const std::string start = apps::NearestExistingDirectory(S(fSourceBox->Text()), S(fContext.DefPath));
  const std::optional<QString> chosen = ChooseDirectory(fTexts.SourceLabel, Q(start));
  // Cancelling leaves the state and the controls as they were.
  if (!chosen) return;
  fSettings.Destinations.SourceChosen(S(*chosen));
  ShowSources();
  ShowDestinations();
  ShowCurrentSourceFiles();
}

void TFostrikWindow::DestButtonClicked() {
  const std::string start = apps::NearestExistingDirectory(S(fSourceBox->Text()), S(fContext.DefPath));
  const std::optional<QString> chosen = ChooseDirectory(Tr("Directory for Icon"), Q(start));
  if (chosen) fSettings.Destinations.DestinationChosen(S(*chosen));
  // Runs after a cancel too: a click on rbOtherDir has already checked that button, and this sets
  // the pair back to what OtherDir says.
  ShowDestinations();
}

void TFostrikWindow::OtherDirClicked() {
  apps::TIconDestinations& d = fSettings.Destinations;
  // The state gets the text now in the box before it decides. If it accepts the switch, the
  // controls are just refreshed; otherwise the user is asked for a directory.
  d.DestText = S(cbDestDir->Text());
  if (d.OtherDirClicked()) {
    ShowDestinations();
    return;
  }
  DestButtonClicked();
}

// The default of fAskFileName. A cancelled dialog gives an empty string, which CreateIcon takes as
// the end of the command. Through the default suffix, a typed "tool" comes back as "tool.ico".
QString TFostrikWindow::AskIconFileName(QWidget* parent, const QString& dir, const QString& proposed) {
  QFileDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("sdIcon"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QStringLiteral("ico"));
  dialog.setNameFilter(Tr("Icon files") + QStringLiteral(" (*.ico)"));
  dialog.setDirectory(dir);
  dialog.selectFile(proposed);
  dialog.setSizeGripEnabled(true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().front();
}

void TFostrikWindow::CreateIcon() {
  // Cleared first, so that a command which ends early does not leave the message of the previous
  // one standing.
  SetStatusText(QString());
  std::vector<std::string> names;
  for (const QString& name : fFileList->SelectedNames()) names.push_back(S(name));
  if (names.empty()) {
    apps::ui::ErrorBox(this, Tr(kTextNoneSelected), apps::ui::TopRightOnScreen(bbConvert));
    return;
  }
  const std::string source = S(fSourceBox->Text());
  const QString dir = Q(fSettings.Destinations.SaveDialogDir(source));
  const QString file = fAskFileName(this, dir, Q(ProposedIconName(names)));
  if (file.isEmpty()) return;
  QString failure;
  // The lambda works on locals by reference and failure is read right after the call, so the work
  // has to be finished when RunBusy returns. The error text is only collected inside, which keeps
  // the message box out of the busy state.
  RunBusy([&] {
    try {
      // The qualifier is needed: inside the class the plain name finds the member function. The
      // status text is shown whether or not Written is set.
      const TCreateResult result = fostrik::CreateIcon(S(file), SelectedPngPaths(source, names));
      SetStatusText(Q(result.StatusText));
    } catch (const std::exception& error) {
      failure = Q(error.what());
    }
  });
  // A PNG that cannot be read ends the command; the status bar stays empty.
  if (!failure.isEmpty()) apps::ui::ErrorBox(this, failure);
}

}  // namespace fostrik
