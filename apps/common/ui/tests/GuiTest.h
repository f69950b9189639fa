#pragma once

// Shared by the window tests: one QApplication for the test program, and a way
// to act on modal dialogs from inside their own event loop.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "apps/IniFile.h"
#include "apps/ui/ShellDirDialog.h"
#include "apps/ui/WindowContext.h"

namespace apps::ui::testing_support {

class TQtEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "gui-test";
    static char* argv[] = {name, nullptr};
    fApp = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { fApp.reset(); }

private:
  std::unique_ptr<QApplication> fApp;
};

inline ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

// How long a test waits for a dialog to appear before it gives up.
inline constexpr int kDialogTimeoutMs = 10000;

// Calls `action` with the next visible modal widget of type T other than
// `previous` once it appears (the call returns at once; the action runs from the
// event loop of whatever runs next). A dialog that never appears fails the test.
template <typename T>
void WhenModal(std::function<void(T*)> action, QWidget* previous = nullptr) {
  auto timer = std::make_shared<QElapsedTimer>();
  timer->start();
  QPointer<QWidget> before(previous);
  // The pending timer holds the poll; the poll itself only a weak reference, so
  // nothing is left once the dialog was found.
  auto poll = std::make_shared<std::function<void()>>();
  const std::weak_ptr<std::function<void()>> self = poll;
  *poll = [=] {
    QWidget* modal = QApplication::activeModalWidget();
    T* widget = qobject_cast<T*>(modal);
    if (widget != nullptr && widget->isVisible() && modal != before.data()) {
      action(widget);
      return;
    }
    if (timer->elapsed() > kDialogTimeoutMs) {
      ADD_FAILURE() << "no dialog appeared";
      if (modal) QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
      return;
    }
    if (auto again = self.lock()) QTimer::singleShot(10, [again] { (*again)(); });
  };
  QTimer::singleShot(0, [poll] { (*poll)(); });
}

// Counts the repaints of a log that happen while a batch is still running: a
// paint that shows some lines but not yet `finalLines`.
class TLogPaintWatcher : public QObject {
public:
  TLogPaintWatcher(QPlainTextEdit* log, int finalLines) : fLog(log), fFinal(finalLines) {
    log->viewport()->installEventFilter(this);
  }
  int PartialPaints() const { return fPartial; }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      const int lines = fLog->document()->isEmpty() ? 0 : fLog->document()->blockCount();
      if (lines > 0 && lines < fFinal) ++fPartial;
    }
    return false;
  }

private:
  QPlainTextEdit* fLog;
  int fFinal;
  int fPartial = 0;
};

// Writes `count` small SVG documents a000.svg, a001.svg, ... into `dir`.
inline void WriteSvgFiles(const QString& dir, int count) {
  static const char kSvg[] =
      "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='12'>"
      "<rect width='8' height='8' fill='red'/></svg>";
  for (int i = 0; i < count; ++i) {
    QFile file(dir + QStringLiteral("/a%1.svg").arg(i, 3, 10, QLatin1Char('0')));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kSvg);
  }
}

// A main window test: a scratch folder holding the settings file and the source
// folder, and the run's directory chooser.
class TWindowTest : public ::testing::Test {
protected:
  // `program`: the settings file's base name; `sourceName`: the source folder
  // below the scratch folder.
  void PrepareWindowTest(const QString& program, const QString& sourceName) {
    ASSERT_TRUE(fTemp.isValid());
    fSource = fTemp.path() + QLatin1Char('/') + sourceName;
    ASSERT_TRUE(QDir().mkpath(fSource));
    fContext.AppPath = fTemp.path();
    fContext.IniName = fTemp.path() + QLatin1Char('/') + program + QStringLiteral(".ini");
    fContext.DefPath = fTemp.path() + QLatin1Char('/');
    fContext.DirDialog = &fChooser;
  }
  void WriteSettings(const std::string& text) {
    apps::TIniFile ini;
    ini.SetText(text);
    ASSERT_TRUE(ini.Save(fContext.IniName.toStdString()));
  }
  apps::TIniFile ReadSettings() const {
    apps::TIniFile ini;
    ini.Load(fContext.IniName.toStdString());
    return ini;
  }
  template <typename T>
  static T* Child(QWidget* window, const QString& name) {
    T* child = window->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name.toStdString();
    return child;
  }

  QTemporaryDir fTemp;
  QString fSource;
  apps::ui::TShellDirDialog fChooser;
  apps::ui::TWindowContext fContext;
};

}  // namespace apps::ui::testing_support
