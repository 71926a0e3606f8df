// The weather entry points of the two hardware builds: the shared rain, snow, storm and wind state, each
// build drawing it through its own renderRainDrops and renderSnowFlakes (and lighting the ground by a
// storm flash its own way); their sample table has the thunder and the wind.
#include "battlefield/grid.h"
#include "battlefield/weather.h"
#include "core/sound/sound.h"

void updateRain() { hardwareRainTick(); }
void updateSnow() { hardwareSnowTick(); }
void drawRain() { hardwareDrawRain(); }
void drawSnow() { hardwareDrawSnow(); }
void transformWeatherParticles(int) { hardwareRecycleParticles(); }

void initWeatherQuads() { setUpWeatherQuads(); }

bool buildLoadsWeatherSamples() { return true; }
