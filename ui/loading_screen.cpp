// The loading screen: the picture loading.tga and a bar of LOADING_STEPS boxes filled step by step.
#include "ui/loading_screen.h"
#include "core/image.h"
#include "core/memory.h"
#include "engine3d/pixel_format.h"
#include "render/render.h"
#include "ui/draw2d.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

bool gLoadingActive = false;
int gLoadingStepCount = 0;

namespace {
struct LoadingPicture {
  uint16_t* pixels = nullptr;
  int width = 0, height = 0;
} gLoadingPicture;

}  // namespace

void drawLoading(int filled) {
  // Loaded on the first draw and kept until freeLoadingPicture, so later steps reuse it.
  if (!gLoadingPicture.pixels) loadTga("loading.tga", &gLoadingPicture.pixels, &gLoadingPicture.width,
                                       &gLoadingPicture.height);
  const int boxPitch = 320 / LOADING_STEPS;
  const int boxWidth = static_cast<int>(std::nearbyint(boxPitch * 0.9));
  // With 19 steps the pitch is 16 and the width nearbyint(14.4) = 14, so x starts at 320 - (288 +
  // 14) / 2 = 169 and the bar is centred on 320.
  int x = 320 - (boxPitch * (LOADING_STEPS - 1) + boxWidth) / 2;
  clearFrame();
  // If the lock fails, only the cleared frame is presented.
  if (lockFrame()) {
    // The picture is 640x480; no more is copied than the frame or the picture holds.
    int w = std::min(gLoadingPicture.width, 640), h = std::min(gLoadingPicture.height, 480);
    // The source pitch is in bytes, two per 16-bit pixel.
    copyPixels(gScreenPtr, gLoadingPicture.pixels, w, h, gScreenPitch, gLoadingPicture.width * 2);
    for (int i = 0; i < LOADING_STEPS; ++i) {
      drawRect(x, 300, x + boxWidth, 310, makeScreenPixel(64, 64, 64));
      // Filled boxes shade from green at the first box to red at the last.
      if (i < filled)
        fillRect(x + 1, 301, x + boxWidth, 309, makeScreenPixel(255 * i / 19, 255 - 255 * i / 19, 0));
      x += boxPitch;
    }
    unlockFrame();
  }
  presentFrame();
}

void freeLoadingPicture() {
  if (gLoadingPicture.pixels) freeMemory(gLoadingPicture.pixels);
  // Emptied, so the next draw loads the picture again.
  gLoadingPicture = LoadingPicture{};
}

void resetLoadingScreen() {
  gLoadingActive = false;
  gLoadingStepCount = 0;
  freeLoadingPicture();
}

void drawLoadingScreen(const char*) {
  // The count is read before it grows, so the first step shows no filled box; counts past
  // LOADING_STEPS keep the bar full.
  int filled = std::min(gLoadingStepCount, LOADING_STEPS);
  ++gLoadingStepCount;
  drawLoading(filled);
}

void loadingStep(const char* label, ...) {
  // While the flag is off, the count does not advance either.
  if (!gLoadingActive) return;
  drawLoadingScreen(label);
}
