/*
 * Adds the icon size boxes to the shared converter window. fMask ties it together: CreateOptions
 * fills it from the stored option, the boxes change it, and RunCommand copies it into each run's
 * options.
 */
#include "QuendleWindow.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>

#include "apps/ui/QtText.h"
#include "quendle/SvgToIcon.h"

namespace quendle {

using apps::ui::Tr;

TQuendleWindow::TQuendleWindow(apps::ui::TWindowContext context, QWidget* parent)
    : TConverterWindow(std::move(context),
                       {Tr("Convert SVG images to icons"), Tr("Directory with SVG images"),
                        QStringLiteral(QUENDLE_VERSION), QStringLiteral("*.svg")},
                       {Tr("Directory for icons"), "edtIcoDir", apps::kQuendleSettingsLayout},
                       parent) {
  // Not possible in the base constructor: virtual calls there would not reach the overrides of
  // this class, and fMask would be reset afterwards.
  BuildWindow();
}

QWidget* TQuendleWindow::CreateOptions(QWidget* parent, int option) {
  // Bits beyond the five sizes mean nothing and are not kept.
  fMask = static_cast<unsigned>(option) & kAllSizesMask;
  // Hands the reduced mask back: a stored 49 (32 + 16 + 1) becomes 17.
  SetOption(static_cast<int>(fMask));
  auto* group = new QGroupBox(Tr("Icon sizes"), parent);
  group->setObjectName(QStringLiteral("gbSizes"));
  auto* layout = new QHBoxLayout(group);
  for (const int size : IconSizes) {
    auto* box = new QCheckBox(QStringLiteral("%1x%1").arg(size), group);
    box->setObjectName(QStringLiteral("cbSize%1").arg(size));
    // Set before the signal is connected, so the initial state does not run the handler.
    box->setChecked((fMask & SizeBit(size)) != 0);
    connect(box, &QCheckBox::toggled, this, [this, size](bool on) {
      // With a mask of 17, ticking 48 gives 19 and unticking it gives 17 again.
      fMask = on ? fMask | SizeBit(size) : fMask & ~SizeBit(size);
      SetOption(static_cast<int>(fMask));
    });
    layout->addWidget(box);
  }
  layout->addStretch(1);
  return group;
}

void TQuendleWindow::RunCommand(const std::string& sourceDir, const std::string& destText,
                                const std::vector<std::string>& names, const TLineSink& onLine) {
  TConvertOptions options;
  options.SourceDir = sourceDir;
  options.DestText = destText;
  options.SizeMask = fMask;
  TConvertCommand command(std::move(options));
  command.Run(names, onLine);
}

}  // namespace quendle
