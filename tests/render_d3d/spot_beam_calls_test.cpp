// Spot lamps' beams of the Direct3D-style build on the recording device: an additive model in the
// constant colour, depth writes off in the effects pass, nothing on a device that cannot blend.
#include "tests/render_d3d/d3d_model_fixture.h"

#include <algorithm>

#include "battlefield/animated_obstacles.h"
#include "battlefield/grid.h"
#include "battlefield/obstacle_hooks.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "ui/view.h"

namespace {
class D3dSpotBeam : public D3dModel {
 protected:
  void SetUp() override {
    D3dModel::SetUp();
    ASSERT_NO_FATAL_FAILURE(
        load("effect\\base\\baza_r.txt", "effect\\base\\baza_r.msh", "effect\\base\\baza_r.vue", 1.5f, 900.0f));
    hide_animated_obstacle_parts = 0;
  }
  void TearDown() override {
    noBlending = false;
    hide_animated_obstacle_parts = 0;
    D3dModel::TearDown();
  }
  SpotBeam beam() const { return SpotBeam{model_, 0.0f, 0.0f, 0.0f, 0, 3, 1.0f}; }
};

TEST_F(D3dSpotBeam, TheBeamIsAddedInTheConstantColour) {
  drawSpotBeam(beam(), 0x90FF8040u, true);
  const std::vector<const PlatDeviceCall*> d = draws();
  ASSERT_FALSE(d.empty());
  for (const PlatDeviceCall* c : d)
    for (uint16_t i : c->indices) ASSERT_EQ(c->vertices[i].color, 0x90FF8040u);
  const RS s = states();
  const auto at = [&](uint32_t state, uint32_t value) {
    return std::find(s.begin(), s.end(), std::make_pair(state, value)) - s.begin();
  };
  ASSERT_LT(at(PRS_ZWRITEENABLE, 0), static_cast<long>(s.size()));
  EXPECT_LT(at(PRS_ALPHABLENDENABLE, 1), static_cast<long>(s.size()));
  EXPECT_EQ(s.back(), std::make_pair(static_cast<uint32_t>(PRS_ZWRITEENABLE), 1u));
  EXPECT_FALSE(dxKeepDeviceStates);
}

// The obstacles' own pass leaves depth writes as they are.
TEST_F(D3dSpotBeam, TheObstaclePassKeepsDepthWrites) {
  drawSpotBeam(beam(), 0x90FFFFFFu, false);
  EXPECT_FALSE(draws().empty());
  for (const auto& st : states()) EXPECT_NE(st.first, static_cast<uint32_t>(PRS_ZWRITEENABLE));
}

TEST_F(D3dSpotBeam, NoBeamWithoutBlendingOrWithHiddenParts) {
  noBlending = true;
  drawSpotBeam(beam(), 0x90FFFFFFu, true);
  EXPECT_TRUE(dev().calls.empty());
  noBlending = false;
  hide_animated_obstacle_parts = 1;
  drawSpotBeam(beam(), 0x90FFFFFFu, true);
  EXPECT_TRUE(draws().empty());
  EXPECT_FALSE(states().empty());  // the states are set and put back all the same
}

// After the beam: the lamp's own drawing ends the blend and then shades smoothly again; the effects pass
// shades smoothly first, then ends the blend and writes depth again.
TEST_F(D3dSpotBeam, TheStatesComeBackInEachDrawingsOrder) {
  using S = std::pair<uint32_t, uint32_t>;
  const S blendOff{PRS_ALPHABLENDENABLE, 0}, keyOff{PRS_COLORKEYENABLE, 0}, gouraud{PRS_SHADEMODE, PSHADE_GOURAUD},
      depthWrites{PRS_ZWRITEENABLE, 1};
  const struct {
    bool effectsPass;
    RS after;
  } cases[] = {{false, {blendOff, keyOff, gouraud}}, {true, {gouraud, blendOff, keyOff, depthWrites}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.effectsPass);
    dev().calls.clear();
    drawSpotBeam(beam(), 0x90FF8040u, c.effectsPass);
    ASSERT_FALSE(draws().empty());
    EXPECT_EQ(statesAfterLastDraw(dev().calls), c.after);
    EXPECT_EQ(dxColorMask & 0x00FFFFFFu, 0x00FFFFFFu);
  }
}

// The plain-coloured beam belongs to the level editor's drawing of the lamp, not to the game's opaque
// obstacle pass: there a cone drawn with depth writes on would hide the robots drawn after it.
TEST_F(D3dSpotBeam, TheEditorDrawingAddsTheBeamAndTheGamesOpaquePassDoesNot) {
  const int savedEditor = gEditorActive, savedRows = gPlayableRows;
  uint8_t savedColour[3];
  std::copy(spot_color, spot_color + 3, savedColour);
  const int32_t savedAlpha = spot_alpha;
  spot_alpha = 0x70;
  spot_color[0] = 0x11, spot_color[1] = 0x22, spot_color[2] = 0x33;
  AnimatedObstacleDef def;
  for (const int type : {0, 1, 2, 3}) {
    SCOPED_TRACE(type);
    SpotObstacle spot(type);
    spot.def = &def;
    spot.model = model_;
    for (const int editor : {0, 1}) {
      gEditorActive = editor;
      gPlayableRows = 10;  // the lamp's row 0 lies inside the playable rows
      dev().calls.clear();
      spot.DrawOpaque(0);
      EXPECT_TRUE(draws().empty()) << "editor " << editor;
    }
    dev().calls.clear();
    spot.DrawAll();
    const std::vector<const PlatDeviceCall*> d = draws();
    ASSERT_FALSE(d.empty());
    for (const PlatDeviceCall* c : d)
      for (uint16_t i : c->indices) ASSERT_EQ(c->vertices[i].color, 0x70112233u);
    for (const auto& st : states()) EXPECT_NE(st.first, static_cast<uint32_t>(PRS_ZWRITEENABLE));
    spot.model = nullptr;
    spot.def = nullptr;
  }
  gEditorActive = savedEditor;
  gPlayableRows = savedRows;
  std::copy(savedColour, savedColour + 3, spot_color);
  spot_alpha = savedAlpha;
}

// Beam colours by the spot's type; the pulsing type's channels are held at 255 when the pulse is large.
TEST_F(D3dSpotBeam, BeamColoursFollowTheSpotType) {
  spot_alpha = 0x60;
  spot_color[0] = 10, spot_color[1] = 20, spot_color[2] = 30;
  spot4_color[0] = 40, spot4_color[1] = 50, spot4_color[2] = 60;
  spot3_color[0] = 200, spot3_color[1] = 100, spot3_color[2] = 0;
  spot3_amplitude = 0.0f;
  spot3_start_val = 128.0f;
  const struct {
    int type;
    uint32_t colour;
  } cases[] = {{0, 0x600A141Eu}, {1, 0x6028323Cu}, {3, 0x6028323Cu}, {2, 0x60643200u}};
  for (const auto& c : cases) {
    SpotObstacle spot(c.type);
    EXPECT_EQ(spot.BeamColour(), c.colour) << c.type;
  }
  spot3_start_val = 1000.0f;
  SpotObstacle pulsing(2);
  EXPECT_EQ(pulsing.BeamColour(), 0x60FFFF00u);
  spot_alpha = 0;
  spot3_start_val = 0.0f;
}
}  // namespace
