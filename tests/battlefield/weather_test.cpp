// The wind of the weather: gusts die away along the falling cube; nothing moves without a gust.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "battlefield/weather.h"
#include "core/tables.h"
#include "tests/support/wind_check.h"

namespace {
class Wind : public ::testing::Test {
 protected:
  void SetUp() override {
    initLookupTables();  // the gust's fall follows the sine table
    gWind = WindState{};
    wind_speed = 10.0f;
    wind_update_speed = 2;
    wind_start_rotate = 16;
  }
  void TearDown() override { gWind = WindState{}; }
};

TEST_F(Wind, NoGustChangesNothing) {
  wind_update_speed = 0;
  for (int i = 0; i < 50; ++i) updateRain(), updateSnow();
  EXPECT_EQ(gWind.ticks, 0);
  EXPECT_EQ(gWind.vector[0], 0.0f);
  EXPECT_EQ(wind_update_speed, 0);
}

TEST_F(Wind, AGustStartsAtFullSpeedAndDiesAway) {
  startWindGustAt(64, 0);  // a quarter turn: all the force in the first component
  updateWind();
  // Step 1: (1 - sin(1 step))^3 of the full speed.
  const float s = 1.0f - gSinTable[1];
  EXPECT_FLOAT_EQ(gWind.vector[0], s * s * s * 10.0f * gSinTable[64]);
  EXPECT_EQ(gWind.step, 2);  // tick 0 is a multiple of 2
  updateWind();
  EXPECT_EQ(gWind.step, 2);  // tick 1 is not
  float last = gWind.vector[0];
  int calls = 2;
  while (gWind.step != 0 && calls < 1000) {
    updateWind();
    ++calls;
    if (gWind.step) {
      EXPECT_LE(gWind.vector[0], last);
      last = gWind.vector[0];
    }
  }
  EXPECT_EQ(gWind.step, 0);
  EXPECT_EQ(gWind.vector[0], 0.0f);
  EXPECT_EQ(gWind.vector[1], 0.0f);
  EXPECT_LT(calls, 2 * 64);  // at most 64 steps, two calls each
}

TEST_F(Wind, ZeroUpdateSpeedBecomesOne) {
  wind_update_speed = 0;
  startWindGustAt(0, 0);
  updateWind();
  EXPECT_EQ(wind_update_speed, 1);
  EXPECT_EQ(gWind.step, 2);
}

TEST_F(Wind, AWeakGustEndsOnItsFirstStep) {
  wind_speed = 0.04f;
  startWindGustAt(0, 0);
  gWind.gustWord = 7;
  updateWind();
  EXPECT_EQ(gWind.step, 0);
  EXPECT_EQ(gWind.gustWord, 0);
  EXPECT_EQ(gWind.ticks, 1);
}

// Where a gust ends: a force under 0.05 on the first step, or the step after 63 while it still blows.
TEST_F(Wind, GustsEndWhereTheirForceOrTheirStepsRunOut) {
  const struct {
    float speed;
    int calls;
    int step;  // the gust step after the calls; 0 = ended
  } cases[] = {
      {0.04f, 1, 0},    {0.0535f, 1, 0},  // the first step's force is 0.928 of the speed: 0.0497
      {0.056f, 1, 2},                     // 0.052 blows on
      {1e12f, 62, 63},  {1e12f, 63, 0},   // so strong that only the step count ends it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.speed) + " x" + std::to_string(c.calls));
    gWind = WindState{};
    wind_speed = c.speed;
    wind_update_speed = 1;
    startWindGustAt(64, 0);
    for (int i = 0; i < c.calls; ++i) updateWind();
    EXPECT_EQ(gWind.step, c.step);
    EXPECT_EQ(gWind.vector[0] != 0.0f, c.step != 0);
  }
}

TEST_F(Wind, TheAngleTurnsOnlyAfterTheStartRotateStep) {
  wind_update_speed = 1;
  startWindGustAt(0, 3);
  for (int i = 0; i < 16; ++i) updateWind();
  EXPECT_EQ(gWind.direction, 0);  // steps 1..16
  updateWind();               // step 17
  EXPECT_EQ(gWind.direction, 3);
}
}  // namespace

// The software build keeps its pair: x along the sine of the gust's angle, y along its cosine.
TEST(WindOrder, TheSoftwareBuildBlowsAlongSineThenCosine) { expectWindOrder(false); }
