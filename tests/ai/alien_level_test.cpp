// The alien level's script: the force fields round the first cross, the crosses and their latch, the
// locks with their gates and the cut map opening once, and the race for the goal.
#include <gtest/gtest.h>

#include <string>

#include "ai/computer_player.h"
#include "ai/level_objects.h"
#include "ai/level_ops.h"
#include "ai/levels/ai_alien.h"
#include "ai/levels/level_hooks.h"
#include "battlefield/grid.h"
#include "battlefield/main_bases.h"
#include "battlefield/switches.h"
#include "logic/logic_loop.h"
#include "logic/world_hooks.h"
#include "robots/legs.h"
#include "robots/player.h"
#include "tests/ai/level_world_fixture.h"
#include "tests/ai/named_obstacles.h"

namespace {
class AlienLevelTest : public aitest::LevelWorldTest {
 protected:
  void SetUp() override {
    LevelWorldTest::SetUp();
    openDebugLogs();
    savedSpeed_ = alien_switch_glow_raise_speed;
    savedHuman_ = human_player_nr;
    alien_switch_glow_raise_speed = 4;
    human_player_nr = 0;
    setMapSize(79, 89);
    gdata.side = 0;
    gdata.level = 15;
    win_the_game = 0;
    gCutMap = 0;
  }
  void TearDown() override {
    win_the_game = 0;
    gCutMap = 0;
    gPlayableRows = 128;
    alien_switch_glow_raise_speed = savedSpeed_;
    human_player_nr = savedHuman_;
    clearSwitchObjects();
    markAllFreeObjectsDeleted();
    deleteFreeObjects();
    LevelWorldTest::TearDown();
  }
  std::string debugLogText() {
    closeDebugLogsForTests();
    const std::string text = dir_->read("DEBUG.LOG");
    openDebugLogs();
    return text;
  }
  static void frame() {
    updateFreeObjects();
    frameAlien();
  }
  static void press(int n) { triggerAlien(kAlienSwitchCells[n][0], kAlienSwitchCells[n][1], 0); }
  static void release(int n) { triggerAlien(kAlienSwitchCells[n][0], kAlienSwitchCells[n][1], 1); }
  static int aliens() {
    int n = 0;
    for (Robot* r = gRobots; r; r = r->next) n += r->owner == 3 && !r->to_be_removed;
    return n;
  }
  int32_t savedSpeed_ = 0, savedHuman_ = 0;
};

TEST_F(AlienLevelTest, SetUpPlacesTheAliensOnTheirRoutesAndWallsOffColumn78) {
  setupAlien();
  EXPECT_EQ(aliens(), 3);
  int phases[3] = {};
  for (Robot* r = gRobots; r; r = r->next)
    if (r->owner == 3) phases[r->ai_data->producer] = r->ai_data->phase;
  EXPECT_EQ(phases[0], 1000);
  EXPECT_EQ(phases[1], 2000);
  EXPECT_EQ(phases[2], 2000);
  EXPECT_EQ(Battlefield[0][40][78].flags & 0x2800001u, 0x2800001u);
  EXPECT_EQ(gMainBases[1].state, 0);
  // No gate obstacles on this map: each gate is logged and still works its cells.
  const std::string log = debugLogText();
  EXPECT_NE(log.find("is broken: no obstacle gatxani near 40,59; the gate works without it\n"), std::string::npos);
  EXPECT_NE(log.find("is broken: no obstacle algatani near 37,84; the gate works without it\n"), std::string::npos);
  frame();
  for (int x = 39; x <= 41; ++x) EXPECT_NE(Battlefield[0][59][x].flags & CELL_BLOCKED, 0u) << x;
}

TEST_F(AlienLevelTest, ARobotEnteringTheForceFieldSquareDiesTheNextFrame) {
  setupAlien();
  Robot* inside = robotAt(0, 49, 56);
  Robot* outside = robotAt(0, 46, 56);
  EXPECT_FALSE(inside->dying);
  updateFreeObjects();
  EXPECT_TRUE(inside->dying);
  EXPECT_FALSE(outside->dying);
}

// The damage pass runs from the first corner to the second: field 5, given from row 58 up to row 54,
// and a field given from right to left hurt nothing; field 4 guards the square.
TEST_F(AlienLevelTest, AFieldHurtsOnlyWhenItsRectangleRunsFromItsFirstCornerToItsSecond) {
  const struct {
    int x1, y1, x2, y2;
    bool hits;
  } fields[] = {{47, 54, 51, 58, true}, {47, 58, 51, 54, false}, {51, 54, 47, 58, false}, {50, 55, 50, 55, true}};
  for (const auto& f : fields) {
    SCOPED_TRACE(testing::Message() << f.x1 << "," << f.y1 << " " << f.x2 << "," << f.y2);
    AlienForceField field(9500, 11700, 10300, 10900, f.x1, f.y1, f.x2, f.y2);
    Robot* r = robotAt(0, 50, 55);
    const int32_t energy = r->energy;
    field.UpdatePos();
    EXPECT_EQ(r->dying != 0, f.hits);
    EXPECT_EQ(r->energy < energy, f.hits);
    r->to_be_removed = 1;
    removeDeadRobots();
  }
}

// Set up as the level has them, a robot in the square is hit by field 4 alone.
TEST_F(AlienLevelTest, TheLevelsFieldsHitARobotInTheSquareOnceAFrame) {
  setupAlien();
  int hits = 0;
  for (int n = 0; n < ALIEN_FORCE_FIELDS; ++n) {
    AlienForceField* f = alienForceField(n);
    ASSERT_NE(f, nullptr) << n;
    hits += f->x1 <= 50 && 50 <= f->x2 && f->y1 <= 55 && 55 <= f->y2;
  }
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(alienForceField(5)->y1, 58);
  EXPECT_EQ(alienForceField(5)->y2, 54);
}

// A gate holds its obstacle and shows its opening as the obstacle's frame: frame n for opening n.
TEST_F(AlienLevelTest, AGateShowsItsOpeningAsTheFrameOfItsObstacle) {
  aitest::NamedObstacles obstacles("gatxani", ANIM_KIND_GATE, {{40, 59}});
  AlienGate gate("gatxani", 40, 59);
  EXPECT_EQ(obstacles[0].state, GATE_FROZEN);
  gate.wantedLevel = 30;
  for (int level = 1; level <= 30; ++level) {
    gate.UpdatePos();
    ASSERT_EQ(gate.level, level);
    EXPECT_EQ(obstacles[0].animFrame, level);
  }
  gate.wantedLevel = 0;
  for (int i = 0; i < 7; ++i) gate.UpdatePos();
  EXPECT_EQ(obstacles[0].animFrame, 23);
}

TEST_F(AlienLevelTest, LockAOpensItsGatesAndTheCutMapOnce) {
  gCutMap = 1;
  gPlayableRows = 63;
  setupAlien();
  for (int n = 0; n < 4; ++n) press(n);
  frame();
  EXPECT_EQ(gAlienLockA, 0);
  EXPECT_EQ(alienGate(0)->wantedLevel, 0);
  press(4);
  frame();
  EXPECT_EQ(gAlienLockA, 1);
  EXPECT_EQ(gPlayableRows, 128);
  for (int n : {0, 2, 3, 4}) EXPECT_EQ(alienGate(n)->wantedLevel, 30) << n;
  EXPECT_EQ(alienGate(1)->wantedLevel, 0);
  // The lock stays open when a switch is left; the map is not cut again.
  release(4);
  for (int i = 0; i < 40; ++i) frame();
  EXPECT_EQ(gAlienLockA, 1);
  EXPECT_EQ(gPlayableRows, 128);
  EXPECT_EQ(alienGate(0)->level, 30);
  EXPECT_EQ(Battlefield[0][59][39].flags & CELL_BLOCKED, 0u);
}

TEST_F(AlienLevelTest, LockBOpeningFirstLeavesTheCutMapAlone) {
  gCutMap = 1;
  gPlayableRows = 63;
  setupAlien();
  for (int n = 5; n < 10; ++n) press(n);
  for (int i = 0; i < 5; ++i) {
    frame();
    EXPECT_EQ(gPlayableRows, 63) << i;
  }
  EXPECT_EQ(gAlienLockB, 1);
  EXPECT_EQ(gAlienLockA, 0);
  EXPECT_EQ(alienGate(1)->wantedLevel, 30);
}

TEST_F(AlienLevelTest, AnAlienHeadOnTheCentreLatchesTheWholeCross) {
  setupAlien();
  Robot* alien = robotAt(0, 49, 56, 16, 0);
  ASSERT_EQ(headDesc(alien), 116);
  press(2);
  EXPECT_EQ(gAlienCrossADone, 1);
  for (int n = 0; n < 5; ++n) EXPECT_EQ(gAlienGlowWanted[n], GLOW_FULL) << n;
  release(2);
  release(0);
  EXPECT_EQ(gAlienGlowWanted[0], GLOW_FULL);
  EXPECT_EQ(gAlienCrossBDone, 0);
}

TEST_F(AlienLevelTest, AnAlienInTheGoalOverridesAHumanWin) {
  setupAlien();
  thinkAlien(3);
  EXPECT_EQ(win_the_game, 0);
  Robot* human = robotAt(0, 40, 87);
  gAlienLockB = 0;
  thinkAlien(3);
  EXPECT_EQ(win_the_game, 0);  // the goal counts only once lock B is open
  gAlienLockB = 1;
  thinkAlien(3);
  EXPECT_EQ(win_the_game, 1);
  robotAt(3, 41, 88, 16, 16, 0);
  thinkAlien(3);
  EXPECT_EQ(win_the_game, 2);
  (void)human;
}

TEST_F(AlienLevelTest, TheFieldsGoDownWhenCrossAIsHeldOrTheAliensAreGone) {
  setupAlien();
  ASSERT_NE(alienForceField(4), nullptr);
  for (int n = 0; n < 4; ++n) press(n);
  thinkAlien(3);
  EXPECT_NE(alienForceField(4), nullptr);
  press(4);
  thinkAlien(3);
  for (int n = 0; n < ALIEN_FORCE_FIELDS; ++n) EXPECT_EQ(alienForceField(n), nullptr) << n;
  release(4);
  thinkAlien(3);
  EXPECT_EQ(alienForceField(0), nullptr);
  // Another start: with every alien gone the fields go at the next turn of player 3.
  clearSwitchObjects();
  setupAlien();
  for (Robot* r = gRobots; r; r = r->next)
    if (r->owner == 3) r->to_be_removed = 1;
  ASSERT_NE(alienForceField(0), nullptr);
  thinkAlien(3);
  EXPECT_EQ(alienForceField(0), nullptr);
}
}  // namespace
