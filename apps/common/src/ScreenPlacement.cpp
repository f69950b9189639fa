/*
 * Chooses where a window goes on a desktop of several monitors. The monitor nearest to the wanted
 * point supplies the work area and the DPI that scales the margins, and the window is pulled back
 * where it would leave that area. Right and bottom edges are exclusive throughout.
 */
#include "apps/ScreenPlacement.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace apps {
namespace {

constexpr int kBaseDpi = 96;
constexpr TScreenMargins kMargins96{20, 20, 20, 30};

std::int64_t DistanceSquared(const TScreenRect& r, int x, int y) noexcept {
  // Zero inside the rectangle. The last column is Right() - 1, so x = 1920 is 1 away from a
  // monitor covering 0 to 1919.
  const std::int64_t dx = x < r.Left ? r.Left - x : x >= r.Right() ? x - (r.Right() - 1) : 0;
  const std::int64_t dy = y < r.Top ? r.Top - y : y >= r.Bottom() ? y - (r.Bottom() - 1) : 0;
  return dx * dx + dy * dy;
}

}  // namespace

TScreenMargins ScaledMargins(int dpi) noexcept {
  const auto scale = [dpi](int value) { return value * dpi / kBaseDpi; };
  return {scale(kMargins96.Left), scale(kMargins96.Top), scale(kMargins96.Right),
          scale(kMargins96.Bottom)};
}

int NearestMonitor(std::span<const TMonitor> monitors, int x, int y) noexcept {
  int best = -1;
  std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const std::int64_t d = DistanceSquared(monitors[i].Bounds, x, y);
    // The strict comparison lets the earlier monitor win a tie; -1 remains only for an empty list.
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

TScreenPoint PlaceOnScreen(std::span<const TMonitor> monitors, int x, int y, int width,
                           int height) noexcept {
  const int index = NearestMonitor(monitors, x, y);
  if (index < 0) return {x, y};
  const TMonitor& monitor = monitors[static_cast<std::size_t>(index)];
  const TScreenRect& area = monitor.WorkArea;
  const TScreenMargins margins = ScaledMargins(monitor.Dpi);
  if (x + width > area.Right()) x = area.Right() - width - margins.Right;
  // Tested after the right edge, so a window too wide for the area ends at the left margin: width
  // 2000 in 0 to 1920 at 96 DPI gives -100, then 20.
  if (x < area.Left) x = area.Left + margins.Left;
  if (y + height > area.Bottom()) y = area.Bottom() - height - margins.Bottom;
  if (y < area.Top) y = area.Top + margins.Top;
  return {x, y};
}

TScreenPoint CentredIn(const TScreenRect& area, int width, int height) noexcept {
  return {area.Left + (area.Width - width) / 2, area.Top + (area.Height - height) / 2};
}

}  // namespace apps
