// The hardware builds' weather state: the particle pool and its limits, drops and splashes, flakes, storm
// flashes and the dynamic lights they hold, and a sequence that nothing drawn can change.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/obstacles.h"
#include "battlefield/weather.h"
#include "core/cosmetic_rand.h"
#include "core/tables.h"
#include "engine3d/camera.h"
#include "engine3d/dynamic_lights.h"
#include "logic/logic_rand.h"
#include "robots/free_object.h"
#include "ui/view.h"

namespace {
class Weather : public ::testing::Test {
 protected:
  void SetUp() override {
    initLookupTables();
    initBattlefieldGrids();
    ASSERT_TRUE(setMapSize(64, 64));
    // No flash or cloud, nor anything else holding a light, left by a test before.
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
    resetWeather();
    // The hardware builds' start-up set-up (the push table, the fall direction) that the particles use;
    // the software build's start-up leaves it out.
    setUpWeatherQuads();
    seedCosmeticRand(0);
    resetDynamicLightsForTests();
    view = ViewParams{};
    view.rotation = 0;
    view.tilt = -40;
    view.x = view.y = 6400.0f;
    view.z = -3000.0f;
    setupCamera();
    num_drops = 700;
    num_snow_drops = 600;
    rain_speed = 40.0f;
    rain_speed_difference = 0.0006f;
    rain_gravity = 1.0f;
    rain_angle = 48;
    rain_z_scale = 0.06f;
    rain_init_z = -1200.0f;
    rain_splash_level = -2.0f;
    snow_speed = 4.0f;
    snow_speed_difference = 0.00006f;
    snow_angle = 48;
    snow_z_scale = 0.06f;
    snow_init_z = -1500.0f;
    snow_env_min_z = -300.0f;
    snow_rot_speed = 3;
    snow_rot_speed_diff = 32;
    snow_change_timeout = 40;
    snow_dist = 0.03f;
    storm_timeout = 20;
    storm_recharge = 700;
    storm_light_range = 1.0e8f;
    storm_freq = 3;
    smoke_recharge = 500;
    smoke_timeout = 300;
    disable_storm = disable_smoke = disable_wind = 0;
  }
  void TearDown() override {
    enable_rain = enable_snow = 0;
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
    resetWeather();
    seedCosmeticRand(0);
    resetDynamicLightsForTests();
  }
  // Logic frames of a hardware build: the two ticks and the free objects' passes. A pool not filled yet
  // is filled just before its tick, as a frame drawn before that tick would fill it.
  static void run(int frames) {
    for (int i = 0; i < frames; ++i) {
      if (enable_rain && !gRainReady) spawnRainDrops();
      hardwareRainTick();
      if (enable_snow && !gSnowReady) spawnSnowFlakes();
      hardwareSnowTick();
      updateFreeObjects();
      deleteFreeObjects();
    }
  }
  static int takenLights() {
    int n = 0;
    for (int i = 1; i < DYNAMIC_LIGHT_COUNT; ++i) n += gDynamicLights[i].range2 > 10.0f ? 1 : 0;
    return n;
  }
};

// Particle counts hold to the pool: what the settings ask for above it is cut for use while the setting
// keeps the asked value (it goes back into adjust.ini); a count of 0 or less stays as asked outside a
// fill (no particles).
TEST_F(Weather, ParticleCountsClampToThePool) {
  const struct {
    int32_t asked, used;
  } cases[] = {{0, 0}, {-5, -5}, {1, 1}, {700, 700}, {1024, 1024}, {1025, 1024}, {100000, 1024}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    num_drops = c.asked;
    num_snow_drops = c.asked;
    EXPECT_EQ(rainDropCount(), c.used);
    EXPECT_EQ(num_drops, c.asked);
    EXPECT_EQ(snowFlakeCount(), c.used);
    EXPECT_EQ(num_snow_drops, c.asked);
  }
  // An oversized setting fills and moves the whole pool and not one particle past it.
  num_drops = 5000;
  enable_rain = 1;
  run(3);
  EXPECT_EQ(num_drops, 5000);
  EXPECT_EQ(rainDropCount(), WEATHER_POOL_SIZE);
  EXPECT_EQ(gRainReady, 1);
}

// The first fill of rain or snow raises a count below 1 to one particle and writes it back.
TEST_F(Weather, AFillAsksForAtLeastOneParticle) {
  const struct {
    int32_t rain, snow;
  } cases[] = {{1, 0}, {0, 1}};
  for (const auto& c : cases) {
    resetWeather();
    seedCosmeticRand(0);
    num_drops = 0;
    num_snow_drops = -3;
    enable_rain = c.rain;
    enable_snow = c.snow;
    run(1);
    EXPECT_EQ(num_drops, c.rain ? 1 : 0) << c.rain;
    EXPECT_EQ(num_snow_drops, c.snow ? 1 : -3) << c.snow;
  }
}

// Rain alone: the view's recycling runs over the snow count, which no fill raised; at 0 it places no
// particle again, not even one far outside the view.
TEST_F(Weather, RecyclingWithASnowCountOfZeroMovesNoParticle) {
  num_drops = 1;
  num_snow_drops = 0;
  enable_rain = 1;
  disable_storm = disable_smoke = disable_wind = 1;
  run(1);
  gWeatherParticles[0].x = gWeatherParticles[0].y = -1.0e6f;
  hardwareRecycleParticles();
  EXPECT_EQ(gWeatherParticles[0].x, -1.0e6f);
  EXPECT_EQ(num_snow_drops, 0);
  // One flake asked for: the same particle far outside is placed again.
  num_snow_drops = 1;
  hardwareRecycleParticles();
  EXPECT_NE(gWeatherParticles[0].x, -1.0e6f);
}

// The view's recycling runs before the first draw has filled the pool too: an entry outside the view is
// placed again, and the pool counts as filled no sooner.
TEST_F(Weather, RecyclingBeforeTheFirstFillPlacesTheEntriesOutOfView) {
  for (const bool rain : {false, true}) {
    SCOPED_TRACE(rain ? "rain" : "snow");
    resetWeather();
    seedCosmeticRand(0);
    ASSERT_EQ(gRainReady, 0);
    ASSERT_EQ(gSnowReady, 0);
    enable_rain = rain ? 1 : 0;
    enable_snow = rain ? 0 : 1;
    num_snow_drops = 1;
    gWeatherParticles[0].x = gWeatherParticles[0].y = -1.0e6f;
    hardwareRecycleParticles();
    EXPECT_NE(gWeatherParticles[0].x, -1.0e6f);
    EXPECT_EQ(gRainReady, 0);
    EXPECT_EQ(gSnowReady, 0);
  }
}

// The centre is where the view's ray at the weather's vertical offset meets the ground, for every tilt
// and heading of the camera: straight below the eye for a camera looking straight down, and finite for
// every tilt step (none of them looks along that ray at the horizon).
TEST_F(Weather, TheCentreIsTheGroundPointOfTheViewRay) {
  for (int tilt = 0; tilt < 256; ++tilt) {
    for (int rotation : {0, 64, 100}) {
      view.tilt = static_cast<int8_t>(tilt);
      view.rotation = static_cast<uint8_t>(rotation);
      gWeatherCenter[0] = gWeatherCenter[1] = 0.0f;
      updateWeatherCenter();
      ASSERT_TRUE(std::isfinite(gWeatherCenter[0]) && std::isfinite(gWeatherCenter[1]))
          << "tilt " << tilt << " rotation " << rotation;
      const float cH = gCosTable[rotation], sH = gSinTable[rotation];
      const float cT = gCosTable[tilt], sT = gSinTable[tilt];
      const float u = 0.4f * cT + sT, t = -cT * view.z / (cT - 0.4f * sT);
      const float ex = view.x + sH * sT * view.z, ey = view.y + cH * sT * view.z;
      EXPECT_FLOAT_EQ(gWeatherCenter[0], ex + t * u * sH) << "tilt " << tilt;
      EXPECT_FLOAT_EQ(gWeatherCenter[1], ey + t * u * cH) << "tilt " << tilt;
    }
  }
}

// With the weather on, the ticks do nothing until a frame is drawn: the first drawn frame fills the pool
// (drawing its numbers from the cosmetic generator), and only then do the rain sound, the storm timers and
// the drops move.
TEST_F(Weather, TheFirstDrawnFrameFillsThePool) {
  const struct {
    int32_t rain, snow;
  } cases[] = {{1, 0}, {0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rain ? "rain" : "snow");
    resetWeather();
    seedCosmeticRand(0);
    enable_rain = c.rain;
    enable_snow = c.snow;
    const int32_t countdown = gStormCountdown;
    for (int i = 0; i < 5; ++i) {
      hardwareRainTick();
      hardwareSnowTick();
    }
    EXPECT_EQ(gRainReady, 0);
    EXPECT_EQ(gSnowReady, 0);
    EXPECT_EQ(gRainSoundOn, 0);
    EXPECT_EQ(gStormCountdown, countdown);
    const uint32_t weatherBefore = weatherStateChecksum();
    const uint32_t cosmetic = cosmeticRandState();
    hardwareDrawRain();
    hardwareDrawSnow();
    EXPECT_EQ(gRainReady, c.rain);
    EXPECT_EQ(gSnowReady, c.snow);
    EXPECT_NE(weatherStateChecksum(), weatherBefore);
    EXPECT_NE(cosmeticRandState(), cosmetic);
    // The next tick moves what the frame filled.
    const float z = gWeatherParticles[0].z;
    hardwareRainTick();
    hardwareSnowTick();
    EXPECT_NE(gWeatherParticles[0].z, z);
    EXPECT_EQ(gRainSoundOn, c.rain);
  }
}

TEST_F(Weather, NothingHappensWithTheWeatherOff) {
  run(50);
  EXPECT_EQ(gRainReady, 0);
  EXPECT_EQ(gSnowReady, 0);
  EXPECT_EQ(freeObjectCount(), 0);
  EXPECT_EQ(gStormCountdown, 500);
}

// The wind ticks once a logic frame for each kind of weather that is on: never from a tick whose weather
// is off, so a gust on a snow-only level turns and dies at the pace of one tick a frame.
TEST_F(Weather, TheWindTicksOnceForEachWeatherThatIsOn) {
  const struct {
    int32_t rain, snow, ticks;
  } cases[] = {{0, 0, 0}, {0, 1, 10}, {1, 0, 10}, {1, 1, 20}};
  const float savedSpeed = wind_speed;
  const int32_t savedUpdate = wind_update_speed;
  wind_speed = 10.0f;
  wind_update_speed = 1;
  for (const auto& c : cases) {
    resetWeather();
    seedCosmeticRand(0);
    enable_rain = c.rain;
    enable_snow = c.snow;
    disable_wind = disable_storm = disable_smoke = 1;
    startWindGustAt(0, 0);  // the wind counts its ticks while a gust blows
    const int32_t before = gWind.ticks;
    run(10);
    EXPECT_EQ(gWind.ticks - before, c.ticks) << "rain " << c.rain << " snow " << c.snow;
  }
  wind_speed = savedSpeed;
  wind_update_speed = savedUpdate;
  gWind = WindState{};
}

TEST_F(Weather, DropsFallAndSplashWhereTheyReachTheGround) {
  enable_rain = 1;
  disable_storm = disable_smoke = 1;
  spawnRainDrops();  // the first drawn frame's fill
  hardwareRainTick();
  ASSERT_EQ(gRainReady, 1);
  // Every drop starts above the ground; the first tick moves them and clears the new-drop mark of
  // those that did not land.
  int fresh = 0;
  for (int i = 0; i < num_drops; ++i) {
    EXPECT_LT(gWeatherParticles[i].z, 0.0f);
    fresh += gWeatherParticles[i].newDrop;
  }
  EXPECT_LT(fresh, num_drops / 4);
  run(60);
  EXPECT_NE(gSplashHead, gSplashTail);
  for (int i = gSplashTail; i != gSplashHead; i = (i + 1) % SPLASH_RING_SIZE) {
    const RainSplash& s = gRainSplashes[i];
    EXPECT_GT(s.x, 0.0f);
    EXPECT_LT(s.x, 63 * 200.0f);
    EXPECT_FLOAT_EQ(s.z, rain_splash_level + (s.onWater ? 60.0f : 0.0f));
  }
}

// The obstacles' drift codes push a drop over their cell: away from a wall, or up under cover.
TEST_F(Weather, DriftCodesOfTheObstaclesPushDrops) {
  enable_rain = 1;
  disable_storm = disable_smoke = 1;
  rain_gravity = 0.0f;
  rain_env_infl = 2.0f;
  spawnRainDrops();  // the first drawn frame's fill
  hardwareRainTick();
  const float pushes[6][3] = {{0, 0, 0}, {1, 0, -0.4f}, {-1, 0, -0.4f}, {0, -1, -0.4f}, {0, 1, -0.4f}, {0, 0, -1}};
  for (int code = 0; code < 6; ++code) {
    std::memset(gDriftMap, 0, sizeof gDriftMap);
    setDriftCode(10, 12, code);
    WeatherParticle& p = gWeatherParticles[0];
    p.x = 10 * 200.0f + 100.0f;
    p.y = 12 * 200.0f + 100.0f;
    p.z = -600.0f;
    p.vx = p.vy = p.vz = 0.0f;
    hardwareRainTick();
    EXPECT_FLOAT_EQ(p.vx, 2.0f * pushes[code][0]) << code;
    EXPECT_FLOAT_EQ(p.vy, 2.0f * pushes[code][1]) << code;
    EXPECT_FLOAT_EQ(p.vz, 2.0f * pushes[code][2]) << code;
  }
  std::memset(gDriftMap, 0, sizeof gDriftMap);
  rain_env_infl = 0.0f;
}

// A drop landing outside the inner map leaves no splash, only starts again.
TEST_F(Weather, ADropOffTheMapLeavesNoSplash) {
  enable_rain = 1;
  disable_storm = disable_smoke = 1;
  num_drops = 1;
  spawnRainDrops();  // the first drawn frame's fill
  hardwareRainTick();
  WeatherParticle& p = gWeatherParticles[0];
  p.x = -50.0f;
  p.y = 500.0f;
  p.z = -1.0f;
  p.vx = p.vy = 0.0f;
  p.vz = 5.0f;
  hardwareRainTick();
  EXPECT_EQ(gSplashHead, gSplashTail);
  EXPECT_EQ(p.newDrop, 1);
  EXPECT_LT(p.z, 0.0f);
}

// A full ring keeps its splashes and drops the newcomer instead of overwriting the oldest.
TEST_F(Weather, AFullSplashRingDropsNewSplashes) {
  enable_rain = 1;
  disable_storm = disable_smoke = 1;
  num_drops = 1;
  spawnRainDrops();  // the first drawn frame's fill
  hardwareRainTick();
  gSplashTail = 5;
  gSplashHead = 4;  // one short of the tail: full
  gRainSplashes[4].age = 3;
  WeatherParticle& p = gWeatherParticles[0];
  p.x = p.y = 3000.0f;
  p.z = -1.0f;
  p.vx = p.vy = 0.0f;
  p.vz = 5.0f;
  hardwareRainTick();
  EXPECT_EQ(gSplashHead, 4);
  EXPECT_EQ(gSplashTail, 5);
  EXPECT_EQ(gRainSplashes[4].age, 3);
}

// Each drawn frame's splash walk ages the splashes; the eighth takes them out of the ring.
TEST_F(Weather, SplashesLastEightDrawnFrames) {
  enable_rain = 1;
  disable_storm = disable_smoke = 1;
  num_drops = 1;
  spawnRainDrops();  // the first drawn frame's fill
  hardwareRainTick();
  WeatherParticle& p = gWeatherParticles[0];
  p.x = p.y = 3000.0f;
  p.z = -1.0f;
  p.vx = p.vy = 0.0f;
  p.vz = 5.0f;
  hardwareRainTick();
  ASSERT_EQ((gSplashHead - gSplashTail + SPLASH_RING_SIZE) % SPLASH_RING_SIZE, 1);
  // A walk as each build's drawing runs it.
  auto walk = [] {
    int32_t tail = gSplashTail;
    for (int i = gSplashTail; i != gSplashHead; i = (i + 1) % SPLASH_RING_SIZE) ageRainSplash(gRainSplashes[i], &tail);
    gSplashTail = tail;
  };
  for (int frame = 1; frame <= 7; ++frame) {
    walk();
    EXPECT_EQ(gRainSplashes[gSplashTail].age, frame);
    EXPECT_NE(gSplashHead, gSplashTail);
  }
  walk();
  EXPECT_EQ(gSplashHead, gSplashTail);
}

// However long flashes live against the recharge, only a few hold lights at once.
TEST_F(Weather, StormFlashesNeverExhaustTheLightTable) {
  enable_rain = 1;
  disable_smoke = 1;
  storm_timeout = 100000;  // flashes that never end
  storm_recharge = 1;
  gStormCountdown = 0;
  run(400);
  EXPECT_EQ(liveStormFlashes(), MAX_STORM_FLASHES);
  EXPECT_EQ(takenLights(), MAX_STORM_FLASHES);
  // Flashes end: their lights come back.
  storm_timeout = 0;
  run(3);
  EXPECT_LE(liveStormFlashes(), 1);
  EXPECT_EQ(takenLights(), liveStormFlashes());
}

// A flash flickering in every frame by a frequency of -1 draws its numbers as one of 1 does: the
// weather's sequence after it is the same.
TEST_F(Weather, AFlashByFrequencyMinusOneDrawsAsEveryOther) {
  int after[2] = {0, 0};
  const int32_t frequencies[2] = {1, -1};
  for (int k = 0; k < 2; ++k) {
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
    resetWeather();
    seedCosmeticRand(0);
    resetDynamicLightsForTests();
    storm_freq = frequencies[k];
    startStorm();
    ASSERT_EQ(liveStormFlashes(), 1);
    for (int i = 0; i < 3; ++i) updateFreeObjects();
    after[k] = cosmeticRand();
  }
  EXPECT_EQ(after[1], after[0]);
}

// A flash that finds no free light still flickers the ground and ends cleanly; the lights others hold
// stay theirs.
TEST_F(Weather, AFlashWithoutAFreeLightLeavesOtherLightsAlone) {
  for (int i = 1; i < DYNAMIC_LIGHT_COUNT; ++i) gDynamicLights[i].range2 = 500.0f;
  enable_rain = 1;
  disable_smoke = 1;
  gStormCountdown = 0;
  run(storm_timeout + 3);
  EXPECT_EQ(liveStormFlashes(), 0);
  for (int i = 1; i < DYNAMIC_LIGHT_COUNT; ++i) ASSERT_EQ(gDynamicLights[i].range2, 500.0f) << i;
}

// A flash of small reach (a storm_light_range of 10 or less; 0 when adjust.ini lacks it) keeps its light
// slot: the next light taken is another one, and the flash's end leaves that light alone.
TEST_F(Weather, AFlashOfSmallReachKeepsItsLightSlot) {
  for (const float range : {0.0f, 10.0f}) {
    SCOPED_TRACE(range);
    storm_light_range = range;
    startStorm();
    ASSERT_EQ(liveStormFlashes(), 1);
    const int other = allocLight();
    ASSERT_GE(other, 0);
    gDynamicLights[other].range2 = 500.0f;
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
    EXPECT_EQ(gDynamicLights[other].range2, 500.0f) << "the other light is still on";
    gDynamicLights[other].range2 = 0.0f;
  }
}

TEST_F(Weather, SmokeCloudsGrowAndGoAway) {
  enable_rain = 1;
  disable_storm = 1;
  smoke_timeout = 5;
  smoke_recharge = 1000;
  gSmokeCountdown = 0;
  run(1);
  EXPECT_EQ(liveStormSmokes(), 1);
  run(6);
  EXPECT_EQ(liveStormSmokes(), 0);
  // A zero lifetime ends the cloud at once rather than dividing by it.
  smoke_timeout = 0;
  gSmokeCountdown = 0;
  run(2);
  EXPECT_EQ(liveStormSmokes(), 0);
}

// Flakes start again above the view once they pass the ground and are pushed only below the cover height.
TEST_F(Weather, FlakesStayAboveTheGround) {
  enable_snow = 1;
  disable_wind = 1;
  run(400);
  ASSERT_EQ(gSnowReady, 1);
  for (int i = 0; i < num_snow_drops; ++i) {
    EXPECT_LE(gWeatherParticles[i].z, 0.0f) << i;
    EXPECT_LT(gWeatherParticles[i].newDrop, 4) << i;  // the flake picture
    EXPECT_LT(gWeatherParticles[i].wobbleIndex, 9) << i;
  }
}

// The flakes' wobble step and drift period take the settings' product with a draw whole, also for
// settings past 65535 whose product passes a signed int: 2^26 gives a step of 3 + 256 × draw, a byte of
// ±3, and 2^23 a period of 256 × draw, a byte of 0 (a new drift every tick).
TEST_F(Weather, LargeWobbleAndDriftSettingsKeepTheFormulasBytes) {
  snow_rot_speed_diff = 1 << 26;
  snow_change_timeout = 1 << 23;
  enable_snow = 1;
  disable_wind = 1;
  run(3);
  ASSERT_EQ(gSnowReady, 1);
  for (int i = 0; i < num_snow_drops; ++i) {
    EXPECT_EQ(std::abs(gWeatherParticles[i].wobbleStep), 3) << i;
    EXPECT_EQ(gWeatherParticles[i].driftTimer, 0) << i;
  }
  snow_rot_speed_diff = 32;
  snow_change_timeout = 40;
}

// A timer that runs out waits again between half and all of its recharge, a recharge far past 32768 too:
// the product with the draw does not overflow.
TEST_F(Weather, LongRechargesWaitHalfToAllOfThemselves) {
  const int32_t savedWind = wind_recharge;
  const struct {
    const char* timer;
    int32_t* countdown;
    int32_t* recharge;
    bool snow;
  } cases[] = {{"storm", &gStormCountdown, &storm_recharge, false},
               {"smoke", &gSmokeCountdown, &smoke_recharge, false},
               {"wind", &gWindCountdown, &wind_recharge, true}};
  for (const auto& c : cases) {
    for (const int32_t recharge : {1 << 30, 0x7FFFFFFF, 40000}) {
      SCOPED_TRACE(c.timer);
      SCOPED_TRACE(recharge);
      resetWeather();
      enable_rain = c.snow ? 0 : 1;
      enable_snow = c.snow ? 1 : 0;
      *c.recharge = recharge;
      *c.countdown = 0;
      run(1);
      EXPECT_GE(*c.countdown, recharge / 2);
      EXPECT_LT(*c.countdown, recharge);
    }
  }
  enable_rain = enable_snow = 0;
  storm_recharge = 700;
  smoke_recharge = 500;
  wind_recharge = savedWind;
}

// The first fill lies around the ground point of the view it is drawn in, not around a centre left from
// before (the map's corner at the start, or the last level's view): the ticks that keep the centre have
// not run yet.
TEST_F(Weather, TheFirstFillLiesAroundTheViewNotAnOldCentre) {
  const struct {
    int32_t rain, snow;
  } cases[] = {{1, 0}, {0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rain ? "rain" : "snow");
    resetWeather();
    seedCosmeticRand(0);
    gWeatherCenter[0] = gWeatherCenter[1] = -60000.0f;
    enable_rain = c.rain;
    enable_snow = c.snow;
    hardwareDrawRain();
    hardwareDrawSnow();
    const float cx = gWeatherCenter[0], cy = gWeatherCenter[1];
    updateWeatherCenter();
    EXPECT_EQ(gWeatherCenter[0], cx);
    EXPECT_EQ(gWeatherCenter[1], cy);
    const int n = c.rain ? num_drops : num_snow_drops;
    for (int i = 0; i < n; ++i) {
      ASSERT_LT(std::fabs(gWeatherParticles[i].x - view.x), 20000.0f) << i;
      ASSERT_LT(std::fabs(gWeatherParticles[i].y - view.y), 20000.0f) << i;
    }
  }
}

// The weather draws every number from the cosmetic generator (fires and shakes draw from it too), never
// from the game state's generator: the same cosmetic sequence gives the same weather, numbers drawn
// elsewhere between the ticks give another, and the game state's generator is never touched.
TEST_F(Weather, TheSequenceIsTheCosmeticGenerators) {
  const uint32_t logicState = gLogicRandState;
  enable_rain = 1;
  enable_snow = 1;
  std::vector<uint32_t> quiet;
  for (int i = 0; i < 80; ++i) {
    run(1);
    quiet.push_back(weatherStateChecksum());
  }
  EXPECT_EQ(gLogicRandState, logicState);
  const auto replay = [this](bool drawBetween) {
    TearDown();
    SetUp();
    enable_rain = 1;
    enable_snow = 1;
    std::vector<uint32_t> sums;
    for (int i = 0; i < 80; ++i) {
      if (drawBetween)
        for (int k = 0; k < 1 + i % 7; ++k) cosmeticRand();
      run(1);
      sums.push_back(weatherStateChecksum());
    }
    return sums;
  };
  EXPECT_EQ(replay(false), quiet);
  const std::vector<uint32_t> disturbed = replay(true);
  EXPECT_NE(disturbed.back(), quiet.back());
  EXPECT_EQ(gLogicRandState, logicState);
  // The first fill's first placement is the generator's first numbers as the placement rule uses them.
  TearDown();
  SetUp();
  seedCosmeticRand(7);
  enable_snow = 1;
  hardwareDrawSnow();
  const float z = gWeatherParticles[0].z;
  seedCosmeticRand(7);
  cosmeticRand();
  cosmeticRand();
  EXPECT_EQ(z, static_cast<float>(cosmeticRand() >> 6) + snow_init_z);
}
}  // namespace
