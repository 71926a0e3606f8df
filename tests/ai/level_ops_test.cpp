// The level scripts' operations, the rule tweaks, robot groups and strategies, and the first levels'
// scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "ai/computer_player.h"
#include "ai/groups.h"
#include "ai/level_ops.h"
#include "core/memory.h"
#include "ai/levels/level_hooks.h"
#include "tests/ai/level_world_fixture.h"

namespace {
std::vector<std::string> gTrace;
void collect(const char* line) { gTrace.push_back(line); }

class LevelOpsTest : public aitest::LevelWorldTest {
 protected:
  void SetUp() override {
    LevelWorldTest::SetUp();
    openDebugLogs();
    gTrace.clear();
    gAiTrace = collect;
  }
  void TearDown() override {
    gAiTrace = nullptr;
    LevelWorldTest::TearDown();
  }
  std::string debugLogText() {
    closeDebugLogsForTests();
    const std::string text = dir_->read("DEBUG.LOG");
    openDebugLogs();
    return text;
  }
  // Puts the enemy into the robot's list as seen, at that distance.
  static void sees(Robot* r, Robot* enemy, float distance) {
    r->enemies[r->enemy_count++] = EnemyListEntry{enemy, 0, distance, 1};
  }
  static int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(LevelOpsTest, SendToRandomCellNormalisesTheRectangleAndHoldsItOnTheMap) {
  setMapSize(20, 16);
  struct Case {
    int x1, y1, x2, y2;
    int minX, minY, maxX, maxY;
  };
  const Case cases[] = {
      {5, 6, 5, 6, 5, 6, 5, 6},        // one cell
      {9, 9, 4, 3, 4, 3, 9, 9},        // corners given the other way round
      {-7, -2, 40, 0, 0, 0, 19, 0},    // reaching off the map: the map's cells only
      {19, 15, 19, 15, 19, 15, 19, 15},  // the last cell of the map
      {25, 20, 30, 22, 19, 15, 19, 15},  // wholly off the map: its nearest cell
      {3, 4, 2, 4, 2, 4, 3, 4},        // one column short: no division by zero
  };
  Robot* r = robotAt(1, 2, 2);
  for (const Case& c : cases) {
    for (int draw = 0; draw < 12; ++draw) {
      gTrace.clear();
      const uint32_t state = gLogicRandState;
      sendRobotToRandomCell(r, c.x1, c.y1, c.x2, c.y2);
      ASSERT_EQ(gTrace.size(), 1u);
      int x = -1, y = -1;
      ASSERT_EQ(std::sscanf(gTrace[0].c_str(), "ai: robot 1/%*d move %d,%d", &x, &y), 2) << gTrace[0];
      EXPECT_GE(x, c.minX);
      EXPECT_LE(x, c.maxX);
      EXPECT_GE(y, c.minY);
      EXPECT_LE(y, c.maxY);
      // Two draws, x first; the same generator state orders the same cell.
      gLogicRandState = state;
      LogicRand();
      LogicRand();
      const uint32_t after = gLogicRandState;
      gLogicRandState = state;
      gTrace.clear();
      sendRobotToRandomCell(r, c.x1, c.y1, c.x2, c.y2);
      EXPECT_EQ(gLogicRandState, after);
      EXPECT_EQ(gTrace[0], "ai: robot 1/" + std::to_string(r->number) + " move " + std::to_string(x) + "," +
                               std::to_string(y) + "\n");
    }
  }
}

TEST_F(LevelOpsTest, InRectCountsBorderCellsAndAWalkingRobotOnlyAtItsLegsCell) {
  Robot* r = robotAt(2, 5, 5);
  struct Case {
    int x1, y1, x2, y2, in;
  };
  const Case cases[] = {{5, 5, 5, 5, 1}, {5, 1, 9, 9, 1}, {1, 5, 5, 5, 1}, {6, 5, 9, 9, 0}, {1, 1, 4, 9, 0}};
  for (const Case& c : cases) EXPECT_EQ(isRobotInRect(r, c.x1, c.y1, c.x2, c.y2), c.in) << c.x1 << "," << c.y1;
  // Walk east until the robot covers the next cell too while its legs still stand on their own.
  r->OrderMove(RoutePoint{9, 5, 0});
  bool covering = false;
  for (int f = 0; f < 200 && !covering; ++f) {
    logicFrame();
    covering = RobotMap[0][5][6] == r && r->legs->cell.x == 5;
  }
  ASSERT_TRUE(covering);
  EXPECT_EQ(countRobotsInRect(2, 5, 5, 6, 5), 1);
  EXPECT_EQ(countRobotsInRect(2, 6, 5, 8, 5), 0);
  EXPECT_EQ(countRobotsInRect(1, 0, 0, 31, 31), 0);
  EXPECT_EQ(countRobotsInRect(2, 6, 5, 5, 5), 0);  // inverted: nothing
  EXPECT_EQ(countRobotsInRect(2, -3, -3, 40, 40), 1);
}

TEST_F(LevelOpsTest, BoostAndShieldTouchTheRectangleOnly) {
  Robot* a = robotAt(1, 4, 4);
  Robot* b = robotAt(1, 6, 4);
  boostRobotsInRect(4, 4, 0, 5);
  shieldRobotsInRect(4, 4, 2, 0);
  EXPECT_EQ(a->boostered, 0);
  EXPECT_EQ(a->shield, 0);
  boostRobotsInRect(4, 4, 1, 1);
  shieldRobotsInRect(5, 3, 2, 2);
  EXPECT_EQ(a->boostered, 1);
  EXPECT_EQ(b->boostered, 0);
  EXPECT_EQ(a->shield, 0);
  EXPECT_EQ(b->shield, 1);
  boostRobotsInRect(-5, -5, 100, 100);  // beyond the map: only the map's cells
  EXPECT_EQ(b->boostered, 1);
}

TEST_F(LevelOpsTest, RuleTweaksApplyOnTheirLevelsAndNeverInANetworkGame) {
  b12_force_field_power = 6;
  struct Case {
    int network, side, level;
    int forceField25, baseOfPlayer1, playerOfBase2, deployBaseOf0;
  };
  const Case cases[] = {
      {0, 1, 11, 6, 1, 2, 0},  {0, 1, 10, 10, 1, 2, 0}, {0, 0, 6, 25, 2, 1, 0},  {0, 1, 4, 25, 1, 0, 0},
      {0, 0, 14, 25, 1, 4, 0}, {0, 0, 5, 25, 1, 2, 1},  {0, 0, 0, 25, 1, 2, 0},  {1, 1, 11, 25, 1, 2, 0},
      {1, 0, 6, 25, 1, 2, 0},  {1, 0, 14, 25, 1, 2, 0}, {1, 0, 5, 25, 1, 2, 0},
  };
  for (const Case& c : cases) {
    gNetworkGame = c.network;
    gdata.side = c.side;
    gdata.level = c.level;
    const std::string at = "network " + std::to_string(c.network) + " side " + std::to_string(c.side) + " level " +
                           std::to_string(c.level);
    EXPECT_EQ(adjustForceFieldPower(25), c.forceField25) << at;
    EXPECT_EQ(baseOfPlayer(1), c.baseOfPlayer1) << at;
    EXPECT_EQ(playerOfBase(2), c.playerOfBase2) << at;
    EXPECT_EQ(deployBaseOfPlayer(0), c.deployBaseOf0) << at;
    Robot* r = robotAt(2, 3, 3);
    fixDeployedRobotOwner(r);
    const int owner = !c.network && c.side == 0 && c.level == 6 ? 1 : !c.network && c.side == 1 && c.level == 4 ? 0 : 2;
    EXPECT_EQ(r->owner, owner) << at;
    r->to_be_removed = 1;
    removeDeadRobots();
  }
  gNetworkGame = 0;
  b12_force_field_power = 0;
}

TEST_F(LevelOpsTest, SideBBaseRulesDecideTheSecondAndThirdLevels) {
  struct Case {
    int level, goneBase, outcome;
  };
  const Case cases[] = {{1, 0, 1}, {1, 1, 0}, {2, 1, 2}, {2, 0, 0}};
  // Levels without think hooks are won at once; give these two a hook so only the base rule speaks.
  for (const Case& c : cases) {
    gNetworkGame = 0;
    const ThinkHook kept = LevelThinkTable[1][c.level];
    LevelThinkTable[1][c.level] = thinkB1;
    gdata.side = 1;
    gdata.level = c.level;
    for (int i = 0; i < 4; ++i) gMainBases[i].state = 1;
    gMainBases[c.goneBase].state = 0;
    EXPECT_EQ(checkLevelOutcome(), c.outcome) << "level " << c.level << " base " << c.goneBase;
    gNetworkGame = 1;
    EXPECT_EQ(checkLevelOutcome(), 0);
    LevelThinkTable[1][c.level] = kept;
  }
  gNetworkGame = 0;
}

TEST_F(LevelOpsTest, GroupsChainThroughNeighboursWithinThreeCellsOfOnePlayer) {
  struct Case {
    std::vector<std::array<int, 3>> robots;  // player, x, y
    std::vector<int> groups;
  };
  const Case cases[] = {
      {{{1, 2, 5}, {1, 6, 5}}, {1, 2}},                      // four apart: two groups
      {{{1, 2, 5}, {1, 6, 5}, {1, 4, 6}}, {1, 1, 1}},        // a third between joins them
      {{{1, 2, 5}, {1, 5, 5}, {1, 8, 5}, {1, 11, 5}}, {1, 1, 1, 1}},  // a chain of three-cell steps
      {{{1, 2, 5}, {2, 4, 5}}, {1, 2}},                      // an enemy near by is a group of its own
      {{{1, 0, 0}, {1, 31, 31}, {1, 3, 3}}, {1, 2, 1}},      // map corners: only cells inside are searched
  };
  for (const Case& c : cases) {
    std::vector<Robot*> placed;
    for (const auto& p : c.robots) placed.push_back(robotAt(p[0], p[1], p[2]));
    findRobotGroups();
    // Numbers follow the robot list's order; what matters is who shares one.
    for (size_t i = 0; i < placed.size(); ++i) {
      EXPECT_GT(placed[i]->group, 0);
      for (size_t j = 0; j < placed.size(); ++j)
        EXPECT_EQ(placed[i]->group == placed[j]->group, c.groups[i] == c.groups[j]) << "robots " << i << ", " << j;
    }
    EXPECT_EQ(gNextGroup - 1, *std::max_element(c.groups.begin(), c.groups.end()));
    for (Robot* r : placed) r->to_be_removed = 1;
    removeDeadRobots();
  }
}

TEST_F(LevelOpsTest, EveryRobotLeavingABaseIsTakenByNoStrategyAndLogsTheFailedAnalysis) {
  InitStrategies();
  ASSERT_NE(gStrategies, nullptr);
  EXPECT_STREQ(gStrategies->name, "DefendBaseStrategy");
  ASSERT_NE(gStrategies->next, nullptr);
  EXPECT_STREQ(gStrategies->next->name, "NoStrategy");
  EXPECT_EQ(gStrategies->next->previous, gStrategies);
  Robot* a = robotAt(1, 4, 4);
  Robot* b = robotAt(1, 8, 8);
  assignStrategy(a);
  assignStrategy(b);
  EXPECT_EQ(a->strategy, gStrategies->next);
  EXPECT_EQ(b->strategy, gStrategies->next);
  EXPECT_EQ(occurrences(debugLogText(), "Duing some strange analysis which of course fails."), 2);
  clearStrategy(a);
  EXPECT_EQ(a->strategy, nullptr);
  // Each call makes both strategies anew and pushes them at the head: the newest pair answers first.
  Strategy* first = gStrategies;
  InitStrategies();
  ASSERT_NE(gStrategies, first);
  EXPECT_STREQ(gStrategies->name, "DefendBaseStrategy");
  EXPECT_STREQ(gStrategies->next->name, "NoStrategy");
  EXPECT_EQ(gStrategies->next->next, first);
  EXPECT_EQ(first->previous, gStrategies->next);
  assignStrategy(a);
  EXPECT_EQ(a->strategy, gStrategies->next);
  EXPECT_EQ(occurrences(debugLogText(), "Duing some strange analysis which of course fails."), 1);  // the log read above started afresh
  // Both records come from the game allocator: its guard word lies just before each.
  for (const Strategy* s = gStrategies; s; s = s->next) {
    uint32_t guard = 0;
    std::memcpy(&guard, reinterpret_cast<const uint8_t*>(s) - sizeof(guard), sizeof(guard));
    EXPECT_EQ(guard, MEMORY_GUARD) << s->name;
  }
}

TEST_F(LevelOpsTest, SideAFirstLevelFallsOnTheFirstEnemySeenAndNeverBuilds) {
  gdata.side = 0;
  gdata.level = 0;
  Robot* a = robotAt(1, 20, 20);
  Robot* b = robotAt(1, 22, 20);
  requestRobot(1, 0, 0, -1);
  thinkA1(1);
  EXPECT_EQ(gProductionRequest.pending[1], 0);
  EXPECT_TRUE(gTrace.empty());  // nobody sees an enemy: nothing happens
  Robot* enemy = robotAt(0, 23, 21);
  sees(b, enemy, 2.0f);
  b->behavior = BEH_SEEK_AND_DESTROY;  // keeps its own target
  gTrace.clear();
  thinkA1(1);
  ASSERT_EQ(gTrace.size(), 1u);
  EXPECT_EQ(gTrace[0], "ai: robot 1/" + std::to_string(a->number) + " attack 0/" + std::to_string(enemy->number) + "\n");
}

TEST_F(LevelOpsTest, SideBFirstLevelGuardsWalkBackAndSpareTheTenthHead) {
  gdata.side = 1;
  gdata.level = 0;
  Robot* guard = robotAt(0, 10, 10);
  guard->ai_data->startX = 12;  // pushed off its place
  requestRobot(0, 0, 0, -1);
  thinkB1(0);
  EXPECT_EQ(gProductionRequest.pending[0], 0);
  ASSERT_EQ(gTrace.size(), 1u);
  EXPECT_EQ(gTrace[0], "ai: robot 0/" + std::to_string(guard->number) + " move 12,10\n");
  // Walking back with a route: not sent again.
  gTrace.clear();
  thinkB1(0);
  EXPECT_TRUE(gTrace.empty());
  // Only a robot with the tenth head in sight: still no attack.
  Robot* ten = robotAt(1, 11, 11, 10, 0);
  sees(guard, ten, 1.0f);
  gTrace.clear();
  thinkB1(0);
  for (const std::string& line : gTrace) EXPECT_EQ(line.find("attack"), std::string::npos) << line;
  Robot* other = robotAt(1, 9, 9);
  sees(guard, other, 3.0f);
  gTrace.clear();
  thinkB1(0);
  ASSERT_FALSE(gTrace.empty());
  EXPECT_EQ(gTrace[0], "ai: robot 0/" + std::to_string(guard->number) + " attack 1/" + std::to_string(other->number) + "\n");
}
}  // namespace
