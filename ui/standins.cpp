// Minimal stand-ins for the in-game interface until its own code exists (see docs/standins.md).
#include "ui/gameplay.h"
#include "ui/main_window.h"
#include "battlefield/switches.h"
#include "core/console.h"
#include "core/log.h"
#include "core/modes.h"
#include "core/sound/sound.h"
#include "core/startup.h"
#include "engine3d/engine.h"
#include "render/render.h"
#include "ui/door.h"
#include "ui/draw2d.h"
#include "ui/frame_stats.h"
#include "engine3d/pixel_format.h"
#include "platform/window.h"
#include "platform/platform.h"

int displayTime = 0, flipTime = 0, lockTime = 0, part1Time = 0;

uint8_t gNoDrawMode = 0;

void gameDisplay() {
  updateSound();
  stepDoor();
  clearFrame();
  if (lockFrame()) {
    // A slowly moving bar shows the loop is alive.
    int x = (gFrameCounter * 4) % 600;
    fillRect(x, 236, x + 40, 244, makeScreenPixel(80, 160, 255));
    drawStatistics();
    drawHint();
    drawDoor();
    drawCursor(0);
    drawConsole();
    unlockFrame();
  }
  presentFrame();
}

namespace {
// The D key: the last drawn frame as the next numbered screenshot.
void screenshotKey() {
  gSaveFrames = 1;
  if (lockFrame()) {
    saveScreenshot();
    unlockFrame();
  }
  gSaveFrames = 0;
}
}  // namespace

int RunGameplay() {
  setMusicMode(MUSIC_GAME, 0);
  for (;;) {
    InputMessage m;
    while (peekInputMessage(&m, true)) {
      if (m.message == MSG_QUIT) return GUI_MODE_QUIT;
      if (m.message == MSG_KEYDOWN && m.param == KEY_ESCAPE) return GUI_MODE_MENU;
      if (m.message == MSG_KEYDOWN && m.param == KEY_A + ('D' - 'A')) screenshotKey();
    }
    gameFrame();
    platSleep(10);
  }
}

int RunShop() { return GUI_MODE_GAMEPLAY; }

// The game frame sets it per frame; until it exists the ground prepares fully whenever asked.
uint8_t gCameraChanged = 1;

int32_t gEarthquakeCounter = 0;

#include "logic/world_hooks.h"
// No selection groups, no shop prompts, nothing prepared for drawing.
void prepareRobotsDraw() {}
void purgeGroups() {}
void shopPromptOrdered() {}
void shopPromptRefused() {}
