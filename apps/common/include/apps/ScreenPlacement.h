#pragma once

#include <span>

// Placement of dialogs and message boxes on the screen, as pure functions of the
// monitors' geometry so that they can be checked without a display.
namespace apps {

struct TScreenRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  int Right() const noexcept { return Left + Width; }
  int Bottom() const noexcept { return Top + Height; }
};

struct TScreenPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TScreenPoint&) const = default;
};

struct TMonitor {
  TScreenRect Bounds;    // the whole monitor
  TScreenRect WorkArea;  // without panels and task bars
  int Dpi = 96;          // logical dots per inch
};

// The margins kept from the work area's edges, at 96 dots per inch, scaled by
// dpi / 96 with an integer multiply-then-divide.
struct TScreenMargins {
  int Left, Top, Right, Bottom;
};
TScreenMargins ScaledMargins(int dpi) noexcept;

// Index of the monitor whose bounds are nearest to (x, y) (distance 0 inside);
// -1 for an empty list.
int NearestMonitor(std::span<const TMonitor> monitors, int x, int y) noexcept;

// Moves a width x height box requested at (x, y) inside the work area of the
// monitor nearest to (x, y), keeping the scaled margins: first off the right and
// left edges, then off the bottom and top. Unchanged without monitors.
TScreenPoint PlaceOnScreen(std::span<const TMonitor> monitors, int x, int y, int width,
                           int height) noexcept;

// The top-left corner that centres a width x height box in `area`.
TScreenPoint CentredIn(const TScreenRect& area, int width, int height) noexcept;

}  // namespace apps
