// Spot lamps' beams of the Direct3D-style build on the recording device: an additive model in the
// constant colour, depth writes off in the effects pass, nothing on a device that cannot blend.
#include "tests/render_d3d/d3d_model_fixture.h"

#include <algorithm>

#include "battlefield/animated_obstacles.h"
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
