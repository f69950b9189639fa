#pragma once

#include <QString>
#include <QTranslator>
#include <memory>

class QCoreApplication;

// Qt asks its installed translators for every text of its own dialogs and
// buttons, by context ("QPlatformTheme", "QFileDialog") and source text.
namespace apps::ui {

// Serves Qt's texts from the carried "runtime" domain of the current language,
// entries stored with the Qt context as message context. No entry gives an
// empty string, so Qt asks the next translator or shows its English text.
class TCatalogTranslator : public QTranslator {
public:
  using QTranslator::QTranslator;
  QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                    int n = -1) const override;
  bool isEmpty() const override { return false; }
};

// What InstallToolkitTranslators installed; keeps the translators alive.
struct TToolkitTranslators {
  std::unique_ptr<QTranslator> Qt;       // Qt's own catalog; null when not found
  std::unique_ptr<TCatalogTranslator> Catalog;
};

// For the current language (apps::Language()), other than English: installs
// Qt's own translation (qtbase_<code>.qm of Qt's translations folder) and,
// asked first, the carried runtime domain. Call after StartProgram and before
// the first window exists.
TToolkitTranslators InstallToolkitTranslators(QCoreApplication& app);

}  // namespace apps::ui
