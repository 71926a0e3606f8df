// The integer line walk of the beam weapons over the 50-unit grid.
#pragma once
#include <cmath>
#include <cstdlib>

// Points visited are capped so that a far-off target cannot make the walk run away.
constexpr int WEAPON_LINE_MAX_POINTS = 4096;

template <typename Visit>
void walkQuarterCellLine(float x1, float y1, float x2, float y2, Visit visit) {
  int x = static_cast<int>(std::nearbyint(x1)) / 50, y = static_cast<int>(std::nearbyint(y1)) / 50;
  const int ex = static_cast<int>(std::nearbyint(x2)) / 50, ey = static_cast<int>(std::nearbyint(y2)) / 50;
  const int dx = std::abs(ex - x), dy = std::abs(ey - y);
  const int sx = ex >= x ? 1 : -1, sy = ey >= y ? 1 : -1;
  const bool xMajor = dx >= dy;
  const int major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
  int err = 2 * minor - major;
  const int points = major + 1 < WEAPON_LINE_MAX_POINTS ? major + 1 : WEAPON_LINE_MAX_POINTS;
  for (int i = 0; i < points; ++i) {
    if (!visit(x, y)) return;
    if (err > 0) {
      if (xMajor) y += sy;
      else x += sx;
      err += 2 * minor - 2 * major;
    } else {
      err += 2 * minor;
    }
    if (xMajor) x += sx;
    else y += sy;
  }
}
