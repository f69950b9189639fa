#pragma once

#include <array>

#include "apps/ui/ConverterWindow.h"

class QRadioButton;

namespace tarvex {

// The main window of the SVG-to-PNG converter: the shared converter window with
// the scale choice, running the same convert command as tarvex-cli.
class TTarvexWindow final : public apps::ui::TConverterWindow {
public:
  explicit TTarvexWindow(apps::ui::TWindowContext context, QWidget* parent = nullptr);

  int Scale() const noexcept { return fScale; }

protected:
  QWidget* CreateOptions(QWidget* parent, int option) override;
  void RunCommand(const std::string& sourceDir, const std::string& destText,
                  const std::vector<std::string>& names, const TLineSink& onLine) override;

private:
  int fScale = 100;
};

}  // namespace tarvex
