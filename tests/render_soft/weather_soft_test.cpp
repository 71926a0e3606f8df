// The software build's weather: it shows none. Its rain and snow ticks only run the wind, whatever the
// level switches on; nothing fills the pool, starts a storm, a cloud or a gust, and the drawing and the
// recycling leave the particles alone.
#include <gtest/gtest.h>

#include <array>

#include "battlefield/grid.h"
#include "battlefield/weather.h"
#include "core/tables.h"
#include "engine3d/camera.h"
#include "robots/free_object.h"
#include "ui/view.h"

namespace {
class SoftWeather : public ::testing::Test {
 protected:
  void SetUp() override {
    initLookupTables();
    initBattlefieldGrids();
    ASSERT_TRUE(setMapSize(64, 64));
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
    resetWeather();
    view = ViewParams{};
    view.tilt = -40;
    view.x = view.y = 6400.0f;
    view.z = -3000.0f;
    setupCamera();
    saved_ = {num_drops, num_snow_drops, wind_recharge, storm_recharge, smoke_recharge, wind_update_speed};
    savedSpeed_ = wind_speed;
    num_drops = 300;
    num_snow_drops = 300;
    disable_storm = disable_smoke = disable_wind = 0;
    // Every timer of the hardware builds' weather would fire at once.
    gStormCountdown = gSmokeCountdown = gWindCountdown = 0;
  }
  void TearDown() override {
    enable_rain = enable_snow = 0;
    num_drops = saved_[0];
    num_snow_drops = saved_[1];
    wind_recharge = saved_[2];
    storm_recharge = saved_[3];
    smoke_recharge = saved_[4];
    wind_update_speed = saved_[5];
    wind_speed = savedSpeed_;
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
    resetWeather();
  }
  // Logic frames as the game runs them: rain (the shop closed), snow, the world objects.
  static void run(int frames) {
    for (int i = 0; i < frames; ++i) {
      updateRain();
      updateSnow();
      updateFreeObjects();
      deleteFreeObjects();
    }
  }
  std::array<int32_t, 6> saved_{};
  float savedSpeed_ = 0.0f;
};

TEST_F(SoftWeather, RainAndSnowSwitchedOnShowNothing) {
  const uint32_t start = weatherStateChecksum();
  enable_rain = enable_snow = 1;
  run(60);
  drawRain();
  drawSnow();
  transformWeatherParticles(0);
  EXPECT_EQ(gRainReady, 0);
  EXPECT_EQ(gSnowReady, 0);
  EXPECT_EQ(gWind.step, 0) << "no gust starts in this build";
  EXPECT_EQ(freeObjectCount(), 0) << "no storm flash, no smoke cloud";
  EXPECT_EQ(weatherStateChecksum(), start);
}

// The drawing and the recycling are empty: a particle far outside the view stays where it is.
TEST_F(SoftWeather, TheDrawingAndTheRecyclingLeaveTheParticlesAlone) {
  enable_rain = enable_snow = 1;
  gWeatherParticles[0].x = gWeatherParticles[0].y = -1.0e6f;
  gSnowReady = gRainReady = 1;
  drawRain();
  drawSnow();
  transformWeatherParticles(0);
  EXPECT_EQ(gWeatherParticles[0].x, -1.0e6f);
  EXPECT_EQ(gWeatherParticles[0].y, -1.0e6f);
}

// Both ticks run the wind, whatever weather is on: a gust (started by hand, nothing here starts one) takes
// two wind ticks a logic frame, one while the shop leaves only the snow tick.
TEST_F(SoftWeather, EachTickRunsTheWindWhateverTheWeather) {
  wind_speed = 10.0f;
  wind_update_speed = 1;
  const struct {
    int32_t rain, snow;
  } cases[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (const auto& c : cases) {
    gWind = WindState{};
    enable_rain = c.rain;
    enable_snow = c.snow;
    startWindGustAt(0, 0);
    run(10);
    EXPECT_EQ(gWind.ticks, 20) << "rain " << c.rain << " snow " << c.snow;
    for (int i = 0; i < 5; ++i) updateSnow();
    EXPECT_EQ(gWind.ticks, 25) << "rain " << c.rain << " snow " << c.snow;
  }
  gWind = WindState{};
}

// With no gust the ticks change nothing, not even wind_update_speed of 0.
TEST_F(SoftWeather, WithoutAGustTheTicksChangeNothing) {
  wind_update_speed = 0;
  enable_rain = enable_snow = 1;
  run(20);
  EXPECT_EQ(gWind.ticks, 0);
  EXPECT_EQ(wind_update_speed, 0);
}
}  // namespace
