/*
 * Paints one SVG onto several targets in turn, catching whatever a target's painting or its
 * callback throws and storing it under that target's index, so one failure does not stop the rest;
 * a null entry means success.
 */
#include "apps/Svg.h"

#include "apps/PaintTarget.h"

namespace apps {

std::vector<std::exception_ptr> ISVG::PaintEach(std::vector<PaintTarget>& targets, bool keepAspect,
                                                unsigned /*threads*/,
                                                const std::function<void(std::size_t)>& painted) {
  std::vector<std::exception_ptr> errors(targets.size());
  for (std::size_t i = 0; i < targets.size(); ++i) {
    try {
      PaintTarget& target = targets[i];
      PaintTo(target, TRectF{0, 0, static_cast<float>(target.Width()), static_cast<float>(target.Height())},
              keepAspect);
      if (painted) painted(i);
    } catch (...) {
      errors[i] = std::current_exception();
    }
  }
  return errors;
}

}  // namespace apps
