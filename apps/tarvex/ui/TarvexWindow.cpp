/*
 * Adds a choice of scale to the shared converter window and starts the conversion with it. fScale
 * ties the two together: CreateOptions fills it from the stored option, a click on a radio button
 * changes it, and RunCommand reads it for each batch.
 */
#include "TarvexWindow.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

#include "apps/ui/QtText.h"
#include "tarvex/Cli.h"
#include "tarvex/SvgToPng.h"

namespace tarvex {

using apps::ui::Q;
using apps::ui::Tr;

TTarvexWindow::TTarvexWindow(apps::ui::TWindowContext context, QWidget* parent)
    : TConverterWindow(std::move(context),
                       {Tr("Convert SVG images to PNG"), Tr("Directory with SVG images"),
                        Q(ProgramVersion()), QStringLiteral("*.svg")},
                       {Tr("Directory for PNG images"), "edtPngDir", apps::kTarvexSettingsLayout},
                       parent) {
  // Called here and not left to the base constructor, where virtual calls would not yet reach this
  // class's overrides and fScale would not exist.
  BuildWindow();
}

QWidget* TTarvexWindow::CreateOptions(QWidget* parent, int option) {
  // A stored value that is not on offer is replaced, for example 33 by 100, and SetOption passes
  // the corrected value back to the base window.
  fScale = ValidScale(option);
  SetOption(fScale);
  auto* group = new QGroupBox(Tr("Scale images"), parent);
  group->setObjectName(QStringLiteral("rgScale"));
  auto* layout = new QHBoxLayout(group);
  auto* buttons = new QButtonGroup(group);
  for (std::size_t i = 0; i < ScaleValues.size(); ++i) {
    const int value = ScaleValues[i];
    auto* radio = new QRadioButton(QStringLiteral("%1%").arg(value), group);
    radio->setObjectName(QStringLiteral("rbScale%1").arg(value));
    radio->setChecked(value == fScale);
    // The percentage serves as the button's id, so idClicked delivers the new scale directly.
    buttons->addButton(radio, value);
    layout->addWidget(radio);
  }
  layout->addStretch(1);
  connect(buttons, &QButtonGroup::idClicked, this, [this](int value) {
    fScale = value;
    SetOption(value);
  });
  return group;
}

void TTarvexWindow::RunCommand(const std::string& sourceDir, const std::string& destText,
                               const std::vector<std::string>& names, const TLineSink& onLine) {
  TConvertOptions options;
  options.SourceDir = sourceDir;
  options.DestText = destText;
  options.Scale = fScale;
  TConvertCommand command(std::move(options));
  command.Run(names, onLine);
}

}  // namespace tarvex
