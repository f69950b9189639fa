/*
 * Gathers the surroundings a window starts with: a writable settings folder, the settings file's
 * name in it, and the documents folder. Building the context also sets the program-wide number
 * format.
 */
#include "apps/ui/WindowContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include "apps/Paths.h"
#include "apps/Texts.h"
#include "apps/ui/QtText.h"

namespace apps::ui {
namespace {

constexpr const char* kConfigSubfolder = "Quorvane";

}  // namespace

QString DocumentsFolder() {
  QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (path.isEmpty() || !QFileInfo(path).isDir()) path = QDir::homePath();
  return Q(WithTrailingDelimiter(S(path)));
}

void UseSystemNumberFormat() {
  const QLocale locale = QLocale::system();
  // Keeps a separator only if it is a single ASCII character. A comma passes, while the no-break
  // space some locales use for grouping becomes a plain space.
  const auto ascii = [](const QString& text, char fallback) {
    return text.size() == 1 && text[0].unicode() < 0x80 ? static_cast<char>(text[0].unicode()) : fallback;
  };
  TNumberFormat format;
  format.ThousandSeparator = ascii(locale.groupSeparator(), ' ');
  format.DecimalSeparator = ascii(locale.decimalPoint(), '.');
  SetDefaultNumberFormat(format);
}

TWindowContext DefaultWindowContext(const QString& baseName) {
  UseSystemNumberFormat();
  TWindowContext context;
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  context.AppPath = base.isEmpty() ? QString() : base + QLatin1Char('/') + QLatin1String(kConfigSubfolder);
  // Without a configuration folder that exists or can be created, settings go beside the program.
  if (context.AppPath.isEmpty() || !QDir().mkpath(context.AppPath)) {
    context.AppPath = QCoreApplication::applicationDirPath();
  }
  context.IniName = Q(BuildFileName(S(context.AppPath), S(baseName), "ini"));
  context.DefPath = DocumentsFolder();
  return context;
}

}  // namespace apps::ui
