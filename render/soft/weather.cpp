// The software build shows no weather: the shared weather state runs, nothing of it is drawn here.
#include "battlefield/weather.h"

void renderRainDrops() {}
void renderSnowFlakes() {}
void brightenVisibleGround(uint32_t) {}
