// What the Glide-style build's weather drawing sent to the board last.
#pragma once
#include <cstdint>

struct GlideWeatherCounters {
  int streaks = 0;   // rain streaks of the last rain draw
  int splashes = 0;  // splash quads of the last rain draw
  int flakes = 0;    // flake quads of the last snow draw
};
extern GlideWeatherCounters gGlideWeather;
// A quarter of the rain texture's s range: one picture of the splash animation (set by each splash pass).
extern float gSplashFrameStep;
