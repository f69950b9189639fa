/*
 * Lets the user pick files of a source directory, choose a destination and run a conversion whose
 * progress goes to a log pane. The constructor loads fSettings, BuildWindow creates and wires the
 * controls from them, FirstShow fills in the last directories and the destructor saves everything.
 * Directories that are typed, picked from a history or chosen in the dialog pass through AddSource
 * or AddDest, which update the history and redraw its box. BuildWindow has to run before
 * FirstShow, Convert and the destructor, because it creates the destination box and the log they
 * use.
 */
#include "apps/ui/ConverterWindow.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "apps/Destinations.h"
#include "apps/IniFile.h"
#include "apps/Paths.h"
#include "apps/ui/FileListView.h"
#include "apps/ui/HistoryBox.h"
#include "apps/ui/MessageBoxes.h"
#include "apps/ui/QtText.h"

namespace apps::ui {

TConverterWindow::TConverterWindow(TWindowContext context, TTexts texts,
                                   TConverterTexts converter, QWidget* parent)
    : TMainWindowBase(std::move(context), std::move(texts), parent), fConverter(converter) {
  // Loaded before any control is filled: BuildWindow takes the option, both histories and the
  // window position from fSettings.
  TIniFile ini;
  ini.Load(S(fContext.IniName));
  fSettings = LoadConverterSettings(ini, fConverter.Settings, S(fContext.DefPath));
}

TConverterWindow::~TConverterWindow() {
  // x() and y() include the window frame, just as move() in RestorePosition does, so the window
  // does not creep by the frame's size from run to run.
  fSettings.Top = y();
  fSettings.Left = x();
  // The box texts are taken as they stand, so a directory that was typed but not confirmed with
  // Enter is also kept; the next run's FirstShow passes it to the history.
  fSettings.LastDir = S(fSourceBox->Text());
  fSettings.LastDest = S(fDestBox->Text());
  UpdateSettingsFile(S(fContext.IniName), [this](TIniFile& ini) {
    SaveConverterSettings(ini, fConverter.Settings, fSettings);
  });
}

void TConverterWindow::BuildWindow() {
  // The source box and its button, the file list and the About and Exit buttons already exist from
  // the base constructor; here they are only named or placed.
  fSourceBox->setObjectName(QStringLiteral("edtImgDir"));
  fDestBox = new THistoryBox(this);
  fDestBox->setObjectName(QLatin1String(fConverter.DestBoxName));
  fDestButton = NewDirectoryButton(this, "btnDestDir");
  fSelectAll = new QPushButton(Tr("Select all"), this);
  fSelectAll->setObjectName(QStringLiteral("bbSelectAll"));
  fSelectAll->setToolTip(Tr("Select all images"));
  fDeselectAll = new QPushButton(Tr("Deselect all"), this);
  fDeselectAll->setObjectName(QStringLiteral("bbDeselectAll"));
  fDeselectAll->setToolTip(Tr("Deselect all images"));
  fConvert = new QPushButton(Tr("Convert"), this);
  fConvert->setObjectName(QStringLiteral("bbConvert"));
  fLog = new QPlainTextEdit(this);
  fLog->setObjectName(QStringLiteral("meStatus"));
  fLog->setReadOnly(true);
  fLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  fLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  fLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  auto* upper = new QWidget(this);
  auto* grid = new QGridLayout(upper);
  auto* sourceLabel = new QLabel(fTexts.SourceLabel, upper);
  sourceLabel->setBuddy(fSourceBox);
  grid->addWidget(sourceLabel, 0, 0, 1, 2);
  grid->addWidget(fSourceBox, 1, 0);
  grid->addWidget(fSourceButton, 1, 1);
  grid->addWidget(fFileList, 2, 0, 1, 2);
  auto* selection = new QHBoxLayout;
  selection->addWidget(fSelectAll);
  selection->addWidget(fDeselectAll);
  selection->addStretch(1);
  grid->addLayout(selection, 3, 0, 1, 2);
  auto* destLabel = new QLabel(fConverter.DestLabel, upper);
  destLabel->setBuddy(fDestBox);
  grid->addWidget(destLabel, 4, 0, 1, 2);
  grid->addWidget(fDestBox, 5, 0);
  grid->addWidget(fDestButton, 5, 1);
  grid->addWidget(CreateOptions(upper, fSettings.Option), 6, 0, 1, 2);
  auto* commands = new QHBoxLayout;
  commands->addWidget(fConvert);
  commands->addStretch(1);
  commands->addWidget(fAbout);
  commands->addWidget(fExit);
  grid->addLayout(commands, 7, 0, 1, 2);
  // The file list's row takes all spare height; the other rows keep their natural size.
  grid->setRowStretch(2, 1);

  fSplitter = new QSplitter(Qt::Vertical, this);
  fSplitter->setObjectName(QStringLiteral("Splitter"));
  fSplitter->addWidget(upper);
  fSplitter->addWidget(fLog);
  // Extra height is shared 3 to 1: when the window grows by 40 pixels, about 30 go to the upper
  // part and 10 to the log.
  fSplitter->setStretchFactor(0, 3);
  fSplitter->setStretchFactor(1, 1);
  fSplitter->setChildrenCollapsible(false);
  setCentralWidget(fSplitter);
  resize(640, 720);

  fSourceBox->ShowHistory(fSettings.Sources);
  fDestBox->ShowHistory(fSettings.Dests);
  RestorePosition(fSettings.Top, fSettings.Left);

  // textActivated comes from a user's choice and not from changes made by code, so the redraw
  // inside AddSource does not call this handler again.
  connect(fSourceBox, &QComboBox::textActivated, this, [this](const QString& text) {
    AddSource(text);
    ShowSource();
  });
  // The box does not insert typed text by itself (NoInsert), so Enter has to hand it to the
  // history here.
  connect(fSourceBox->lineEdit(), &QLineEdit::returnPressed, this, [this] {
    AddSource(fSourceBox->Text());
    ShowSource();
  });
  connect(fDestBox, &QComboBox::textActivated, this, [this](const QString& text) { AddDest(text); });
  connect(fDestBox->lineEdit(), &QLineEdit::returnPressed, this, [this] { AddDest(fDestBox->Text()); });
  connect(fSourceButton, &QToolButton::clicked, this, [this] { SourceButtonClicked(); });
  connect(fDestButton, &QToolButton::clicked, this, [this] { DestButtonClicked(); });
  connect(fSelectAll, &QPushButton::clicked, this, [this] {
    fFileList->SelectAllEntries();
    UpdateStatusText();
  });
  connect(fDeselectAll, &QPushButton::clicked, this, [this] {
    fFileList->DeselectAll();
    UpdateStatusText();
  });
  connect(fConvert, &QPushButton::clicked, this, [this] { Convert(); });
}

// The directories enter the histories first because ShowSource reads the current history entry.
// The first row is selected only after the list has been filled.
void TConverterWindow::FirstShow() {
  AddSource(Q(fSettings.LastDir));
  AddDest(Q(fSettings.LastDest));
  ShowSource();
  if (fFileList->Count() > 0) fFileList->SelectRow(0);
  UpdateStatusText();
}

// Works from the history's current entry, not from the text in the box, so a new directory must go
// through AddSource first. The directory listed is the one NearestExistingDirectory returns, which
// need not equal the entry.
void TConverterWindow::ShowSource() {
  ShowFiles(Q(NearestExistingDirectory(fSettings.Sources.CurrentText(), S(fContext.DefPath))));
}

// Leaves the file list alone; callers follow with ShowSource when the files should change too.
void TConverterWindow::AddSource(const QString& dir) {
  fSettings.Sources.Add(S(dir));
  fSourceBox->ShowHistory(fSettings.Sources);
}

void TConverterWindow::AddDest(const QString& text) {
  fSettings.Dests.Add(S(text));
  fDestBox->ShowHistory(fSettings.Dests);
}

// A cancelled chooser gives no value, and then the history, the box and the file list stay as they
// were.
void TConverterWindow::SourceButtonClicked() {
  const std::string start = SourceChooserStart(S(fSourceBox->Text()), S(fContext.DefPath));
  const std::optional<QString> chosen = ChooseDirectory(fTexts.SourceLabel, Q(start));
  if (!chosen) return;
  AddSource(*chosen);
  ShowSource();
}

// The source text is read once and used twice: to find the chooser's starting directory and to
// turn the chosen directory into the text for the box.
void TConverterWindow::DestButtonClicked() {
  const std::string source = S(fSourceBox->Text());
  const std::string start =
      DestinationChooserStart(S(fDestBox->Text()), source, S(fContext.DefPath));
  const std::optional<QString> chosen = ChooseDirectory(fConverter.DestLabel, Q(start));
  if (!chosen) return;
  // Empty for the source directory itself, which leaves the box as it is.
  AddDest(Q(DestinationText(source, S(*chosen))));
}

// Both texts and the selected names are copied before the command starts, so it works on a fixed
// set of files, in list order whatever the order of selecting.
void TConverterWindow::Convert() {
  const std::string sourceDir = S(fSourceBox->Text());
  const std::string destText = S(fDestBox->Text());
  std::vector<std::string> names;
  for (const QString& name : fFileList->SelectedNames()) names.push_back(S(name));
  fLog->clear();
  // Lives outside the lambda so that the error box opens after RunBusy has returned, not from
  // within the running command.
  QString failure;
  RunBusy([&] {
    try {
      RunCommand(sourceDir, destText, names, [this](const std::string& line) {
        fLog->appendPlainText(Q(line));
        // Each file's line shows as soon as the file is done.
        Breathe();
      });
    } catch (const std::exception& error) {
      failure = Q(error.what());
    }
  });
  // An error the command does not catch ends it; the log keeps what was written.
  if (!failure.isEmpty()) ErrorBox(this, failure);
}

}  // namespace apps::ui
