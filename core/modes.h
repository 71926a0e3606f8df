// The application modes, the mode loop and the loading screen.
#pragma once
#include <mutex>

enum GuiMode : int {
  GUI_MODE_NO_CHANGE = 0,
  GUI_MODE_LOADING = 1,
  GUI_MODE_INTRO = 2,
  GUI_MODE_MENU = 3,
  GUI_MODE_GAMEPLAY = 4,
  GUI_MODE_SHOP = 5,
  GUI_MODE_QUIT = 6,
  GUI_MODE_BRIEFING = 7,
  GUI_MODE_LOADLEVEL = 8,
  GUI_MODE_SELECT_SIDE = 9,
  GUI_MODE_END_OF_LEVEL = 10,
  GUI_MODE_RELOADLEVEL = 11,
  GUI_MODE_MULTIPLAYER = 12,
  GUI_MODE_LOADGAME = 13,
  GUI_MODE_MULTIPLAYER_QUIT = 14,
  GUI_MODE_CREDITS = 15,
  GUI_MODE_LEVELMENU = 16,
};

constexpr int LOADING_STEPS = 19;

using ModeFunction = int (*)();
// The mode functions, indexed by mode - 1 (the entry of GUI_MODE_QUIT is null).
extern ModeFunction gModeFunctions[16];
const char* guiModeName(int mode);

void ModeMachine();
int RunLoading();
void InitGame();
void loadingStep(const char* label, ...);
void drawLoadingScreen(const char* label);

extern bool gLoadingActive;
extern int gLoadingStepCount;
extern std::mutex* gPlayerListMutex;
// The tick count of the last ModeMachine wait (tests skip the one-second wait with an injected clock).
void resetModesForTests();
