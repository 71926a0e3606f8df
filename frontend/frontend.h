// Front-end entry points used by the core: mode functions, fades, videos, high scores, editor data.
#pragma once
#include <cstdint>

void loadHiscores();
void fadeInScreen();
void fadeOutScreen();
// Returns 2 when the user skipped the video, 1 when it played to its end.
int playAvi(const char* file, int lineShift, int left, int top, const char* descriptor, int unused, int captionLine);
int RunIntro();
int RunMenu();
int RunBriefing();
int RunSelectSide();
int RunEndOfLevel();
int RunMultiplayerQuit();
int RunCredits();
int RunLevelMenu();
void InitEditorData();
// Non-zero while the level editor runs.
extern int32_t gEditorMode;
