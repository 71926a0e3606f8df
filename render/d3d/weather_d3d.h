// What the weather drawing of the Direct3D-style build drew last, and the storm flash on the spot map.
#pragma once
#include <cstdint>

struct DxWeatherCounters {
  int streaks = 0;   // rain streaks of the last rain draw
  int splashes = 0;  // splash quads of the last rain draw
  int flakes = 0;    // flake quads of the last snow draw
};
extern DxWeatherCounters gDxWeather;
// Adds a colour (0x00RRGGBB) to the light-spot map over the visible ground, each byte held at 255: a
// storm flash lights the ground and the robots on it for the frame (the spot map is cleared after it).
void tintSpotMap(uint32_t colour);
