#pragma once

#include <functional>
#include <string>
#include <vector>

#include "apps/WindowSettings.h"
#include "apps/ui/MainWindowBase.h"

class QPlainTextEdit;
class QPushButton;
class QSplitter;

namespace apps::ui {

// The main window of the two SVG converters: source and destination boxes with
// histories, the file list with Select all / Deselect all, the program's options,
// the convert button and the status log under a splitter.
class TConverterWindow : public TMainWindowBase {
public:
  using TLineSink = std::function<void(const std::string& line)>;

  struct TConverterTexts {
    QString DestLabel;       // label and chooser title of the destination
    const char* DestBoxName; // object name of the destination box
    TConverterSettingsLayout Settings;
  };

  TConverterWindow(TWindowContext context, TTexts texts, TConverterTexts converter,
                   QWidget* parent = nullptr);
  ~TConverterWindow() override;

  // Runs the conversion of `names` (in list order) and reports the log lines.
  void Convert();

protected:
  // Builds the options control (scale choice, size boxes) showing `option`, the
  // value read from the settings.
  virtual QWidget* CreateOptions(QWidget* parent, int option) = 0;
  // The option as it is to be stored in the settings (scale or size mask).
  void SetOption(int option) noexcept { fSettings.Option = option; }
  // The program's command: converts `names` of `sourceDir` into `destText`.
  virtual void RunCommand(const std::string& sourceDir, const std::string& destText,
                          const std::vector<std::string>& names, const TLineSink& onLine) = 0;
  // Builds the controls; called by the derived constructor once it can answer
  // CreateOptions.
  void BuildWindow();
  void FirstShow() override;

private:
  void ShowSource();
  void AddSource(const QString& dir);
  void AddDest(const QString& text);
  void SourceButtonClicked();
  void DestButtonClicked();

  TConverterTexts fConverter;
  TConverterSettings fSettings;
  THistoryBox* fDestBox = nullptr;
  QToolButton* fDestButton = nullptr;
  QPushButton* fSelectAll = nullptr;
  QPushButton* fDeselectAll = nullptr;
  QPushButton* fConvert = nullptr;
  QPlainTextEdit* fLog = nullptr;
  QSplitter* fSplitter = nullptr;
};

}  // namespace apps::ui
