// ModeMachine, the loading mode with its progress bar, and InitGame.
#include "core/modes.h"
#include "ai/ai.h"
#include "battlefield/level.h"
#include "core/console.h"
#include "core/image.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/startup.h"
#include "engine3d/engine.h"
#include "engine3d/pixel_format.h"
#include "frontend/frontend.h"
#include "platform/platform.h"
#include "render/render.h"
#include "robots/robots.h"
#include "ui/draw2d.h"
#include "ui/gameplay.h"

#include <algorithm>
#include <cmath>

namespace {
const char* const kModeNames[17] = {
    "GUI_MODE_NO_CHANGE",       "GUI_MODE_LOADING",   "GUI_MODE_INTRO",       "GUI_MODE_MENU",
    "GUI_MODE_GAMEPLAY",        "GUI_MODE_SHOP",      "GUI_MODE_QUIT",        "GUI_MODE_BRIEFING",
    "GUI_MODE_LOADLEVEL",       "GUI_MODE_SELECT_SIDE", "GUI_MODE_END_OF_LEVEL", "GUI_MODE_RELOADLEVEL",
    "GUI_MODE_MULTIPLAYER",     "GUI_MODE_LOADGAME",  "GUI_MODE_MULTIPLAYER_QUIT", "GUI_MODE_CREDITS",
    "GUI_MODE_LEVELMENU",
};

struct LoadingPicture {
  uint16_t* pixels = nullptr;
  int width = 0, height = 0;
} gLoadingPicture;

void drawLoading(int filled) {
  if (!gLoadingPicture.pixels) loadTga("loading.tga", &gLoadingPicture.pixels, &gLoadingPicture.width,
                                       &gLoadingPicture.height);
  const int boxPitch = 320 / LOADING_STEPS;
  const int boxWidth = static_cast<int>(std::nearbyint(boxPitch * 0.9));
  int x = 320 - (boxPitch * (LOADING_STEPS - 1) + boxWidth) / 2;
  clearFrame();
  if (lockFrame()) {
    // The picture is 640x480; a smaller one is drawn as far as it goes.
    int w = std::min(gLoadingPicture.width, 640), h = std::min(gLoadingPicture.height, 480);
    copyPixels(gScreenPtr, gLoadingPicture.pixels, w, h, gScreenPitch, gLoadingPicture.width * 2);
    for (int i = 0; i < LOADING_STEPS; ++i) {
      drawRect(x, 300, x + boxWidth, 310, makeScreenPixel(64, 64, 64));
      if (i < filled)
        fillRect(x + 1, 301, x + boxWidth, 309, makeScreenPixel(255 * i / 19, 255 - 255 * i / 19, 0));
      x += boxPitch;
    }
    unlockFrame();
  }
  presentFrame();
}
}  // namespace

ModeFunction gModeFunctions[16] = {
    RunLoading,   RunIntro,      RunMenu,        RunGameplay,       RunShop,
    nullptr,      RunBriefing,   RunLoadLevel,   RunSelectSide,     RunEndOfLevel,
    RunReloadLevel, StartNetworkGame, RunLoadGame, RunMultiplayerQuit, RunCredits,
    RunLevelMenu,
};

bool gLoadingActive = false;
int gLoadingStepCount = 0;
std::mutex* gPlayerListMutex = nullptr;

const char* guiModeName(int mode) {
  if (mode < 0 || mode > 16) return "GUI_MODE_UNKNOWN";
  return kModeNames[mode];
}

void resetModesForTests() {
  gLoadingActive = false;
  gLoadingStepCount = 0;
  if (gLoadingPicture.pixels) freeMemory(gLoadingPicture.pixels);
  gLoadingPicture = LoadingPicture{};
}

void ModeMachine() {
  int mode = GUI_MODE_LOADING;
  for (;;) {
    consolePrintf("Launching %s...\n", guiModeName(mode));
    debugLog("Launching %s...\n", guiModeName(mode));
    if (mode >= 1 && mode <= 16 && mode != GUI_MODE_QUIT && gModeFunctions[mode - 1]) {
      int next = gModeFunctions[mode - 1]();
      // A mode function never returns anything else; should one do so, the menu is the safe place.
      if (next < 1 || next > 16) {
        debugLog("Mode %s returned %d; going to the menu\n", guiModeName(mode), next);
        next = GUI_MODE_MENU;
      }
      mode = next;
    }
    consolePrintf("New mode is %s...\n", guiModeName(mode));
    debugLog("New mode is %s...\n", guiModeName(mode));
    if (mode == GUI_MODE_QUIT) break;
  }
  platSleep(1000);
  if (gQuitToLauncher) gRunLauncherOnExit = 1;
}

void drawLoadingScreen(const char*) {
  int filled = std::min(gLoadingStepCount, LOADING_STEPS);
  ++gLoadingStepCount;
  drawLoading(filled);
}

void loadingStep(const char* label, ...) {
  if (!gLoadingActive) return;
  drawLoadingScreen(label);
}

int RunLoading() {
  drawLoading(0);
  if (!gPlayerListMutex) gPlayerListMutex = new std::mutex();
  gLoadingActive = true;
  InitGame();
  gLoadingActive = false;
  freeMemory(gLoadingPicture.pixels);
  gLoadingPicture = LoadingPicture{};
  return GUI_MODE_MENU;
}

void InitGame() {
  // 1. The weather effects' set-up: nothing in this build.
  uint32_t start = platTicks();
  initShadingTables();
  LoadLevelInfo();
  loadingStep("clearRouteGrids");
  clearRouteGrids();
  loadingStep("InitMapTexture");
  InitMapTexture();
  loadingStep("InitEditorData");
  InitEditorData();
  loadingStep("InitPartDefinitions");
  InitPartDefinitions();
  loadingStep("InitLogicGfx");
  InitLogicGfx();
  loadingStep("InitStrategies");
  InitStrategies();
  loadingStep("frame counter");
  gFrameCounter = 1;
  loadingStep("InitBattlefield");
  InitBattlefield();
  {
    IniFile levelIni("tessel.ini");
    InitHeadsLegs(levelIni);
    switchTextureBank(1);
  }
  debugLog("Initialization time %.3f s.\n", (platTicks() - start) * 0.001);
}
