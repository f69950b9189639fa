/*
 * Checks the selection dialog, the message boxes and the history box through their visible
 * behaviour: return values, sizes, positions and text. The dialogs block their caller, so each
 * such test first queues its actions with WhenModal and then opens the dialog, whose own event
 * loop runs them. Values are copied out inside the action and compared after the dialog has
 * closed.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "GuiTest.h"
#include "apps/ui/HistoryBox.h"
#include "apps/ui/MessageBoxes.h"
#include "apps/ui/SelectDialog.h"

namespace apps::ui {
namespace {

using testing_support::WhenModal;

// Buttons are numbered from 0 in the order of the answers, and the closing button gets the next
// number.
QPushButton* SelectButton(QDialog* d, int index) {
  return d->findChild<QPushButton*>(QStringLiteral("btnSelect%1").arg(index));
}

TEST(SelectDialogTest, ResultsOfButtonsCheckBoxAndClosing) {
  const QStringList answers = {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"),
                               QStringLiteral("Four")};
  struct Case {
    int press;  // button index, or -2 for Escape
    bool tick;
    int expected;
  };
  // A ticked option adds 256 to the button's index, so button 1 gives 257, while button 3 without
  // it gives 3. Button 4 follows the four answers and is Cancel: it returns -1 like Escape, even
  // with the option ticked.
  for (const Case c : {Case{1, true, 257}, Case{3, false, 3}, Case{4, true, -1}, Case{-2, true, -1}}) {
    bool focusOnSecond = false;
    QString finalText;
    WhenModal<QDialog>([&](QDialog* d) {
      focusOnSecond = d->focusWidget() == SelectButton(d, 1);
      finalText = SelectButton(d, 4)->text();
      d->findChild<QCheckBox*>(QStringLiteral("cbOption"))->setChecked(c.tick);
      if (c.press >= 0) SelectButton(d, c.press)->click();
      else QTest::keyClick(d, Qt::Key_Escape);
    });
    const int result = TSelectDialog::Execute(nullptr, QPoint(100, 100), QStringLiteral("Title"),
                                              QStringLiteral("Line one\r\nLine two"),
                                              TMsgDlgType::mtConfirmation, false, answers,
                                              QStringLiteral("Remember"), 0, 256 + 1);
    EXPECT_EQ(result, c.expected) << c.press;
    EXPECT_TRUE(focusOnSecond);
    EXPECT_EQ(finalText, QStringLiteral("Cancel"));
  }
}

TEST(SelectDialogTest, ButtonsGrowForLongLabels) {
  const QString label = QStringLiteral("A label much longer than the usual button width");
  int width = 0, hint = 0, finalWidth = 0;
  WhenModal<QDialog>([&](QDialog* d) {
    width = SelectButton(d, 0)->width();
    hint = SelectButton(d, 0)->sizeHint().width();
    finalWidth = SelectButton(d, 1)->width();
    d->reject();
  });
  TSelectDialog::Execute(nullptr, QPoint(10, 10), QStringLiteral("T"), QStringLiteral("Text"),
                         TMsgDlgType::mtCustom, false, {label});
  EXPECT_GE(width, hint);
  EXPECT_EQ(finalWidth, width);  // every button of the dialog has the same width
}

TEST(SelectDialogTest, NegativePositionCentresOnTheMainWindow) {
  QWidget main;
  main.setGeometry(200, 150, 400, 300);
  main.show();
  QPoint centre;
  WhenModal<QDialog>([&](QDialog* d) {
    centre = d->geometry().center();
    d->reject();
  });
  // One negative coordinate is enough to centre this dialog on both axes, so the 300 has no
  // effect.
  TSelectDialog::Execute(&main, QPoint(-1, 300), QStringLiteral("T"), QStringLiteral("Text"),
                         TMsgDlgType::mtCustom, true, {QStringLiteral("A")});
  // Two pixels of tolerance leave room for rounding when sizes are halved.
  EXPECT_LE(std::abs(centre.x() - main.frameGeometry().center().x()), 2);
  EXPECT_LE(std::abs(centre.y() - main.frameGeometry().center().y()), 2);
}

TEST(MessageBoxTest, PointWithOneNegativeCoordinateIsMovedInsideNotCentred) {
  QPoint at;
  bool onTop = false;
  WhenModal<QMessageBox>([&](QMessageBox* box) {
    at = box->pos();
    onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    box->accept();
  });
  InfoBox(nullptr, QStringLiteral("Hello"), QPoint(-1, 300));
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // Unlike the selection dialog, a message box corrects only the negative coordinate: x moves to
  // 20 pixels inside the screen area and y stays 300.
  EXPECT_EQ(at.x(), area.left() + 20);
  EXPECT_EQ(at.y(), 300);
  EXPECT_TRUE(onTop);
}

TEST(MessageBoxTest, TimeLimitClosesAsOk) {
  QElapsedTimer clock;
  clock.start();
  const auto result = MessageBox(nullptr, TMsgDlgType::mtWarning, QStringLiteral("Soon gone"),
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel,
                                 QStringLiteral("A caption wider than the short message"),
                                 QPoint(-1, -1), 1);
  // Running out of time counts as OK even though Cancel is the default button.
  EXPECT_EQ(result, QMessageBox::Ok);
  // The limit is one second; the test accepts 900 ms because timers may fire slightly early.
  EXPECT_GE(clock.elapsed(), 900);
}

TEST(HistoryBoxTest, EditFieldUntilThereIsAChoice) {
  THistoryBox box;
  THistory history(15);
  history.Add("/a");
  box.ShowHistory(history);
  // A single entry offers no choice, so the box stays a plain edit field. The second one turns it
  // into a drop-down list showing the entry added last.
  EXPECT_FALSE(box.IsDropDown());
  EXPECT_EQ(box.Text(), QStringLiteral("/a"));
  history.Add("/b");
  box.ShowHistory(history);
  EXPECT_TRUE(box.IsDropDown());
  EXPECT_EQ(box.count(), 2);
  EXPECT_EQ(box.Text(), QStringLiteral("/b"));
}

}  // namespace
}  // namespace apps::ui
