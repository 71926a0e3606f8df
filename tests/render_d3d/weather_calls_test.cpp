// The weather and main-base drawing of the Direct3D-style build on the recording device: which streaks,
// splashes and flakes go out, with which vertices and device states.
#include "tests/render_d3d/d3d_fixture.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/main_bases.h"
#include "battlefield/weather.h"
#include "core/cosmetic_rand.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "logic/beam_graphics.h"
#include "logic/ground_effects.h"
#include "logic/spots.h"
#include "render/d3d/weather_d3d.h"
#include "render/ground_view.h"
#include "render/soft/ground_internal.h"
#include "tests/support/fatal_capture.h"
#include "ui/view.h"

namespace {
class D3dWeather : public D3dRecording {
 protected:
  void SetUp() override {
    D3dRecording::SetUp();
    initLookupTables();
    resetWeather();
    gViewSize = 256;
    updateViewport();
    initClipping();
    view = ViewParams{};
    view.tilt = -40;
    view.x = view.y = 2000.0f;
    view.z = -3000.0f;
    setupCamera();
    rainTextureNo = 10;
    snowTextureNo = 11;
    dxTextureHandles[10] = 100;
    dxTextureHandles[11] = 110;
    rain_scale = 1.0f;
    rain_dx_z_mult = snow_dx_z_mult = 0.0001f;
    rain_color[0] = 200, rain_color[1] = 210, rain_color[2] = 220;
    rain_color_low[0] = 70, rain_color_low[1] = 80, rain_color_low[2] = 90;
    snow_scale = 8000.0f;
    snow_color[0] = snow_color[1] = snow_color[2] = 240;
    rain_splash_scale = 6000.0f;
    gDxWeather = DxWeatherCounters{};
    dev().calls.clear();
  }
  void TearDown() override {
    dxTextureHandles[10] = dxTextureHandles[11] = 0;
    resetWeather();
    D3dRecording::TearDown();
  }
  // A particle near the ground point the camera looks at, moving by (step, 0, 0) per frame.
  static void place(int i, float dz, float step) {
    WeatherParticle& p = gWeatherParticles[i];
    p = WeatherParticle{};
    p.x = view.x + 20.0f * static_cast<float>(i % 10);
    p.y = view.y + 20.0f * static_cast<float>(i / 10);
    p.z = dz;
    p.vx = step;
  }
  std::vector<const PlatDeviceCall*> draws() {
    std::vector<const PlatDeviceCall*> out;
    for (const PlatDeviceCall& c : dev().calls)
      if (c.kind == PlatDeviceCall::Draw) out.push_back(&c);
    return out;
  }
  bool stateSet(uint32_t state, uint32_t value) {
    const RS s = states();
    return std::find(s.begin(), s.end(), std::make_pair(state, value)) != s.end();
  }
};

// Each moving drop is one untextured triangle from its last place to a head two rain_scale wide; drops
// placed this frame are left out.
TEST_F(D3dWeather, DropsAreStreaksFromTheirLastPlace) {
  num_drops = 5;
  for (int i = 0; i < 5; ++i) place(i, -600.0f, 30.0f);
  gWeatherParticles[4].newDrop = 1;
  renderRainDrops();
  ASSERT_EQ(gDxWeather.streaks, 4);
  const std::vector<const PlatDeviceCall*> d = draws();
  ASSERT_GE(d.size(), 1u);
  ASSERT_EQ(d[0]->indices.size(), 12u);
  const PlatTLVertex& tail = d[0]->vertices[0];
  const PlatTLVertex& left = d[0]->vertices[1];
  const PlatTLVertex& right = d[0]->vertices[2];
  EXPECT_EQ(tail.color, 0xFF46505Au);
  EXPECT_EQ(left.color, 0xFFC8D2DCu);
  EXPECT_EQ(right.color, 0xFFC8D2DCu);
  // rhw and texture coordinates are the vertex template's: corner i mod 4 of the buffer.
  static const float corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (size_t i = 0; i < d[0]->vertices.size(); ++i) {
    EXPECT_FLOAT_EQ(d[0]->vertices[i].rhw, 1.0f) << i;
    EXPECT_FLOAT_EQ(d[0]->vertices[i].tu, corner[i % 4][0]) << i;
    EXPECT_FLOAT_EQ(d[0]->vertices[i].tv, corner[i % 4][1]) << i;
  }
  // Moving across the screen: the head is widened up and down, 2 x rain_scale.
  EXPECT_NEAR(left.sy - right.sy, 2.0f, 1e-3f);
  EXPECT_FLOAT_EQ(left.sx, right.sx);
  EXPECT_LT(tail.sx, left.sx);
  EXPECT_FLOAT_EQ(left.sz, 0.0001f * cameraDepth(gWeatherParticles[0].x, gWeatherParticles[0].y, -600.0f));
  EXPECT_TRUE(stateSet(PRS_TEXTUREHANDLE, 0));
  EXPECT_TRUE(stateSet(PRS_ZWRITEENABLE, 0));
  EXPECT_TRUE(stateSet(PRS_ZENABLE, 1));
}

// The streak vertices carry the rain colours at full alpha whatever the constant colour holds: a
// translucent constant left by an earlier draw, or the stippled fall-back's half alpha; the fall-back
// still ends with the rain.
TEST_F(D3dWeather, StreakColoursAreOpaqueWhateverTheConstant) {
  const struct {
    const char* name;
    bool stippled;
    uint32_t constant;
  } cases[] = {
      {"blended, opaque constant", false, 0xFF102030u},
      {"blended, translucent constant", false, 0x40102030u},
      {"stippled", true, 0xFF102030u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    noBlending = stipple = c.stippled;
    dxSetConstantColor(c.constant);
    num_drops = 2;
    place(0, -600.0f, 30.0f);
    place(1, -600.0f, 30.0f);
    dev().calls.clear();
    renderRainDrops();
    ASSERT_EQ(gDxWeather.streaks, 2);
    const PlatDeviceCall* streaks = draws().front();
    ASSERT_EQ(streaks->vertices.size(), 6u);
    for (size_t i = 0; i < streaks->vertices.size(); ++i)
      EXPECT_EQ(streaks->vertices[i].color, i % 3 == 0 ? 0xFF46505Au : 0xFFC8D2DCu) << i;
    EXPECT_EQ(dxStippledAlpha, 0);
  }
}

// No more streaks than the pool holds, however many drops the setting asks for, and the buffers hold them.
TEST_F(D3dWeather, StreakCountsStayInsideThePool) {
  num_drops = 50000;
  for (int i = 0; i < WEATHER_POOL_SIZE; ++i) place(i % 100, -600.0f, 30.0f);
  renderRainDrops();
  EXPECT_EQ(num_drops, 50000) << "the setting keeps what was asked";
  EXPECT_LE(gDxWeather.streaks, WEATHER_POOL_SIZE);
  for (const PlatDeviceCall* d : draws()) EXPECT_LE(d->vertices.size(), 4096u);
}

// A splash is a textured quad whose picture follows its age: two drawn frames each of four pictures.
TEST_F(D3dWeather, SplashesShowTheirAgesPicture) {
  num_drops = 1;
  place(0, -600.0f, 30.0f);
  gWeatherParticles[0].newDrop = 1;
  gSplashTail = 0;
  gSplashHead = 2;
  gRainSplashes[0] = RainSplash{view.x, view.y, -2.0f, 5, 0};
  gRainSplashes[1] = RainSplash{view.x + 100.0f, view.y, -2.0f, 0, 0};
  gSplashFrameStep = 0.0f;
  renderRainDrops();
  EXPECT_FLOAT_EQ(gSplashFrameStep, 0.25f);  // the splash pass's own picture width
  EXPECT_EQ(gDxWeather.splashes, 2);
  EXPECT_TRUE(stateSet(PRS_TEXTUREHANDLE, 100));
  const PlatDeviceCall* quads = draws().back();
  ASSERT_EQ(quads->indices.size(), 12u);
  EXPECT_FLOAT_EQ(quads->vertices[0].tu, 0.5f);  // age 5: picture 2
  EXPECT_FLOAT_EQ(quads->vertices[1].tu, 0.75f);
  EXPECT_FLOAT_EQ(quads->vertices[4].tu, 0.0f);  // age 0: picture 0
}

// The splash walk ages every splash it passes, drawn or not; those reaching 8 leave at the tail when the
// walk ends. A full ring (1023 splashes) fits the vertex buffer.
TEST_F(D3dWeather, TheSplashWalkAgesEverySplashAndMovesTheTail) {
  num_drops = 0;
  const int count = SPLASH_RING_SIZE - 1;
  gSplashTail = 1000;  // the ring wraps
  gSplashHead = (gSplashTail + count) % SPLASH_RING_SIZE;
  for (int k = 0; k < count; ++k) {
    RainSplash& s = gRainSplashes[(gSplashTail + k) % SPLASH_RING_SIZE];
    s = RainSplash{view.x, view.y, -2.0f, static_cast<uint8_t>(k < 2 ? 7 : 3), 0};
    if (k == 2) s.x = view.x - 1e6f;  // off screen
  }
  renderRainDrops();
  EXPECT_EQ(gDxWeather.splashes, count - 1);  // all but the one off screen
  EXPECT_EQ(gSplashTail, (1000 + 2) % SPLASH_RING_SIZE) << "the two at 7 reached 8 and left";
  for (int k = 0; k < count; ++k)
    ASSERT_EQ(gRainSplashes[(1000 + k) % SPLASH_RING_SIZE].age, k < 2 ? 8 : 4) << k;
}

// Splash vertices carry the opaque splash colour, under the stippled fall-back too (it halves only the
// constant), even when an earlier draw (a ribbon trail) left the vertices' alpha in the colour mask.
TEST_F(D3dWeather, SplashesKeepTheirColoursAlphaAfterAnAlphaFromVerticesDraw) {
  rain_drop_color[0] = 0xAA, rain_drop_color[1] = 0xB4, rain_drop_color[2] = 0xC8;
  const struct {
    bool stippled;
    uint32_t colour;
  } cases[] = {{false, 0xFFAAB4C8u}, {true, 0xFFAAB4C8u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stippled ? "stippled" : "blended");
    noBlending = stipple = c.stippled;
    dxColorMask = 0xFFFFFFFFu;  // a ribbon trail's end: RGB and alpha from the vertices
    num_drops = 0;
    gSplashTail = 0;
    gSplashHead = 1;
    gRainSplashes[0] = RainSplash{view.x, view.y, -2.0f, 0, 0};
    dev().calls.clear();
    renderRainDrops();
    ASSERT_EQ(gDxWeather.splashes, 1);
    const PlatDeviceCall* quads = draws().back();
    ASSERT_EQ(quads->vertices.size(), 4u);
    for (const PlatTLVertex& v : quads->vertices) EXPECT_EQ(v.color, c.colour);
  }
}

// The rain selects the ground bank's ice texture (once, skipped when it is already the current one) before
// its blending starts, then draws the streaks untextured and the splashes with their own texture; the ice
// stays the current slot between the two.
TEST_F(D3dWeather, RainSelectsTheIceBeforeItsUntexturedStreaks) {
  const int32_t savedIce = realIceTextureNo;
  realIceTextureNo = 12;
  dxTextureHandles[12] = 120;
  num_drops = 1;
  place(0, -600.0f, 30.0f);
  gSplashTail = 0;
  gSplashHead = 1;
  gRainSplashes[0] = RainSplash{view.x, view.y, -2.0f, 0, 0};
  for (const bool iceCurrent : {false, true}) {
    SCOPED_TRACE(iceCurrent ? "ice already current" : "another slot current");
    dxSelectTexture(iceCurrent ? 12 : 10);
    dev().calls.clear();
    renderRainDrops();
    std::vector<uint32_t> handles;
    size_t iceAt = 0, blendAt = 0, zeroAt = 0;
    const RS s = states();
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i].first == PRS_TEXTUREHANDLE) {
        handles.push_back(s[i].second);
        if (s[i].second == 120) iceAt = i;
        if (s[i].second == 0) zeroAt = i;
      }
      if (s[i].first == PRS_ALPHABLENDENABLE && s[i].second == 1 && !blendAt) blendAt = i;
    }
    EXPECT_EQ(handles, iceCurrent ? (std::vector<uint32_t>{0, 100}) : (std::vector<uint32_t>{120, 0, 100}));
    if (!iceCurrent) {
      EXPECT_LT(iceAt, blendAt) << "the ice before the blend";
    }
    EXPECT_LT(blendAt, zeroAt);
    EXPECT_EQ(lastTextureNo, 10) << "the splashes' texture is current after the rain";
    gSplashTail = 0;
    gSplashHead = 1;
    gRainSplashes[0] = RainSplash{view.x, view.y, -2.0f, 0, 0};
  }
  dxTextureHandles[12] = 0;
  realIceTextureNo = savedIce;
}

// Flakes: one quad each in the flake colour, their picture from the particle, the far ones left out.
TEST_F(D3dWeather, FlakesAreTexturedQuadsAndFarOnesVanish) {
  num_snow_drops = 3;
  place(0, -600.0f, 4.0f);
  place(1, -600.0f, 4.0f);
  gWeatherParticles[1].newDrop = 3;  // the fourth picture
  place(2, -600.0f, 4.0f);
  gWeatherParticles[2].y += 200000.0f;  // so far that it is smaller than a pixel
  renderSnowFlakes();
  EXPECT_EQ(gDxWeather.flakes, 2);
  EXPECT_TRUE(stateSet(PRS_TEXTUREHANDLE, 110));
  EXPECT_TRUE(stateSet(PRS_ZWRITEENABLE, 0));
  const PlatDeviceCall* quads = draws().back();
  ASSERT_EQ(quads->vertices.size(), 8u);
  EXPECT_EQ(quads->vertices[0].color, 0xFFF0F0F0u);
  EXPECT_FLOAT_EQ(quads->vertices[4].tu, 0.75f);
  EXPECT_FLOAT_EQ(quads->vertices[5].tu, 1.0f);
}

// Flake vertices carry the opaque flake colour whatever the constant became: the stippled fall-back left
// on by an earlier pass halves only the constant, and an earlier alpha-from-vertices draw changes nothing.
TEST_F(D3dWeather, FlakeColoursAreOpaqueWhateverTheConstant) {
  const struct {
    const char* name;
    bool stippled;
    uint8_t stippledBefore;
    uint32_t mask;
  } cases[] = {
      {"blended", false, 0, 0u},
      {"stippled", true, 0, 0u},
      {"stippled, fall-back already on", true, 1, 0u},
      {"stippled, fall-back on, alpha from vertices", true, 1, 0xFFFFFFFFu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    noBlending = stipple = c.stippled;
    dxStippledAlpha = c.stippledBefore;
    dxColorMask = c.mask;
    num_snow_drops = 1;
    place(0, -600.0f, 4.0f);
    dev().calls.clear();
    renderSnowFlakes();
    ASSERT_EQ(gDxWeather.flakes, 1);
    const PlatDeviceCall* quads = draws().back();
    ASSERT_EQ(quads->vertices.size(), 4u);
    for (const PlatTLVertex& v : quads->vertices) EXPECT_EQ(v.color, 0xFFF0F0F0u);
    EXPECT_EQ(dxStippledAlpha, 0);
  }
}

// Rain and snow change the device's depth writes, shading and colour source behind the engine's back:
// they end their blending and leave the rest as their last quads had it (flat, colour from the constant,
// no depth writes); the engine's next draw sends its own states again, even when its state word is the
// one it drew with before the weather.
TEST_F(D3dWeather, RainAndSnowEndTheirBlendAndTheEngineSetsItsStatesAgain) {
  struct Pass {
    const char* name;
    void (*draw)();
  };
  const Pass passes[] = {{"rain", [] {
                            num_drops = 3;
                            for (int i = 0; i < 3; ++i) place(i, -600.0f, 30.0f);
                            renderRainDrops();
                          }},
                         {"snow", [] {
                            num_snow_drops = 3;
                            for (int i = 0; i < 3; ++i) place(i, -600.0f, 4.0f);
                            renderSnowFlakes();
                          }}};
  for (const Pass& p : passes) {
    SCOPED_TRACE(p.name);
    gRenderState = RS_TEXTURED;
    dxForgetEngineState();
    dxApplyEngineState();
    p.draw();
    ASSERT_FALSE(draws().empty());
    // The last value each state was given.
    const auto last = [this](uint32_t state) {
      const RS s = states();
      for (auto it = s.rbegin(); it != s.rend(); ++it)
        if (it->first == state) return static_cast<int64_t>(it->second);
      return int64_t{-1};
    };
    EXPECT_EQ(last(PRS_ZWRITEENABLE), 0) << "depth writes stay off after the weather";
    EXPECT_EQ(last(PRS_SHADEMODE), PSHADE_FLAT);
    EXPECT_EQ(last(PRS_ALPHABLENDENABLE), 0);
    EXPECT_EQ(dxColorMask & 0x00FFFFFFu, 0u);
    dev().calls.clear();
    dxApplyEngineState();
    EXPECT_TRUE(stateSet(PRS_ZENABLE, 1));
    EXPECT_TRUE(stateSet(PRS_ZWRITEENABLE, 1));
    dev().calls.clear();
  }
}

// A storm flash tints the entries of the light-spot map at every corner the visible cells read (each
// vertex row over the columns of both cell rows that share it, the last ones included), each channel
// held at 255 and the fourth byte left alone; entries outside, the frame's ground light and the cells'
// own light bytes stay as they were, and the next clearing of the spot map ends the tint.
TEST_F(D3dWeather, AFlashTintsTheVisibleSpotMap) {
  std::memset(LightSpotTable, 0, sizeof LightSpotTable);
  const VisibleGroundArea savedArea = VisibleGround;
  const GroundCell savedCell = GroundMap[10][21];
  gGroundFlash = 0;
  VisibleGround.firstRow = 10, VisibleGround.lastRow = 11;
  VisibleGround.rowFirst[10] = 20, VisibleGround.rowLast[10] = 23;
  VisibleGround.rowFirst[11] = 21, VisibleGround.rowLast[11] = 24;  // shares row 10's cells' corners too
  VisibleGround.rowFirst[12] = 0, VisibleGround.rowLast[12] = 100;  // past the last visible row
  LightSpotTable[10][21] = LightSpot{40, 250, 0, 7};
  brightenVisibleGround(0xFF0000u);
  brightenVisibleGround(0x000A28u);
  const struct {
    int row, col;
    LightSpot want;
  } cases[] = {{10, 20, {255, 10, 40, 0}}, {10, 21, {255, 255, 40, 7}}, {10, 23, {255, 10, 40, 0}},
               {10, 24, {0, 0, 0, 0}},     {10, 19, {0, 0, 0, 0}},      {11, 20, {255, 10, 40, 0}},
               {11, 24, {255, 10, 40, 0}}, {11, 25, {0, 0, 0, 0}},      {11, 19, {0, 0, 0, 0}},
               {12, 50, {0, 0, 0, 0}},     {9, 21, {0, 0, 0, 0}}};
  for (const auto& c : cases) {
    const LightSpot& got = LightSpotTable[c.row][c.col];
    EXPECT_EQ(got.r, c.want.r) << c.row << "," << c.col;
    EXPECT_EQ(got.g, c.want.g) << c.row << "," << c.col;
    EXPECT_EQ(got.b, c.want.b) << c.row << "," << c.col;
    EXPECT_EQ(got.spare, c.want.spare) << c.row << "," << c.col;
  }
  EXPECT_EQ(gGroundFlash, 0u);
  EXPECT_EQ(GroundMap[10][21].lightR, savedCell.lightR);
  clearSpotMap();
  EXPECT_EQ(LightSpotTable[10][20].r, 0);
  VisibleGround = savedArea;
  std::memset(LightSpotTable, 0, sizeof LightSpotTable);
}

// tested and not written, then blending off and depth writes back on.
TEST_F(D3dWeather, MainBasesSetAndRestoreTheirStates) {
  clearMainBases();
  drawMainBases();
  EXPECT_TRUE(draws().empty());
  const RS s = states();
  const auto at = [&](uint32_t state, uint32_t value) {
    return std::find(s.begin(), s.end(), std::make_pair(state, value)) - s.begin();
  };
  ASSERT_LT(at(PRS_ZWRITEENABLE, 0), static_cast<long>(s.size()));
  EXPECT_LT(at(PRS_SHADEMODE, PSHADE_FLAT), at(PRS_ZWRITEENABLE, 0));
  EXPECT_LT(at(PRS_ZWRITEENABLE, 0), at(PRS_ZWRITEENABLE, 1));
  EXPECT_EQ(s.back(), std::make_pair(static_cast<uint32_t>(PRS_SHADEMODE), static_cast<uint32_t>(PSHADE_GOURAUD)));
  EXPECT_FALSE(dxKeepDeviceStates);
  EXPECT_FALSE(dxColourFromConstant);
}
// Streaks and flakes keep their size in a smaller view: the size factor is 1.0 in this build, which never
// draws at half resolution.
TEST_F(D3dWeather, StreaksAndFlakesKeepTheirSizeInASmallerView) {
  auto streakHead = [this] {
    num_drops = 1;
    place(0, -600.0f, 30.0f);
    dev().calls.clear();
    renderRainDrops();
    const PlatDeviceCall* d = draws().front();
    return d->vertices[1].sy - d->vertices[2].sy;
  };
  auto flakeSide = [this] {
    num_snow_drops = 1;
    place(0, -600.0f, 4.0f);
    gWeatherParticles[0].phase = 0;
    dev().calls.clear();
    renderSnowFlakes();
    const PlatDeviceCall* d = draws().back();
    return d->vertices[1].sx - d->vertices[0].sx;
  };
  const float fullHead = streakHead(), fullFlake = flakeSide();
  EXPECT_NEAR(fullHead, 2.0f, 1e-3f);
  gViewSize = 128;
  updateViewport();
  EXPECT_FLOAT_EQ(gViewScale, 0.5f);
  setupCamera();
  EXPECT_NEAR(streakHead(), 2.0f, 1e-3f);
  const float smallFlake = flakeSide();
  EXPECT_NEAR(smallFlake, fullFlake, 1e-3f * fullFlake);
  gViewSize = 256;
  updateViewport();
  EXPECT_FLOAT_EQ(gViewScale, 1.0f);
}

// The weather's refused calls report from its own modules, rain and snow, with the calls' texts.
TEST_F(D3dWeather, RefusedWeatherCallsReportFromRainAndSnow) {
  constexpr int32_t LOST = static_cast<int32_t>(0x887601C2u);
  struct Case {
    const char* name;
    void (*draw)();
    bool failDraw;
    const char* module;
    const char* text;
  } cases[] = {
      {"streaks", [] {
         num_drops = 2;
         place(0, -600.0f, 30.0f);
         place(1, -600.0f, 30.0f);
         renderRainDrops();
       },
       true, "rain", "device->DrawPrimitive(D3DPT_TRIANGLELIST,D3DVT_TLVERTEX,dropVts,3*count,D3DDP_DONOTCLIP|D3DDP_DONOTUPDATEEXTENTS)"},
      {"ice texture", [] {
         lastTextureNo = -1;
         num_drops = 1;
         place(0, -600.0f, 30.0f);
         renderRainDrops();
       },
       false, "rain", "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[realIceTextureNo])"},
      {"streaks untextured", [] {
         // The ice already current: its selection is skipped.
         lastTextureNo = realIceTextureNo;
         num_drops = 1;
         place(0, -600.0f, 30.0f);
         renderRainDrops();
       },
       false, "rain", "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,0)"},
      {"flakes", [] {
         num_snow_drops = 1;
         place(0, -600.0f, 4.0f);
         renderSnowFlakes();
       },
       true, "snow", "device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST,D3DVT_TLVERTEX,dropVts,4*count,snowIndices,6*count,D3DDP_DONOTCLIP|D3DDP_DONOTUPDATEEXTENTS)"},
      {"flake texture", [] {
         num_snow_drops = 1;
         place(0, -600.0f, 4.0f);
         renderSnowFlakes();
       },
       false, "snow", "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[snowTextureNo])"},
  };
  const int32_t savedIce = realIceTextureNo;
  realIceTextureNo = 12;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lastTextureNo = -1;
    FatalCapture fatal;
    if (c.failDraw) dev().drawResult = LOST;
    else dev().textureHandleResult = LOST;
    c.draw();
    dev().drawResult = dev().textureHandleResult = 0;
    const std::string message = fatal.fatalMessage();
    EXPECT_EQ(message.rfind(std::string(c.module) + " (", 0), 0u) << message;
    EXPECT_NE(message.find(std::string(") ") + c.text + " Error code 450: "), std::string::npos) << message;
  }
  realIceTextureNo = savedIce;
}

// The hardware builds' wind tick brings back what a gust carried out of the view of a camera that stands
// still (the display frame recycles only when the camera moves): on every tick whose force is at least
// 0.05, never without a gust nor on the tick that ends a weak one.
TEST_F(D3dWeather, AGustsTickBringsBackWhatLeftTheViewOfAStillCamera) {
  const int32_t savedSnow = enable_snow, savedRain = enable_rain, savedCount = num_snow_drops;
  const int32_t savedUpdate = wind_update_speed;
  const float savedSpeed = wind_speed, savedRemove = snow_remove_dist;
  const uint32_t savedRand = cosmeticRandState();
  const struct {
    bool gust;
    float speed;
    int32_t snow, rain;
    bool placed;
  } cases[] = {{false, 10.0f, 1, 0, false}, {true, 10.0f, 1, 0, true}, {true, 10.0f, 0, 1, true},
               {true, 0.01f, 1, 0, false}, {true, 10.0f, 0, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "gust " << c.gust << " speed " << c.speed << " snow " << c.snow
                                      << " rain " << c.rain);
    gWind = WindState{};
    enable_snow = c.snow;
    enable_rain = c.rain;
    num_snow_drops = 1;
    snow_remove_dist = 0.0f;
    wind_speed = c.speed;
    wind_update_speed = 1;
    gWeatherParticles[0] = WeatherParticle{};
    gWeatherParticles[0].x = gWeatherParticles[0].y = -1.0e6f;
    if (c.gust) startWindGustAt(0, 0);
    updateWind();
    EXPECT_EQ(gWeatherParticles[0].x != -1.0e6f, c.placed);
  }
  gWind = WindState{};
  enable_snow = savedSnow;
  enable_rain = savedRain;
  num_snow_drops = savedCount;
  wind_update_speed = savedUpdate;
  wind_speed = savedSpeed;
  snow_remove_dist = savedRemove;
  seedCosmeticRand(savedRand);
}
}  // namespace
