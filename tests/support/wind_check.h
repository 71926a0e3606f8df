// The push of a gust's first tick at a few angles, against the build's order of the sine and cosine.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "battlefield/weather.h"
#include "core/tables.h"

// cosineFirst: the build's wind x follows the cosine of the gust's angle and y its sine.
inline void expectWindOrder(bool cosineFirst) {
  initLookupTables();
  const float saved = wind_speed;
  const int32_t savedUpdate = wind_update_speed;
  wind_speed = 10.0f;
  wind_update_speed = 1;
  const float s = 1.0f - gSinTable[1];
  const float force = s * s * s * 10.0f;
  for (int angle : {0, 20, 64, 100, 200}) {
    SCOPED_TRACE("angle " + std::to_string(angle));
    gWind = WindState{};
    startWindGustAt(static_cast<uint8_t>(angle), 0);
    updateWind();
    const float sine = force * gSinTable[angle], cosine = force * gCosTable[angle];
    EXPECT_FLOAT_EQ(gWind.vector[0], cosineFirst ? cosine : sine);
    EXPECT_FLOAT_EQ(gWind.vector[1], cosineFirst ? sine : cosine);
  }
  gWind = WindState{};
  wind_speed = saved;
  wind_update_speed = savedUpdate;
}
