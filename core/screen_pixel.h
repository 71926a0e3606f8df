// The display's 16-bit pixel format: where each colour channel sits and how many bits it loses.
#pragma once
#include <cstdint>

// Set by the renderer's analysePixelFormat from the display surface; 565 until then.
extern int32_t gRedShift, gRedLoss, gGreenShift, gGreenLoss, gBlueShift, gBlueLoss;

// A colour of 8-bit components in the screen's format (no gamma).
inline uint16_t makeScreenPixel(int r, int g, int b) {
  return static_cast<uint16_t>((((r & 255) >> gRedLoss) << gRedShift) | (((g & 255) >> gGreenLoss) << gGreenShift) |
                               (((b & 255) >> gBlueLoss) << gBlueShift));
}
