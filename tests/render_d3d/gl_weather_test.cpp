// Weather drawn by the Direct3D-style build through the GL device (llvmpipe): rain with splashes, snow,
// and a storm flash on the ground of a generated level, at fixed logic frames, against golden frames.
#include "tests/render_d3d/gl_level_fixture.h"

#include "battlefield/weather.h"
#include "engine3d/dynamic_lights.h"
#include "render/d3d/weather_d3d.h"
#include "robots/free_object.h"

namespace {
using namespace enginetest;

class GlWeather : public GlLevel {
 protected:
  void SetUp() override {
    GlLevel::SetUp();
    if (IsSkipped()) return;
    resetWeather();
    resetDynamicLightsForTests();
    ASSERT_TRUE(viewer_.Load(settingsFor("lev_b1"), &error_)) << error_;
    // The level start switched the weather off; the scene's set-up turns it on below.
    camera_ = viewer_.InitialView(0);
    view = camera_;
    setupCamera();
    dxZmul = 1.0f / 60000.0f;
    rain_dx_z_mult = snow_dx_z_mult = dxZmul;
    viewer_.SetWorldPasses(addLights, {});
  }
  void TearDown() override {
    enable_rain = enable_snow = 0;
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
    resetWeather();
    GlLevel::TearDown();
  }
  static LevelViewSettings settingsFor(const char* level) {
    LevelViewSettings s;
    s.level = level;
    return s;
  }
  // Logic frames of the weather: the ticks, then the free objects' passes. A pool not filled yet is
  // filled just before its tick, as a frame drawn before that tick would fill it.
  void run(int frames) {
    for (int i = 0; i < frames; ++i) {
      view = camera_;
      if (enable_rain && !gRainReady) spawnRainDrops();
      updateRain();
      if (enable_snow && !gSnowReady) spawnSnowFlakes();
      updateSnow();
      updateFreeObjects();
      deleteFreeObjects();
    }
  }
  // The free objects' lights, in the frame's light pass: after the spot map is cleared, before the ground.
  static void addLights() {
    int lights = 0;
    for (FreeObject* o = gFreeObjects; o; o = o->next) o->AddLights(&lights);
  }
  std::vector<uint8_t> frame() {
    gDxWeather = DxWeatherCounters{};
    return draw(viewer_, camera_);
  }
  void checkGolden(const std::string& name, const std::vector<uint8_t>& actual) {
    bool updated = false;
    const std::string own = checkOwnGlGolden(name, actual, &updated);
    if (updated) GTEST_SKIP() << own;
    EXPECT_EQ(own, "");
  }

  LevelView viewer_;
  std::string error_;
  ViewParams camera_{};
};

TEST_F(GlWeather, RainFallsWithStreaksAndSplashes) {
  enable_rain = 1;
  disable_storm = disable_smoke = 1;
  run(40);
  const std::vector<uint8_t> at40 = frame();
  EXPECT_GT(gDxWeather.streaks, 100);
  EXPECT_GT(gDxWeather.splashes, 0);
  EXPECT_LE(gDxWeather.streaks, rainDropCount());
  EXPECT_EQ(gFatalCount, 0) << log();
  checkGolden("weather-rain-f40", at40);
  run(20);
  checkGolden("weather-rain-f60", frame());
}

TEST_F(GlWeather, SnowDriftsAsTexturedFlakes) {
  enable_snow = 1;
  disable_wind = 1;
  run(60);
  const std::vector<uint8_t> at60 = frame();
  EXPECT_GT(gDxWeather.flakes, 50);
  EXPECT_LE(gDxWeather.flakes, snowFlakeCount());
  EXPECT_EQ(gFatalCount, 0) << log();
  checkGolden("weather-snow-f60", at60);
  run(60);
  checkGolden("weather-snow-f120", frame());
}

TEST_F(GlWeather, AStormFlashLightsTheGround) {
  enable_rain = 1;
  disable_smoke = 1;
  storm_freq = 1;  // a flicker in every frame
  gStormCountdown = 40;  // the first flash comes in logic frame 41, when the first drops have landed
  run(38);
  const std::vector<uint8_t> before = frame();
  run(4);
  ASSERT_EQ(liveStormFlashes(), 1);
  const std::vector<uint8_t> during = frame();
  // The flash adds light to the ground: the frame grows brighter on the whole.
  long sumBefore = 0, sumDuring = 0;
  for (uint8_t v : before) sumBefore += v;
  for (uint8_t v : during) sumDuring += v;
  EXPECT_GT(sumDuring, sumBefore);
    EXPECT_GT(gDxWeather.splashes, 0);
  checkGolden("weather-storm-f42", during);
}

TEST_F(GlWeather, AStormCloudGrowsOverTheMiddleOfTheView) {
  ASSERT_TRUE(loadNukeCloudModel()) << log();
  enable_rain = 1;
  disable_storm = 1;
  num_drops = 200;
  run(1);
  // The cloud stands on the cell in the middle of the view and starts a few frames later.
  smoke_pos[0] = static_cast<uint8_t>(gWeatherCenter[0] / 200.0f);
  smoke_pos[1] = static_cast<uint8_t>(gWeatherCenter[1] / 200.0f);
  gSmokeCountdown = 3;
  run(40);
  ASSERT_EQ(liveStormSmokes(), 1);
  const std::vector<uint8_t> without = frame();
  viewer_.SetWorldPasses(addLights, [] {
    for (FreeObject* o = gFreeObjects; o; o = o->next) o->Draw();
  });
  const std::vector<uint8_t> with = frame();
  EXPECT_EQ(gFatalCount, 0) << log();
  // The cloud lightens a good part of the picture.
  size_t lighter = 0;
  for (size_t i = 0; i < with.size(); ++i) lighter += with[i] > without[i] + 8 ? 1 : 0;
  EXPECT_GT(lighter, with.size() / 50);
  checkGolden("weather-smoke-f41", with);
}
}  // namespace
