// Every ordinary leg kind on a fixed route; the walk cycles, the masks, the amphibian's bobbing, the
// alien walker's crush and the ground height.
#include <gtest/gtest.h>


#include <algorithm>
#include <string>
#include <vector>

#include "core/tables.h"
#include "tests/logic/legs_fixture.h"

namespace logictest {
namespace {
struct KindCase {
  int legs;
  const char* className;
  int frames;
  int walkSample;
};
}  // namespace

TEST_F(LegsTest, EveryOrdinaryKindWalksTheFixedRoute) {
  const KindCase cases[] = {
      {0, "Legs_2LegsA", 243, 121},   {1, "Legs_4Legs", 294, 123},    {3, "Legs_Caterpillar", 366, 77},
      {4, "Legs_4Tires", 83, 75},     {5, "Legs_Amphibian", 294, 76}, {7, "Legs_Snail", 1110, 0},
      {8, "Legs_2LegsB", 209, 122},   {11, "Legs_Spider", 209, 78},   {12, "Legs_JetCar", 117, 0},
      {16, "Legs_Alien", 183, 122},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.className);
    freshWorld();
    Robot* r = robotAt(0, 3, 3, 0, c.legs);
    EXPECT_STREQ(r->legs->className, c.className);
    EXPECT_EQ(r->legs->walk_sample, c.walkSample);
    r->legs->MoveTo(at(9, 6), MOVE_THROUGH_ROBOTS);
    int frames = 0;
    while (frames < 5000 && !idle(r)) {
      stepLegs();
      ++frames;
    }
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(r->legs->cell.x, 9);
    EXPECT_EQ(r->legs->cell.y, 6);
  }
}

TEST_F(LegsTest, WalkCyclesStartAndWrapAsEachStyleSays) {
  Robot* orvik = robotAt(0, 3, 3, 0, 0);
  RobotLegs* l = orvik->legs;
  l->StartWalk();
  EXPECT_EQ(l->frame, 10);
  std::vector<int> seen;
  for (int i = 0; i < 21; ++i) {
    l->ContinueWalk(true);
    seen.push_back(l->frame);
  }
  EXPECT_EQ(seen[0], 11);
  EXPECT_EQ(seen[18], 29);
  EXPECT_EQ(seen[19], 1);  // 30 wraps to the loop start
  EXPECT_EQ(seen[20], 2);
  l->frame = 7;
  l->StartWalk();
  EXPECT_EQ(l->frame, 7);  // a robot that stopped mid-cycle resumes there

  Robot* recoil = robotAt(0, 5, 3, 0, 8);
  recoil->legs->frame = 48;
  recoil->legs->ContinueWalk(true);
  EXPECT_EQ(recoil->legs->frame, 49);
  recoil->legs->ContinueWalk(true);
  EXPECT_EQ(recoil->legs->frame, 11);
  // A frame past the cycle, or below 0 (a stored robot), snaps back to the start at its next step.
  for (int32_t stored : {60, 1000, -5}) {
    recoil->legs->frame = stored;
    recoil->legs->ContinueWalk(true);
    EXPECT_EQ(recoil->legs->frame, 11) << stored;
  }
  // Turning on the spot steps the cycle on every second call.
  recoil->legs->StepAnimation();
  recoil->legs->StepAnimation();
  recoil->legs->StepAnimation();
  EXPECT_EQ(recoil->legs->frame, 13);
  EXPECT_EQ(recoil->pos[0], 5 * 200 + 100);  // standing still: no move
  // The turning step wraps the same way: a stored frame past the cycle or below 0 comes back to its start.
  for (int32_t stored : {49, 50, 1000, -5}) {
    recoil->legs->frame = stored;
    recoil->legs->StepAnimation();  // the calls alternate: one of these two steps
    recoil->legs->StepAnimation();
    EXPECT_EQ(recoil->legs->frame, 11) << stored;
  }
}

TEST_F(LegsTest, TheSnailMovesOnlyInsideItsWindow) {
  Robot* snail = robotAt(0, 3, 3, 0, 7);
  std::vector<float> xs;
  for (int i = 0; i < 40; ++i) {
    const float before = snail->pos[0];
    snail->legs->ContinueWalk(false);
    if (snail->pos[0] != before) xs.push_back(static_cast<float>(snail->legs->frame));
  }
  ASSERT_EQ(xs.size(), 21u);  // frames 10..30
  EXPECT_EQ(xs.front(), 10.0f);
  EXPECT_EQ(xs.back(), 30.0f);
  EXPECT_FLOAT_EQ(snail->pos[0], 700.0f + 21 * 2.5f);
  snail_walk_start = 31;
  snail_walk_end = 30;
  const float x = snail->pos[0];
  for (int i = 0; i < 80; ++i) snail->legs->ContinueWalk(false);
  EXPECT_EQ(snail->pos[0], x);
}

// The snail's frame goes back to 0 when it reaches the count, not past it: a frame above the count (a
// count lowered under a walking snail) counts on.
TEST_F(LegsTest, TheSnailsFrameWrapsOnlyWhereItReachesTheCount) {
  Robot* snail = robotAt(0, 3, 3, 0, 7);
  const struct {
    int32_t from, after;
  } cases[] = {{38, 39}, {39, 0}, {45, 46}};
  for (const auto& c : cases) {
    snail->legs->frame = c.from;
    snail->legs->ContinueWalk(true);
    EXPECT_EQ(snail->legs->frame, c.after) << c.from;
  }
}

TEST_F(LegsTest, FourLegsWadeThroughShallowWaterTwoLegsGoRound) {
  drawMap({"#########",
           "#.......#",
           "#...~...#",
           "#...~...#",
           "#...~...#",
           "#########"});
  Robot* quad = robotAt(0, 2, 3, 0, 1);
  Robot* biped = robotAt(0, 2, 2, 0, 0);
  quad->legs->MoveTo(at(6, 3), MOVE_THROUGH_ROBOTS);
  biped->legs->MoveTo(at(6, 2), MOVE_THROUGH_ROBOTS);
  bool quadInWater = false, bipedInWater = false;
  for (int i = 0; i < 600 && !(idle(quad) && idle(biped)); ++i) {
    stepLegs();
    quadInWater = quadInWater || quad->legs->cell.x == 4;
    bipedInWater = bipedInWater || (biped->legs->cell.x == 4 && biped->legs->cell.y >= 2);
  }
  EXPECT_TRUE(on(quad, 6, 3));
  EXPECT_TRUE(on(biped, 6, 2));
  EXPECT_TRUE(quadInWater);
  EXPECT_FALSE(bipedInWater);
  // Deep water stops the four legs too; the amphibian crosses any depth but not acid.
  Robot* amphibian = robotAt(0, 1, 1, 0, 5);
  Battlefield[0][2][4].flags = CELL_WATER_DEPTH4;
  EXPECT_FALSE(quad->legs->CanEnterCell(4, 2));
  EXPECT_TRUE(amphibian->legs->CanEnterCell(4, 2));
  Battlefield[0][2][4].flags = CELL_ACID;
  EXPECT_FALSE(amphibian->legs->CanEnterCell(4, 2));
}

TEST_F(LegsTest, TheAlienWalkerCrushesOtherOwnersWithin350Units) {
  Robot* alien = robotAt(0, 10, 10, 0, 16);
  Robot* near = robotAt(1, 11, 11);
  Robot* far = robotAt(2, 12, 10);
  Robot* own = robotAt(0, 11, 10);
  near->pos[0] = alien->pos[0] + 240.0f;  // 339.4 units away, still in its cell's reach
  near->pos[1] = alien->pos[1] + 240.0f;
  far->pos[0] = alien->pos[0] + 360.0f;
  alien->legs->Update();
  EXPECT_TRUE(near->dying);
  EXPECT_FALSE(far->dying);
  EXPECT_FALSE(own->dying);
}

// Every cell a robot holds in the walker's reach is crushed: a robot walking a segment holds up to
// three, and each of its cells takes the blow (the first kills it; a full shield hears each one).
TEST_F(LegsTest, TheAlienWalkerCrushesEveryCellAWalkingRobotHolds) {
  Robot* alien = robotAt(0, 10, 10, 0, 16);
  Robot* walker = robotAt(1, 11, 10);
  walker->shield = 2;
  walker->legs->MoveTo(at(12, 11), MOVE_THROUGH_ROBOTS);
  for (int i = 0; i < 40 && !walker->legs->segment_walking; ++i) stepLegs();
  ASSERT_TRUE(walker->legs->segment_walking);
  int held = 0;
  for (int y = 8; y <= 12; ++y)
    for (int x = 8; x <= 12; ++x) held += RobotMap[0][y][x] == walker;
  ASSERT_GE(held, 2);
  ASSERT_LT(alien->DistanceSq(walker), 122500.0f);
  std::string log;
  netLogToString(&log);
  alien->legs->Update();
  netLogDisable();
  size_t hits = 0;
  for (size_t at = log.find("Robot 1/0 got damage 100000"); at != std::string::npos;
       at = log.find("Robot 1/0 got damage 100000", at + 1))
    ++hits;
  EXPECT_EQ(hits, static_cast<size_t>(held)) << log;
}

// Turning steps the two-legged kinds' animation at most once in a logic frame, however often the
// robot turned in it (a segment's start turns it before and after the step is taken).
TEST_F(LegsTest, TurningStepsTheAnimationOncePerFrame) {
  Robot* r = robotAt(0, 3, 3, 0, 0);
  auto* legs = static_cast<OrvikLegs*>(r->legs);
  r->heading = 0;
  r->legs->MoveTo(at(3, 8), MOVE_THROUGH_ROBOTS);
  int turnedFrames = 0;
  for (int i = 0; i < 60; ++i) {
    const uint8_t before = r->heading;
    stepLegs();
    turnedFrames += r->heading != before;
  }
  ASSERT_GT(turnedFrames, 0);
  EXPECT_EQ(legs->turn_steps, turnedFrames);
}

TEST_F(LegsTest, TheAmphibianBobsOnDeepWater) {
  Robot* a = robotAt(0, 5, 5, 0, 5);
  for (int y = 4; y <= 7; ++y)
    for (int x = 4; x <= 7; ++x) GroundMap[y][x].level = 4;  // 300 deep
  gWaterTile = 3;
  GroundMap[5][5].liquidTile = 3;
  LiquidTriangleMap[5][5] = 3;
  float lo = 1e9f, hi = -1e9f;
  for (int i = 0; i < 256; ++i) {
    ++gLogicFrame;
    a->legs->UpdateHeight();
    lo = std::min(lo, a->pos[2]);
    hi = std::max(hi, a->pos[2]);
  }
  EXPECT_NEAR(lo, max_amphibian_level, 0.01f);
  EXPECT_NEAR(hi, max_amphibian_level + 2 * amphibian_amplitude, 0.01f);
  gWaterTile = -1;
  LiquidTriangleMap[5][5] = 0;
}

TEST_F(LegsTest, GroundHeightInterpolatesExtrapolatesAndIsZeroOnIce) {
  for (int y = 0; y <= 32; ++y)
    for (int x = 0; x <= 32; ++x) GroundMap[y][x].level = 0;
  GroundMap[5][6].level = 2;  // 150 at the corner (6,5)
  EXPECT_FLOAT_EQ(GetGroundHeight(1100.0f, 1000.0f), 75.0f);   // halfway along the top edge
  EXPECT_FLOAT_EQ(GetGroundHeight(1150.0f, 1050.0f), 84.375f);  // u .75, v .25
  // The last column clamps to the cell before and extrapolates from it.
  GroundMap[3][31].level = 1;
  GroundMap[3][30].level = 0;
  EXPECT_FLOAT_EQ(GetGroundHeight(31.5f * 200.0f, 600.0f), 112.5f);
  gIceTile = 7;
  GroundMap[5][5].liquidTile = 7;
  LiquidTriangleMap[5][5] = 1;
  EXPECT_EQ(GetGroundHeight(1100.0f, 1000.0f), 0.0f);
  gIceTile = -1;
  LiquidTriangleMap[5][5] = 0;
}
}  // namespace logictest
