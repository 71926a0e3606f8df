// The Glide-style build's danger glow and pulse rings on the layer's recording fake: the rings make no
// board call at all with the camera pitched to the flat limit, and both leave the opaque blend with fog as
// the frame wants it, the rings also depth writes on, whatever the board held before.
#include "tests/engine3d/animat_fixture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/camera.h"
#include "logic/beam_graphics.h"
#include "render/glide/glide_internal.h"
#include "robots/grid_services.h"
#include "robots/robot_draw.h"
#include "tests/render_glide/vertex_recorder.h"
#include "ui/view.h"

namespace {
class GlideGlow : public glidecalls::BoardCallTest {
 protected:
  void SetUp() override {
    BoardCallTest::SetUp();
    dev_->recording = true;
    dev_->calls.clear();
  }
  void TearDown() override {
    stop_spread = stop_size = stop_vert_size = 0.0f;
    rear_light_alpha = 0;
    BoardCallTest::TearDown();
  }
  // The board as a translucent pass may leave it: added, depth writes off, fog as given.
  void translucentBefore(int fogEnabled, int fogActive) {
    gFogEnabled = fogEnabled;
    gFogActive = 0;
    if (fogActive) glideFogOn();
    glideAdditiveBlend();
    gFogActive = fogActive;
    dev_->DepthMask(false);
    dev_->calls.clear();
  }
  void expectOpaqueWithFrameFog(int fogEnabled) {
    const PlatGlideState& s = dev_->State();
    EXPECT_EQ(s.blend[0], PGR_BLEND_ONE);
    EXPECT_EQ(s.blend[1], PGR_BLEND_ZERO);
    EXPECT_EQ(gFogActive, fogEnabled);
    if (!fogEnabled) {
      for (const PlatGlideCall& c : dev_->of("grFogMode")) EXPECT_NE(c.args[0], PGR_FOG_WITH_TABLE);
    }
  }
};

TEST_F(GlideGlow, PulseRingsAtThePitchLimitMakeNoBoardCall) {
  for (int tilt : {-62, 62, -100, 100}) {
    SCOPED_TRACE(tilt);
    view = ViewParams{0, static_cast<int8_t>(tilt), 0, 0, -1500};
    dev_->calls.clear();
    drawPulseRings(0.0f, 0.0f, 0.0f, -100.0f);
    EXPECT_TRUE(dev_->calls.empty()) << dev_->calls.front().name;
  }
}

TEST_F(GlideGlow, PulseRingsInsideThePitchLimitAddTheTextureAndRestoreTheOpaqueState) {
  for (int tilt : {-61, 40, 61}) {
    for (int fog : {0, 1}) {
      SCOPED_TRACE(std::to_string(tilt) + (fog ? " fog" : " no fog"));
      view = ViewParams{0, static_cast<int8_t>(tilt), 0, 0, -1500};
      setupCamera();
      translucentBefore(fog, 0);
      drawPulseRings(0.0f, 0.0f, 0.0f, -100.0f);
      bool added = false, white = false, noDepth = false;
      for (const PlatGlideCall& c : dev_->of("grAlphaBlendFunction"))
        added |= c.args[0] == PGR_BLEND_SRC_ALPHA && c.args[1] == PGR_BLEND_ONE;
      for (const PlatGlideCall& c : dev_->of("grConstantColorValue")) white |= static_cast<uint32_t>(c.args[0]) == 0xFFFFFFFFu;
      for (const PlatGlideCall& c : dev_->of("grDepthMask")) noDepth |= c.args[0] == 0;
      EXPECT_TRUE(added);
      EXPECT_TRUE(white);
      EXPECT_TRUE(noDepth);
      EXPECT_TRUE(dev_->State().depthMask);
      expectOpaqueWithFrameFog(fog);
    }
  }
}

// Whatever the blend and fog before, the glow ends in the opaque blend with the frame's fog; the depth
// mask stays as its caller set it.
TEST_F(GlideGlow, GlowLeavesTheOpaqueBlendAndTheFramesFog) {
  view = ViewParams{0, 40, 0, 0, -1500};
  setupCamera();
  for (int fog : {0, 1}) {
    for (int active : {0, 1}) {
      SCOPED_TRACE(std::to_string(fog) + "/" + std::to_string(active));
      translucentBefore(fog, active);
      drawGlow(0.0f, 0.0f, -100.0f);
      expectOpaqueWithFrameFog(fog);
      EXPECT_FALSE(dev_->State().depthMask);
      EXPECT_TRUE(dev_->of("grDepthMask").empty());
    }
  }
}

// The glow is orange with a pulsing green: its first sprite at danger_glow_alpha 256ths of the pulse (at
// most opaque), its second at the pulse itself; red full, blue none.
TEST_F(GlideGlow, GlowSpritesAreOrangeWithAPulsingGreen) {
  const int savedFrame = gFrameCounter, savedAlpha = danger_glow_alpha;
  view = ViewParams{0, 40, 0, 0, -1500};
  setupCamera();
  struct Case {
    int frame, glowAlpha;
  };
  for (const Case& c : {Case{0, 128}, Case{8, 128}, Case{24, 200}, Case{8, 400}}) {
    SCOPED_TRACE(testing::Message() << "frame " << c.frame << ", danger_glow_alpha " << c.glowAlpha);
    gFrameCounter = c.frame;
    danger_glow_alpha = c.glowAlpha;
    const float s = 80.0f * gSinTable[(c.frame & 31) * 8];
    const uint32_t p = static_cast<uint32_t>(std::lrint(170.0f + s)), g = static_cast<uint32_t>(std::lrint(128.0f - s));
    const uint32_t first = std::min<uint32_t>(c.glowAlpha * p >> 8, 255u);
    dev_->calls.clear();
    drawGlow(0.0f, 0.0f, -100.0f);
    std::vector<uint32_t> constants;
    for (const PlatGlideCall& call : dev_->of("grConstantColorValue")) constants.push_back(static_cast<uint32_t>(call.args[0]));
    EXPECT_EQ(constants, (std::vector<uint32_t>{first << 24 | 0xFF0000u | g << 8, p << 24 | 0xFF0000u | g << 8}));
  }
  gFrameCounter = savedFrame;
  danger_glow_alpha = savedAlpha;
}

// The rings are three squares of two faces each in the ring texture, added through the effect clipper: a
// ring that reaches behind the eye is cut at the view's sides, not left out.
TEST_F(GlideGlow, PulseRingsAreThreeSquaresInTheRingTextureCutAtTheView) {
  const int32_t savedShield = shieldTextureNo;
  shieldTextureNo = 5;
  view = ViewParams{0, 40, 0, 0, -1500};
  setupCamera();
  dev_->triangles.clear();
  drawPulseRings(0.0f, 0.0f, 0.0f, -100.0f);
  EXPECT_EQ(dev_->triangles.size(), 18u) << "six faces";
  EXPECT_EQ(gCurrentTexture, 5);
  // Orange at full alpha, also where the clipper makes new corners (the combines do not read it).
  auto expectRingColour = [this] {
    for (const PlatGrVertex& v : dev_->triangles) {
      EXPECT_EQ(v.r, 255.0f);
      EXPECT_EQ(v.g, 128.0f);
      EXPECT_EQ(v.b, 0.0f);
      EXPECT_EQ(v.a, 255.0f);
    }
  };
  expectRingColour();
  // Rings round a point on the view's left edge: the parts inside the view are drawn, cut at its side.
  auto screenOf = [](float x, float y) {
    Vertex v{};
    v.x = x, v.y = y;
    projectVertex(v);
    return v;
  };
  float y = 0.0f, best = 1e30f;
  for (float t = -6000.0f; t <= 6000.0f; t += 25.0f)
    if (cameraDepth(0.0f, t, 0.0f) > 1.0f && std::fabs(screenOf(0.0f, t).sy - 240.0f) < best)
      best = std::fabs(screenOf(0.0f, t).sy - 240.0f), y = t;
  float x = 0.0f;
  while (screenOf(x, y).sx > 0.0f && x > -20000.0f) x -= 10.0f;
  dev_->triangles.clear();
  drawPulseRings(x, y, 0.0f, -100.0f);
  EXPECT_GT(dev_->triangles.size(), 0u);
  for (const PlatGrVertex& v : dev_->triangles) EXPECT_GE(v.x - PLAT_GR_SNAP_BIAS, -0.5f);
  expectRingColour();
  shieldTextureNo = savedShield;
}

// The stop lights: two quads (at most four triangles, none turned away), red at full alpha once the robot
// has stood still, else at rear_light_alpha; none of them writes depth, and afterwards depth writes are on
// and the blend opaque with the frame's fog.
TEST_F(GlideGlow, StopLightsAreFourRedFacesWithoutDepthWritesAndRestoreTheState) {
  stop_spread = 20.0f;
  stop_size = 10.0f;
  stop_vert_size = 10.0f;
  rear_light_alpha = 200;
  view = ViewParams{0, 40, 0, 0, -1500};
  setupCamera();
  for (int heading : {0, 100}) {
    for (int full : {1, 0}) {
      for (int fog : {0, 1}) {
        SCOPED_TRACE(std::to_string(heading) + "/" + std::to_string(full) + "/" + std::to_string(fog));
        translucentBefore(fog, 0);
        dev_->DepthMask(true);
        dev_->calls.clear();
        dev_->depthWrites.clear();
        drawStopLights(0.0f, 0.0f, -100.0f, heading, full);
        EXPECT_EQ(dev_->depthWrites.size(), 4u);
        for (bool w : dev_->depthWrites) EXPECT_FALSE(w);
        const uint32_t red = (full ? 0xFF000000u : 0xC8000000u) | 0xFF0000u;
        bool lit = false;
        for (const PlatGlideCall& c : dev_->of("grConstantColorValue")) lit |= static_cast<uint32_t>(c.args[0]) == red;
        EXPECT_TRUE(lit);
        EXPECT_TRUE(dev_->State().depthMask);
        expectOpaqueWithFrameFog(fog);
      }
    }
  }
}

// The stop lights' corners run over the stop texture's slot as its scales stand at the drawing: drawn
// again after the slot took other scales, the corners follow them; the faces stay the four quads' faces.
TEST_F(GlideGlow, StopLightCornersFollowTheStopTexturesScales) {
  stop_spread = 20.0f;
  stop_size = 10.0f;
  stop_vert_size = 10.0f;
  view = ViewParams{0, 40, 0, 0, -1500};
  setupCamera();
  const int savedStop = stopTextureNo;
  constexpr int SLOT = 5;
  stopTextureNo = SLOT;
  float savedScale[4];
  std::copy(gTextureScale[SLOT], gTextureScale[SLOT] + 4, savedScale);
  for (float scale : {256.0f, 128.0f, 256.0f}) {
    SCOPED_TRACE(scale);
    gTextureScale[SLOT][0] = gTextureScale[SLOT][1] = scale;
    dev_->triangles.clear();
    drawStopLights(0.0f, 0.0f, -100.0f, 0, 1);
    ASSERT_FALSE(dev_->triangles.empty());
    // The widest texel coordinate on the board is the corner at 252 / 256 of the picture.
    float widest = 0.0f;
    for (const PlatGrVertex& v : dev_->triangles) widest = std::max(widest, v.tmuvtx[0].sow / v.oow);
    EXPECT_NEAR(widest, std::nearbyint(252.0f * scale / 256.0f), 0.05f);
  }
  std::copy(savedScale, savedScale + 4, gTextureScale[SLOT]);
  stopTextureNo = savedStop;
}
}  // namespace
