// What the Glide-style build does not draw yet: the weather.
#include "battlefield/weather.h"
#include "core/tables.h"
#include "render/render.h"

// The wind as in the Direct3D-style build: x along the cosine, y along the sine of the gust's angle.
void setWindVector(float force) {
  gWind.vector[0] = gCosTable[gWind.angle] * force;
  gWind.vector[1] = gSinTable[gWind.angle] * force;
}

// No weather drawing yet (the weather state still runs).
void renderRainDrops() {}
void renderSnowFlakes() {}
void brightenVisibleGround(uint32_t) {}
void drawStormSmoke(float, float, float, float, int) {}
