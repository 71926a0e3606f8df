// What the weather drawing of the Direct3D-style build drew last, and the storm flash on the ground.
#pragma once
#include <cstdint>

struct DxWeatherCounters {
  int streaks = 0;   // rain streaks of the last rain draw
  int splashes = 0;  // splash quads of the last rain draw
  int flakes = 0;    // flake quads of the last snow draw
};
extern DxWeatherCounters gDxWeather;
// The flash colour (0x00RRGGBB) the floor pass adds to its corners; the pass clears it when done.
extern uint32_t gDxGroundFlash;
void addGroundFlash(float rgb[3]);
