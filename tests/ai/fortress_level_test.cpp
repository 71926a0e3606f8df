// The fortress level of side B: gates that crush what stands in them as they close, switches whose glow
// works the gates, the gate row's rippling opening, the blowers that push only into free cells, the
// roles the opponent's robots take from their cells, and the rules that win and lose the level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/computer_player.h"
#include "ai/level_objects.h"
#include "ai/levels/ai_b12.h"
#include "ai/levels/ai_b5.h"
#include "ai/levels/level_hooks.h"
#include "battlefield/main_bases.h"
#include "battlefield/obstacle_hooks.h"
#include "battlefield/switches.h"
#include "battlefield/taran.h"
#include "logic/logic_loop.h"
#include "logic/world_hooks.h"
#include "robots/legs.h"
#include "robots/player.h"
#include "tests/ai/level_world_fixture.h"
#include "tests/ai/named_obstacles.h"

namespace {
class FortressLevelTest : public aitest::LevelWorldTest {
 protected:
  void SetUp() override {
    LevelWorldTest::SetUp();
    openDebugLogs();
    saved_ = {switch_glow_raise_speed, b12_initial_timeout, b12_timeout_increase, b12_initial_ret_timeout,
              b12_back_initial_timeout, b12_back_timeout_increase, b12_back_initial_ret_timeout};
    savedBlow_[0] = b12_blow_speed1, savedBlow_[1] = b12_blow_speed2;
    switch_glow_raise_speed = 4;
    b12_initial_timeout = 10, b12_timeout_increase = 8, b12_initial_ret_timeout = 300;
    b12_back_initial_timeout = 5, b12_back_timeout_increase = 3, b12_back_initial_ret_timeout = 200;
    b12_blow_speed1 = 4.0f, b12_blow_speed2 = 3.0f;
    setMapSize(48, 44);
    gdata.side = 1;
    gdata.level = 11;
    win_the_game = 0;
    savedHuman_ = human_player_nr;
    human_player_nr = 1;  // side B
  }
  void TearDown() override {
    win_the_game = 0;
    human_player_nr = savedHuman_;
    clearSwitchObjects();
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
    switch_glow_raise_speed = saved_[0], b12_initial_timeout = saved_[1], b12_timeout_increase = saved_[2];
    b12_initial_ret_timeout = saved_[3], b12_back_initial_timeout = saved_[4], b12_back_timeout_increase = saved_[5];
    b12_back_initial_ret_timeout = saved_[6];
    b12_blow_speed1 = savedBlow_[0], b12_blow_speed2 = savedBlow_[1];
    LevelWorldTest::TearDown();
  }
  std::string debugLogText() {
    closeDebugLogsForTests();
    const std::string text = dir_->read("DEBUG.LOG");
    openDebugLogs();
    return text;
  }
  // A frame of the fortress: its gates step, then the frame hook runs.
  static void frame() {
    updateFreeObjects();
    frameB12();
  }
  static bool blocked(int x, int y) { return (Battlefield[0][y][x].flags & CELL_BLOCKED) != 0; }
  static void press(int n) { triggerB12(kB12SwitchCells[n][0], kB12SwitchCells[n][1], 0); }
  static void release(int n) { triggerB12(kB12SwitchCells[n][0], kB12SwitchCells[n][1], 1); }
  std::vector<int32_t> saved_;
  float savedBlow_[2] = {};
  int32_t savedHuman_ = 0;
};

TEST_F(FortressLevelTest, AClosingGateCrushesTheRobotInItsCellWhenItFallsBelowHalfOpen) {
  auto* gate = new LevelGate(15, 41);
  addFreeObject(gate);
  gate->wantedLevel = B12_GATE_OPEN;
  for (int i = 0; i < 14; ++i) gate->UpdatePos();
  EXPECT_EQ(gate->level, 14);
  EXPECT_TRUE(blocked(15, 41));
  gate->UpdatePos();
  EXPECT_FALSE(blocked(15, 41));
  EXPECT_EQ(Battlefield[0][41][15].flags & CELL_PERMANENT, 0u);
  while (gate->level < B12_GATE_OPEN) gate->UpdatePos();
  Robot* r = robotAt(1, 15, 41);
  gate->wantedLevel = 0;
  gate->closeDelay = 2;
  for (int i = 0; i < 2 + 15; ++i) gate->UpdatePos();  // the delay, then down to 15: still open
  EXPECT_EQ(gate->level, 15);
  EXPECT_FALSE(r->dying);
  gate->UpdatePos();
  EXPECT_EQ(gate->level, 14);
  EXPECT_TRUE(r->dying);
  EXPECT_TRUE(blocked(15, 41));
  EXPECT_NE(Battlefield[0][41][15].flags & CELL_PERMANENT, 0u);
  // No "gateani" on this map: the gate still works its cell, and the level is logged as broken.
  EXPECT_NE(debugLogText().find("is broken: no obstacle gateani near 15,41; the gate works without it\n"), std::string::npos);
}

// The gate's obstacle is held by the gate and shows its opening: frame n for the opening n of 0..30.
TEST_F(FortressLevelTest, AGateShowsItsOpeningAsTheFrameOfItsObstacle) {
  aitest::NamedObstacles gates("gateani", ANIM_KIND_GATE, {{15, 41}});
  auto* gate = new LevelGate(15, 41);
  addFreeObject(gate);
  EXPECT_EQ(gates[0].state, GATE_FROZEN);
  gate->wantedLevel = B12_GATE_OPEN;
  for (int level = 1; level <= B12_GATE_OPEN; ++level) {
    gate->UpdatePos();
    ASSERT_EQ(gate->level, level);
    EXPECT_EQ(gates[0].animFrame, level);
  }
  gate->wantedLevel = 0;
  for (int i = 0; i < 12; ++i) gate->UpdatePos();
  EXPECT_EQ(gates[0].animFrame, B12_GATE_OPEN - 12);
}

TEST_F(FortressLevelTest, AGateHeldOpenClosesAfterItsHoldTime) {
  auto* gate = new LevelGate(3, 3);
  addFreeObject(gate);
  gate->wantedLevel = B12_GATE_OPEN;
  gate->openDelay = 5;
  gate->holdTime = 10;
  for (int i = 0; i < 5 + 30; ++i) gate->UpdatePos();
  EXPECT_EQ(gate->level, B12_GATE_OPEN);
  for (int i = 0; i < 9; ++i) gate->UpdatePos();
  EXPECT_EQ(gate->wantedLevel, B12_GATE_OPEN);
  // The hold runs out and the gate starts down in the same frame.
  gate->UpdatePos();
  EXPECT_EQ(gate->wantedLevel, 0);
  EXPECT_EQ(gate->level, B12_GATE_OPEN - 1);
}

TEST_F(FortressLevelTest, KeepGatesStayOpenWhileAnyOfTheirSwitchesGlowsAndCloseAfterTheirDelay) {
  setupB12();
  press(1);
  press(3);
  for (int i = 0; i < 50; ++i) frame();
  EXPECT_EQ(b12Gate(0)->level, B12_GATE_OPEN);
  EXPECT_EQ(b12Gate(1)->level, B12_GATE_OPEN);
  EXPECT_EQ(levelSwitches()[1]->phase, GLOW_FULL);
  release(1);
  for (int i = 0; i < 40; ++i) frame();
  EXPECT_EQ(gB12GlowNow[1], 0);
  EXPECT_EQ(b12Gate(0)->wantedLevel, B12_GATE_OPEN);
  release(3);
  // 16 frames for the glow to fall (4 a frame), then the close delay of 120 starts.
  for (int i = 0; i < 15; ++i) frame();
  EXPECT_EQ(gB12GlowNow[3], 4);
  EXPECT_EQ(b12Gate(0)->wantedLevel, B12_GATE_OPEN);
  frame();
  EXPECT_EQ(b12Gate(0)->wantedLevel, 0);
  EXPECT_EQ(b12Gate(0)->closeDelay, 120);
  for (int i = 0; i < 120; ++i) frame();
  EXPECT_EQ(b12Gate(0)->level, B12_GATE_OPEN);
  frame();
  EXPECT_EQ(b12Gate(0)->level, B12_GATE_OPEN - 1);
  // Gates of other switches never moved.
  EXPECT_EQ(b12Gate(2)->level, 0);
  EXPECT_EQ(b12Gate(18)->level, 0);
}

TEST_F(FortressLevelTest, GlowStepsAreBoundedAndNoSpeedLightsNothing) {
  setupB12();
  switch_glow_raise_speed = 1 << 30;
  press(6);
  frame();
  EXPECT_EQ(gB12GlowNow[6], GLOW_FULL);
  EXPECT_EQ(b12Gate(3)->wantedLevel, B12_GATE_OPEN);
  release(6);
  switch_glow_raise_speed = 0;
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(gB12GlowNow[6], GLOW_FULL);
  switch_glow_raise_speed = -7;
  press(18);
  frame();
  EXPECT_EQ(gB12GlowNow[18], 0);
  EXPECT_EQ(b12Gate(18)->wantedLevel, 0);
}

TEST_F(FortressLevelTest, TheGateRowRipplesOpenAndASecondPressKeepsTheRunningDelays) {
  setupB12();
  press(16);
  for (int n = 7; n <= 17; ++n) {
    EXPECT_EQ(b12Gate(n)->openDelay, 10 + 8 * (n - 7)) << n;
    EXPECT_EQ(b12Gate(n)->holdTime, 300) << n;
    EXPECT_EQ(b12Gate(n)->wantedLevel, B12_GATE_OPEN) << n;
  }
  for (int i = 0; i < 20; ++i) frame();
  release(16);
  press(16);
  EXPECT_EQ(b12Gate(7)->openDelay, 10);  // run out, so set again
  EXPECT_EQ(b12Gate(8)->openDelay, 0 + 18);
  EXPECT_EQ(b12Gate(9)->openDelay, 26 - 20);
  // From the east: gate 17 first.
  clearSwitchObjects();
  setupB12();
  press(17);
  for (int n = 17; n >= 7; --n) EXPECT_EQ(b12Gate(n)->openDelay, 5 + 3 * (17 - n)) << n;
  EXPECT_EQ(b12Gate(7)->holdTime, 200);
}

TEST_F(FortressLevelTest, TheTriggerCellWakesTheWaitingRobotsOfEveryPlayer) {
  Robot* a = robotAt(0, 4, 4);
  Robot* b = robotAt(2, 6, 4);
  Robot* c = robotAt(0, 8, 4);
  aiSetPhase(a, 4000);
  aiSetPhase(b, 5000);
  aiSetPhase(c, 4001);
  triggerB12(23, 18, 1);
  EXPECT_EQ(a->ai_data->phase, 4001);
  EXPECT_EQ(b->ai_data->phase, 5001);
  EXPECT_EQ(c->ai_data->phase, 4001);
}

TEST_F(FortressLevelTest, RobotsTakeTheirRolesFromTheirStartCells) {
  struct Case {
    int x, y, phase;
  };
  const Case cases[] = {{10, 31, 1000}, {36, 7, 2000}, {30, 7, 2000}, {36, 31, 3000}, {36, 20, 3000},
                        {20, 37, 7000}, {21, 22, 4000}, {10, 3, 9985}, {21, 8, 9985}, {16, 17, 5000},
                        {30, 20, 6000}, {5, 5, -1}};
  std::vector<Robot*> robots;
  for (const Case& c : cases) robots.push_back(robotAt(0, c.x, c.y));
  Robot* human = robotAt(1, 44, 42);
  ASSERT_NE(human, nullptr);
  const int weakMax = robots[6]->max_energy / 8;
  thinkB12(0);
  for (size_t i = 0; i < robots.size(); ++i) EXPECT_EQ(robots[i]->ai_data->phase, cases[i].phase) << i;
  EXPECT_EQ(robots[6]->max_energy, weakMax);
  EXPECT_EQ(robots[6]->energy, weakMax);
  EXPECT_EQ(robots[7]->boostered, 1);
  EXPECT_EQ(win_the_game, 0);
}

TEST_F(FortressLevelTest, TheLevelIsWonWithTheOpponentsBaseAndLostWithTheLastHumanRobot) {
  placeMainBase(0, 24, 17, 100, 0);
  placeMainBase(1, 3, 40, 100, 0);
  Robot* human = robotAt(1, 10, 10);
  frameB12();
  thinkB12(0);
  EXPECT_EQ(win_the_game, 0);
  human->to_be_removed = 1;
  thinkB12(0);
  EXPECT_EQ(win_the_game, 2);
  win_the_game = 0;
  gMainBases[0].state = 0;
  frameB12();
  EXPECT_EQ(win_the_game, 1);
  // Another level's frame leaves the verdict alone.
  win_the_game = 0;
  gdata.level = 10;
  frameB12();
  EXPECT_EQ(win_the_game, 0);
}

TEST_F(FortressLevelTest, BlowersPushOnlyIntoFreeCellsInsideTheMap) {
  setupB12();
  // Group B blows east over columns 8 and 9: one robot walks free, one meets a blocked cell, one another robot.
  Robot* free = robotAt(0, 9, 14);
  Robot* walled = robotAt(0, 9, 16);
  Battlefield[0][16][10].flags |= CELL_BLOCKED;
  Robot* crowded = robotAt(0, 9, 18);
  Robot* other = robotAt(0, 10, 18);
  for (int i = 0; i < 40; ++i) frameB12();
  EXPECT_EQ(free->legs->cell.x, 10);
  EXPECT_EQ(walled->legs->cell.x, 9);
  EXPECT_EQ(crowded->legs->cell.x, 9);
  EXPECT_EQ(other->legs->cell.x, 10);
  EXPECT_NE(Battlefield[0][15][8].flags & CELL_WIND, 0u);
  // Switch 15 stops group B for good and calms its cells.
  press(15);
  release(15);
  frameB12();
  EXPECT_EQ(gB12BlowerGroupBOn, 0);
  EXPECT_EQ(Battlefield[0][15][8].flags & CELL_WIND, 0u);
  // On a map nine columns wide, group B blows nothing past the last column.
  setMapSize(10, 44);
  clearSwitchObjects();
  setupB12();
  Robot* edge = robotAt(1, 9, 19);
  for (int i = 0; i < 200; ++i) frameB12();
  EXPECT_EQ(edge->legs->cell.x, 9);
  EXPECT_LT(edge->pos[0], 2000.0f);
}

TEST_F(FortressLevelTest, GroupAPushesNorthInProportionToItsSwitchGlow) {
  setupB12();
  Robot* r = robotAt(1, 10, 33);
  const float y0 = r->pos[1];
  frameB12();
  EXPECT_FLOAT_EQ(r->pos[1], y0);
  EXPECT_EQ(Battlefield[0][33][10].flags & CELL_WIND, 0u);
  press(14);
  frameB12();  // glow 4 of 64: a sixteenth of the full push
  EXPECT_FLOAT_EQ(r->pos[1], y0 - 4.0f * 4.0f / 64.0f);
  EXPECT_NE(Battlefield[0][33][10].flags & CELL_WIND, 0u);
}

TEST_F(FortressLevelTest, SwitchesStartTheRamsAndAMapWithoutRailsHasNone) {
  initTaranTracks();
  for (int x = 22; x <= 34; x += 4) addStraightTrack(x, 16, 0);
  for (int y = 10; y <= 22; y += 4) addStraightTrack(1, y, 1);
  linkTaranTracks();
  setupB12();
  ASSERT_NE(b12Taran(0), nullptr);
  ASSERT_NE(b12Taran(1), nullptr);
  EXPECT_FLOAT_EQ(b12Taran(0)->speed, 0.0f);
  EXPECT_FLOAT_EQ(b12Taran(0)->t, 0.0f);
  press(0);
  EXPECT_FLOAT_EQ(b12Taran(0)->speed, 0.1f);
  EXPECT_FLOAT_EQ(b12Taran(1)->speed, 0.0f);
  press(13);
  EXPECT_FLOAT_EQ(b12Taran(1)->speed, 0.1f);
  EXPECT_EQ(gMainBases[0].lives, 1);
  const std::string log = debugLogText();
  EXPECT_NE(log.find("is broken: no obstacle 19ani near 7,34"), std::string::npos);
  // Without rails: no rams, and their switches only light.
  clearSwitchObjects();
  initTaranTracks();
  linkTaranTracks();
  setupB12();
  EXPECT_EQ(b12Taran(0), nullptr);
  press(0);
  press(13);
  frame();
  EXPECT_EQ(gB12GlowNow[0], 4);
}
}  // namespace
