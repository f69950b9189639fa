#pragma once

#include <vector>

#include "apps/ScreenPlacement.h"

// Layout and results of the selection dialog: a text, an optional check box and a
// row (or rows) of buttons ending with a final button (Cancel by default).
// Sizes are pixels at 96 dots per inch, scaled by dpi / 96; font sizes are pixels.
namespace apps {

inline constexpr int kSelectDefaultButtonWidth = 105;
inline constexpr int kSelectButtonsPerRow = 3;
// Bit of the result and of the preselection that stands for the ticked check box.
inline constexpr int kSelectOptionBit = 256;

struct TSelectLayoutInput {
  int ButtonWidth = 0;     // 0: kSelectDefaultButtonWidth
  int WidestLine = 0;      // the text's widest line in the regular font
  bool Bold = false;       // the text is shown bold (counted 5/4 wider)
  int LineCount = 1;
  int FontHeight = 13;
  int ButtonCount = 0;     // the caller's buttons; the final button comes on top
  bool HasOption = false;  // a check box under the text
  int OptionHeight = 0;
  int Dpi = 96;
};

struct TSelectLayout {
  int ClientWidth = 0;
  int ClientHeight = 0;
  TScreenRect Text;
  TScreenRect Option;                // empty without a check box
  std::vector<TScreenRect> Buttons;  // the caller's buttons, then the final one
};

TSelectLayout SelectDialogLayout(const TSelectLayoutInput& input);

// The button that has the focus first: `preSelection` (its low 8 bits) when it
// names one of the caller's `buttonCount` buttons, otherwise the final button
// (index buttonCount).
int SelectFocusIndex(int preSelection, int buttonCount) noexcept;
// The check box starts ticked when the preselection is positive and has the
// option bit.
bool SelectOptionTicked(int preSelection) noexcept;
// The dialog's result: the pressed button's index, -1 for the final button or a
// closed dialog; the option bit added when the box is ticked and a caller's
// button was pressed.
int SelectResult(int pressedIndex, bool optionTicked) noexcept;

}  // namespace apps
