// Front-end entry points used by the core: mode functions, fades, videos, high scores, editor data.
#pragma once
#include <cstdint>

void loadHiscores();
void fadeInScreen();
void fadeOutScreen();
// Returns 2 when the user skipped the video, 1 when it played to its end; a video that could not be
// opened repeats the previous result (2 before the first); 0 when videos are switched off.
int playAvi(const char* file, int lineShift, int left, int top, const char* descriptor, int captionLine);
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
