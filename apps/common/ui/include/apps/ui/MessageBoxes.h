#pragma once

#include <QMessageBox>
#include <QPoint>
#include <vector>

#include "apps/ScreenPlacement.h"

class QWidget;

namespace apps::ui {

enum class TMsgDlgType { mtInformation, mtError, mtConfirmation, mtWarning, mtCustom };

// The monitors as Qt sees them, in logical pixels.
std::vector<TMonitor> Monitors();
// Where a width x height window requested at `pos` goes: the screen centre when
// both coordinates are negative, otherwise `pos` moved inside the work area.
QPoint PlacedPosition(QPoint pos, QSize size);

// A message box always on top of other windows, at `pos` (see PlacedPosition).
// A caption becomes the title (the box widened to the caption's width plus 50
// when needed). With `timeLimitSeconds` > 0 the box closes by itself after that
// time, which counts as OK. Returns the pressed button.
QMessageBox::StandardButton MessageBox(QWidget* parent, TMsgDlgType type, const QString& text,
                                       QMessageBox::StandardButtons buttons,
                                       QMessageBox::StandardButton defaultButton,
                                       const QString& caption = {}, QPoint pos = {-1, -1},
                                       int timeLimitSeconds = 0);

void InfoBox(QWidget* parent, const QString& text, QPoint pos = {-1, -1});
void ErrorBox(QWidget* parent, const QString& text, QPoint pos = {-1, -1});

// Screen positions of a widget's top-left and top-right corners.
QPoint TopLeftOnScreen(const QWidget* widget);
QPoint TopRightOnScreen(const QWidget* widget);

}  // namespace apps::ui
