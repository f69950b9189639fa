#pragma once

#include <QComboBox>

#include "apps/History.h"

namespace apps::ui {

// An editable box with a history list. It shows its history and current entry as
// given; with at most one entry it looks and acts as a plain edit field (no
// drop-down button, no list).
class THistoryBox : public QComboBox {
public:
  explicit THistoryBox(QWidget* parent = nullptr);

  void ShowHistory(const THistory& history);
  void ShowItems(const std::vector<std::string>& items, int current);
  QString Text() const { return currentText(); }
  void SetText(const QString& text);
  bool IsDropDown() const noexcept { return fDropDown; }

  void showPopup() override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void PlaceEditor();

  bool fDropDown = true;
};

}  // namespace apps::ui
