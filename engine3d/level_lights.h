// The level's static light list.
#pragma once
#include <cstdint>

struct LightSource {
  float x, y, z;
  float r, g, b;
  float range;      // squared reach
  float intensity;
  float groundReach;  // range - z*z: squared horizontal reach at ground level
  uint8_t shadow;
};

constexpr int MAX_LEVEL_LIGHTS = 512;
extern LightSource gLevelLights[MAX_LEVEL_LIGHTS];
extern int32_t gLevelLightCount;
