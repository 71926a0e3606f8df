// The mode loop of a game program, the loading mode and the game's start-up (InitGame).
#pragma once
#include <mutex>
#include "core/modes.h"

// The mode functions, indexed by mode - 1 (the entry of GUI_MODE_QUIT is null).
extern ModeFunction gModeFunctions[16];

void ModeMachine();
int RunLoading();
void InitGame();

extern std::mutex* gPlayerListMutex;
void resetModesForTests();
