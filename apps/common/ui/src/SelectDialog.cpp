/*
 * Builds a question dialog from its arguments, runs it modally and returns the answer as one
 * number. Execute first measures the caption lines, button labels and check box, hands the sizes
 * to SelectDialogLayout and gives each control the rectangle it gets back. The final button is
 * treated as one more label after the answers, so it has the highest button index but yields -1.
 */
#include "apps/ui/SelectDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <vector>

#include "apps/SelectLayout.h"
#include "apps/ui/QtText.h"

namespace apps::ui {
namespace {

constexpr int kIconLeft = 8;
constexpr int kIconTop = 10;
constexpr int kIconSize = 32;

QStyle::StandardPixmap PixmapOf(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtInformation: return QStyle::SP_MessageBoxInformation;
    case TMsgDlgType::mtError: return QStyle::SP_MessageBoxCritical;
    case TMsgDlgType::mtConfirmation: return QStyle::SP_MessageBoxQuestion;
    case TMsgDlgType::mtWarning: return QStyle::SP_MessageBoxWarning;
    case TMsgDlgType::mtCustom: break;
  }
  // Needed only to complete the function: Execute creates no icon for mtCustom.
  return QStyle::SP_CustomBase;
}

QRect ToQRect(const TScreenRect& r) { return {r.Left, r.Top, r.Width, r.Height}; }

}  // namespace

int TSelectDialog::Execute(QWidget* parent, QPoint pos, const QString& title,
                           const QString& caption, TMsgDlgType type, bool boldCaption,
                           const QStringList& buttons, const QString& option, int buttonWidth,
                           int preSelection, const QString& defaultButton) {
  // Owns the controls created below with new; they are deleted with it when the function returns.
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("SelectDialog"));
  dialog.setWindowTitle(title);

  const QString text = DisplayLines(caption);
  auto* label = new QLabel(text, &dialog);
  label->setObjectName(QStringLiteral("laCaption"));
  QFont regular = dialog.font();
  if (boldCaption) {
    QFont bold = regular;
    bold.setBold(true);
    label->setFont(bold);
  }
  // Lines are measured in the regular font even when the label is bold; the layout is told of that
  // through input.Bold.
  const QFontMetrics metrics(regular);
  // DisplayLines has already reduced CR LF to LF, so one split character is enough. An empty
  // caption still counts as one line.
  const QStringList lines = text.split(QLatin1Char('\n'));
  int widest = 0;
  for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));

  QCheckBox* check = nullptr;
  if (!option.isEmpty()) {
    check = new QCheckBox(option, &dialog);
    check->setObjectName(QStringLiteral("cbOption"));
    // A preSelection of 257 is 256 + 1: the box is ticked and the button with index 1 gets the
    // focus.
    check->setChecked(SelectOptionTicked(preSelection));
  }

  QStringList labels = buttons;
  labels << (defaultButton.isEmpty() ? Tr("dialogs", "Cancel") : defaultButton);
  // Buttons are made wide enough for the longest label (translated labels can
  // outgrow the usual width).
  int widestLabel = 0;
  // A temporary button is asked for its size, so the margins of the current style are included and
  // not just the text.
  for (const QString& text : labels) widestLabel = std::max(widestLabel, QPushButton(text).sizeHint().width());
  const int usualWidth = buttonWidth > 0 ? buttonWidth : kSelectDefaultButtonWidth;

  TSelectLayoutInput input;
  // The requested width is a minimum: with 105 wanted and a label needing 130, all buttons become
  // 130 wide.
  input.ButtonWidth = std::max(usualWidth, widestLabel);
  input.WidestLine = widest;
  input.Bold = boldCaption;
  input.LineCount = static_cast<int>(lines.size());
  input.FontHeight = metrics.height();
  // Counts the answers without the final button, yet the loop below reads one rectangle more: with
  // 3 answers, layout.Buttons must hold indexes 0 to 3.
  input.ButtonCount = static_cast<int>(buttons.size());
  input.HasOption = check != nullptr;
  input.OptionHeight = check ? check->sizeHint().height() : 0;
  const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  input.Dpi = screen ? static_cast<int>(screen->logicalDotsPerInch()) : 96;
  const TSelectLayout layout = SelectDialogLayout(input);

  if (type != TMsgDlgType::mtCustom) {
    auto* icon = new QLabel(&dialog);
    icon->setPixmap(dialog.style()->standardIcon(PixmapOf(type)).pixmap(kIconSize, kIconSize));
    icon->setGeometry(kIconLeft, kIconTop, kIconSize, kIconSize);
  }
  label->setGeometry(ToQRect(layout.Text));
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  if (check) check->setGeometry(ToQRect(layout.Option));

  // Stays -1 when the dialog is closed or left with Escape, the same as for the final button.
  int pressed = -1;
  std::vector<QPushButton*> pushButtons;
  for (int i = 0; i < labels.size(); ++i) {
    auto* button = new QPushButton(labels[i], &dialog);
    button->setObjectName(QStringLiteral("btnSelect%1").arg(i));
    // An auto-default button would become the default when it gets the focus; without that, Enter
    // keeps pressing the button marked below.
    button->setAutoDefault(false);
    button->setGeometry(ToQRect(layout.Buttons[static_cast<std::size_t>(i)]));
    const bool final = i == labels.size() - 1;
    // The index and the flag are captured by value because they end with each pass of the loop;
    // the dialog and the result outlive exec() and can be captured by reference.
    QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &pressed, i, final] {
      pressed = final ? -1 : i;
      final ? dialog.reject() : dialog.accept();
    });
    pushButtons.push_back(button);
  }
  // The index counts the final button as buttons.size() and has to lie between 0 and that value,
  // since the access is unchecked.
  QPushButton* focused = pushButtons[static_cast<std::size_t>(
      SelectFocusIndex(preSelection, static_cast<int>(buttons.size())))];
  focused->setDefault(true);
  focused->setFocus();

  dialog.setFixedSize(layout.ClientWidth, layout.ClientHeight);
  // One negative coordinate is enough here, whereas PlacedPosition needs two. An owner of 800 by
  // 600 at (100, 100) has its centre at (499, 399), so a dialog of 400 by 200 goes to (299, 299).
  // Without a parent the position is left to Qt.
  if (pos.x() < 0 || pos.y() < 0) {
    const QWidget* owner = parent ? parent->window() : nullptr;
    if (owner) {
      const QRect frame = owner->frameGeometry();
      dialog.move(frame.center() - QPoint(layout.ClientWidth / 2, layout.ClientHeight / 2));
    }
  } else {
    dialog.move(PlacedPosition(pos, dialog.size()));
  }
  dialog.exec();
  // The tick is read after exec(), while the check box still exists. Answer 2 with a tick gives
  // 258; the final button gives -1 with or without one.
  return SelectResult(pressed, check != nullptr && check->isChecked());
}

}  // namespace apps::ui
