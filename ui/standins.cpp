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
#include "ui/draw2d.h"
#include "ui/viewport.h"
#include "engine3d/pixel_format.h"
#include "platform/window.h"
#include "platform/platform.h"

int displayTime = 0, flipTime = 0, lockTime = 0, part1Time = 0;

namespace {
bool gDisplayOpen = false;
bool gShutDown = false;
}

bool InitMainWindow() {
  if (!platOpenWindow("Korvane", 640, 480)) return false;
  initSound();  // says itself when sound is off ("nosound" or no device)
  InitGFX();
  gDisplayOpen = true;
  return true;
}

void shutdownSubsystems() {
  if (gShutDown) return;
  gShutDown = true;
  if (gDisplayOpen) closeDisplay();
  gDisplayOpen = false;
  shutdownSound();
  stopCdTrack();
  closeCdAudio();
}

void LoadMouseSprites() {}
void openKeysLog() {}

uint8_t gNoDrawMode = 0;

bool peekInputMessage(InputMessage* message, bool remove) {
  for (;;) {
    if (!platPeekMessage(message, remove)) return false;
    // Every message taken passes the adjustment console first; it empties what it keeps.
    if (remove && message->message != MSG_QUIT) {
      consoleHandleMessage(message);
      if (message->message == MSG_NONE) continue;
    }
    if (message->message != MSG_MUSIC_DONE) return true;
    // The end of a music track is the window procedure's, never a mode loop's.
    if (!remove) platPeekMessage(message, true);
    onCdNotify();
  }
}

void updateFps() {}

void gameDisplay() {
  updateSound();
  clearFrame();
  if (lockFrame()) {
    // A slowly moving bar shows the loop is alive.
    int x = (gFrameCounter * 4) % 600;
    fillRect(x, 236, x + 40, 244, makeScreenPixel(80, 160, 255));
    drawConsole();
    unlockFrame();
  }
  presentFrame();
}

int RunGameplay() {
  setMusicMode(MUSIC_GAME, 0);
  for (;;) {
    InputMessage m;
    while (peekInputMessage(&m, true)) {
      if (m.message == MSG_QUIT) return GUI_MODE_QUIT;
      if (m.message == MSG_KEYDOWN && m.param == KEY_ESCAPE) return GUI_MODE_MENU;
    }
    gameFrame();
    platSleep(10);
  }
}

int RunShop() { return GUI_MODE_GAMEPLAY; }

// The effect-model start-up: of its models only the switch glow model is loaded so far.
void LoadLogicGfx() { loadSwitchGlowModel(); }

void InitLogicGfx() {
  // The effect graphics start-up makes twelve progress steps: two of its own before the effect models.
  for (int i = 0; i < 2; ++i) loadingStep("InitLogicGfx");
  LoadLogicGfx();
  for (int i = 2; i < 12; ++i) loadingStep("InitLogicGfx");
}

void InitMapTexture() {}
void clearRouteGrids() {}
void InitHeadsLegs(IniFile&) {}
void setViewport(int, int, int, int) {}
// The interface fonts do not exist yet: their text goes out in the console's developer font.
void printInterfaceText(int x, int y, const char* text, uint16_t colour) { drawConsoleText(x, y, text, colour); }

// The game frame sets it per frame; until it exists the ground prepares fully whenever asked.
uint8_t gCameraChanged = 1;

int32_t gEarthquakeCounter = 0;

#include "logic/world_hooks.h"
// Hints go to the debug log; no selection groups, no door, no shop prompts, nothing prepared for drawing.
void showHint(const char* text) { debugLog("Hint: %s\n", text); }
void prepareRobotsDraw() {}
void purgeGroups() {}
void stepDoor() {}
void shopPromptOrdered() {}
void shopPromptRefused() {}
