/*
 * Brings the window program up step by step: command line, Qt and its translators, drawing engine,
 * window, then the event loop.
 */
#include <QApplication>
#include <QFileInfo>

#include <engine/svg/EngineStartup.h>

#include "apps/Startup.h"
#include "apps/ui/CatalogTranslator.h"
#include "apps/ui/ShellDirDialog.h"
#include "ui/QuendleWindow.h"

int main(int argc, char** argv) {
  // Language and configuration file from /lang:, /ini: and /portable, before Qt
  // takes its own arguments.
  apps::StartFromCommandLine(argc, argv);
  QApplication app(argc, argv);
  const apps::ui::TToolkitTranslators translators = apps::ui::InstallToolkitTranslators(app);
  engine::svg::InitEngine();
  const QString baseName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  quendle::TQuendleWindow window(apps::ui::DefaultWindowContext(baseName));
  // Declared after the window and so destroyed before it; the window holds its address only while
  // both exist.
  apps::ui::TShellDirDialog chooser(&window);
  window.SetDirDialog(&chooser);
  window.show();
  return QApplication::exec();
}
