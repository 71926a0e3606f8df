// Rectangles, clipped to the 640x480 target.
#include "ui/draw2d.h"
#include "render/render.h"

namespace {
void plot(int x, int y, uint16_t c) {
  if (!gScreenPtr || x < 0 || y < 0 || x >= 640 || y >= 480) return;
  reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(gScreenPtr) + y * gScreenPitch)[x] = c;
}
}  // namespace

void drawRect(int x1, int y1, int x2, int y2, uint16_t colour) {
  for (int x = x1; x <= x2; ++x) {
    plot(x, y1, colour);
    plot(x, y2, colour);
  }
  for (int y = y1; y <= y2; ++y) {
    plot(x1, y, colour);
    plot(x2, y, colour);
  }
}

void fillRect(int x1, int y1, int x2, int y2, uint16_t colour) {
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x) plot(x, y, colour);
}
