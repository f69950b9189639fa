/*
 * Shows message boxes with translated titles, keeps them within the screens and can close them
 * after a time limit. InfoBox and ErrorBox are short forms of MessageBox, which converts the line
 * breaks, widens the box for a long caption, places it and then waits for an answer.
 * PlacedPosition also serves other dialogs that open at a given point.
 */
#include "apps/ui/MessageBoxes.h"

#include <QApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QSpacerItem>
#include <QTimer>

#include "apps/ui/QtText.h"

namespace apps::ui {
namespace {

constexpr int kCheckIntervalMs = 100;
constexpr int kCaptionExtraWidth = 50;

TScreenRect ToRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

QMessageBox::Icon IconOf(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtInformation: return QMessageBox::Information;
    case TMsgDlgType::mtError: return QMessageBox::Critical;
    case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
    case TMsgDlgType::mtWarning: return QMessageBox::Warning;
    case TMsgDlgType::mtCustom: break;
  }
  return QMessageBox::NoIcon;
}

QString TitleOf(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtInformation: return Tr("dialogs", "Information");
    case TMsgDlgType::mtError: return Tr("dialogs", "Error");
    case TMsgDlgType::mtConfirmation: return Tr("dialogs", "Confirm");
    case TMsgDlgType::mtWarning: return Tr("dialogs", "Warning");
    case TMsgDlgType::mtCustom: break;
  }
  // A custom box has no title of its own kind and shows the program's name.
  return QGuiApplication::applicationDisplayName();
}

}  // namespace

std::vector<TMonitor> Monitors() {
  std::vector<TMonitor> monitors;
  for (const QScreen* screen : QGuiApplication::screens()) {
    // Passes the full area of the screen and the part left free by panels and docks.
    monitors.push_back({ToRect(screen->geometry()), ToRect(screen->availableGeometry()),
                        static_cast<int>(screen->logicalDotsPerInch())});
  }
  return monitors;
}

QPoint PlacedPosition(QPoint pos, QSize size) {
  // Only two negative coordinates ask for the centre of the primary screen. A single one can be a
  // real position on a monitor to the left or above, so (-300, 200) goes on to PlaceOnScreen.
  if (pos.x() < 0 && pos.y() < 0) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return {0, 0};
    const TScreenPoint p = CentredIn(ToRect(screen->availableGeometry()), size.width(), size.height());
    return {p.X, p.Y};
  }
  const TScreenPoint p = PlaceOnScreen(Monitors(), pos.x(), pos.y(), size.width(), size.height());
  return {p.X, p.Y};
}

QMessageBox::StandardButton MessageBox(QWidget* parent, TMsgDlgType type, const QString& text,
                                       QMessageBox::StandardButtons buttons,
                                       QMessageBox::StandardButton defaultButton,
                                       const QString& caption, QPoint pos, int timeLimitSeconds) {
  QMessageBox box(IconOf(type), caption.isEmpty() ? TitleOf(type) : caption, DisplayLines(text),
                  buttons, parent);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.setDefaultButton(defaultButton);
  if (!caption.isEmpty()) {
    // A message box takes its width from its text and buttons, not from its title, so a long
    // caption would be cut off. A caption of 300 pixels asks for 350, which an empty row below the
    // last one, spanning all columns, enforces.
    const int wanted = box.fontMetrics().horizontalAdvance(caption) + kCaptionExtraWidth;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout());
        grid != nullptr && box.sizeHint().width() < wanted) {
      grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                    grid->rowCount(), 0, 1, grid->columnCount());
    }
  }
  box.adjustSize();
  box.move(PlacedPosition(pos, box.sizeHint()));
  if (timeLimitSeconds <= 0) {
    box.exec();
  } else {
    // Shown without blocking; checked every 100 ms and closed after the time
    // limit, which counts as OK.
    box.setWindowModality(Qt::NonModal);
    QEventLoop loop;
    QTimer timer;
    int checks = 0;
    bool timedOut = false;
    // finished comes both from a pressed button and from done() in the timer, so the loop ends
    // either way.
    QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
      // A limit of 5 seconds gives 5 * 1000 / 100 = 50 checks.
      if (++checks >= timeLimitSeconds * 1000 / kCheckIntervalMs) {
        timedOut = true;
        box.done(0);
      }
    });
    box.show();
    timer.start(kCheckIntervalMs);
    loop.exec();
    // Decided before looking at the button: after a time-out none was clicked, which would count
    // as Cancel below.
    if (timedOut) return QMessageBox::Ok;
  }
  QAbstractButton* clicked = box.clickedButton();
  // A box that ended without a button counts as Cancel, even when it offers no such button.
  if (clicked == nullptr) return QMessageBox::Cancel;
  return box.standardButton(clicked);
}

void InfoBox(QWidget* parent, const QString& text, QPoint pos) {
  MessageBox(parent, TMsgDlgType::mtInformation, text, QMessageBox::Ok, QMessageBox::Ok, {}, pos);
}

void ErrorBox(QWidget* parent, const QString& text, QPoint pos) {
  MessageBox(parent, TMsgDlgType::mtError, text, QMessageBox::Ok, QMessageBox::Ok, {}, pos);
}

QPoint TopLeftOnScreen(const QWidget* widget) { return widget->mapToGlobal(QPoint(0, 0)); }

// The x coordinate lies one pixel past the widget's last column, so a box placed there starts
// beside the widget.
QPoint TopRightOnScreen(const QWidget* widget) {
  return widget->mapToGlobal(QPoint(widget->width(), 0));
}

}  // namespace apps::ui
