// analysePixelFormat: the six shift/loss numbers of the display's pixel format.
#include "engine3d/pixel_format.h"
#include "core/log.h"
#include "core/startup.h"

int32_t gRedShift = 11, gRedLoss = 3, gGreenShift = 5, gGreenLoss = 2, gBlueShift = 0, gBlueLoss = 3;

namespace {
bool channel(uint32_t mask, int32_t* shift, int32_t* loss) {
  if (!mask) return false;
  int s = 0;
  while (!(mask & (1u << s))) ++s;
  int w = 0;
  while (s + w < 32 && (mask & (1u << (s + w)))) ++w;
  *shift = s;
  *loss = 8 - w;
  return true;
}
}  // namespace

void analysePixelFormat(const PlatPixelMasks& m) {
  if (!channel(m.red, &gRedShift, &gRedLoss)) quitOnError("\nRGB surface without R mask\n");
  if (!channel(m.green, &gGreenShift, &gGreenLoss)) quitOnError("\nRGB surface without G mask\n");
  if (!channel(m.blue, &gBlueShift, &gBlueLoss)) quitOnError("\nRGB surface without B mask\n");
  debugLog("Format: RGB%d%d%d  (%d,%d) (%d,%d) (%d,%d)", 8 - gRedLoss, 8 - gGreenLoss, 8 - gBlueLoss, gRedShift,
           gRedLoss, gGreenShift, gGreenLoss, gBlueShift, gBlueLoss);
}
