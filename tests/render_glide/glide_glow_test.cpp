// The Glide-style build's danger glow and pulse rings on the layer's recording fake: the rings make no
// board call at all with the camera pitched to the flat limit, and both leave the opaque blend with fog as
// the frame wants it, the rings also depth writes on, whatever the board held before.
#include "tests/engine3d/animat_fixture.h"

#include <memory>
#include <string>
#include <vector>

#include "engine3d/camera.h"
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

}  // namespace
