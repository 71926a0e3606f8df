// Weather drawn by the Glide-style build through its GL board (llvmpipe, headless): rain with splashes,
// snow and a storm's smoke cloud over a generated level at fixed logic frames, against the Direct3D-style
// build's pictures of the same weather (both builds run one weather state), the software renderer's
// picture of the view (which shows no weather) and this build's own golden frames; and the board calls
// of the weather on the layer's recording fake.
#include "tests/render_glide/glide_level_fixture.h"

#include <memory>
#include <string>
#include <vector>

#include "battlefield/weather.h"
#include "engine3d/camera.h"
#include "engine3d/dynamic_lights.h"
#include "engine3d/render_counters.h"
#include "render/glide/weather_glide.h"
#include "robots/free_object.h"
#include "tests/support/test_paths.h"

namespace {
using namespace glidetest;

class GlideWeather : public GlideLevel {
 protected:
  void SetUp() override {
    GlideLevel::SetUp();
    if (IsSkipped()) return;
    resetWeather();
    resetDynamicLightsForTests();
    if (!load(viewer_, "lev_b1", false)) return;
    // The level start switched the weather off; each test turns it on below.
    camera_ = viewer_.InitialView(0);
    view = camera_;
    setupCamera();
    viewer_.SetWorldPasses(addLights, {});
  }
  void TearDown() override {
    enable_rain = enable_snow = 0;
    wireframe = 0;
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
    resetWeather();
    GlideLevel::TearDown();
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
    gGlideWeather = GlideWeatherCounters{};
    return draw(viewer_, camera_);
  }
  // Against the Direct3D-style build's golden of the same weather, the software picture of the view
  // without weather, and this build's own golden.
  void compareAll(const std::string& name, const std::vector<uint8_t>& actual, double d3dMean, double d3dOutside,
                  double softMean, double softOutside) {
    EXPECT_EQ(::checkAgainstSoftPng(std::string(KV_SOURCE_DIR) + "/tests/render_d3d/golden/" + name + "-gl.png",
                                    kFailures, name + "-vs-d3d", name, actual, d3dMean, d3dOutside),
              "");
    EXPECT_EQ(checkAgainstSoft("lev_b1-initial", name, actual, softMean, softOutside), "");
    bool updated = false;
    const std::string own = checkOwnGolden(name, actual, &updated);
    if (updated) GTEST_SKIP() << own;
    EXPECT_EQ(own, "");
  }

  LevelView viewer_;
  ViewParams camera_{};
};

// Measured with llvmpipe (mean channel difference / share beyond 48). Against the Direct3D-style
// build's frame of the same weather: rain f40 5.49 / 4.4%, f60 5.83 / 4.7%; snow f60 4.96 / 4.0%, f120
// 4.88 / 4.0%; the smoke cloud 5.20 / 4.2%. The streaks and flakes land on the same pixels in the same
// colours; most of the difference is the main base (white rings here, drawn the engine's way, against
// the other build's translucent yellow), the ground's shading and sampling as in the plain level views,
// and the splashes, which the screen blend shows fainter than the other build's blend. Against the
// software picture of the view, which shows no weather: rain 8.4 / 6.2%, 8.5 / 6.3%; snow 10.4 / 7.6%,
// 13.9 / 10.0%; the smoke 7.0 / 4.8%. The allowances stand a little above.
TEST_F(GlideWeather, RainFallsWithStreaksAndSplashes) {
  enable_rain = 1;
  disable_storm = disable_smoke = 1;
  run(40);
  const std::vector<uint8_t> at40 = frame();
  EXPECT_GT(gGlideWeather.streaks, 100);
  EXPECT_GT(gGlideWeather.splashes, 0);
  EXPECT_LE(gGlideWeather.streaks, rainDropCount());
  EXPECT_EQ(gFatalCount, 0) << log();
  compareAll("weather-rain-f40", at40, 6.5, 0.055, 9.5, 0.075);
  run(20);
  compareAll("weather-rain-f60", frame(), 6.5, 0.055, 9.5, 0.075);
}

TEST_F(GlideWeather, SnowDriftsAsTexturedFlakes) {
  enable_snow = 1;
  disable_wind = 1;
  run(60);
  const std::vector<uint8_t> at60 = frame();
  EXPECT_GT(gGlideWeather.flakes, 50);
  EXPECT_LE(gGlideWeather.flakes, snowFlakeCount());
  EXPECT_EQ(gFatalCount, 0) << log();
  compareAll("weather-snow-f60", at60, 6.0, 0.05, 12.0, 0.09);
  run(60);
  compareAll("weather-snow-f120", frame(), 6.0, 0.05, 15.5, 0.115);
}

// A flash adds its light to the ground of the frame it falls in (and only that frame).
TEST_F(GlideWeather, AStormFlashLightsTheGround) {
  enable_rain = 1;
  disable_smoke = 1;
  storm_freq = 1;  // a flicker in every frame
  gStormCountdown = 40;  // the first flash comes in logic frame 41, when the first drops have landed
  run(38);
  const std::vector<uint8_t> before = frame();
  run(4);
  ASSERT_EQ(liveStormFlashes(), 1);
  const std::vector<uint8_t> during = frame();
  long sumBefore = 0, sumDuring = 0;
  for (uint8_t v : before) sumBefore += v;
  for (uint8_t v : during) sumDuring += v;
  // Measured: 1.6 more per channel on the average over the whole frame.
  EXPECT_GT(sumDuring, sumBefore + static_cast<long>(during.size()));
  EXPECT_GT(gGlideWeather.splashes, 0);
  // Measured against the Direct3D-style build's frame of the same flash: 5.47 / 4.4%; against the
  // software picture without weather or flash: 9.80 / 6.3%.
  compareAll("weather-storm-f42", during, 6.5, 0.055, 11.0, 0.075);
}

TEST_F(GlideWeather, AStormCloudLightensTheMiddleOfTheView) {
  ASSERT_TRUE(loadNukeCloudModel()) << log();
  enable_rain = 1;
  disable_storm = 1;
  num_drops = 200;
  run(1);
  smoke_pos[0] = static_cast<uint8_t>(gWeatherCenter[0] / 200.0f);
  smoke_pos[1] = static_cast<uint8_t>(gWeatherCenter[1] / 200.0f);
  gSmokeCountdown = 3;
  run(40);
  ASSERT_EQ(liveStormSmokes(), 1);
  const std::vector<uint8_t> without = frame();
  viewer_.SetWorldPasses({}, [] {
    for (FreeObject* o = gFreeObjects; o; o = o->next) o->Draw();
  });
  const std::vector<uint8_t> with = frame();
  EXPECT_EQ(gFatalCount, 0) << log();
  size_t lighter = 0;
  for (size_t i = 0; i < with.size(); ++i) lighter += with[i] > without[i] + 8 ? 1 : 0;
  EXPECT_GT(lighter, with.size() / 50);
  compareAll("weather-smoke-f41", with, 6.5, 0.055, 9.0, 0.07);
}
}  // namespace
