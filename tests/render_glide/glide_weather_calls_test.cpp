// The weather drawing of the Glide-style build on the layer's recording fake: which streaks, splashes and
// flakes reach the board, with which vertices, texture and board state.
#include "render/glide/glide_internal.h"
#include "tests/engine3d/engine_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "battlefield/weather.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/render_counters.h"
#include "engine3d/texture_slots.h"
#include "render/glide/weather_glide.h"
#include "ui/view.h"

namespace {
// The recording fake that also keeps every vertex it was asked to draw.
class CapturingBoard : public PlatGlideDevice {
 public:
  CapturingBoard() : PlatGlideDevice(1) { recording = true; }
  std::vector<PlatGrVertex> vertices;

 protected:
  void DrawTriangles(const PlatGrVertex* v, int count, bool) override { vertices.insert(vertices.end(), v, v + count); }
};

class GlideWeatherCalls : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    resetWeather();
    board_ = std::make_unique<CapturingBoard>();
    glideUseDevice(board_.get());
    openDisplay();
    gViewSize = 256;
    updateViewport();
    initClipping();
    view = ViewParams{};
    view.tilt = -40;
    view.x = view.y = 2000.0f;
    view.z = -3000.0f;
    setupCamera();
    // Two slots of the shapes the weather textures have: 4 pictures side by side (4:1) and one square.
    rainTextureNo = 10;
    snowTextureNo = 11;
    gTextureSlots[10].aspect = PGR_ASPECT_4x1;
    gTextureSlots[11].aspect = PGR_ASPECT_1x1;
    setTextureScale(10);
    setTextureScale(11);
    rain_scale = 1.0f;
    rain_color[0] = 200, rain_color[1] = 210, rain_color[2] = 220;
    rain_color_low[0] = 70, rain_color_low[1] = 80, rain_color_low[2] = 90;
    rain_drop_color[0] = 10, rain_drop_color[1] = 20, rain_drop_color[2] = 30;
    snow_scale = 8000.0f;
    snow_color[0] = 240, snow_color[1] = 230, snow_color[2] = 220;
    rain_splash_scale = 6000.0f;
    rain_splash_perspective = 0.0f;
    gGlideWeather = GlideWeatherCounters{};
    gCurrentTexture = -1;
    board_->calls.clear();
  }
  void TearDown() override {
    wireframe = 0;
    closeDisplay();
    glideUseDevice(nullptr);
    gTextureSlots[10] = TextureSlot{};
    gTextureSlots[11] = TextureSlot{};
    resetWeather();
    EngineTest::TearDown();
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
  size_t count(const char* name) const { return board_->of(name).size(); }
  std::unique_ptr<CapturingBoard> board_;
};

// Each moving drop is one untextured triangle, tail at its last place in rain_color_low, head corners in
// rain_color, under the Gouraud colour combine, constant alpha, the screen blend and a depth test that
// writes nothing. Drops placed this frame are left out.
TEST_F(GlideWeatherCalls, DropsAreGouraudStreaksUnderTheScreenBlend) {
  num_drops = 5;
  for (int i = 0; i < 5; ++i) place(i, -600.0f, 30.0f);
  gWeatherParticles[4].newDrop = 1;
  renderRainDrops();
  ASSERT_EQ(gGlideWeather.streaks, 4);
  EXPECT_EQ(gGlideWeather.splashes, 0);
  ASSERT_EQ(count("grDrawTriangle"), 4u);
  const PlatGrVertex& tail = board_->vertices[0];
  const PlatGrVertex& left = board_->vertices[1];
  const PlatGrVertex& right = board_->vertices[2];
  EXPECT_EQ(tail.r, 70.0f);
  EXPECT_EQ(tail.b, 90.0f);
  EXPECT_EQ(left.g, 210.0f);
  EXPECT_EQ(right.b, 220.0f);
  // Moving across the screen: the head is widened up and down, 2 x rain_scale, with the snapping bias.
  EXPECT_NEAR(left.y - right.y, 2.0f, 0.2f);
  EXPECT_FLOAT_EQ(left.x, right.x);
  EXPECT_GT(left.x, PLAT_GR_SNAP_BIAS);
  // All three corners share the depth of the drop's current place.
  const float oow = 12.0f / cameraDepth(gWeatherParticles[0].x, gWeatherParticles[0].y, -600.0f);
  EXPECT_FLOAT_EQ(tail.oow, oow);
  EXPECT_FLOAT_EQ(right.oow, oow);
  // The streak pass: colour from the vertices, alpha from the constant, screen blend, no depth writes.
  const std::vector<PlatGlideCall> colour = board_->of("grColorCombine");
  ASSERT_GE(colour.size(), 1u);
  EXPECT_EQ(colour[0].args, (std::vector<int64_t>{PGR_COMBINE_FUNCTION_LOCAL, PGR_COMBINE_FACTOR_ONE,
                                                  PGR_COMBINE_LOCAL_ITERATED, PGR_COMBINE_OTHER_CONSTANT, 0}));
  const std::vector<PlatGlideCall> blends = board_->of("grAlphaBlendFunction");
  ASSERT_EQ(blends.size(), 2u);
  EXPECT_EQ(blends[0].args, (std::vector<int64_t>{PGR_BLEND_ONE, PGR_BLEND_ONE_MINUS_SRC_COLOR, PGR_BLEND_ONE,
                                                  PGR_BLEND_ZERO}));
  // The rain ends opaque with depth writes still off; the colour combine stays tinted (from the splash
  // pass).
  const PlatGlideState& s = board_->State();
  EXPECT_EQ(s.blend[0], PGR_BLEND_ONE);
  EXPECT_EQ(s.blend[1], PGR_BLEND_ZERO);
  EXPECT_FALSE(s.depthMask);
  EXPECT_EQ(s.depthFunc, PGR_CMP_LESS);
  const std::vector<PlatGlideCall> masks = board_->of("grDepthMask");
  ASSERT_EQ(masks.size(), 1u);
  EXPECT_EQ(masks[0].args[0], 0);
  EXPECT_FALSE(s.chromaKey);
  EXPECT_EQ(s.colorComb[2], PGR_COMBINE_LOCAL_CONSTANT);
  EXPECT_EQ(s.colorComb[3], PGR_COMBINE_OTHER_TEXTURE);
  EXPECT_EQ(gCurrentTexture, 10);
}

// A splash is a trapezoid of two triangles with one oow on all four corners; its picture is a quarter of
// the rain texture's s range chosen by its age, the whole t range, tinted by rain_drop_color.
TEST_F(GlideWeatherCalls, SplashesShowTheirAgesPictureAtOneDepth) {
  num_drops = 1;
  gWeatherParticles[0].newDrop = 1;
  gRainSplashes[0] = RainSplash{view.x, view.y, -2.0f, 5, 0};
  gSplashTail = 0;
  gSplashHead = 1;
  renderRainDrops();
  ASSERT_EQ(gGlideWeather.splashes, 1);
  ASSERT_EQ(board_->vertices.size(), 6u);
  const float step = 0.25f * gTmuResidency[10].sScale;
  EXPECT_FLOAT_EQ(gSplashFrameStep, step);
  const PlatGrVertex* v = board_->vertices.data();  // (0, 1, 2) then (0, 2, 3)
  const float oow = v[0].oow;
  for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(v[k].oow, oow);
  // Age 5: the third picture (5 >> 1 = 2).
  EXPECT_FLOAT_EQ(v[0].tmuvtx[0].sow, oow * 2.0f * step);
  EXPECT_FLOAT_EQ(v[1].tmuvtx[0].sow, oow * 3.0f * step);
  EXPECT_FLOAT_EQ(v[0].tmuvtx[0].tow, 0.0f);
  EXPECT_FLOAT_EQ(v[2].tmuvtx[0].tow, oow * gTmuResidency[10].tScale);
  EXPECT_FLOAT_EQ(v[5].tmuvtx[0].sow, oow * 2.0f * step);
  const std::vector<PlatGlideCall> constants = board_->of("grConstantColorValue");
  ASSERT_GE(constants.size(), 2u);
  EXPECT_EQ(constants.back().args[0], 0xFF0A141Eu);
}

// The Glide splash walk ages every splash too, drawn or not; those reaching 8 leave at the tail.
TEST_F(GlideWeatherCalls, TheSplashWalkAgesEverySplashAndMovesTheTail) {
  num_drops = 0;
  gSplashTail = SPLASH_RING_SIZE - 1;  // the ring wraps
  gSplashHead = 2;
  gRainSplashes[SPLASH_RING_SIZE - 1] = RainSplash{view.x, view.y, -2.0f, 7, 0};
  gRainSplashes[0] = RainSplash{view.x - 1e6f, view.y, -2.0f, 7, 0};  // off screen
  gRainSplashes[1] = RainSplash{view.x, view.y, -2.0f, 2, 0};
  renderRainDrops();
  EXPECT_EQ(gGlideWeather.splashes, 2);
  EXPECT_EQ(gSplashTail, 1);
  EXPECT_EQ(gRainSplashes[SPLASH_RING_SIZE - 1].age, 8);
  EXPECT_EQ(gRainSplashes[0].age, 8);
  EXPECT_EQ(gRainSplashes[1].age, 3);
}

// Flakes: the snow texture's picture of each flake, tinted by snow_color at full alpha, screen-blended.
TEST_F(GlideWeatherCalls, FlakesAreTintedTexturedQuads) {
  num_snow_drops = 3;
  for (int i = 0; i < 3; ++i) place(i, -600.0f, 0.0f);
  gWeatherParticles[1].newDrop = 2;  // the flake's picture
  renderSnowFlakes();
  ASSERT_EQ(gGlideWeather.flakes, 3);
  ASSERT_EQ(count("grDrawTriangle"), 6u);
  EXPECT_EQ(gCurrentTexture, 11);
  const std::vector<PlatGlideCall> constants = board_->of("grConstantColorValue");
  ASSERT_EQ(constants.size(), 1u);
  EXPECT_EQ(constants[0].args[0], 0xFFF0E6DCu);
  const std::vector<PlatGlideCall> colour = board_->of("grColorCombine");
  ASSERT_EQ(colour.size(), 1u);
  EXPECT_EQ(colour[0].args, (std::vector<int64_t>{PGR_COMBINE_FUNCTION_SCALE_OTHER, PGR_COMBINE_FACTOR_LOCAL,
                                                  PGR_COMBINE_LOCAL_CONSTANT, PGR_COMBINE_OTHER_TEXTURE, 0}));
  const std::vector<PlatGlideCall> blends = board_->of("grAlphaBlendFunction");
  ASSERT_EQ(blends.size(), 2u);
  EXPECT_EQ(blends[0].args[1], PGR_BLEND_ONE_MINUS_SRC_COLOR);
  EXPECT_EQ(blends[1].args[1], PGR_BLEND_ZERO);
  EXPECT_FALSE(board_->State().depthMask) << "the snow leaves depth writes off";
  // The second flake's corners: u from 0.5 to 0.75 of the s range (premultiplied by oow).
  const PlatGrVertex* second = &board_->vertices[6];
  const float s = gTmuResidency[11].sScale;
  EXPECT_FLOAT_EQ(second[0].tmuvtx[0].sow, second[0].oow * 0.5f * s);
  EXPECT_FLOAT_EQ(second[1].tmuvtx[0].sow, second[1].oow * 0.75f * s);
  EXPECT_FLOAT_EQ(second[2].tmuvtx[0].tow, second[2].oow * gTmuResidency[11].tScale);
}

// The records are reused from pass to pass and only the fields a pass draws with are written: a streak
// drawn into the records of a flake keeps the flake's texture coordinates (no texture is selected for the
// streaks), and a splash keeps the colours the streak left there (its combine takes the constant).
TEST_F(GlideWeatherCalls, EachPassWritesOnlyTheFieldsItDrawsWith) {
  num_snow_drops = 1;
  place(0, -600.0f, 0.0f);
  renderSnowFlakes();
  ASSERT_EQ(gGlideWeather.flakes, 1);
  const std::vector<PlatGrVertex> flake = board_->vertices;
  ASSERT_NE(flake[1].tmuvtx[0].sow, 0.0f);
  board_->vertices.clear();
  num_snow_drops = 0;
  num_drops = 1;
  place(0, -600.0f, 30.0f);
  renderRainDrops();
  ASSERT_EQ(gGlideWeather.streaks, 1);
  const std::vector<PlatGrVertex> streak = board_->vertices;
  ASSERT_EQ(streak.size(), 3u);
  // Triangles go out as (first, second, third): the streak's records 0..2 are the flake's 0..2.
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(streak[k].tmuvtx[0].sow, flake[k].tmuvtx[0].sow);
    EXPECT_EQ(streak[k].tmuvtx[0].tow, flake[k].tmuvtx[0].tow);
    EXPECT_NE(streak[k].oow, 0.0f);
  }
  board_->vertices.clear();
  gWeatherParticles[0].newDrop = 1;
  gRainSplashes[0] = RainSplash{view.x, view.y, -2.0f, 0, 0};
  gSplashTail = 0;
  gSplashHead = 1;
  renderRainDrops();
  ASSERT_EQ(gGlideWeather.splashes, 1);
  const PlatGrVertex* splash = board_->vertices.data();  // (0, 1, 2) then (0, 2, 3)
  EXPECT_EQ(splash[0].r, 70.0f) << "the streak's tail colour";
  EXPECT_EQ(splash[1].g, 210.0f) << "the streak's head colour";
  EXPECT_EQ(splash[5].r, flake[5].r) << "the flake's colour in the record no streak used";
}

// With wireframe set, every triangle goes out as its three edges and is still counted once.
TEST_F(GlideWeatherCalls, WireframeDrawsEdgesAndCountsTriangles) {
  wireframe = 1;
  num_drops = 2;
  place(0, -600.0f, 30.0f);
  place(1, -600.0f, 30.0f);
  const int before = gTrianglesPerFrame;
  renderRainDrops();
  EXPECT_EQ(count("grDrawTriangle"), 0u);
  EXPECT_EQ(count("grDrawLine"), 6u);
  EXPECT_EQ(gTrianglesPerFrame - before, 2);
  board_->calls.clear();
  num_snow_drops = 1;
  place(0, -600.0f, 0.0f);
  renderSnowFlakes();
  EXPECT_EQ(count("grDrawLine"), 6u);
  EXPECT_EQ(gTrianglesPerFrame - before, 4);
}

// A faint smoke cloud (alpha 2 or less) calls nothing on the board.
TEST_F(GlideWeatherCalls, AFaintSmokeCloudDrawsNothing) {
  drawStormSmoke(2000.0f, 2000.0f, -50.0f, 1.0f, 2);
  EXPECT_TRUE(board_->calls.empty());
}
}  // namespace

namespace {
// The first rain fill runs the drop buffers' set-up once (its flag, then the push table's); the first
// snow fill runs the push table's only while it has not run. Later fills leave both alone.
TEST_F(GlideWeatherCalls, TheFirstFillsSetTheBuffersUpOnce) {
  const int32_t saved[2] = {gWeatherQuadsReady, gRainBuffersReady};
  gWeatherQuadsReady = gRainBuffersReady = 0;
  std::memset(gWeatherPush, 0, sizeof gWeatherPush);
  spawnSnowFlakes();
  EXPECT_EQ(gWeatherQuadsReady, 1);
  EXPECT_EQ(gRainBuffersReady, 0) << "snow sets up no drop buffers";
  EXPECT_FLOAT_EQ(gWeatherPush[5][2], -1.0f);
  // Snow again: the push table is not made afresh.
  gWeatherPush[5][2] = 7.0f;
  spawnSnowFlakes();
  EXPECT_FLOAT_EQ(gWeatherPush[5][2], 7.0f);
  // The first rain fill: its buffers and the push table again.
  spawnRainDrops();
  EXPECT_EQ(gRainBuffersReady, 1);
  EXPECT_FLOAT_EQ(gWeatherPush[5][2], -1.0f);
  gWeatherPush[5][2] = 7.0f;
  spawnRainDrops();
  EXPECT_FLOAT_EQ(gWeatherPush[5][2], 7.0f) << "a later rain fill sets nothing up";
  initWeatherQuads();
  gWeatherQuadsReady = saved[0], gRainBuffersReady = saved[1];
}
}  // namespace
