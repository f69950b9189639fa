// Shows each window of the suite on the real display (Xvfb in scripts/screenshots.sh)
// and saves a picture of the screen per window, for people to look at:
//   window-screenshots OUTPUT_DIR LANG SVG_DIR PNG_DIR
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <engine/svg/EngineStartup.h>

#include "FostrikWindow.h"
#include "QuendleWindow.h"
#include "TarvexWindow.h"
#include "apps/IniFile.h"
#include "apps/Translate.h"
#include "apps/ui/CatalogTranslator.h"
#include "apps/ui/QtText.h"
#include "apps/ui/SelectDialog.h"
#include "apps/ui/ShellDirDialog.h"

namespace {

// Runs a nested event loop for the given time, so that show, paint and timer events are handled
// meanwhile. A plain sleep would leave the windows undrawn.
void Settle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void SaveScreen(const QString& file, const QRect& area) {
  Settle(300);
  // Window 0 stands for the whole screen, so the area is in screen coordinates and the picture
  // includes window frames and whatever lies on top.
  QApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height())
      .save(file);
}

// A window context in `config` whose settings file starts with `settings`.
apps::ui::TWindowContext Context(const QString& config, const QString& name,
                                 const std::string& settings, apps::ui::TShellDirDialog& chooser) {
  apps::ui::TWindowContext context;
  context.AppPath = config;
  context.IniName = config + QLatin1Char('/') + name + QStringLiteral(".ini");
  context.DefPath = QDir::homePath() + QLatin1Char('/');
  // The context holds a pointer to the chooser, which must therefore outlive the windows; main
  // declares it before them.
  context.DirDialog = &chooser;
  apps::TIniFile ini;
  // The file is saved before the caller constructs its window with this context.
  ini.SetText(settings);
  (void)ini.Save(context.IniName.toStdString());
  return context;
}

// Shows `window`, runs its convert button once when it has a log and saves the screen.
void ShootWindow(QMainWindow& window, const QString& file, bool convert) {
  // Leaves room at the top and left for the 10-pixel margin that is added around the frame when
  // the picture is taken.
  window.move(10, 10);
  window.show();
  window.activateWindow();
  Settle(200);
  // A window without a button of this name is simply skipped here. Selecting comes before
  // converting, so that the conversion starts with the full selection.
  if (auto* all = window.findChild<QPushButton*>(QStringLiteral("bbSelectAll")); all && convert) {
    all->click();
  }
  if (auto* button = window.findChild<QPushButton*>(QStringLiteral("bbConvert")); button && convert) {
    button->click();
  }
  SaveScreen(file, window.frameGeometry().adjusted(-10, -10, 10, 10));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Checked after QApplication is constructed, which removes the options it knows from argc and
  // argv.
  if (argc < 5) return 2;
  const QString out = QString::fromLocal8Bit(argv[1]);
  const QString lang = QString::fromLocal8Bit(argv[2]);
  const std::string svgDir = argv[3];
  const std::string pngDir = argv[4];
  apps::SetLanguage(lang.toStdString());
  apps::ui::UseSystemNumberFormat();
  // Kept in a variable until main ends, because an application does not take ownership of the
  // translators installed in it.
  const apps::ui::TToolkitTranslators translators = apps::ui::InstallToolkitTranslators(app);
  engine::svg::InitEngine();
  const QString config = out + QStringLiteral("/config-") + lang;
  QDir().mkpath(config);
  const QString suffix = QLatin1Char('-') + lang + QStringLiteral(".png");

  apps::ui::TShellDirDialog chooser;
  {
    // Each window has its own block, so it is destroyed before the next one is shown and cannot
    // appear in that picture.
    tarvex::TTarvexWindow window(Context(config, QStringLiteral("tarvex"),
                                         "[Config]\nLastDir=" + svgDir + "\nScale=150\n", chooser));
    ShootWindow(window, out + QStringLiteral("/tarvex") + suffix, true);
  }
  {
    quendle::TQuendleWindow window(Context(config, QStringLiteral("quendle"),
                                           "[Config]\nLastDir=" + svgDir + "\nSizes=31\n", chooser));
    ShootWindow(window, out + QStringLiteral("/quendle") + suffix, true);
  }
  {
    fostrik::TFostrikWindow window(Context(config, QStringLiteral("fostrik"),
                                           "[Config]\nLastDir=" + pngDir + "\n", chooser));
    // With false no button is pressed, and the window is pictured as it opens.
    ShootWindow(window, out + QStringLiteral("/fostrik") + suffix, false);
  }

  // Has to be armed before Execute, which keeps main waiting while the dialog is open. The timer
  // fires in the dialog's event loop, saves the picture and rejects the dialog, and main goes on.
  // The references it captures stay valid because those variables live until main returns.
  QTimer::singleShot(1500, [&] {
    SaveScreen(out + QStringLiteral("/chooser") + suffix,
               chooser.frameGeometry().adjusted(-10, -10, 10, 10));
    chooser.reject();
  });
  // With the file view beside the tree.
  if (auto* files = chooser.findChild<QCheckBox*>(QStringLiteral("cbxFiles"))) files->setChecked(true);
  QString dir = QString::fromStdString(svgDir);
  chooser.Execute(apps::ui::Tr("Directory with SVG images"), true, true, false, QString(), dir);

  // The question the chooser asks before it deletes a folder.
  QTimer::singleShot(800, [&] {
    // The dialog is created inside the static Execute call, so there is no variable for it here
    // and it is found as the active modal widget.
    if (QWidget* select = QApplication::activeModalWidget()) {
      SaveScreen(out + QStringLiteral("/select") + suffix, select->frameGeometry().adjusted(-10, -10, 10, 10));
      // Called by name because just a QWidget is known here, and queued so that the dialog closes
      // after this handler has returned.
      QMetaObject::invokeMethod(select, "reject", Qt::QueuedConnection);
    }
  });
  apps::ui::TSelectDialog::Execute(nullptr, QPoint(100, 100), apps::ui::Tr("dialogs", "Delete directory"),
                                   apps::ui::Tr("dialogs", "Delete \"%s\"").replace(QStringLiteral("%s"), dir),
                                   apps::ui::TMsgDlgType::mtConfirmation, true,
                                   {apps::ui::Tr("dialogs", "Definitely"), apps::ui::Tr("dialogs", "To recycle bin")});
  return 0;
}
