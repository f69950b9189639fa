#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

#include "apps/ui/MessageBoxes.h"

class QWidget;

namespace apps::ui {

// A question with several answers: an icon, a text (lines separated by CR LF),
// an optional check box and one button per answer, then a final button
// (`defaultButton`, or "Cancel"). Texts of the domain "dialogs".
class TSelectDialog {
public:
  // The index of the pressed answer, -1 for the final button or a closed dialog;
  // kSelectOptionBit (256) added when the check box is ticked and an answer was
  // pressed. `preSelection` names the button with the focus (its low 8 bits; a
  // negative value the final button) and with bit 256 ticks the check box.
  // Buttons are `buttonWidth` wide (105 when 0), wider when a label needs it. At
  // `pos` moved inside the work area, or centred on `parent` when a coordinate is
  // negative.
  static int Execute(QWidget* parent, QPoint pos, const QString& title, const QString& caption,
                     TMsgDlgType type, bool boldCaption, const QStringList& buttons,
                     const QString& option = {}, int buttonWidth = 0, int preSelection = -1,
                     const QString& defaultButton = {});
};

}  // namespace apps::ui
