// The weather entry points of the two hardware builds: the shared rain, snow, storm and wind state, each
// build drawing it through its own renderRainDrops and renderSnowFlakes; their sample table has the
// thunder and the wind.
#include <algorithm>
#include <cstdint>

#include "battlefield/weather.h"
#include "core/sound/sound.h"
#include "logic/ground_effects.h"
#include "render/ground_view.h"

void updateRain() { hardwareRainTick(); }
void updateSnow() { hardwareSnowTick(); }
void drawRain() { hardwareDrawRain(); }
void drawSnow() { hardwareDrawSnow(); }
void transformWeatherParticles(int) { hardwareRecycleParticles(); }

bool buildLoadsWeatherSamples() { return true; }

// The storm flash of both hardware builds: the colour goes onto the light-spot map, so it lights the
// ground and the robots on it for the frame.
void tintSpotMap(uint32_t colour) {
  const int add[3] = {static_cast<int>(colour >> 16 & 255), static_cast<int>(colour >> 8 & 255),
                      static_cast<int>(colour & 255)};
  // The visible area: from its first row up to, not including, its end row, and in each row from its
  // first column up to, not including, its end column (the ground's own bounds for its cells).
  const int32_t first = VisibleGround.firstRow < 0 ? 0 : VisibleGround.firstRow;
  const int32_t end = VisibleGround.lastRow > 128 ? 128 : VisibleGround.lastRow;
  for (int32_t row = first; row < end; ++row) {
    const int32_t c0 = VisibleGround.rowFirst[row] < 0 ? 0 : VisibleGround.rowFirst[row];
    const int32_t c1 = VisibleGround.rowLast[row] > 128 ? 128 : VisibleGround.rowLast[row];
    for (int32_t col = c0; col < c1; ++col) {
      LightSpot& s = LightSpotMap[row][col];
      uint8_t* bytes[3] = {&s.r, &s.g, &s.b};
      for (int k = 0; k < 3; ++k) *bytes[k] = static_cast<uint8_t>(std::min(255, *bytes[k] + add[k]));
    }
  }
}
