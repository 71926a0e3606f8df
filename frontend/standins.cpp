// Minimal stand-ins for the front end until its own code exists (see docs/standins.md).
#include "frontend/frontend.h"
#include "battlefield/obstacle_defs.h"
#include "core/console.h"
#include "ui/console_draw.h"
#include "core/image.h"
#include "core/log.h"
#include "core/modes.h"
#include "core/sound/sound.h"
#include "core/startup.h"
#include "engine3d/pixel_format.h"
#include "platform/platform.h"
#include "render/render.h"
#include "ui/draw2d.h"
#include "ui/main_window.h"

#include <algorithm>

namespace {
// Draws gFadePicture at a brightness from 0 to 256.
void showFadePicture(int level) {
  clearFrame();
  if (lockFrame()) {
    if (gFadePicture.pixels) {
      int w = std::min(gFadePicture.width, 640), h = std::min(gFadePicture.height, 480);
      for (int y = 0; y < h; ++y) {
        uint16_t* d = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(gScreenPtr) + y * gScreenPitch);
        const uint16_t* s = gFadePicture.pixels + y * gFadePicture.width;
        for (int x = 0; x < w; ++x) {
          uint32_t p = s[x];
          uint32_t r = (p >> gRedShift) & (0xFFu >> gRedLoss), g = (p >> gGreenShift) & (0xFFu >> gGreenLoss),
                   b = (p >> gBlueShift) & (0xFFu >> gBlueLoss);
          r = r * static_cast<uint32_t>(level) >> 8;
          g = g * static_cast<uint32_t>(level) >> 8;
          b = b * static_cast<uint32_t>(level) >> 8;
          d[x] = static_cast<uint16_t>((r << gRedShift) | (g << gGreenShift) | (b << gBlueShift));
        }
      }
    }
    unlockFrame();
  }
  presentFrame();
}
}  // namespace

void loadHiscores() {}

void fadeInScreen() {
  for (int level = 0; level <= 256; level += 12) {
    uint32_t t = platTicks();
    showFadePicture(level);
    while (platTicks() - t < 60 && !platIsHeadless()) platSleep(5);
  }
  showFadePicture(256);
}

void fadeOutScreen() {
  for (int level = 256; level >= 0; level -= 12) {
    uint32_t t = platTicks();
    showFadePicture(level);
    while (platTicks() - t < 60 && !platIsHeadless()) platSleep(5);
  }
  showFadePicture(0);
}

int playAvi(const char* file, int, int, int, const char*, int, int) {
  debugLog("Video %s: no video player yet, skipped\n", file);
  return 1;
}

int RunIntro() { return GUI_MODE_MENU; }

int RunSelectSide() { return GUI_MODE_MENU; }
int RunEndOfLevel() { return GUI_MODE_MENU; }
int RunMultiplayerQuit() { return GUI_MODE_MENU; }
int RunCredits() { return GUI_MODE_MENU; }

// The editor itself comes later; its start-up already builds the obstacle catalogue every mode uses.
void InitEditorData() { loadObstacleCatalogue("obstcls.dat"); }

// No level editor yet.
int32_t gEditorMode = 0;
