#pragma once

// Shared by the window tests: one QApplication for the test program, and a way
// to act on modal dialogs from inside their own event loop.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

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
  auto poll = std::make_shared<std::function<void()>>();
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
    QTimer::singleShot(10, *poll);
  };
  QTimer::singleShot(0, *poll);
}

}  // namespace apps::ui::testing_support
