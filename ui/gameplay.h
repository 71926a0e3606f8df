// The gameplay and shop modes and the start-up steps of the in-game interface.
#pragma once
#include <cstdint>

class IniFile;

int RunGameplay();
int RunShop();
void updateFps();
void gameDisplay();
void InitLogicGfx();
// The effect-model start-up that InitLogicGfx runs.
void LoadLogicGfx();
void InitMapTexture();
void clearRouteGrids();
void InitHeadsLegs(IniFile& levelIni);

// Frame timings reported at exit.
extern int displayTime, flipTime, lockTime, part1Time;
// Non-zero when the camera changed since the last drawn frame (1 at start).
extern uint8_t gCameraChanged;

// Frames the display still shakes after a base lost a life.
extern int32_t gEarthquakeCounter;
