// Weather particles: the shared pool of rain drops and snow flakes, their placement around the view, the
// hardware builds' rain and snow ticks, the splash ring and the recycling after a camera move. The two
// hardware builds run this state through their entry points (updateRain and the rest); only the drawing
// (renderRainDrops, renderSnowFlakes) is each renderer's own. The software build shows no weather.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "battlefield/grid.h"
#include "battlefield/obstacles.h"
#include "battlefield/weather.h"
#include "core/cosmetic_rand.h"
#include "core/log.h"
#include "core/sound/sound.h"
#include "core/tables.h"
#include "engine3d/camera.h"
#include "engine3d/texture_slots.h"
#include "ui/view.h"

WeatherParticle gWeatherParticles[WEATHER_POOL_SIZE];
RainSplash gRainSplashes[SPLASH_RING_SIZE];
int32_t gSplashHead = 0, gSplashTail = 0;
float gWeatherPush[256][3];
float gWeatherCenter[2] = {0.0f, 0.0f};
float gFallDirection[3] = {-0.3f, -0.2f, 1.0f};
int32_t gWeatherQuadsReady = 0, gRainBuffersReady = 0;
int32_t gRainReady = 0, gSnowReady = 0, gRainSoundOn = 0;
int32_t gStormCountdown = 500, gSmokeCountdown = 400, gWindCountdown = 1500;
int32_t rainTextureNo = -1, snowTextureNo = -1;
static KeptTextureSlot keptRainSlot(&rainTextureNo), keptSnowSlot(&snowTextureNo);

namespace {
// The camera's vertical field factor of the weather centre.
constexpr float WEATHER_FIELD = 0.8f;

const float DRIFT_DIR[5][2] = {{0.0f, 0.0f}, {-1.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {0.0f, 1.0f}};
const float SINK[4] = {0.0f, -0.2f, 0.2f, 0.1f};
const float WOBBLE_RADIUS[9] = {0.4f, 0.7f, 1.0f, 1.2f, 1.5f, 2.0f, 2.4f, 3.0f, 3.5f};

struct Placement {
  int angle;
  int distMin;
  float distScale;
  int start;
  float initZ;
};
Placement rainPlacement() { return {rain_angle, rain_z_min, rain_z_scale, rain_z_start, rain_init_z}; }
Placement snowPlacement() { return {snow_angle, snow_z_min, snow_z_scale, snow_z_start, snow_init_z}; }

void placeWeatherParticle(WeatherParticle& p, const Placement& at) {
  const int rot = view.rotation;
  const int spread = (((cosmeticRand() - 16384) >> 6) * at.angle) >> 8;
  const uint8_t a = static_cast<uint8_t>(spread - 64 - rot);
  const int r = at.distMin + cosmeticRand();
  const uint8_t b = static_cast<uint8_t>(-64 - rot);
  const float dist = at.distScale * static_cast<float>(r);
  const float start = static_cast<float>(at.start);
  p.x = gWeatherCenter[0] + dist * gCosTable[a] + start * gCosTable[b];
  p.y = gWeatherCenter[1] + dist * gSinTable[a] + start * gSinTable[b];
  p.z = static_cast<float>(cosmeticRand() >> 6) + at.initZ;
}

void newVelocity(WeatherParticle& p, float base, float diff) {
  const float s = static_cast<float>(cosmeticRand()) * diff + base;
  p.vx = s * gFallDirection[0];
  p.vy = s * gFallDirection[1];
  p.vz = s * gFallDirection[2];
}

void newWobble(WeatherParticle& p) {
  // Widened: a setting above 65535 times a draw passes a signed int (undefined); the byte kept is the same.
  const int64_t step = snow_rot_speed + ((static_cast<int64_t>(snow_rot_speed_diff) * cosmeticRand()) >> 18);
  p.wobbleStep = static_cast<int8_t>(step);
  if (cosmeticRand() & 1) p.wobbleStep = static_cast<int8_t>(-p.wobbleStep);
  p.wobbleIndex = static_cast<uint8_t>(cosmeticRand() % 9);
}

void newFlake(WeatherParticle& p) {
  placeWeatherParticle(p, snowPlacement());
  newVelocity(p, snow_speed, snow_speed_difference);
  p.driftTimer = p.driftDir = p.phase = 0;
  newWobble(p);
  p.newDrop = static_cast<uint8_t>(cosmeticRand() & 3);
}

// The cell under a world point, or false outside the map.
bool cellOf(float x, float y, int32_t* cx, int32_t* cy) {
  *cx = worldToCell(x);
  *cy = worldToCell(y);
  return isCellInMap(*cx, *cy) && *cx < 128 && *cy < 128;
}

void addPush(WeatherParticle& p, float scale) {
  int32_t cx = 0, cy = 0;
  if (!cellOf(p.x, p.y, &cx, &cy)) return;
  // The obstacles' drift codes: away from a wall (1..4) or up under cover (5).
  const float* push = gWeatherPush[gDriftMap[cy][cx]];
  p.vx += scale * push[0];
  p.vy += scale * push[1];
  p.vz += scale * push[2];
}

// A splash where a drop passed the ground; a full ring keeps its splashes and drops the new one.
void addSplash(const WeatherParticle& p) {
  const float maxX = static_cast<float>(map_size_x - 1) * 200.0f;
  const float maxY = static_cast<float>(map_size_y - 1) * 200.0f;
  if (!(p.x > 0.0f && p.x < maxX && p.y > 0.0f && p.y < maxY)) return;
  const int next = (gSplashHead + 1) % SPLASH_RING_SIZE;
  if (next == gSplashTail) return;
  RainSplash& s = gRainSplashes[gSplashHead];
  s.x = p.x;
  s.y = p.y;
  s.onWater = static_cast<uint8_t>(isWater(worldToCell(p.x), worldToCell(p.y)) ? 1 : 0);
  s.z = rain_splash_level + (s.onWater ? 60.0f : 0.0f);
  s.age = 0;
  gSplashHead = next;
}

// A fill asks for at least one particle (stored back).
void raiseForFill(int32_t* count) {
  if (*count < 1) *count = 1;
}

// A count above the pool is used as the pool; the setting keeps what the user asked for (it is written
// back into adjust.ini at the exit). Outside a fill 0 or less means no particles.
int clampToPool(int32_t count) { return count > WEATHER_POOL_SIZE ? WEATHER_POOL_SIZE : count; }

// A timer of the ticks: at 0 it starts its event and waits again between half and all of the recharge.
void countDown(int32_t* countdown, int32_t recharge, void (*start)()) {
  if (*countdown < 1) {
    start();
    // In 64 bits: a long recharge times the factor would overflow.
    *countdown = static_cast<int32_t>((int64_t{recharge} * (cosmeticRand() + 32768)) >> 16);
  } else {
    --*countdown;
  }
}

void hashBytes(uint32_t* h, const void* data, size_t size) {
  const auto* b = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) *h = (*h ^ b[i]) * 16777619u;
}
template <typename T>
void hashValue(uint32_t* h, const T& v) {
  hashBytes(h, &v, sizeof v);
}
}  // namespace

int rainDropCount() { return clampToPool(num_drops); }
int snowFlakeCount() { return clampToPool(num_snow_drops); }

void setUpWeatherQuads() {
  std::memset(gWeatherPush, 0, sizeof gWeatherPush);
  const float push[6][3] = {{0, 0, 0}, {1.0f, 0, -0.4f}, {-1.0f, 0, -0.4f}, {0, -1.0f, -0.4f}, {0, 1.0f, -0.4f},
                            {0, 0, -1.0f}};
  std::memcpy(gWeatherPush, push, sizeof push);
  initWeatherVertexBuffers();
  gFallDirection[0] = -0.3f;
  gFallDirection[1] = -0.2f;
  gFallDirection[2] = 1.0f;
  gWeatherQuadsReady = 1;
}

void updateWeatherCenter() {
  const float cH = gCosTable[view.rotation], sH = gSinTable[view.rotation];
  const uint8_t tilt = static_cast<uint8_t>(view.tilt);
  const float cT = gCosTable[tilt], sT = gSinTable[tilt];
  const float ex = view.x + sH * sT * view.z;
  const float ey = view.y + cH * sT * view.z;
  const float ez = cT * view.z;
  const float a = 0.5f * WEATHER_FIELD;
  const float u = a * cT + sT;
  // No tilt of the 256 steps looks along the ray at the horizon (the sine and cosine tables never give
  // cT = a * sT), so the division always has a ground point, behind the eye for a camera tilted upwards.
  const float t = -ez / (cT - a * sT);
  gWeatherCenter[0] = ex + t * u * sH;
  gWeatherCenter[1] = ey + t * u * cH;
}

void spawnRainDrops() {
  if (!gRainBuffersReady) initRainBuffers();
  // Placed around this view's ground point, not around wherever the last weather left it.
  updateWeatherCenter();
  raiseForFill(&num_drops);
  const int n = rainDropCount();
  for (int i = 0; i < n; ++i) {
    WeatherParticle& p = gWeatherParticles[i];
    placeWeatherParticle(p, rainPlacement());
    newVelocity(p, rain_speed, rain_speed_difference);
    p.newDrop = 1;
  }
  gRainReady = 1;
  gSplashHead = gSplashTail = 0;
}

void spawnSnowFlakes() {
  if (!gWeatherQuadsReady) initWeatherQuads();
  updateWeatherCenter();
  raiseForFill(&num_snow_drops);
  const int n = snowFlakeCount();
  for (int i = 0; i < n; ++i) newFlake(gWeatherParticles[i]);
  gSnowReady = 1;
}

void startWindGust() {
  if (gWind.step != 0) return;
  const uint8_t direction = static_cast<uint8_t>(cosmeticRand() & 0xFF);
  const int32_t turn = (cosmeticRand() & 1) ? wind_angle_add : -wind_angle_add;
  startWindGustAt(direction, turn);
  playSample(SND_WIND, wind_volume, 0, 0);
}

void hardwareRainTick() {
  // The pool is filled by the first frame drawn with rain on; until then the rain ticks nothing.
  if (!enable_rain || !gRainReady) {
    // Off, the rain ticks nothing else: the wind is the tick of the weather that is on.
    if (gRainSoundOn) stopSample(SND_RAIN1);
    gRainSoundOn = 0;
    return;
  }
  updateWeatherCenter();
  if (!gRainSoundOn) {
    playSample(SND_RAIN1, rain_volume, 0, 1);
    gRainSoundOn = 1;
  }
  if (!disable_storm) countDown(&gStormCountdown, storm_recharge, startStorm);
  if (!disable_smoke) countDown(&gSmokeCountdown, smoke_recharge, startSmoke);
  const int n = rainDropCount();
  for (int i = 0; i < n; ++i) {
    WeatherParticle& p = gWeatherParticles[i];
    if (gWind.step != 0) {
      const float k = static_cast<float>(cosmeticRand()) * wind_rain_speed_diff;
      p.vx += k * gWind.vector[0];
      p.vy += k * gWind.vector[1];
    }
    p.vz += rain_gravity;
    addPush(p, rain_env_infl);
    p.newDrop = 0;
    p.x += p.vx;
    p.y += p.vy;
    p.z += p.vz;
    if (p.z > 0.0f) {
      addSplash(p);
      placeWeatherParticle(p, rainPlacement());
      newVelocity(p, rain_speed, rain_speed_difference);
      p.newDrop = 1;
    }
  }
  updateWind();
}

void hardwareSnowTick() {
  if (!enable_snow || !gSnowReady) return;
  updateWeatherCenter();
  if (!disable_wind) countDown(&gWindCountdown, wind_recharge, startWindGust);
  const int n = snowFlakeCount();
  for (int i = 0; i < n; ++i) {
    WeatherParticle& p = gWeatherParticles[i];
    if (gWind.step != 0) {
      const float k = static_cast<float>(cosmeticRand()) * wind_speed_diff;
      p.x += k * gWind.vector[0];
      p.y += k * gWind.vector[1];
    }
    p.x += p.vx;
    p.y += p.vy;
    p.z += p.vz;
    p.vz += snow_gravity;
    if (p.z > snow_env_min_z) addPush(p, snow_env_infl);
    if (p.z > 0.0f) newFlake(p);
    if (p.driftTimer == 0) {
      p.driftTimer = static_cast<uint8_t>((static_cast<int64_t>(snow_change_timeout) * cosmeticRand()) >> 15);
      p.driftDir = static_cast<uint8_t>(cosmeticRand() % 5);
      p.sinkIndex = static_cast<uint8_t>(cosmeticRand() & 3);
      newWobble(p);
    } else {
      p.vx += snow_dist * DRIFT_DIR[p.driftDir % 5][0];
      p.vy += snow_dist * DRIFT_DIR[p.driftDir % 5][1];
      p.vz += snow_dist * SINK[p.sinkIndex & 3];
      --p.driftTimer;
    }
    const float radius = WOBBLE_RADIUS[p.wobbleIndex % 9];
    p.x -= radius * gSinTable[p.phase];
    p.y += radius * gCosTable[p.phase];
    p.phase = static_cast<uint8_t>(p.phase + p.wobbleStep);
  }
  updateWind();
}

void hardwareRecycleParticles() {
  if (!enable_snow && !enable_rain) return;
  // Before the first fill the pool is still zeroed: its entries are placed like any particle out of view.
  const int n = snowFlakeCount();
  for (int i = 0; i < n; ++i) {
    WeatherParticle& p = gWeatherParticles[i];
    for (const ClipPlane& plane : gClipPlanes) {
      const float side = plane.nx * p.x + plane.ny * p.y + plane.nz * p.z + plane.d;
      if (side < -snow_remove_dist * plane.length) {
        placeWeatherParticle(p, snowPlacement());
        break;
      }
    }
  }
}

void hardwareDrawRain() {
  if (!enable_rain) return;
  // The first frame drawn with rain on fills the pool, from the cosmetic generator that the drawing and
  // the weather share (never the logic's).
  if (!gRainReady) spawnRainDrops();
  renderRainDrops();
}

void ageRainSplash(RainSplash& splash, int32_t* tail) {
  if (++splash.age >= 8) *tail = (*tail + 1) % SPLASH_RING_SIZE;
}

void hardwareDrawSnow() {
  if (!enable_snow) return;
  if (!gSnowReady) spawnSnowFlakes();
  renderSnowFlakes();
}

void loadWeatherTextures() {
  if (rainTextureNo >= 0 && snowTextureNo >= 0) return;
  if (gTopTextureSlot < 1) {
    debugLog("No texture slots left for the weather\n");
    return;
  }
  rainTextureNo = gTopTextureSlot--;
  loadTexture(rainTextureNo, "effect\\rain.3df");
  snowTextureNo = gTopTextureSlot--;
  loadTexture(snowTextureNo, "effect\\snow.3df");
}

uint32_t weatherStateChecksum() {
  uint32_t h = 2166136261u;
  for (const WeatherParticle& p : gWeatherParticles) {
    for (float f : {p.x, p.y, p.z, p.vx, p.vy, p.vz}) hashValue(&h, f);
    const uint8_t bytes[7] = {static_cast<uint8_t>(p.wobbleStep), p.driftTimer, p.driftDir, p.sinkIndex,
                              p.phase, p.newDrop, p.wobbleIndex};
    hashValue(&h, bytes);
  }
  for (int i = gSplashTail; i != gSplashHead; i = (i + 1) % SPLASH_RING_SIZE) {
    const RainSplash& s = gRainSplashes[i];
    for (float f : {s.x, s.y, s.z}) hashValue(&h, f);
    hashValue(&h, s.age);
    hashValue(&h, s.onWater);
  }
  for (int32_t v : {gSplashHead, gSplashTail, gRainReady, gSnowReady, gStormCountdown, gSmokeCountdown,
                    gWindCountdown, gWind.step, int32_t{gWind.direction}, gWind.turn, gWind.ticks,
                    liveStormFlashes(), liveStormSmokes()})
    hashValue(&h, v);
  hashValue(&h, gWind.vector[0]);
  hashValue(&h, gWind.vector[1]);
  hashValue(&h, gWeatherCenter[0]);
  hashValue(&h, gWeatherCenter[1]);
  return h;
}

void resetWeather() {
  std::memset(gWeatherParticles, 0, sizeof gWeatherParticles);
  std::memset(gRainSplashes, 0, sizeof gRainSplashes);
  gSplashHead = gSplashTail = 0;
  gRainReady = gSnowReady = 0;
  if (gRainSoundOn) stopSample(SND_RAIN1);
  gRainSoundOn = 0;
  gStormCountdown = 500;
  gSmokeCountdown = 400;
  gWindCountdown = 1500;
  gWeatherCenter[0] = gWeatherCenter[1] = 0.0f;
  gWind = WindState{};
  rainTextureNo = snowTextureNo = -1;
  initWeatherQuads();
}
