#include "apps/ui/HistoryBox.h"

#include <QLineEdit>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "apps/ui/QtText.h"

namespace apps::ui {

THistoryBox::THistoryBox(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  // The default completer replaces the typed letter case with that of an entry.
  setCompleter(nullptr);
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setMinimumContentsLength(20);
  fDropDown = false;
}

void THistoryBox::ShowHistory(const THistory& history) {
  ShowItems(history.Items(), history.Current());
}

void THistoryBox::ShowItems(const std::vector<std::string>& items, int current) {
  const QSignalBlocker blocker(this);
  const QString text = current >= 0 && static_cast<std::size_t>(current) < items.size()
                           ? Q(items[static_cast<std::size_t>(current)])
                           : currentText();
  clear();
  for (const std::string& item : items) addItem(Q(item));
  setCurrentIndex(current);
  setEditText(text);
  fDropDown = items.size() > 1;
  update();
}

void THistoryBox::SetText(const QString& text) {
  const QSignalBlocker blocker(this);
  setEditText(text);
}

void THistoryBox::showPopup() {
  if (fDropDown) QComboBox::showPopup();
}

void THistoryBox::paintEvent(QPaintEvent* event) {
  if (fDropDown) {
    QComboBox::paintEvent(event);
    return;
  }
  // The edit-field form: the frame without the drop-down button.
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.subControls &= ~QStyle::SC_ComboBoxArrow;
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
}

}  // namespace apps::ui
