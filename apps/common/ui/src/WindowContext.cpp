#include "apps/ui/WindowContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "apps/Paths.h"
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

TWindowContext DefaultWindowContext(const QString& baseName) {
  TWindowContext context;
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  context.AppPath = base.isEmpty() ? QString() : base + QLatin1Char('/') + QLatin1String(kConfigSubfolder);
  if (context.AppPath.isEmpty() || !QDir().mkpath(context.AppPath)) {
    context.AppPath = QCoreApplication::applicationDirPath();
  }
  context.IniName = Q(BuildFileName(S(context.AppPath), S(baseName), "ini"));
  context.DefPath = DocumentsFolder();
  return context;
}

}  // namespace apps::ui
