// What the weather drawing of the Direct3D-style build drew last, and the storm flash on the spot map.
#pragma once
#include <cstdint>

struct DxWeatherCounters {
  int streaks = 0;   // rain streaks of the last rain draw
  int splashes = 0;  // splash quads of the last rain draw
  int flakes = 0;    // flake quads of the last snow draw
};
extern DxWeatherCounters gDxWeather;
// Width in texture u of one picture of the splash animation (set by each splash pass: 0.25).
extern float gSplashFrameStep;
