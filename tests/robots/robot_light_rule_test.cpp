// The robot's ground light under each build's rule: the engine's takes the cell under the point with its
// weights kept inside it, the rounding rule the cell of the point's nearest whole place; the software
// build draws by the engine's.
#include <gtest/gtest.h>

#include <cstring>

#include "battlefield/grid.h"
#include "logic/ground_effects.h"
#include "robots/robot_draw.h"

namespace robot_light_rule_test {

class RobotLightRuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setMapSize(32, 32);
    std::memset(GroundMap, 0, sizeof GroundMap);
    std::memset(LightSpotTable, 0, sizeof LightSpotTable);
    // Bright only on the first column of corners.
    for (int row = 0; row < 32; ++row) GroundMap[row][0].lightR = GroundMap[row][0].lightG = GroundMap[row][0].lightB = 255;
    robot_ambient = 0.0f;
    robot_static_light_mult = 100.0f;
  }
  void TearDown() override {
    std::memset(GroundMap, 0, sizeof GroundMap);
    robot_ambient = robot_static_light_mult = 0.0f;
    gGroundFlash = 0;
  }
  int redAt(float x, RobotLightRule rule) {
    int out[3] = {-1, -1, -1};
    robotGroundLight(x, 100.0f, out, rule);
    EXPECT_EQ(out[0], out[1]);
    EXPECT_EQ(out[0], out[2]);
    return out[0];
  }
};

TEST_F(RobotLightRuleTest, TheSoftwareBuildTakesTheEnginesRule) {
  EXPECT_EQ(robotLightRule(), RobotLightRule::Engine);
}

TEST_F(RobotLightRuleTest, EachRuleTakesItsCell) {
  // 0.0025 of the bright corner times 100 is 63.75: the engine's cell still holds it, the nearest whole
  // place (200) is already the next, dark cell.
  const struct Case {
    float x;
    int engine, nearest;
  } cases[] = {{199.5f, 64, 0}, {199.2f, 102, 102}, {200.0f, 0, 0}, {100.0f, 255, 255}};
  for (const Case& k : cases) {
    EXPECT_EQ(redAt(k.x, RobotLightRule::Engine), k.engine) << "x " << k.x;
    EXPECT_EQ(redAt(k.x, RobotLightRule::Nearest), k.nearest) << "x " << k.x;
  }
}

// A corner's ground light and its light spot add up to at most full light before the corners are mixed:
// a quarter of the way from a corner of 200 + 100 the light is three quarters of 255, not of 300.
TEST_F(RobotLightRuleTest, ACornersGroundAndSpotSaturateBeforeTheMix) {
  std::memset(GroundMap, 0, sizeof GroundMap);
  GroundMap[0][0].lightR = 200;
  LightSpotTable[0][0].r = 100;
  robot_static_light_mult = 1.0f;
  for (RobotLightRule rule : {RobotLightRule::Engine, RobotLightRule::Nearest}) {
    int out[3] = {-1, -1, -1};
    robotGroundLight(50.0f, 0.0f, out, rule);
    EXPECT_EQ(out[0], 191) << "rule " << static_cast<int>(rule);
    EXPECT_EQ(out[1], 0);
  }
  LightSpotTable[0][0].r = 0;
}

// A storm flash reaches a robot as it reaches the ground under it: on every corner, with the ground's
// light and the spot, all three held at full light together.
TEST_F(RobotLightRuleTest, TheFramesStormFlashLightsTheRobotAsItsGround) {
  std::memset(GroundMap, 0, sizeof GroundMap);
  robot_static_light_mult = 1.0f;
  addGroundFlash(0x102030u);
  for (RobotLightRule rule : {RobotLightRule::Engine, RobotLightRule::Nearest}) {
    int out[3] = {-1, -1, -1};
    robotGroundLight(1234.0f, 567.0f, out, rule);
    EXPECT_EQ(out[0], 16) << "rule " << static_cast<int>(rule);
    EXPECT_EQ(out[1], 32);
    EXPECT_EQ(out[2], 48);
  }
  GroundMap[0][0].lightR = 200;
  LightSpotTable[0][0].r = 100;
  int out[3] = {-1, -1, -1};
  robotGroundLight(0.0f, 0.0f, out, RobotLightRule::Engine);
  EXPECT_EQ(out[0], 255);
  LightSpotTable[0][0].r = 0;
}

TEST_F(RobotLightRuleTest, TheRulesPackTheLightSums) {
  float sums[18] = {};
  sums[0] = 111.6f, sums[1] = 111.3f, sums[2] = 300.0f, sums[3] = -5.0f, sums[4] = 0.5f, sums[5] = 254.5f;
  uint8_t engine[18], nearest[18];
  packRobotLight(sums, engine, RobotLightRule::Engine);
  packRobotLight(sums, nearest, RobotLightRule::Nearest);
  const int wantEngine[6] = {111, 111, 255, 0, 0, 254}, wantNearest[6] = {112, 111, 255, 0, 0, 254};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(engine[k], wantEngine[k]) << "sum " << sums[k];
    EXPECT_EQ(nearest[k], wantNearest[k]) << "sum " << sums[k];
  }
}

}  // namespace robot_light_rule_test
