// Shows each window of the suite on the real display (Xvfb in scripts/screenshots.sh)
// and saves a picture of the screen per window, for people to look at:
//   window-screenshots OUTPUT_DIR LANG SOURCE_DIR
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <engine/svg/EngineStartup.h>
#include <functional>

#include "TarvexWindow.h"
#include "apps/IniFile.h"
#include "apps/Translate.h"
#include "apps/ui/ShellDirDialog.h"

namespace {

void Settle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void SaveScreen(const QString& file, const QRect& area) {
  Settle(300);
  QApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height())
      .save(file);
}

apps::ui::TWindowContext Context(const QString& dir, const QString& name) {
  apps::ui::TWindowContext context;
  context.AppPath = dir;
  context.IniName = dir + QLatin1Char('/') + name + QStringLiteral(".ini");
  context.DefPath = QDir::homePath() + QLatin1Char('/');
  return context;
}

// Shows `window` with `source` as its source folder, runs its convert button
// once and saves the screen.
void ShootWindow(QMainWindow& window, const QString& file) {
  window.move(10, 10);
  window.show();
  window.activateWindow();
  Settle(200);
  if (auto* convert = window.findChild<QPushButton*>(QStringLiteral("bbConvert"))) convert->click();
  SaveScreen(file, window.frameGeometry().adjusted(-10, -10, 10, 10));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 4) return 2;
  const QString out = QString::fromLocal8Bit(argv[1]);
  const QString lang = QString::fromLocal8Bit(argv[2]);
  const QString source = QString::fromLocal8Bit(argv[3]);
  apps::SetLanguage(lang.toStdString());
  engine::svg::InitEngine();
  QDir().mkpath(out);
  const QString config = out + QStringLiteral("/config-") + lang;
  QDir().mkpath(config);

  apps::ui::TShellDirDialog chooser;
  {
    apps::TIniFile ini;
    ini.SetText("[Config]\nLastDir=" + source.toStdString() + "\nLastDest=png\n");
    (void)ini.Save((config + QStringLiteral("/tarvex.ini")).toStdString());
    tarvex::TTarvexWindow window(Context(config, QStringLiteral("tarvex")));
    window.SetDirDialog(&chooser);
    ShootWindow(window, out + QStringLiteral("/tarvex-") + lang + QStringLiteral(".png"));
  }

  QTimer::singleShot(0, [&] {
    QTimer::singleShot(1500, [&] {
      SaveScreen(out + QStringLiteral("/chooser-") + lang + QStringLiteral(".png"),
                 chooser.frameGeometry().adjusted(-10, -10, 10, 10));
      chooser.reject();
    });
  });
  // With the file view beside the tree.
  if (auto* files = chooser.findChild<QCheckBox*>(QStringLiteral("cbxFiles"))) files->setChecked(true);
  QString dir = source;
  chooser.Execute(QStringLiteral("Directory with SVG images"), true, true, false, QString(), dir);
  return 0;
}
