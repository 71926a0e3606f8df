// The weather entry points of the two hardware builds: the shared rain, snow, storm and wind state, each
// build drawing it through its own renderRainDrops and renderSnowFlakes; their sample table has the
// thunder and the wind.
#include "battlefield/grid.h"
#include "battlefield/weather.h"
#include "core/sound/sound.h"

void updateRain() { hardwareRainTick(); }
void updateSnow() { hardwareSnowTick(); }
void drawRain() { hardwareDrawRain(); }
void drawSnow() { hardwareDrawSnow(); }
void transformWeatherParticles(int) { hardwareRecycleParticles(); }
// One rule for both builds: the flash goes into the cells' light that every reader of it adds.
void brightenVisibleGround(uint32_t color) { addGroundFlash(color); }

bool buildLoadsWeatherSamples() { return true; }
