// ModeMachine, the loading mode and InitGame.
#include "game/modes.h"
#include "ai/ai.h"
#include "battlefield/level.h"
#include "battlefield/weather.h"
#include "core/console.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/startup.h"
#include "engine3d/engine.h"
#include "frontend/frontend.h"
#include "game/gameplay_mode.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "render/render.h"
#include "robots/robots.h"
#include "ui/gameplay.h"
#include "ui/loading_screen.h"

#include <cstring>

ModeFunction gModeFunctions[16] = {
    RunLoading,   RunIntro,      RunMenu,        RunGameplay,       RunShop,
    nullptr,      RunBriefing,   RunLoadLevel,   RunSelectSide,     RunEndOfLevel,
    RunReloadLevel, StartNetworkGame, RunLoadGame, RunMultiplayerQuit, RunCredits,
    RunLevelMenu,
};

std::mutex* gPlayerListMutex = nullptr;

void resetModesForTests() { resetLoadingScreen(); }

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
  // The pause lets the last sounds and the screen settle. A quit asked for from outside (a termination
  // signal, the window's close) is answered at once: whoever asked waits for the end, and the settings
  // are only written after the pause.
  if (!platQuitFromOutside()) platSleep(1000);
  if (gQuitToLauncher) gRunLauncherOnExit = 1;
}

int RunLoading() {
  drawLoading(0);
  if (!gPlayerListMutex) gPlayerListMutex = new std::mutex();
  gLoadingActive = true;
  InitGame();
  freeLoadingPicture();
  // Whole-program tests start the credits (no menu leads to them) or the intro (reached in play from the
  // briefing's new campaign) right after the loading; without the variable the loading leads to the menu.
  if (const char* start = platGetEnv("KV_START_MODE")) {
    if (std::strcmp(start, "credits") == 0) return GUI_MODE_CREDITS;
    if (std::strcmp(start, "intro") == 0) return GUI_MODE_INTRO;
  }
  return GUI_MODE_MENU;
}

void InitGame() {
  // The weather's push table and fall direction, before anything of a level can ask for them.
  initWeatherQuads();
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
    // The same file the side selection reads, so the shop offers the same parts before and after it.
    IniFile levelIni("level1.ini");
    InitHeadsLegs(levelIni);
    switchTextureBank(1);
    // level1.ini closes after the time line.
    debugLog("Initialization time %.3f s.\n", (platTicks() - start) * 0.001);
  }
}
