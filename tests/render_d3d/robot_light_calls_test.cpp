// The Direct3D-style build's robot light on the recording device: the ground light's cell is the one of
// the robot's nearest whole place, a ground light below nothing stays dark, and the dynamic lights' sums
// round to the nearest step before the renderers take their top bits.
#include "tests/render_d3d/d3d_robot_fixture.h"

#include <cstring>
#include <vector>

#include "engine3d/animat_shading.h"
#include "engine3d/dynamic_lights.h"
#include "logic/ground_effects.h"
#include "tests/support/player_colours.h"
#include "ui/logicgfx.h"

namespace robot_light_calls_test {

class D3dRobotLight : public D3dRobot {
 protected:
  void SetUp() override {
    D3dRobot::SetUp();
    if (HasFatalFailure()) return;
    std::memset(LightSpotTable, 0, sizeof LightSpotTable);
    savedMultiplier_ = animat_dynamic_light_multiplicator;
    animat_dynamic_light_multiplicator = 1.0f;
    robot_ambient = 0.0f;
    robot_static_light_mult = 1.0f;
  }
  void TearDown() override {
    gActiveLightCount = 0;
    gActiveLights[0] = nullptr;
    animat_dynamic_light_multiplicator = savedMultiplier_;
    robot_ambient = 0.0f;
    robot_static_light_mult = 0.0f;
    D3dRobot::TearDown();
  }
  // The vertex colours of the robot drawn at (x, y).
  std::vector<uint32_t> coloursAt(float x, float y) {
    robot_->pos[0] = x;
    robot_->pos[1] = y;
    EXPECT_TRUE(robot_->PrepareDraw());
    dev().calls.clear();
    robot_->Draw();
    return colours();
  }
  // One white light 100 units along +x from the robot at the origin, at full strength.
  void lightAlongX(float level) {
    light_ = DynamicLight{};
    light_.x = 100.0f;
    light_.z = robot_->pos[2];
    light_.range2 = light_.inner2 = 1.0e6f;
    light_.r = light_.g = light_.b = level;
    gActiveLights[0] = &light_;
    gActiveLightCount = 1;
  }
  DynamicLight light_{};
  float savedMultiplier_ = 0.0f;
};

TEST_F(D3dRobotLight, TheBuildRoundsTheRobotsLight) { EXPECT_EQ(robotLightRule(), RobotLightRule::Nearest); }

// The ground is bright (255) only on the first column (or row) of corners. Half a unit short of the
// cell's far edge the robot's nearest whole place lies on that edge: it takes the next cell, whose
// corners are dark, and is lit as on the edge itself; the cell under it would mix in a little of the
// bright corners.
TEST_F(D3dRobotLight, HalfAUnitShortOfACellsEdgeTakesTheNextCell) {
  robot_static_light_mult = 100.0f;
  struct Case {
    bool column;
    float x, y, edgeX, edgeY;
  } cases[] = {{true, 199.5f, 100.0f, 200.0f, 100.0f}, {false, 100.0f, 199.5f, 100.0f, 200.0f}};
  for (const Case& k : cases) {
    std::memset(GroundMap, 0, sizeof GroundMap);
    for (int i = 0; i < 32; ++i) {
      GroundCell& g = k.column ? GroundMap[i][0] : GroundMap[0][i];
      g.lightR = g.lightG = g.lightB = 255;
    }
    const std::vector<uint32_t> edge = coloursAt(k.edgeX, k.edgeY);
    ASSERT_FALSE(edge.empty()) << "the robot is drawn";
    EXPECT_EQ(coloursAt(k.x, k.y), edge) << (k.column ? "x " : "y ") << "half a unit short of the edge";
    // Well inside the cell the bright corners do light it.
    EXPECT_NE(coloursAt(k.column ? 150.0f : 100.0f, k.column ? 100.0f : 150.0f), edge);
  }
}

TEST_F(D3dRobotLight, AGroundLightBelowNothingStaysDark) {
  const std::vector<uint32_t> dark = coloursAt(100.0f, 100.0f);
  ASSERT_FALSE(dark.empty());
  robot_ambient = -40.0f;
  EXPECT_EQ(coloursAt(100.0f, 100.0f), dark) << "not wrapped round to a bright light";
  robot_ambient = 40.0f;
  EXPECT_NE(coloursAt(100.0f, 100.0f), dark);
}

// The light bytes the robot hands to the renderers: each sum rounded to the nearest step (111.6 is 112,
// a step of the renderers' top four bits above 111), at most 255; the directions the light does not
// come from stay 0.
TEST_F(D3dRobotLight, TheDynamicLightsSumsRoundToTheNearestStep) {
  const struct Case {
    float level;
    int byte;
  } cases[] = {{111.6f, 112}, {111.3f, 111}, {15.7f, 16}, {254.6f, 255}, {300.0f, 255}};
  for (const Case& k : cases) {
    lightAlongX(k.level);
    ASSERT_FALSE(coloursAt(0.0f, 0.0f).empty());
    for (int i = 0; i < 18; ++i)
      EXPECT_EQ(robot_->draw.light[i], i < 3 ? k.byte : 0) << "light " << k.level << ", byte " << i;
  }
}

// Each light the robot counts keeps the colour it counted with (faded beyond its inner reach) and its
// direction from the robot; a light out of reach, or too faint to count, keeps what it held.
TEST_F(D3dRobotLight, ACountedLightKeepsItsCountedColourAndDirection) {
  animat_dynamic_light_multiplicator = 2.0f;
  const struct Case {
    float inner2, range2;
    bool counted;
    float factor;
  } cases[] = {{1.0e6f, 2.0e6f, true, 1.0f},  // full strength
               {5000.0f, 15000.0f, true, 0.5f},  // d² 10000 halfway between inner and reach
               {9600.0f, 10000.0f, false, 0.0f},  // exactly at the reach: not counted
               {0.0f, 10400.0f, false, 0.0f}};  // f 0.038 below 0.05: skipped
  for (const Case& k : cases) {
    lightAlongX(80.0f);
    light_.g = 40.0f;
    light_.inner2 = k.inner2;
    light_.range2 = k.range2;
    for (int i = 0; i < 3; ++i) light_.counted[i] = light_.direction[i] = -7.0f;
    ASSERT_FALSE(coloursAt(0.0f, 0.0f).empty());
    SCOPED_TRACE(::testing::Message() << "inner " << k.inner2 << ", reach " << k.range2);
    if (!k.counted) {
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(light_.counted[i], -7.0f);
        EXPECT_EQ(light_.direction[i], -7.0f);
      }
      continue;
    }
    EXPECT_FLOAT_EQ(light_.counted[0], 80.0f * k.factor);
    EXPECT_FLOAT_EQ(light_.counted[1], 40.0f * k.factor);
    EXPECT_FLOAT_EQ(light_.counted[2], 80.0f * k.factor);
    // 100 units along +x, times the multiplier 2 over the distance (the fast inverse square root).
    EXPECT_NEAR(light_.direction[0], 2.0f, 2.0e-3f);
    EXPECT_EQ(light_.direction[1], 0.0f);
    EXPECT_EQ(light_.direction[2], 0.0f);
  }
}

// The robot is lit, not dressed: its owner's colour from the part catalogue (a red, a dark blue, white)
// leaves every vertex colour of the drawing as the lights made it.
TEST_F(D3dRobotLight, TheOwnersColourLeavesTheRobotAsLit) {
  SavedPlayerColours saved;
  saved.Save();
  robot_ambient = 40.0f;
  lightAlongX(180.0f);
  const int owner = robot_->owner;
  ASSERT_GE(owner, 0);
  ASSERT_LT(owner, 4);
  setPlayerColours(owner, "0,0,0", "255,255,255");
  const std::vector<uint32_t> white = coloursAt(0.0f, 0.0f);
  ASSERT_FALSE(white.empty());
  for (const char* fill : {"230,40,30", "0,0,128"}) {
    setPlayerColours(owner, "0,0,0", fill);
    EXPECT_EQ(coloursAt(0.0f, 0.0f), white) << fill;
  }
  saved.Restore();
}

}  // namespace robot_light_calls_test
