/*
 * Starts the graphical converter: one window, with a directory chooser lent to it for the whole
 * run.
 */
#include <QApplication>
#include <QFileInfo>

#include <engine/raster/Raster32.h>

#include "apps/ui/ShellDirDialog.h"
#include "ui/FostrikWindow.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  engine::raster::InitRasterCore();
  const QString baseName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  fostrik::TFostrikWindow window(apps::ui::DefaultWindowContext(baseName));
  // Declared after its parent window, so it is destroyed first and leaves the window's children
  // before the window deletes them.
  apps::ui::TShellDirDialog chooser(&window);
  window.SetDirDialog(&chooser);
  window.show();
  return QApplication::exec();
}
