// The software build's weather: it shows none. The ticks keep only the wind (which nothing in this build
// starts), the drawing and the recycling are empty, and the thunder and wind samples are not loaded.
#include "battlefield/weather.h"
#include "core/sound/sound.h"

void updateRain() { updateWind(); }
void updateSnow() { updateWind(); }
void drawRain() {}
void drawSnow() {}
void transformWeatherParticles(int) {}
// No vertex template or index lists in this build, and no push table or fall direction to set up.
void initWeatherVertexBuffers() {}
void initWeatherQuads() {}

void initRainBuffers() {
  gRainBuffersReady = 1;
  initWeatherQuads();
}

bool buildLoadsWeatherSamples() { return false; }
