// Weather drawing of the Glide-style build: rain streaks, splash quads and snow flakes sent to the board
// triangle by triangle, and the storm's smoke cloud. The particles, their tests and sizes are the shared
// weather's; only the way the vertices reach the board is this build's.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "battlefield/grid.h"
#include "battlefield/weather.h"
#include "core/tables.h"
#include "engine3d/animat.h"
#include "engine3d/camera.h"
#include "engine3d/render_counters.h"
#include "render/glide/glide_internal.h"
#include "render/glide/weather_glide.h"
#include "render/soft/ground_internal.h"
#include "render/weather_view.h"

GlideWeatherCounters gGlideWeather;
float gSplashFrameStep = 0.0f;

namespace {
constexpr int DROP_VERTICES = 4096;
PlatGrVertex dropVts[DROP_VERTICES];

void colourOf(PlatGrVertex& v, const uint8_t rgb[3]) {
  v.r = rgb[0];
  v.g = rgb[1];
  v.b = rgb[2];
}

// Position with the snapping bias and oow; every other field keeps what the record last held.
void placeUntextured(PlatGrVertex& v, float sx, float sy, float oow) {
  v.x = sx + PLAT_GR_SNAP_BIAS;
  v.y = sy + PLAT_GR_SNAP_BIAS;
  v.oow = oow;
}

// The same, with the first unit's s/w and t/w (the board takes the vertex's own oow for the unit).
void place(PlatGrVertex& v, float sx, float sy, float oow, float s, float t) {
  placeUntextured(v, sx, sy, oow);
  v.tmuvtx[0].sow = s * oow;
  v.tmuvtx[0].tow = t * oow;
}

// Selects a slot only when it is not the current one (an animated slot by the frame counter); returns
// the slot's coordinate ranges (those of slot 0 while the weather has no texture).
const TmuResidency& useSlot(int32_t slot) {
  if (slot < 0) return gTmuResidency[0];
  slot = groundTextureSlot(slot);
  if (slot < 0 || slot >= TEXTURE_SLOT_COUNT) return gTmuResidency[0];
  if (slot != gCurrentTexture) selectTexture(slot);
  return gTmuResidency[slot];
}

uint32_t rgbWord(const uint8_t rgb[3]) {
  return uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
}

// Sends the quad of a splash that is in view and large enough; false otherwise.
bool drawSplash(const RainSplash& s, const TmuResidency& scale, float perspective) {
  const float size = s.onWater ? rain_water_splash_scale : rain_splash_scale;
  float sx = 0, sy = 0, d = 0;
  if (!projectWeatherPoint(s.x, s.y, s.z, &sx, &sy, &d) || !insideWeatherFrame(sx, sy, 0.0f)) return false;
  const float r = size / d;
  if (!(r > 0.5f)) return false;
  const float h = r * perspective;
  // One oow on all four corners: the splash is not perspective-corrected across its trapezoid.
  const float oow = gProjDepthScale / d;
  const float s0 = static_cast<float>(s.age >> 1) * gSplashFrameStep, s1 = s0 + gSplashFrameStep;
  PlatGrVertex* v = dropVts;
  place(v[0], sx - h, sy - h, oow, s0, 0.0f);
  place(v[1], sx + h, sy - h, oow, s1, 0.0f);
  place(v[2], sx + r, sy + r, oow, s1, scale.tScale);
  place(v[3], sx - r, sy + r, oow, s0, scale.tScale);
  glideEmit(&v[0], &v[1], &v[2]);
  glideEmit(&v[0], &v[2], &v[3]);
  return true;
}

void drawRainSplashes() {
  glideTintedTextureCombine();
  gGlide->ConstantColorValue(0xFF000000u | rgbWord(rain_drop_color));
  const TmuResidency& scale = useSlot(rainTextureNo);
  gSplashFrameStep = 0.25f * scale.sScale;
  // The camera's tilt widens the far edge, so splashes lie on the ground.
  const float perspective = vaSin * rain_splash_perspective + 1.0f;
  int quads = 0;
  int32_t tail = gSplashTail;
  for (int i = gSplashTail; i != gSplashHead; i = (i + 1) % SPLASH_RING_SIZE) {
    RainSplash& s = gRainSplashes[i];
    if (drawSplash(s, scale, perspective)) ++quads;
    ageRainSplash(s, &tail);
  }
  gSplashTail = tail;
  gGlideWeather.splashes = quads;
}

// Opaque again. The combines and the depth mask (off) stay as the weather left them: what draws next
// sets its own, and the frame clear turns depth writes on for itself.
void endWeatherPass() {
  glideOpaqueBlend();
}
}  // namespace

// No vertex template or index lists in this build.
void initWeatherVertexBuffers() {}

// The first rain fill: the drop records cleared (no vertex template here), then the push table.
void initRainBuffers() {
  std::memset(static_cast<void*>(dropVts), 0, sizeof dropVts);
  gRainBuffersReady = 1;
  initWeatherQuads();
}

// The hardware builds' wind: x along the cosine, y along the sine of the gust's angle.
void setWindVector(float force) {
  gWind.vector[0] = gCosTable[gWind.direction] * force;
  gWind.vector[1] = gSinTable[gWind.direction] * force;
}

void renderRainDrops() {
  if (!gGlide) return;
  loadWeatherTextures();
  glideGouraudColorCombine();
  glideConstantAlphaCombine();
  gGlide->ConstantColorValue(0xFFFFFFFFu);
  glideScreenBlend();
  gGlide->DepthBufferFunction(PGR_CMP_LESS);
  gGlide->DepthMask(false);
  glideChromaKey(false);
  const float w = rain_scale;
  const int n = rainDropCount();
  int streaks = 0;
  for (int i = 0; i < n && 3 * (streaks + 1) <= DROP_VERTICES; ++i) {
    const WeatherParticle& p = gWeatherParticles[i];
    if (p.newDrop) continue;
    float sx = 0, sy = 0, d = 0;
    if (!projectWeatherPoint(p.x, p.y, p.z, &sx, &sy, &d) || !insideWeatherFrame(sx, sy, w)) continue;
    float px = 0, py = 0;
    if (!weatherStreakTail(p, w, &px, &py)) continue;
    const bool tall = std::fabs(sy - py) > std::fabs(sx - px);
    const float ox = tall ? w : 0.0f, oy = tall ? 0.0f : w;
    const float oow = gProjDepthScale / d;
    PlatGrVertex* v = &dropVts[3 * streaks];
    placeUntextured(v[0], px, py, oow);
    colourOf(v[0], rain_color_low);
    placeUntextured(v[1], sx + ox, sy + oy, oow);
    colourOf(v[1], rain_color);
    placeUntextured(v[2], sx - ox, sy - oy, oow);
    colourOf(v[2], rain_color);
    glideEmit(&v[0], &v[1], &v[2]);
    ++streaks;
  }
  gGlideWeather.streaks = streaks;
  drawRainSplashes();
  endWeatherPass();
}

void renderSnowFlakes() {
  if (!gGlide) return;
  loadWeatherTextures();
  glideTintedTextureCombine();
  const TmuResidency& scale = useSlot(snowTextureNo);
  gGlide->DepthBufferFunction(PGR_CMP_LESS);
  gGlide->DepthMask(false);
  glideConstantAlphaCombine();
  gGlide->ConstantColorValue(0xFF000000u | rgbWord(snow_color));
  glideChromaKey(false);
  glideScreenBlend();
  const int n = snowFlakeCount();
  int quads = 0;
  for (int i = 0; i < n && 4 * (quads + 1) <= DROP_VERTICES; ++i) {
    const WeatherParticle& p = gWeatherParticles[i];
    float sx = 0, sy = 0, d = 0;
    if (!projectWeatherPoint(p.x, p.y, p.z, &sx, &sy, &d)) continue;
    const float s = snow_scale / d;
    if (!insideWeatherFrame(sx, sy, s) || !(s > 1.0f)) continue;
    const float pc = s * gCosTable[p.phase], q = s * gSinTable[p.phase];
    const float u0 = static_cast<float>(p.newDrop & 3) * 0.25f * scale.sScale;
    const float u1 = u0 + 0.25f * scale.sScale;
    const float oow = gProjDepthScale / d;
    PlatGrVertex* v = &dropVts[4 * quads];
    place(v[0], sx - pc - q, sy + q - pc, oow, u0, 0.0f);
    place(v[1], sx + pc - q, sy - q - pc, oow, u1, 0.0f);
    place(v[2], sx + pc + q, sy - q + pc, oow, u1, scale.tScale);
    place(v[3], sx - pc + q, sy + q + pc, oow, u0, scale.tScale);
    for (int k = 0; k < 4; ++k) colourOf(v[k], snow_color);
    glideEmit(&v[0], &v[1], &v[2]);
    glideEmit(&v[0], &v[2], &v[3]);
    ++quads;
  }
  gGlideWeather.flakes = quads;
  endWeatherPass();
}


void drawStormSmoke(float x, float y, float z, float scale, int alpha) {
  Animat* model = nukeCloudModel();
  if (!gGlide || !model || alpha <= 2) return;
  gGlide->DepthMask(false);
  glideScreenBlend();
  glideTintedTextureCombine();
  glideConstantAlphaCombine();
  const uint32_t a = static_cast<uint32_t>(alpha);
  const uint32_t tint =
      ((smoke_color[0] * a) >> 8) << 16 | ((smoke_color[1] * a) >> 8) << 8 | ((smoke_color[2] * a) >> 8);
  gGlide->ConstantColorValue(0xFF000000u | tint);
  // The model's faces go out under the state set here.
  const bool saved = gGlideOwnState;
  gGlideOwnState = true;
  model->DrawScaledEffect(x, y, z, 0, 0, 0, nullptr, scale, scale, scale, -1);
  gGlideOwnState = saved;
  glideOpaqueBlend();
  gGlide->DepthMask(true);
}

// A storm flash goes into the frame's ground light, which every reader of a cell's light adds.
void brightenVisibleGround(uint32_t color) { addGroundFlash(color); }
