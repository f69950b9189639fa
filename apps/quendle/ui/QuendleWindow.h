#pragma once

#include <array>

#include "apps/ui/ConverterWindow.h"

class QCheckBox;

namespace quendle {

// The main window of the SVG-to-icon converter: the shared converter window with
// the icon size boxes, running the same convert command as quendle-cli.
class TQuendleWindow final : public apps::ui::TConverterWindow {
public:
  explicit TQuendleWindow(apps::ui::TWindowContext context, QWidget* parent = nullptr);

  unsigned SizeMask() const noexcept { return fMask; }

protected:
  QWidget* CreateOptions(QWidget* parent, int option) override;
  void RunCommand(const std::string& sourceDir, const std::string& destText,
                  const std::vector<std::string>& names, const TLineSink& onLine) override;

private:
  unsigned fMask = 0;
};

}  // namespace quendle
