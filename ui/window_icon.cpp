// The icon is drawn here at half size and doubled: a robot's head with its weapon, on a clear ground.
#include "ui/window_icon.h"

namespace {
// Each letter of the rows below stands for a 2x2 block of icon pixels.
constexpr int HALF = WINDOW_ICON_SIZE / 2;
constexpr const char* kIconRows[HALF] = {
    "................",
    "......kkkk......",
    ".....kyyyyk.....",
    "....kyyyyyyk....",
    "...kyyrrrryyk...",
    "...kyrwwwwryk...",
    "kkkkyrwwwwrykkkk",
    "kggggyrrrryggggk",
    "kkkkyyyyyyyykkkk",
    "...kggggggggk...",
    "...kgkkggkkgk...",
    "...kgk.kk.kgk...",
    "..kggk....kggk..",
    "..kgk......kgk..",
    ".kkgk......kgkk.",
    ".kkkk......kkkk.",
};

// Colours are fully opaque 0xAARRGGBB values; '.' and any other letter give alpha 0, so that pixel
// is clear.
uint32_t colourOf(char c) {
  switch (c) {
    case 'k': return 0xFF101418u;
    case 'y': return 0xFFE0A020u;
    case 'r': return 0xFFC02818u;
    case 'w': return 0xFFFFF0C0u;
    case 'g': return 0xFF607080u;
    default: return 0x00000000u;
  }
}

struct Icon {
  uint32_t pixels[WINDOW_ICON_SIZE * WINDOW_ICON_SIZE];
  // Pixel (x, y) takes letter (x / 2, y / 2): pixels 4 and 5 of row 3 both come from letter 2 of
  // row 1.
  Icon() {
    for (int y = 0; y < WINDOW_ICON_SIZE; ++y)
      for (int x = 0; x < WINDOW_ICON_SIZE; ++x) pixels[y * WINDOW_ICON_SIZE + x] = colourOf(kIconRows[y / 2][x / 2]);
  }
};
}  // namespace

const uint32_t* windowIconPixels() {
  // Built once, on the first call; the returned pointer stays valid until the program ends.
  static const Icon icon;
  return icon.pixels;
}
