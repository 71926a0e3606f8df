// The machine levels' scripts and objects: fans blowing robots along their lanes, the lever that runs
// them, levels that lack a machine's named obstacle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/computer_player.h"
#include "ai/level_objects.h"
#include "ai/levels/ai_a5.h"
#include "ai/levels/ai_b5.h"
#include "ai/levels/ai_b9.h"
#include "ai/levels/ai_a13.h"
#include "battlefield/animated_obstacles.h"
#include "battlefield/taran.h"
#include "ai/levels/level_hooks.h"
#include "battlefield/switches.h"
#include "battlefield/weather.h"
#include "logic/logic_rand.h"
#include "robots/free_object.h"
#include "robots/legs.h"
#include "robots/robot_index.h"
#include "tests/ai/level_world_fixture.h"
#include "tests/ai/named_obstacles.h"

extern int32_t switch_glow_add_speed;

// Named for the file: the test files compiled as one unit keep their helpers apart.
namespace machine_levels_test {

namespace {
std::vector<std::string> gLines;
void collect(const char* line) { gLines.push_back(line); }

class MachineLevelsTest : public aitest::LevelWorldTest {
 protected:
  void SetUp() override {
    LevelWorldTest::SetUp();
    openDebugLogs();
    gLines.clear();
    gAiTrace = collect;
    saved_ = {blower_x, blower_y, blower_x2, blower_y2, robot_radius};
    savedMax_ = blower_max_speed;
    savedGlow_ = switch_glow_add_speed;
    blower_x = 0.0f, blower_y = -8.0f, blower_x2 = 0.0f, blower_y2 = 6.0f, robot_radius = 120.0f;
    blower_max_speed = 4;
    switch_glow_add_speed = 4;
  }
  void TearDown() override {
    gAiTrace = nullptr;
    clearSwitchObjects();
    blower_x = saved_[0], blower_y = saved_[1], blower_x2 = saved_[2], blower_y2 = saved_[3], robot_radius = saved_[4];
    blower_max_speed = savedMax_;
    switch_glow_add_speed = savedGlow_;
    LevelWorldTest::TearDown();
  }
  std::string debugLogText() {
    closeDebugLogsForTests();
    const std::string text = dir_->read("DEBUG.LOG");
    openDebugLogs();
    return text;
  }
  // Player-0 robot whose head is catalogue head n (Desc 100 + n), built by the producer.
  static Robot* built(int owner, int x, int y, int head, int producer) {
    Robot* r = placeRobot(owner, x, y, head, 1, -1);
    r->ai_data->producer = producer;
    return r;
  }
  std::vector<float> saved_;
  int32_t savedMax_ = 0, savedGlow_ = 0;
};

float cellCentre(int cell) { return static_cast<float>(cell * 200 + 100); }

TEST_F(MachineLevelsTest, BlowerRampsOneUnitAFrameAndPushesInProportionToItsSpeed) {
  // Fan at (10, 25): strip A rows 5..24, strip B rows 28..36 (clipped to the 32-row map).
  Blower blower(-1, 10, 25, false);
  Robot* north = robotAt(0, 10, 20);
  Robot* south = robotAt(1, 11, 29);
  blower.targetSpeed = 4;
  float expectNorth = cellCentre(20), expectSouth = cellCentre(29);
  const int ramp[] = {1, 2, 3, 4, 4, 4};
  for (int speed : ramp) {
    blower.UpdatePos();
    EXPECT_EQ(blower.speed, speed);
    expectNorth += static_cast<float>(speed) * -8.0f * (1.0f / 4.0f);
    expectSouth += static_cast<float>(speed) * 6.0f * (1.0f / 4.0f);
    EXPECT_FLOAT_EQ(north->pos[1], expectNorth);
    EXPECT_FLOAT_EQ(south->pos[1], expectSouth);
    EXPECT_FLOAT_EQ(north->pos[0], cellCentre(10));
  }
  blower.targetSpeed = 0;
  for (int speed : {3, 2, 1, 0, 0}) {
    blower.UpdatePos();
    EXPECT_EQ(blower.speed, speed);
    expectNorth += static_cast<float>(speed) * -8.0f * (1.0f / 4.0f);
    EXPECT_FLOAT_EQ(north->pos[1], expectNorth);
  }
}

TEST_F(MachineLevelsTest, NoWindWhileTheFullSpeedIsZero) {
  // The push divides by the full speed: a stale target must not blow robots away by 1/0.
  blower_max_speed = 0;
  Blower blower(-1, 10, 25, false);
  Robot* r = robotAt(0, 10, 20);
  blower.targetSpeed = 6;
  for (int i = 0; i < 5; ++i) blower.UpdatePos();
  EXPECT_FLOAT_EQ(r->pos[1], cellCentre(20));
  gA5Blowers[0] = &blower;
  triggerA5(A5_LEVER_X, A5_LEVER_Y, 0);
  EXPECT_EQ(blower.targetSpeed, 0);
  gA5Blowers[0] = nullptr;
}

TEST_F(MachineLevelsTest, ANegativeFullSpeedRunsTheFansDownToItAndBlowsAsTheRatioSays) {
  blower_max_speed = -2;
  Blower blower(-1, 10, 25, false);
  Robot* r = robotAt(0, 10, 20);
  gA5Blowers[0] = &blower;
  triggerA5(A5_LEVER_X, A5_LEVER_Y, 0);
  gA5Blowers[0] = nullptr;
  EXPECT_EQ(blower.targetSpeed, -2);
  float expect = cellCentre(20);
  for (int speed : {-1, -2, -2}) {
    blower.UpdatePos();
    EXPECT_EQ(blower.speed, speed);
    expect += static_cast<float>(speed) * -8.0f * (1.0f / -2.0f);
    EXPECT_FLOAT_EQ(r->pos[1], expect);
  }
}

TEST_F(MachineLevelsTest, StripsAreClippedToTheMap) {
  // Fans whose strips reach past every edge of the map and of the grids: nothing outside is read.
  const int fans[][2] = {{-1, 5}, {31, 30}, {127, 140}, {126, -30}, {0, 0}};
  Robot* r = robotAt(0, 15, 10);  // in no fan's strip
  for (const auto& f : fans) {
    Blower blower(-1, f[0], f[1], false);
    blower.targetSpeed = 4;
    for (int i = 0; i < 6; ++i) blower.UpdatePos();
  }
  EXPECT_FLOAT_EQ(r->pos[1], cellCentre(10));
  // A robot at the map's edge is blown no further than the last cell inside it.
  setMapSize(16, 16);
  Robot* edge = robotAt(1, 3, 0 + 1);
  Blower blower(-1, 3, 10, false);  // strip A rows -10..9
  blower.targetSpeed = 4;
  for (int i = 0; i < 200; ++i) blower.UpdatePos();
  EXPECT_EQ(edge->legs->cell.y, 0);
  EXPECT_GE(edge->pos[1], 0.0f);
}

TEST_F(MachineLevelsTest, ARobotBlownAgainstABlockedCellStaysButLosesItsRoute) {
  Battlefield[0][19][10].flags |= CELL_BLOCKED;
  Robot* r = robotAt(0, 10, 20);
  r->legs->cur_route = 3;  // as if it followed a route
  Blower blower(-1, 10, 25, false);
  blower.targetSpeed = 4;
  for (int i = 0; i < 60; ++i) blower.UpdatePos();
  EXPECT_EQ(r->legs->cell.y, 20);
  EXPECT_EQ(r->legs->cur_route, -1);
  // It got as far as its own cell goes, and no further.
  EXPECT_GE(r->pos[1], 4000.0f);
}

// A robot pushed into an enemy's shoot range joins that enemy's list at once, by either kind of push:
// the push re-files it in the robot index, which the list asks.
TEST_F(MachineLevelsTest, APushedRobotEntersTheEnemyListsOfTheRobotsItIsPushedNear) {
  gHeadDefs[0]->ShootRange = 700.0f;  // the catalogue is read afresh for every test
  struct Case {
    const char* what;
    PushRules rules;
  } cases[] = {{"a fan", PushRules{}}, {"the wind", PushRules{false, true, false, 0.0f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Robot* shooter = robotAt(1, 8, 10);
    shooter->pos[0] = 1700.0f;
    robotIndexMoved(shooter);
    Robot* pushed = robotAt(0, 20, 10);
    pushed->pos[0] = 4100.0f;
    robotIndexMoved(pushed);
    shooter->UpdateEnemyList();
    ASSERT_EQ(shooter->enemy_count, 0);
    // In steps of less than a cell, as the machines push: 4100 to 2050.
    for (int i = 0; i < 41; ++i) ASSERT_TRUE(pushRobot(pushed, -50.0f, 0.0f, c.rules)) << "step " << i;
    ASSERT_FLOAT_EQ(pushed->pos[0], 2050.0f);
    EXPECT_EQ(robotIndexMisfiled(), nullptr);
    shooter->UpdateEnemyList();
    ASSERT_EQ(shooter->enemy_count, 1);
    EXPECT_EQ(shooter->enemies[0].robot, pushed);
    shooter->to_be_removed = pushed->to_be_removed = 1;
    removeDeadRobots();
  }
}

TEST_F(MachineLevelsTest, TheFirstOfTwoNeighboursMovesOnlyIfTheSecondIsNotTooNear) {
  // Strip B (rows 28..) blows south: the northern robot is swept first and moves towards the other.
  Robot* first = robotAt(0, 10, 28);
  Robot* second = robotAt(0, 10, 29);
  Blower blower(-1, 10, 25, false);
  blower.targetSpeed = 4;
  blower.speed = 3;  // the next frame runs at full speed: 6 units south
  robot_radius = 198.0f;
  blower.UpdatePos();
  // 194 units from the second: too near. The second, 206 units from the first, moves.
  EXPECT_FLOAT_EQ(first->pos[1], cellCentre(28));
  EXPECT_FLOAT_EQ(second->pos[1], cellCentre(29) + 6.0f);
  robot_radius = 120.0f;
  blower.UpdatePos();
  EXPECT_FLOAT_EQ(first->pos[1], cellCentre(28) + 6.0f);
  EXPECT_FLOAT_EQ(second->pos[1], cellCentre(29) + 12.0f);
}

TEST_F(MachineLevelsTest, ANegativeRobotRadiusKeepsNoNeighbourAway) {
  // No distance is below a negative radius, so the first robot moves right up to the second.
  Robot* first = robotAt(0, 10, 28);
  Robot* second = robotAt(0, 10, 29);
  Blower blower(-1, 10, 25, false);
  blower.targetSpeed = 4;
  blower.speed = 3;
  robot_radius = -300.0f;
  blower.UpdatePos();
  EXPECT_FLOAT_EQ(first->pos[1], cellCentre(28) + 6.0f);
  EXPECT_FLOAT_EQ(second->pos[1], cellCentre(29) + 6.0f);
}

TEST_F(MachineLevelsTest, LeverGlowRisesWhileTheFansRunUpAndFallsWhenReleased) {
  addLevelSwitch(std::make_unique<LevelSwitch>(A5_LEVER_X, A5_LEVER_Y, 0));
  LevelSwitch* lever = levelSwitches().back();
  auto* blower = new Blower(-1, 10, 25, true);
  gA5Blowers[0] = blower;
  // Stepped on and off again the next frame: one unit up, one back; the glow rises once and falls back.
  triggerA5(A5_LEVER_X, A5_LEVER_Y, 0);
  EXPECT_EQ(blower->targetSpeed, 4);
  blower->UpdatePos();
  EXPECT_EQ(blower->speed, 1);
  EXPECT_EQ(lever->phase, 4);
  triggerA5(A5_LEVER_X, A5_LEVER_Y, 1);
  blower->UpdatePos();
  EXPECT_EQ(blower->speed, 0);
  EXPECT_EQ(lever->phase, 0);
  // Another cell does nothing.
  triggerA5(A5_LEVER_X + 1, A5_LEVER_Y, 0);
  EXPECT_EQ(blower->targetSpeed, 0);
  // A huge step is one full swing per frame, a negative one no change.
  switch_glow_add_speed = 1 << 30;
  triggerA5(A5_LEVER_X, A5_LEVER_Y, 0);
  blower->UpdatePos();
  EXPECT_EQ(lever->phase, GLOW_FULL);
  switch_glow_add_speed = -3;
  triggerA5(A5_LEVER_X, A5_LEVER_Y, 1);
  blower->UpdatePos();
  EXPECT_EQ(lever->phase, GLOW_FULL);
  // The lever goes with its blower.
  delete blower;
  EXPECT_TRUE(levelSwitches().empty());
  EXPECT_EQ(gA5Blowers[0], nullptr);
}

TEST_F(MachineLevelsTest, ABlowerOutlivingItsLeverLeavesTheSwitchListAlone) {
  addLevelSwitch(std::make_unique<LevelSwitch>(A5_LEVER_X, A5_LEVER_Y, 0));
  auto* blower = new Blower(-1, 10, 25, true);
  blower->targetSpeed = 4;
  clearSwitchObjects();  // the level's switches went first
  blower->UpdatePos();
  addLevelSwitch(std::make_unique<LevelSwitch>(3, 3, 0));  // another level's switch
  delete blower;
  EXPECT_EQ(levelSwitches().size(), 1u);
}

// The fans turn by themselves all level; while its blower runs, a fan takes one frame more each frame.
TEST_F(MachineLevelsTest, FansTurnByThemselvesAndFasterWhileTheirBlowersRun) {
  setMapSize(44, 42);
  aitest::NamedObstacles fans("19ani", ANIM_KIND_SWITCHED, {{5, 29}, {13, 29}, {22, 27}, {36, 27}});
  setupA5();
  for (int i = 0; i < A5_BLOWERS; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(gA5Blowers[i], nullptr);
    EXPECT_EQ(fans[static_cast<size_t>(i)].paused, 0);
    EXPECT_EQ(fans[static_cast<size_t>(i)].animationFlag, 1);
  }
  AnimatedObstacle& fan = fans[0];
  auto frame = [&] {
    fan.Tick();
    for (Blower* b : gA5Blowers) b->UpdatePos();
  };
  // Blowers off: the fan's own step only.
  for (int expected : {1, 2, 3}) {
    frame();
    EXPECT_EQ(fan.animFrame, expected);
  }
  // Lever down: from the first frame of the ramp on, two frames a frame.
  triggerA5(A5_LEVER_X, A5_LEVER_Y, 0);
  for (int expected : {5, 7, 9, 11, 13}) {
    frame();
    EXPECT_EQ(fan.animFrame, expected);
  }
  // Released: the blowers ramp down over four frames, still adding theirs while they turn.
  triggerA5(A5_LEVER_X, A5_LEVER_Y, 1);
  for (int expected : {15, 17, 19, 20, 21}) {
    frame();
    EXPECT_EQ(fan.animFrame, expected);
  }
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
}

// A full speed set to 0 while the blowers run (at the console) stops the wind, not the turning: a blower
// whose speed is not 0 still adds its frame to the fan.
TEST_F(MachineLevelsTest, AFullSpeedOfZeroStopsTheWindButNotTheFans) {
  setMapSize(44, 42);
  aitest::NamedObstacles fans("19ani", ANIM_KIND_SWITCHED, {{5, 29}, {13, 29}, {22, 27}, {36, 27}});
  setupA5();
  ASSERT_NE(gA5Blowers[0], nullptr);
  Robot* r = robotAt(0, 5, 20);
  AnimatedObstacle& fan = fans[0];
  triggerA5(A5_LEVER_X, A5_LEVER_Y, 0);
  for (Blower* b : gA5Blowers) b->UpdatePos();
  for (Blower* b : gA5Blowers) b->UpdatePos();
  ASSERT_EQ(gA5Blowers[0]->speed, 2);
  ASSERT_EQ(fan.animFrame, 2);
  const float y = r->pos[1];
  blower_max_speed = 0;
  for (int expected : {3, 4, 5}) {
    for (Blower* b : gA5Blowers) b->UpdatePos();
    EXPECT_EQ(fan.animFrame, expected);
  }
  EXPECT_EQ(gA5Blowers[0]->speed, 4) << "the stale target is still reached";
  EXPECT_FLOAT_EQ(r->pos[1], y);
  markAllFreeObjectsDeleted();
  deleteFreeObjects();
}

TEST_F(MachineLevelsTest, SetUpWithoutFansLogsTheLevelBrokenAndStillPlacesTheOpponent) {
  setMapSize(44, 42);
  enable_rain = 0;
  setupA5();
  for (Blower* b : gA5Blowers) EXPECT_EQ(b, nullptr);
  EXPECT_TRUE(levelSwitches().empty());
  int placed = 0;
  for (Robot* r = gRobots; r; r = r->next)
    if (r->owner == 1) ++placed;
  EXPECT_EQ(placed, 6);
  EXPECT_EQ(enable_rain, 1);
  // The rain is the level's value, never the file's.
  restoreLevelAdjustables();
  EXPECT_EQ(enable_rain, 0);
  EXPECT_EQ(gMainBases[1].lives, 1);
  const std::string log = debugLogText();
  EXPECT_NE(log.find("is broken: no obstacle 19ani near 5,29; its level object is left out\n"), std::string::npos) << log;
  EXPECT_NE(log.find("is broken: no obstacle 19ani near 36,27"), std::string::npos) << log;
  // The lever does nothing without blowers.
  triggerA5(A5_LEVER_X, A5_LEVER_Y, 0);
}

// Obstacles deleted from the lower slots leave the count below the slots still in use: the search looks
// at every slot, and the nearest of the name wins wherever it lies.
TEST_F(MachineLevelsTest, NamedObstacleSearchLooksAtEverySlotWhateverTheCount) {
  setMapSize(44, 42);
  const int32_t saved = gObstacleCount;
  ASSERT_EQ(gObstacles[0], nullptr);
  gObstacles[0] = reinterpret_cast<Obstacle*>(1);  // keeps the fans out of slot 0 while they are made
  aitest::NamedObstacles fans("19ani", ANIM_KIND_SWITCHED, {{30, 30}, {6, 28}});
  gObstacles[0] = nullptr;
  ASSERT_GE(fans.slots[1], 2);
  gObstacleCount = 1;  // slot 0 was freed: two in use, the count says one
  EXPECT_EQ(findNamedObstacle("19ani", 5, 29), fans.slots[1]);
  EXPECT_EQ(findNamedObstacle("19ani", 31, 31), fans.slots[0]);
  // A still obstacle of the name, nearer than either, is no fan: the scripts would write animation
  // fields it does not have.
  Obstacle* still = new Obstacle();
  still->def = &fans.def;
  still->cellX = 5;
  still->cellY = 30;
  gObstacles[0] = still;
  EXPECT_EQ(findNamedObstacle("19ani", 5, 30), fans.slots[1]);
  gObstacles[0] = nullptr;
  delete still;
  gObstacleCount = saved;
}

TEST_F(MachineLevelsTest, ThinkGivesTheOpponentsNewRobotsTheirBoostOnce) {
  Robot* a = robotAt(1, 5, 5);
  Robot* b = robotAt(2, 7, 5);
  thinkA5(1);
  thinkA5(2);
  EXPECT_EQ(a->boostered, 1);
  EXPECT_EQ(a->ai_data->phase, 0);
  EXPECT_EQ(b->boostered, 0);
  EXPECT_EQ(b->ai_data->phase, -1);
  a->boostered = 0;
  thinkA5(1);
  EXPECT_EQ(a->boostered, 0);
}
TEST_F(MachineLevelsTest, WindMarksItsCellsAndCarriesARobotUntilItLeavesTheZone) {
  const float saved = b5_wind_speed;
  b5_wind_speed = 0.0f;
  WindZone zone(13, 18, 14, 23, 1.0f, 0.0f);
  EXPECT_NE(Battlefield[0][18][13].flags & CELL_WIND, 0u);
  EXPECT_NE(Battlefield[0][23][14].flags & CELL_WIND, 0u);
  EXPECT_EQ(Battlefield[0][18][15].flags & CELL_WIND, 0u);
  Robot* r = robotAt(1, 13, 20);
  r->legs->shown_count = 7;
  zone.UpdatePos();
  EXPECT_FLOAT_EQ(r->pos[0], cellCentre(13));  // no wind speed, no push
  // The zone still took the robot off the map and showed it again where it stands.
  EXPECT_EQ(r->legs->shown_count, 0);
  EXPECT_EQ(r->legs->shown, 1);
  EXPECT_EQ(r->legs->cell.x, 13);
  EXPECT_EQ(r->legs->cell.y, 20);
  EXPECT_EQ(RobotMap[0][20][13], r);
  b5_wind_speed = 2.0f;
  int frames = 0;
  while (r->legs->cell.x <= 14 && frames < 1000) {
    zone.UpdatePos();
    ++frames;
  }
  // From the middle of column 13 to column 15 at two units a frame; the frame it enters column 14 it is
  // swept again there, so one frame less than 300 units take.
  EXPECT_EQ(frames, 149);
  EXPECT_EQ(r->legs->cell.x, 15);
  const float out = r->pos[0];
  zone.UpdatePos();
  EXPECT_FLOAT_EQ(r->pos[0], out);
  b5_wind_speed = saved;
}

TEST_F(MachineLevelsTest, WindMovesRobotsOnlyIntoFreeCellsInsideTheMap) {
  const float saved = b5_wind_speed;
  b5_wind_speed = 30.0f;
  // Against a blocked cell, another robot, and the map's edge: each stays in its own cell.
  Battlefield[0][5][4].flags |= CELL_BLOCKED;
  Robot* blocked = robotAt(1, 3, 5);
  Robot* crowded = robotAt(1, 3, 8);
  robotAt(2, 4, 8);
  Robot* edge = robotAt(1, 31, 12);
  WindZone east(3, 5, 3, 8, 1.0f, 0.0f);
  WindZone eastEdge(31, 12, 31, 12, 1.0f, 0.0f);
  for (int i = 0; i < 20; ++i) {
    east.UpdatePos();
    eastEdge.UpdatePos();
  }
  EXPECT_EQ(blocked->legs->cell.x, 3);
  EXPECT_EQ(crowded->legs->cell.x, 3);
  EXPECT_EQ(edge->legs->cell.x, 31);
  EXPECT_LT(edge->pos[0], 32 * 200.0f);
  Robot* west = robotAt(1, 0, 20);
  WindZone westward(0, 20, 3, 20, -1.0f, 0.0f);
  for (int i = 0; i < 20; ++i) westward.UpdatePos();
  EXPECT_GE(west->pos[0], 0.0f);
  // Zones reaching past the grids read nothing outside them.
  WindZone outside(-5, 120, 140, 200, 0.0f, 1.0f);
  outside.UpdatePos();
  b5_wind_speed = saved;
}

TEST_F(MachineLevelsTest, SideBFifthLevelPostsGoByHeadAndProducer) {
  gdata.side = 1;
  gdata.level = 4;
  for (MainBase& b : gMainBases) b.state = BASE_ACTIVE;
  // The newest robot comes first in the list, so the robots are made in the reverse of the pass's order.
  Robot* other = built(0, 24, 5, 0, 0);    // no post fits head Desc 100
  Robot* forward = built(0, 22, 5, 1, 0);  // the next free post for head Desc 101: 5000 (2000-4000 are player 2's)
  Robot* patrol = built(0, 20, 5, 1, 0);   // head Desc 101 from player 0: post 1000
  Robot* home = built(0, 2, 4, 5, 0);      // head Desc 105: the first home post
  thinkB5(0);
  EXPECT_EQ(home->ai_data->phase, 10000);
  EXPECT_EQ(patrol->ai_data->phase, 1000);
  EXPECT_EQ(forward->ai_data->phase, 5000);
  EXPECT_EQ(other->ai_data->phase, -1);
  // Player 0 still lacks the three gate guards and two home guards: it asks for a home guard first.
  EXPECT_TRUE(gProductionRequest.pending[0]);
  EXPECT_EQ(gProductionRequest.head[0], 5);
  // A robot of player 0 that player 2 built takes the long patrols.
  Robot* passed = built(0, 30, 30, 1, 2);
  thinkB5(0);
  EXPECT_EQ(passed->ai_data->phase, 2000);
}

TEST_F(MachineLevelsTest, SideBFifthLevelGateGuardsCounterAttackWithNoIntruders) {
  gdata.side = 1;
  gdata.level = 4;
  for (MainBase& b : gMainBases) b.state = BASE_ACTIVE;
  Robot* guard = built(0, 5, 3, 1, 0);
  guard->ai_data->phase = 7001;
  thinkB5(0);
  EXPECT_EQ(guard->ai_data->phase, 20000);
  EXPECT_EQ(guard->behavior, BEH_DEFEND);
  // With the human player's main base gone, every robot hunts and nothing else happens.
  gMainBases[human_player_nr].state = 0;
  guard->ai_data->phase = 7001;
  cancelRequest(0);
  thinkB5(0);
  EXPECT_EQ(guard->ai_data->phase, 7001);
  EXPECT_FALSE(gProductionRequest.pending[0]);
}
TEST_F(MachineLevelsTest, SideBNinthLevelSwitchReversesTheRamAtEveryPressAndRelease) {
  gdata.side = 1;
  gdata.level = 8;
  initTaranTracks();
  addStraightTrack(0, 9, 0);
  addStraightTrack(4, 9, 0);
  linkTaranTracks();
  setupB9();
  Taran* t = b9Taran();
  ASSERT_NE(t, nullptr);
  EXPECT_FLOAT_EQ(t->speed, 0.005f);
  const float forward = t->direction;
  triggerB9(B9_SWITCH_X, B9_SWITCH_Y, 0);
  EXPECT_FLOAT_EQ(t->direction, -forward);
  ASSERT_EQ(levelSwitches().size(), 1u);
  EXPECT_EQ(levelSwitches()[0]->phase, GLOW_FULL);
  // Off again: the ram runs on the way it ran before.
  triggerB9(B9_SWITCH_X, B9_SWITCH_Y, 1);
  EXPECT_FLOAT_EQ(t->direction, forward);
  EXPECT_EQ(levelSwitches()[0]->phase, 0);
  triggerB9(B9_SWITCH_X + 1, B9_SWITCH_Y, 0);
  EXPECT_FLOAT_EQ(t->direction, forward);
  EXPECT_EQ(Battlefield[0][12][30].flags & CELL_BOOSTER, 0x180u);
  // Once the ram is gone the switch still works and touches nothing that was freed.
  t->deleteCountdown = 1;
  deleteFreeObjects();
  EXPECT_EQ(b9Taran(), nullptr);
  triggerB9(B9_SWITCH_X, B9_SWITCH_Y, 0);
  ASSERT_EQ(levelSwitches().size(), 1u);
  EXPECT_EQ(levelSwitches()[0]->phase, GLOW_FULL);
}

TEST_F(MachineLevelsTest, SideBNinthLevelWithoutRailsHasNoRam) {
  gdata.side = 1;
  gdata.level = 8;
  // A level before laid rails; this map lays none.
  addStraightTrack(0, 9, 0);
  linkTaranTracks();
  initTaranTracks();
  linkTaranTracks();
  setupB9();
  EXPECT_EQ(b9Taran(), nullptr);
  triggerB9(B9_SWITCH_X, B9_SWITCH_Y, 0);
  triggerB9(B9_SWITCH_X, B9_SWITCH_Y, 1);
}

TEST_F(MachineLevelsTest, SideBNinthLevelFillsNinePostsThenGathersAndStorms) {
  gdata.side = 1;
  gdata.level = 8;
  for (MainBase& b : gMainBases) b.state = BASE_ACTIVE;
  gMainBases[human_player_nr].cellX = 26;
  gMainBases[human_player_nr].cellY = 22;
  std::vector<Robot*> robots;
  for (int i = 0; i < 12; ++i) robotAt(0, 2 + 2 * (i % 6), 20 + i / 6);
  for (Robot* r = gRobots; r; r = r->next) robots.push_back(r);  // in the pass's order
  thinkB9(0);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(robots[static_cast<size_t>(k)]->ai_data->phase, 100 + 10 * k);
  for (int k = 9; k < 12; ++k) EXPECT_EQ(robots[static_cast<size_t>(k)]->ai_data->phase, 1000);
  // Three waiting: the next call sends them in.
  for (int k = 9; k < 12; ++k) robots[static_cast<size_t>(k)]->ai_data->phase = 1001;
  thinkB9(0);
  for (int k = 9; k < 12; ++k) EXPECT_EQ(robots[static_cast<size_t>(k)]->ai_data->phase, 1002);
  thinkB9(0);
  EXPECT_EQ(robots[9]->behavior, BEH_FIND_AND_SHOOT_GROUND) << kBehaviorNames[robots[9]->behavior];
  // A post that falls empty goes to the next new robot, not to one already gathering.
  robots[4]->ai_data->phase = 5000;
  Robot* fresh = robotAt(0, 20, 25);
  thinkB9(0);
  EXPECT_EQ(fresh->ai_data->phase, 140);
  EXPECT_EQ(robots[10]->ai_data->phase, 1002);
}

// An assaulting robot that finds no enemy shells the human player's base while its order still names a
// robot, also one removed since it was given (killed by a shot of the frame's object pass): the order is
// what counts, as on side B level 10, not whether its robot is still there.
TEST_F(MachineLevelsTest, SideBNinthLevelAssaultShellsTheBaseWhileItsOrderNamesARobot) {
  const int savedHuman = human_player_nr;
  human_player_nr = 1;
  gdata.side = 1;
  gdata.level = 8;
  for (MainBase& b : gMainBases) b.state = BASE_ACTIVE;
  gMainBases[1].cellX = 26;
  gMainBases[1].cellY = 22;
  const struct {
    const char* what;
    bool ordered;
    int behaviour;
  } cases[] = {{"target removed", true, BEH_FIND_AND_SHOOT_GROUND}, {"no target", false, BEH_SEEK_AND_DESTROY}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Robot* r = robotAt(0, 4, 20);
    Robot* gone = robotAt(1, 30, 5);
    r->ai_data->phase = 1002;
    r->behavior = BEH_SEEK_AND_DESTROY;
    r->target_id = c.ordered ? gone->id : 0;
    gone->to_be_removed = 1;
    removeDeadRobots();
    ASSERT_EQ(r->Target(), nullptr);
    thinkB9(0);
    EXPECT_EQ(r->behavior, c.behaviour) << kBehaviorNames[r->behavior];
    r->to_be_removed = 1;
    removeDeadRobots();
  }
  human_player_nr = savedHuman;
}

TEST_F(MachineLevelsTest, SideBNinthLevelRequestsNeverCarryTheThirdLegs) {
  gdata.side = 1;
  gdata.level = 8;
  int heads[3] = {};
  for (int i = 0; i < 300; ++i) {
    cancelRequest(0);
    thinkB9(0);
    ASSERT_TRUE(gProductionRequest.pending[0]);
    EXPECT_NE(gProductionRequest.legs[0], 2);
    ASSERT_GE(gProductionRequest.head[0], 0);
    ASSERT_LT(gProductionRequest.head[0], 3);
    ++heads[gProductionRequest.head[0]];
  }
  for (int h : heads) EXPECT_GT(h, 60);
}
class SideAThirteenthLevelTest : public MachineLevelsTest {
 protected:
  void SetUp() override {
    MachineLevelsTest::SetUp();
    savedMin_ = a13_taran_min_speed;
    savedMax13_ = a13_taran_max_speed;
    a13_taran_min_speed = 0.002f;
    a13_taran_max_speed = 0.012f;
    setMapSize(38, 48);
    gdata.side = 0;
    gdata.level = 12;
    for (MainBase& b : gMainBases) b.state = BASE_ACTIVE;
    ASSERT_NE(gHeadDefs[13], nullptr);
    ASSERT_NE(gLegsDefs[11], nullptr);
  }
  void TearDown() override {
    a13_taran_min_speed = savedMin_;
    a13_taran_max_speed = savedMax13_;
    MachineLevelsTest::TearDown();
  }
  // The level's four railways, one ram each.
  static void layRails() {
    initTaranTracks();
    for (int y : {16, 20}) {
      addStraightTrack(16, y, 1);
      addStraightTrack(34, y, 1);
    }
    for (int x : {22, 26}) {
      addStraightTrack(x, 9, 0);
      addStraightTrack(x, 27, 0);
    }
    linkTaranTracks();
  }
  float savedMin_ = 0, savedMax13_ = 0;
};

TEST_F(SideAThirteenthLevelTest, RamSpeedGrowsByAFifthOfTheSpanWithEachSwitchHeld) {
  layRails();
  setupA13();
  for (int n = 0; n < A13_RAMS; ++n) ASSERT_NE(a13Taran(n), nullptr) << n;
  const int cells[4][2] = {{26, 14}, {26, 24}, {21, 19}, {31, 19}};
  const float expected[] = {0.002f, 0.004f, 0.006f, 0.008f, 0.010f};
  for (int held = 0; held <= 4; ++held) {
    if (held > 0) triggerA13(cells[held - 1][0], cells[held - 1][1], 0);
    triggerA13(20, 20, 0);  // no switch there: changes nothing
    thinkA13(1);
    for (int n = 0; n < A13_RAMS; ++n) EXPECT_NEAR(a13Taran(n)->speed, expected[held], 1e-6f) << held;
  }
  // All four held: four fifths of the way, never the most speed itself.
  EXPECT_LT(a13Taran(0)->speed, a13_taran_max_speed);
  ASSERT_EQ(levelSwitches().size(), 4u);
  EXPECT_EQ(levelSwitches()[2]->phase, GLOW_FULL);
  triggerA13(cells[2][0], cells[2][1], 1);
  EXPECT_EQ(levelSwitches()[2]->phase, 0);
  thinkA13(1);
  EXPECT_NEAR(a13Taran(3)->speed, 0.008f, 1e-6f);
  // With the human player's base gone the rams keep their speed and nothing is produced.
  gMainBases[human_player_nr].state = 0;
  triggerA13(cells[2][0], cells[2][1], 0);
  cancelRequest(1);
  thinkA13(1);
  EXPECT_NEAR(a13Taran(3)->speed, 0.008f, 1e-6f);
  EXPECT_FALSE(gProductionRequest.pending[1]);
}

TEST_F(SideAThirteenthLevelTest, WithoutRailsThereAreNoRamsAndTheSwitchesStillWork) {
  setupA13();
  for (int n = 0; n < A13_RAMS; ++n) EXPECT_EQ(a13Taran(n), nullptr);
  triggerA13(26, 14, 0);
  thinkA13(1);
  EXPECT_EQ(gA13SwitchOn[0], 1);
}

// A raider at the end of its route that sees an enemy is only made idle: its behaviour timer, its route
// and the logic's generator stay as they were, on every call.
TEST_F(SideAThirteenthLevelTest, ARaiderThatSeesAnEnemyBecomesIdleWithoutStopping) {
  setupA13();
  Robot* raider = placeRobot(1, 10, 30, 8, 9, -1);
  ASSERT_NE(raider, nullptr);
  Robot* enemy = robotAt(0, 12, 30);
  raider->ai_data->phase = 1050;
  aiOrderMove(raider, 10, 20);
  ASSERT_GE(raider->legs->cur_route, 0);
  const auto route = raider->legs->cur_route;
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call);
    raider->behavior = call == 0 ? BEH_SEEK_AND_DESTROY : BEH_IDLE;
    raider->behavior_timer = 7;
    raider->enemy_count = 0;
    raider->enemies[raider->enemy_count++] = EnemyListEntry{enemy, 0, 400.0f, 1};
    const uint32_t rand = gLogicRandState;
    cancelRequest(1);
    thinkA13(1);
    EXPECT_EQ(raider->behavior, BEH_IDLE);
    EXPECT_EQ(raider->behavior_timer, 7);
    EXPECT_EQ(raider->legs->cur_route, route);
    EXPECT_EQ(gLogicRandState, rand);
  }
}

TEST_F(SideAThirteenthLevelTest, HolderRequestsComeFiftyCallsApartAndPatrolsGoFirst) {
  setupA13();
  // No patrols and no holders: the patrol request is made; the holder step neither asks nor waits.
  thinkA13(1);
  ASSERT_TRUE(gProductionRequest.pending[1]);
  EXPECT_EQ(gProductionRequest.head[1], 13);
  for (int i = 0; i < 4; ++i) placeRobot(1, 2 + i, 40, 13, 8, 0);
  cancelRequest(1);
  thinkA13(1);
  ASSERT_TRUE(gProductionRequest.pending[1]);
  EXPECT_EQ(gProductionRequest.head[1], 10);
  int calls = 0;
  do {
    cancelRequest(1);
    thinkA13(1);
    ++calls;
  } while (!gProductionRequest.pending[1] && calls < 200);
  EXPECT_EQ(calls, 51);
  EXPECT_EQ(gProductionRequest.head[1], 10);
}

TEST_F(SideAThirteenthLevelTest, AFifthHolderWaitsWhereItStands) {
  setupA13();
  std::vector<Robot*> holders;
  for (int i = 0; i < 5; ++i) placeRobot(1, 2 + 2 * i, 40, 10, 11, 3);
  for (Robot* r = gRobots; r; r = r->next) holders.push_back(r);
  thinkA13(1);
  for (Robot* r : holders) {
    EXPECT_EQ(r->ai_data->phase, 0);
    EXPECT_EQ(r->boostered, 1);
    EXPECT_EQ(r->shield, 1);
  }
  thinkA13(1);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(holders[static_cast<size_t>(k)]->ai_data->phase, 10 * (k + 1));
  EXPECT_EQ(holders[4]->ai_data->phase, 0);
  // A holder placed on a switch takes that switch at once.
  Robot* onSwitch = placeRobot(1, 31, 19, 10, 11, 3);
  thinkA13(1);
  EXPECT_EQ(onSwitch->ai_data->phase, 40);
}
TEST_F(MachineLevelsTest, SideBSixthLevelAmbushersWaitForTheOldestHumanRobotOnTheirCell) {
  setMapSize(46, 46);
  gdata.side = 1;
  gdata.level = 5;
  for (MainBase& b : gMainBases) b.state = BASE_ACTIVE;
  const int32_t savedHuman = human_player_nr;
  human_player_nr = 1;  // side B: the human player is player 1
  setupB6();
  std::vector<Robot*> ambushers;
  for (Robot* r = gRobots; r; r = r->next)
    if (r->owner == 0 && r->ai_data->phase == 700) ambushers.push_back(r);
  ASSERT_EQ(ambushers.size(), 4u);
  EXPECT_EQ(gMainBases[0].lives, 1);
  EXPECT_EQ(Battlefield[0][15][11].flags & CELL_BOOSTER, 0x180u);
  const int h = human_player_nr;
  Robot* oldest = robotAt(h, 20, 12);
  Robot* younger = robotAt(h, 21, 10);
  thinkB6(0);
  thinkB6(0);
  for (Robot* r : ambushers) EXPECT_EQ(r->ai_data->phase, 701);
  // Another human robot on the cell springs nothing: only the oldest counts.
  younger->legs->Hide();
  younger->pos[0] = 20 * 200 + 100;
  younger->legs->Show();
  thinkB6(0);
  for (Robot* r : ambushers) EXPECT_EQ(r->ai_data->phase, 701);
  oldest->legs->Hide();
  younger->legs->Hide();
  std::swap(oldest->pos, younger->pos);
  oldest->legs->Show();
  younger->legs->Show();
  thinkB6(0);
  for (Robot* r : ambushers) EXPECT_EQ(r->ai_data->phase, 702);
  thinkB6(0);
  for (Robot* r : ambushers) EXPECT_EQ(r->Target(), oldest);
  human_player_nr = savedHuman;
}

TEST_F(MachineLevelsTest, SideBSixthLevelBuildsGuardsUpToFourWithTheUnpostedCounting) {
  gdata.side = 1;
  gdata.level = 5;
  for (MainBase& b : gMainBases) b.state = BASE_ACTIVE;
  // Five new guards: four take the ranges, the fifth stays unposted and still counts.
  for (int i = 0; i < 5; ++i) robotAt(0, 2 + i, 20, 1, 0, 0);
  thinkB6(0);
  int posted = 0, waiting = 0;
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner != 0) continue;
    if (r->ai_data->phase == -1) ++waiting;
    else ++posted;
  }
  EXPECT_EQ(posted, 4);
  EXPECT_EQ(waiting, 1);
  cancelRequest(0);
  thinkB6(0);
  EXPECT_FALSE(gProductionRequest.pending[0]);
}
}  // namespace

}  // namespace machine_levels_test
