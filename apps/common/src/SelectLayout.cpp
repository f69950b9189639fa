/*
 * Computes the rectangles of a selection dialog from text measurements, font height and DPI, and
 * translates between button indexes and the packed selection number. The layout runs downwards:
 * text, optional tick box, then rows of buttons, each starting from the bottom of the part before.
 * The client width is settled first because the option and the right-aligned buttons depend on it.
 */
#include "apps/SelectLayout.h"

#include <algorithm>

namespace apps {
namespace {

constexpr int kTextLeft = 50;
constexpr int kEdge = 10;        // margin at the right, the top and the bottom
constexpr int kButtonGap = 5;
constexpr int kTextPadding = 10; // added to the text's line heights

}  // namespace

TSelectLayout SelectDialogLayout(const TSelectLayoutInput& input) {
  const auto scale = [&](int value) { return value * input.Dpi / 96; };
  const int buttonWidth = scale(input.ButtonWidth > 0 ? input.ButtonWidth : kSelectDefaultButtonWidth);
  const int buttonHeight = 24 * input.FontHeight / 10;
  // Bold text is allowed a quarter more: 200 becomes 250.
  const int textWidth = input.Bold ? input.WidestLine * 5 / 4 : input.WidestLine;
  const int textHeight =
      scale(kTextPadding) + std::max(1, input.LineCount) * 12 * input.FontHeight / 10;

  TSelectLayout layout;
  const int buttonsWidth = scale(70) + 3 * buttonWidth;
  // 60 is the left and right margin of the text together. At 96 DPI with buttons of 80 the base
  // width is 310: text of 250 still fits, and 251 gives 50 + 251 + 10 = 311.
  layout.ClientWidth = textWidth <= buttonsWidth - scale(60)
                           ? buttonsWidth
                           : scale(kTextLeft) + textWidth + scale(kEdge);
  layout.Text = {scale(kTextLeft), scale(kEdge), textWidth, textHeight};
  int y = layout.Text.Bottom();
  if (input.HasOption) {
    layout.Option = {scale(kTextLeft), y, layout.ClientWidth - scale(kTextLeft) - scale(kEdge),
                     input.OptionHeight};
    y = layout.Option.Bottom();
  }
  y += scale(kEdge);

  // Rows of three, right-aligned; the final button is the last of the last row.
  const int total = std::max(0, input.ButtonCount) + 1;
  const int rowPitch = 30 * buttonHeight / 26;
  const int right = layout.ClientWidth - scale(kEdge);
  for (int first = 0, row = 0; first < total; first += kSelectButtonsPerRow, ++row) {
    const int inRow = std::min(kSelectButtonsPerRow, total - first);
    for (int j = 0; j < inRow; ++j) {
      const int fromRight = inRow - j;
      // With right = 300, width 80 and gap 5, a full row starts at 50, 135 and 220.
      const int x = right - fromRight * buttonWidth - (fromRight - 1) * scale(kButtonGap);
      layout.Buttons.push_back({x, y + row * rowPitch, buttonWidth, buttonHeight});
    }
  }
  layout.ClientHeight = layout.Buttons.back().Bottom() + scale(kEdge);
  return layout;
}

int SelectFocusIndex(int preSelection, int buttonCount) noexcept {
  if (preSelection < 0) return buttonCount;
  // The low eight bits carry the index; one out of range falls back to the final button, whose
  // index is buttonCount.
  const int index = preSelection & 0xFF;
  return index < buttonCount ? index : buttonCount;
}

bool SelectOptionTicked(int preSelection) noexcept {
  // Negative values are ruled out first, since -1 has every bit set.
  return preSelection > 0 && (preSelection & kSelectOptionBit) != 0;
}

int SelectResult(int pressedIndex, bool optionTicked) noexcept {
  if (pressedIndex < 0) return -1;
  return optionTicked ? pressedIndex + kSelectOptionBit : pressedIndex;
}

}  // namespace apps
