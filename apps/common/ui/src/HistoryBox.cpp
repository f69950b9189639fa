/*
 * An editable combo box that looks and acts like a plain edit field until it has at least two
 * entries. ShowItems fills it and sets fDropDown, which then decides whether the list opens, how
 * the box is painted and where the inner editor sits.
 */
#include "apps/ui/HistoryBox.h"

#include <QLineEdit>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStylePainter>

#include "apps/ui/QtText.h"

namespace apps::ui {

THistoryBox::THistoryBox(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  // The default completer replaces the typed letter case with that of an entry.
  setCompleter(nullptr);
  // The width hint follows the minimum of 20 characters set next, so a long path in the list does
  // not widen the window.
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setMinimumContentsLength(20);
  fDropDown = false;
}

void THistoryBox::ShowHistory(const THistory& history) {
  ShowItems(history.Items(), history.Current());
}

void THistoryBox::ShowItems(const std::vector<std::string>& items, int current) {
  // Refilling would otherwise signal index and text changes the user did not make. The text is
  // fetched before clear(), which empties the editor too; an index outside the items, such as -1,
  // keeps what was typed.
  const QSignalBlocker blocker(this);
  const QString text = current >= 0 && static_cast<std::size_t>(current) < items.size()
                           ? Q(items[static_cast<std::size_t>(current)])
                           : currentText();
  clear();
  for (const std::string& item : items) addItem(Q(item));
  setCurrentIndex(current);
  // Comes after setCurrentIndex(), which overwrites the editor's text and empties it for -1.
  setEditText(text);
  fDropDown = items.size() > 1;
  PlaceEditor();
  update();
}

void THistoryBox::SetText(const QString& text) {
  const QSignalBlocker blocker(this);
  setEditText(text);
}

// The keyboard can ask for the list as well, so the edit-field form has to refuse here.
void THistoryBox::showPopup() {
  if (fDropDown) QComboBox::showPopup();
}

void THistoryBox::paintEvent(QPaintEvent* event) {
  if (fDropDown) {
    QComboBox::paintEvent(event);
    return;
  }
  // The edit-field form: a line edit's frame over the whole box.
  QStylePainter painter(this);
  QStyleOptionFrame option;
  option.initFrom(this);
  option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  if (lineEdit() != nullptr && lineEdit()->hasFocus()) option.state |= QStyle::State_HasFocus;
  painter.drawPrimitive(QStyle::PE_PanelLineEdit, option);
}

void THistoryBox::resizeEvent(QResizeEvent* event) {
  // The base class puts the editor beside the arrow button, so PlaceEditor has to run after it.
  QComboBox::resizeEvent(event);
  PlaceEditor();
}

void THistoryBox::PlaceEditor() {
  QLineEdit* edit = lineEdit();
  if (edit == nullptr) return;
  if (fDropDown) {
    // Back where the box puts it beside its button.
    QStyleOptionComboBox option;
    initStyleOption(&option);
    edit->setGeometry(style()->subControlRect(QStyle::CC_ComboBox, &option,
                                              QStyle::SC_ComboBoxEditField, this));
    return;
  }
  QStyleOptionFrame frame;
  frame.initFrom(this);
  const int width = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
  // The editor covers the box except the frame and one more pixel at each side: a frame width of 2
  // in a 200 by 24 box gives an editor of 194 by 20 at (3, 2).
  edit->setGeometry(rect().adjusted(width + 1, width, -width - 1, -width));
}

}  // namespace apps::ui
