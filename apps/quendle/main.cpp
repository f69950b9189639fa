#include <QApplication>
#include <QFileInfo>

#include <engine/svg/EngineStartup.h>

#include "apps/ui/ShellDirDialog.h"
#include "ui/QuendleWindow.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  engine::svg::InitEngine();
  const QString baseName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  quendle::TQuendleWindow window(apps::ui::DefaultWindowContext(baseName));
  apps::ui::TShellDirDialog chooser(&window);
  window.SetDirDialog(&chooser);
  window.show();
  return QApplication::exec();
}
