// Weather drawing of the Direct3D-style build: rain streaks, splash quads and snow flakes as
// transformed-and-lit vertices in buffers of their own; the storm's smoke cloud.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "battlefield/weather.h"
#include "core/tables.h"
#include "engine3d/animat.h"
#include "engine3d/camera.h"
#include "engine3d/render_counters.h"
#include "render/d3d/dx_internal.h"
#include "logic/beam_graphics.h"
#include "logic/ground_effects.h"
#include "render/d3d/weather_d3d.h"
#include "render/ground_view.h"
#include "render/weather_view.h"
#include "logic/spots.h"

DxWeatherCounters gDxWeather;
float gSplashFrameStep = 0.0f;

namespace {
constexpr int DROP_VERTICES = 4096;
PlatTLVertex dropVts[DROP_VERTICES];
// Quad q: 4q, 4q+1, 4q+2, 4q, 4q+2, 4q+3; the streaks take 0, 1, 2, ... in order.
uint16_t snowIndices[6 * (DROP_VERTICES / 4)];
uint16_t streakIndices[3 * (DROP_VERTICES / 3)];
// The template's texture coordinates of vertex i: corner i mod 4 of a quad.
constexpr float kQuadCorner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
}  // namespace

// The vertex template (rhw 1, white, each quad's corner coordinates) and the index lists, made by
// initWeatherQuads: at the game's start and again at the first rain fill.
void initWeatherVertexBuffers() {
  for (int i = 0; i < DROP_VERTICES; ++i) {
    dropVts[i] = PlatTLVertex{};
    dropVts[i].rhw = 1.0f;
    dropVts[i].color = 0xFFFFFFFFu;
    dropVts[i].tu = kQuadCorner[i & 3][0];
    dropVts[i].tv = kQuadCorner[i & 3][1];
  }
  for (int q = 0; q < DROP_VERTICES / 4; ++q) {
    const uint16_t b = static_cast<uint16_t>(4 * q);
    const uint16_t quad[6] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                              b, static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)};
    for (int k = 0; k < 6; ++k) snowIndices[6 * q + k] = quad[k];
  }
  for (int i = 0; i < 3 * (DROP_VERTICES / 3); ++i) streakIndices[i] = static_cast<uint16_t>(i);
}

namespace {

// The screen-size factor of streaks, splashes and flakes: this build never draws a frame at half
// resolution, so it is always 1.0, whatever the size of the view.
float screenFactor() { return 1.0f; }

// The weather's device calls report a refusal from its own modules, with the call as the device's
// interface writes it.
#define RAIN_CHECK(call, text) checkDxResult(static_cast<int32_t>(call), "rain", __LINE__, text)
#define SNOW_CHECK(call, text) checkDxResult(static_cast<int32_t>(call), "snow", __LINE__, text)
constexpr DxCallSite RAIN_SPLASH_TEXTURE{"rain", __LINE__,
                                         "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[rainTextureNo])"};
constexpr DxCallSite RAIN_ICE_TEXTURE{"rain", __LINE__,
                                      "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[realIceTextureNo])"};
constexpr DxCallSite SNOW_TEXTURE{"snow", __LINE__,
                                  "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[snowTextureNo])"};
constexpr const char* WEATHER_QUADS =
    "device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST,D3DVT_TLVERTEX,dropVts,4*count,snowIndices,6*count,"
    "D3DDP_DONOTCLIP|D3DDP_DONOTUPDATEEXTENTS)";

// The constant colour of flat quads (splashes, flakes): opaque, or half under the stippled fall-back.
void flatConstant(uint32_t color) { dxSetConstantColor(color); }

void setVertex(PlatTLVertex& v, float sx, float sy, float sz, float rhw, uint32_t color, float tu, float tv) {
  v.sx = sx;
  v.sy = sy;
  v.sz = sz;
  v.rhw = rhw;
  v.color = color;
  v.specular = 0;
  v.tu = tu;
  v.tv = tv;
}

// Fills four vertices with the quad of a splash that is in view and large enough; false otherwise.
bool splashQuad(const RainSplash& s, float perspective, uint32_t color, PlatTLVertex* v) {
  const float scale = s.onWater ? rain_water_splash_scale : rain_splash_scale;
  float sx = 0, sy = 0, d = 0;
  if (!projectWeatherPoint(s.x, s.y, s.z, &sx, &sy, &d) || !insideWeatherFrame(sx, sy, 0.0f)) return false;
  const float r = scale * screenFactor() / d;
  if (!(r > 0.5f)) return false;
  const float h = r * perspective;
  const float u0 = static_cast<float>(s.age >> 1) * gSplashFrameStep;
  const float u1 = u0 + gSplashFrameStep;
  const float z = rain_dx_z_mult * d;
  setVertex(v[0], sx - h, sy - h, z, perspective, color, u0, 0.0f);
  setVertex(v[1], sx + h, sy - h, z, perspective, color, u1, 0.0f);
  setVertex(v[2], sx + r, sy + r, z, 1.0f, color, u1, 1.0f);
  setVertex(v[3], sx - r, sy + r, z, 1.0f, color, u0, 1.0f);
  return true;
}

void drawRainSplashes() {
  dxRgbFromConstant();
  const uint32_t splash = 0xFF000000u | uint32_t{rain_drop_color[0]} << 16 | uint32_t{rain_drop_color[1]} << 8 |
                          rain_drop_color[2];
  gSplashFrameStep = 0.25f;
  RAIN_CHECK(dxSetRenderState(PRS_SHADEMODE, PSHADE_FLAT), "device->SetRenderState(D3DRENDERSTATE_SHADEMODE,D3DSHADE_FLAT)");
  flatConstant(splash);
  {
    const TextureSelectionSite site(RAIN_SPLASH_TEXTURE);
    dxSelectTexture(rainTextureNo);
  }
  // The camera's tilt widens the far edge, so splashes lie on the ground.
  const float perspective = vaSin * rain_splash_perspective + 1.0f;
  // Every splash vertex carries the splash colour itself, opaque: the stippled fall-back halves only the
  // constant, and no alpha bits the iterated-colour mask still holds from an earlier draw reach it.
  const uint32_t color = splash;
  int quads = 0;
  int32_t tail = gSplashTail;
  for (int i = gSplashTail; i != gSplashHead; i = (i + 1) % SPLASH_RING_SIZE) {
    RainSplash& s = gRainSplashes[i];
    // A full vertex buffer draws no more quads; the walk still ages the rest.
    if (quads < DROP_VERTICES / 4 && splashQuad(s, perspective, color, &dropVts[4 * quads])) ++quads;
    ageRainSplash(s, &tail);
  }
  gSplashTail = tail;
  gTrianglesPerFrame += 2 * quads;
  gDxWeather.splashes = quads;
  if (quads > 0) RAIN_CHECK(device->DrawIndexedPrimitive(dropVts, 4 * quads, snowIndices, 6 * quads), WEATHER_QUADS);
}

// No blending after the weather; shading, colour source and depth writes stay as the weather left them
// (what is drawn after it, the small map and the pending robot, sets its own). The engine's next draw
// sets its own states afresh (it would otherwise take the device for still holding those of its last
// draw before the weather).
void endWeatherPass() {
  dxEndBlend();
  dxForgetEngineState();
}
}  // namespace

// The first rain fill: initWeatherQuads makes the vertex template and the index lists afresh.
void initRainBuffers() {
  gRainBuffersReady = 1;
  initWeatherQuads();
}

// The hardware builds' wind: x along the cosine, y along the sine of the gust's angle.
void setWindVector(float force) {
  gWind.vector[0] = gCosTable[gWind.direction] * force;
  gWind.vector[1] = gSinTable[gWind.direction] * force;
}

void renderRainDrops() {
  if (!device) return;
  dxFlushTriangles();
  loadWeatherTextures();
  dxRgbFromVertices();
  // The streaks' colours go into their vertices as they are, at full alpha.
  const uint32_t head = 0xFF000000u | uint32_t{rain_color[0]} << 16 | uint32_t{rain_color[1]} << 8 | rain_color[2];
  const uint32_t tail =
      0xFF000000u | uint32_t{rain_color_low[0]} << 16 | uint32_t{rain_color_low[1]} << 8 | rain_color_low[2];
  RAIN_CHECK(dxSetRenderState(PRS_SHADEMODE, PSHADE_GOURAUD), "device->SetRenderState(D3DRENDERSTATE_SHADEMODE,D3DSHADE_GOURAUD)");
  {
    const TextureSelectionSite site(RAIN_ICE_TEXTURE);
    dxSelectTexture(realIceTextureNo);
  }
  dxBeginTransparent();
  RAIN_CHECK(dxSetRenderState(PRS_ZENABLE, 1), "device->SetRenderState(D3DRENDERSTATE_ZENABLE,TRUE)");
  RAIN_CHECK(dxSetRenderState(PRS_ZWRITEENABLE, 0), "device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE,FALSE)");
  RAIN_CHECK(dxSetRenderState(PRS_COLORKEYENABLE, 0), "device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE,FALSE)");
  gColorKeyTexture = 0;
  // The streaks are drawn without a texture. The ice stays the current slot: the splashes select theirs
  // right after.
  RAIN_CHECK(dxSetRenderState(PRS_TEXTUREHANDLE, 0), "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,0)");
  const float w = rain_scale * screenFactor();
  const int n = rainDropCount();
  int streaks = 0;
  for (int i = 0; i < n && 3 * (streaks + 1) <= DROP_VERTICES; ++i) {
    const WeatherParticle& p = gWeatherParticles[i];
    if (p.newDrop) continue;
    float sx = 0, sy = 0, d = 0;
    if (!projectWeatherPoint(p.x, p.y, p.z, &sx, &sy, &d) || !insideWeatherFrame(sx, sy, w)) continue;
    float px = 0, py = 0;
    if (!weatherStreakTail(p, w, &px, &py)) continue;
    const float z = rain_dx_z_mult * d;
    const bool tall = std::fabs(sy - py) > std::fabs(sx - px);
    const float ox = tall ? w : 0.0f, oy = tall ? 0.0f : w;
    const int first = 3 * streaks;
    PlatTLVertex* v = &dropVts[first];
    // rhw and texture coordinates as the template has them.
    const auto templ = [&](PlatTLVertex& vx, int k, float x, float y, uint32_t colour) {
      setVertex(vx, x, y, z, 1.0f, colour, kQuadCorner[(first + k) & 3][0], kQuadCorner[(first + k) & 3][1]);
    };
    templ(v[0], 0, px, py, tail);
    templ(v[1], 1, sx + ox, sy + oy, head);
    templ(v[2], 2, sx - ox, sy - oy, head);
    ++streaks;
  }
  gTrianglesPerFrame += streaks;
  gDxWeather.streaks = streaks;
  if (streaks > 0)
    RAIN_CHECK(device->DrawIndexedPrimitive(dropVts, 3 * streaks, streakIndices, 3 * streaks),
               "device->DrawPrimitive(D3DPT_TRIANGLELIST,D3DVT_TLVERTEX,dropVts,3*count,D3DDP_DONOTCLIP|"
               "D3DDP_DONOTUPDATEEXTENTS)");
  drawRainSplashes();
  endWeatherPass();
}

void renderSnowFlakes() {
  if (!device) return;
  dxFlushTriangles();
  loadWeatherTextures();
  dxRgbFromConstant();
  const uint32_t flake = 0xFF000000u | uint32_t{snow_color[0]} << 16 | uint32_t{snow_color[1]} << 8 | snow_color[2];
  SNOW_CHECK(dxSetRenderState(PRS_SHADEMODE, PSHADE_FLAT), "device->SetRenderState(D3DRENDERSTATE_SHADEMODE,D3DSHADE_FLAT)");
  {
    const TextureSelectionSite site(SNOW_TEXTURE);
    dxSelectTexture(snowTextureNo);
  }
  SNOW_CHECK(dxSetRenderState(PRS_ZENABLE, 1), "device->SetRenderState(D3DRENDERSTATE_ZENABLE,TRUE)");
  SNOW_CHECK(dxSetRenderState(PRS_ZWRITEENABLE, 0), "device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE,FALSE)");
  dxAlphaFromConstant();
  flatConstant(flake);
  SNOW_CHECK(dxSetRenderState(PRS_COLORKEYENABLE, 0), "device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE,FALSE)");
  gColorKeyTexture = 0;
  dxBeginTransparent();
  // The flakes carry their own colour, whatever the stippled fall-back made of the constant.
  const uint32_t color = flake;
  const int n = snowFlakeCount();
  int quads = 0;
  for (int i = 0; i < n && quads < DROP_VERTICES / 4; ++i) {
    const WeatherParticle& p = gWeatherParticles[i];
    float sx = 0, sy = 0, d = 0;
    if (!projectWeatherPoint(p.x, p.y, p.z, &sx, &sy, &d)) continue;
    const float s = snow_scale * screenFactor() / d;
    if (!insideWeatherFrame(sx, sy, s) || !(s > 1.0f)) continue;
    const float pc = s * gCosTable[p.phase], q = s * gSinTable[p.phase];
    const float u0 = static_cast<float>(p.newDrop & 3) * 0.25f;
    const float z = snow_dx_z_mult * d;
    PlatTLVertex* v = &dropVts[4 * quads];
    setVertex(v[0], sx - pc - q, sy + q - pc, z, 1.0f, color, u0, 0.0f);
    setVertex(v[1], sx + pc - q, sy - q - pc, z, 1.0f, color, u0 + 0.25f, 0.0f);
    setVertex(v[2], sx + pc + q, sy - q + pc, z, 1.0f, color, u0 + 0.25f, 1.0f);
    setVertex(v[3], sx - pc + q, sy + q + pc, z, 1.0f, color, u0, 1.0f);
    ++quads;
  }
  gTrianglesPerFrame += 2 * quads;
  gDxWeather.flakes = quads;
  if (quads > 0) SNOW_CHECK(device->DrawIndexedPrimitive(dropVts, 4 * quads, snowIndices, 6 * quads), WEATHER_QUADS);
  endWeatherPass();
}

void drawStormSmoke(float x, float y, float z, float scale, int alpha) {
  Animat* model = nukeCloudModel();
  if (!device || !model) return;
  dxFlushTriangles();
  dxSetRenderState(PRS_ZWRITEENABLE, 0);
  dxBeginTransparent();
  dxRgbFromConstant();
  dxSetRenderState(PRS_SHADEMODE, PSHADE_FLAT);
  dxAlphaFromConstant();
  const uint32_t a = static_cast<uint32_t>(alpha);
  const uint32_t tint =
      ((smoke_color[0] * a) >> 8) << 16 | ((smoke_color[1] * a) >> 8) << 8 | ((smoke_color[2] * a) >> 8);
  flatConstant(0xFF000000u | tint);
  // The model's faces take the constant colour under the states set here.
  dxWithOwnStates([&] { model->DrawScaledEffect(x, y, z, 0, 0, 0, nullptr, scale, scale, scale, -1); });
  dxEndBlend();
  // Depth writes come back only outside the free-object pass, which keeps them off for its whole list.
  dxSetRenderState(PRS_ZWRITEENABLE, dxNoDepthWrites ? 0 : 1);
  // Triangles drawn after the cloud are shaded across their corners and coloured by their vertices.
  dxSetRenderState(PRS_SHADEMODE, PSHADE_GOURAUD);
  dxRgbFromVertices();
  dxForgetEngineState();
}

// A storm flash tints the visible part of the light-spot map, which the ground and the robots read; the
// map is cleared before every frame's lights, so the tint lights this frame alone.
void brightenVisibleGround(uint32_t color) { tintSpotMap(color); }
