#pragma once

#include <QString>

namespace apps::ui {

class TShellDirDialog;

// What a main window takes from the program's start-up.
struct TWindowContext {
  QString AppPath;  // the configuration directory
  QString IniName;  // the settings file
  QString DefPath;  // the user's documents folder with a trailing delimiter
  // The directory chooser of the run; created after the main window.
  TShellDirDialog* DirDialog = nullptr;
};

// The configuration directory (created with its parents; the program directory
// when that fails), the settings file `baseName`.ini in it and the documents folder.
// Also takes the user's number punctuation for counts and sizes.
TWindowContext DefaultWindowContext(const QString& baseName);

// Counts and sizes are written with the thousands and decimal separators of the
// user's locale (a separator that is not ASCII becomes a space or a point).
void UseSystemNumberFormat();

// The documents folder (the home folder when it does not exist) with a trailing
// delimiter.
QString DocumentsFolder();

}  // namespace apps::ui
