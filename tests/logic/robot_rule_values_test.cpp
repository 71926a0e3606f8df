// The robot rules' numbers, each at both sides of its edge: self-repair, how deep acid and water must
// be to hurt, where a fleeing robot goes, and when a defender gives up its chase.
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/obstacles.h"
#include "core/adjust.h"
#include "battlefield/level_data.h"
#include "core/tables.h"
#include "logic/logic_rand.h"
#include "robots/robot_index.h"
#include "robots/robot_head.h"
#include "tests/logic/area_weapons_fixture.h"

using logictest::WorldTest;

namespace {
class RobotRuleValues : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    initLookupTables();
    logictest::clearGround();
    savedGame_ = gdata;
    savedHuman_ = human_player_nr;
    savedFrame_ = gLogicFrame;
  }
  void TearDown() override {
    std::memset(gCellDepth, 0, sizeof gCellDepth);
    std::memset(LiquidTriangleMap, 0, sizeof LiquidTriangleMap);
    logictest::clearGround();
    gWaterTile = gAcidTile = -1;
    gdata = savedGame_;
    human_player_nr = savedHuman_;
    gLogicFrame = savedFrame_;
    gNetworkGame = 0;
    WorldTest::TearDown();
  }
  static void pourLiquid(int x, int y, int tile) {
    GroundMap[y][x].liquidTile = static_cast<uint8_t>(tile);
    LiquidTriangleMap[y][x] = 3;
  }
  // A generator state whose next draw tells a count restarted modulo 30 from one modulo 29 or 31.
  static uint32_t telltaleSeed(int* draw) {
    for (uint32_t seed = 4711;; ++seed) {
      gLogicRandState = seed;
      *draw = LogicRand();
      if (*draw % 30 != *draw % 31 && *draw % 30 != *draw % 29) return seed;
    }
  }
  // The inner cell a random flight goes to from the generator's present state (which it leaves as is).
  static void randomFlightGoal(int* x, int* y) {
    const uint32_t state = gLogicRandState;
    *x = 1 + LogicRand() % (map_size_x - 2);
    *y = 1 + LogicRand() % (map_size_y - 2);
    gLogicRandState = state;
  }
  static void remove(Robot* r) {
    r->to_be_removed = 1;
    removeDeadRobots();
  }
  logictest::SampleAdjustables settings_{"combat.tsv", "robots_logic.tsv"};
  GameData savedGame_;
  int32_t savedHuman_ = 0;
  uint32_t savedFrame_ = 0;
};
}  // namespace

TEST_F(RobotRuleValues, SelfRepairHealsTwentyAFrameOnlyLongAfterTheLastHit) {
  struct Case {
    const char* what;
    bool owned, network;
    int owner, lastHit, frame, missing, healed;
  };
  const Case cases[] = {
      {"1801 frames after the hit", true, false, 0, 100, 1901, 50, 20},
      {"exactly 1800 frames after", true, false, 0, 100, 1900, 50, 0},
      {"never more than the maximum", true, false, 0, 100, 5000, 7, 7},
      {"without the invention", false, false, 0, 100, 5000, 50, 0},
      {"a computer player's robot", true, false, 1, 100, 5000, 50, 0},
      {"in a network game", true, true, 0, 100, 5000, 50, 0},
  };
  human_player_nr = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gdata.secretOwned[2] = c.owned ? 1 : 0;
    ASSERT_EQ(campaignItemFlag(ITEM_SECRET_SELF_REPAIR) != 0, c.owned);
    gNetworkGame = c.network ? 1 : 0;
    Robot* r = robotAt(c.owner, 10, 10);
    r->energy = r->max_energy - c.missing;
    r->last_hit_frame = c.lastHit;
    gLogicFrame = static_cast<uint32_t>(c.frame);
    r->Update();
    EXPECT_EQ(r->energy, r->max_energy - c.missing + c.healed);
    remove(r);
  }
}

TEST_F(RobotRuleValues, AcidHurtsDeeperThanFiveUnitsAndWaterDeeperThanTheLegsWade) {
  gWaterTile = 3;
  gAcidTile = 4;
  // One raised corner: the ground falls from 75 at the cell's corner, so a robot's height (the ground
  // less 10) is chosen by where in the cell it stands.
  GroundMap[8][8].level = 1;
  struct Case {
    const char* what;
    int tile, depth;
    float offsetX;
    bool hurt;
  };
  const Case cases[] = {
      {"acid, a little more than 5 deep", 4, 0, 159.0f, true},
      {"acid, a little less than 5 deep", 4, 0, 161.0f, false},
      {"water one step deeper than the legs wade", 3, 2, 20.0f, true},
      {"water exactly as deep as the legs wade", 3, 1, 20.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Robot* r = robotAt(0, 8, 8);
    ASSERT_EQ(r->legs->Def()->MaxWaterLevel, 1.0f);
    pourLiquid(8, 8, c.tile);
    gCellDepth[8][8] = static_cast<uint8_t>(c.depth);
    r->pos[0] = 1600.0f + c.offsetX;
    r->pos[1] = 1600.0f;
    const float z = GetGroundHeight(r->pos[0], r->pos[1]) - 10.0f;
    if (c.tile == 4) {
      ASSERT_NEAR(z, 5.0f, 0.5f);
      ASSERT_EQ(z > 5.0f, c.hurt);
    }
    r->Update();
    EXPECT_EQ(r->max_energy - r->energy, c.hurt ? acid_damage : 0);
    remove(r);
    LiquidTriangleMap[8][8] = 0;
    gCellDepth[8][8] = 0;
  }
}

TEST_F(RobotRuleValues, AFleeingRobotTakesTheSafestNearCellOrARandomInnerOne) {
  // The flight's adjustables are the behaviour's own: reached through their names.
  const auto* minEscape = static_cast<const float*>(findAdjustable("min_escape_dist")->variable);
  auto* threshold = static_cast<float*>(findAdjustable("escape_best_dist_threshold")->variable);
  ASSERT_EQ(*minEscape, 800.0f);
  struct Case {
    const char* what;
    int enemyDx, enemyDy;
    float threshold;
    bool atRandom;
    int goalX, goalY;
  };
  const Case cases[] = {
      // From (10,10) with the enemy one cell north: the far corners of the square of three cells tie,
      // and the first in row order wins.
      {"the farthest corner", 0, -1, 1.5f, false, 7, 13},
      {"the enemy to the west", -1, 0, 1.5f, false, 13, 7},
      {"no cell safe enough", 0, -1, 1000.0f, true, 0, 0},
      {"an enemy out of reach leaves it standing", 0, -5, 1.5f, false, 10, 10},
      {"an enemy exactly at the reach leaves it standing", 0, -4, 1.5f, false, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    *threshold = c.threshold;
    Robot* r = robotAt(0, 10, 10);
    Robot* e = robotAt(1, 10 + c.enemyDx, 10 + c.enemyDy);
    int wantX = c.goalX, wantY = c.goalY;
    const uint32_t state = gLogicRandState;
    if (c.atRandom) randomFlightGoal(&wantX, &wantY);
    r->PlanEscape();
    if (c.enemyDy <= -4) {
      EXPECT_LT(r->legs->cur_route, 0);
      EXPECT_EQ(gLogicRandState, state);
    } else {
      EXPECT_EQ(r->legs->goal.x, wantX);
      EXPECT_EQ(r->legs->goal.y, wantY);
      EXPECT_EQ(gLogicRandState == state, !c.atRandom);
    }
    remove(r);
    remove(e);
  }
}

TEST_F(RobotRuleValues, ADefenderGivesUpWhenItsAttackerIsOutOfItsOwnRangeOfTheCell) {
  // At exactly its range the attacker is still within it.
  for (const float beyond : {-20.0f, 0.0f, 20.0f}) {
    SCOPED_TRACE(beyond);
    Robot* d = robotAt(0, 5, 5);
    Robot* t = robotAt(1, 12, 5);
    d->Defend();
    d->behavior = BEH_DEFEND_SEEK;
    d->SetTarget(t);
    d->behavior_timer = 0;
    // The attacker stands just inside or just outside its own shoot range of the defended cell's centre.
    const float range = std::sqrt(t->head->GetShootRange());
    t->pos[0] = 1100.0f + range + beyond;
    t->pos[1] = 1100.0f;
    robotIndexMoved(t);
    d->Update();
    EXPECT_EQ(d->behavior, beyond > 0.0f ? BEH_DEFEND : BEH_DEFEND_SEEK);
    remove(d);
    remove(t);
  }
}

TEST_F(RobotRuleValues, BehaviourClocksLookAroundAfterThirtyFramesAndRestartAtARandomPoint) {
  // Each behaviour counts its frames and, once past its edge, looks around and restarts the count at
  // LogicRand() % 30. No enemy stands anywhere, so the restart is the step's only draw.
  struct Case {
    const char* what;
    int behavior;
    int before;   // the count before the step
    bool fires;   // the step passes the edge
  };
  const Case cases[] = {
      {"idle below its edge", BEH_IDLE, 28, false},   {"idle at its edge", BEH_IDLE, 29, true},
      {"walk below its edge", BEH_WALK, 28, false},   {"walk at its edge", BEH_WALK, 29, true},
      {"defend below its edge", BEH_DEFEND, 28, false}, {"defend at its edge", BEH_DEFEND, 29, true},
  };
  int draw = 0;
  const uint32_t seed = telltaleSeed(&draw);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Robot* r = robotAt(0, 6, 6);
    r->Defend();
    r->behavior = c.behavior;
    r->behavior_timer = c.before;
    gLogicRandState = seed;
    r->BehaviourStep();
    EXPECT_EQ(r->behavior_timer, c.fires ? draw % 30 : c.before + 1);
    EXPECT_EQ(gLogicRandState != seed, c.fires);
    remove(r);
  }
}

TEST_F(RobotRuleValues, ASeekerChecksItsTargetAfterThirtyFramesAndRestartsAtARandomPoint) {
  Robot* r = robotAt(0, 6, 6);
  Robot* t = robotAt(1, 20, 20);
  r->OrderAttack(t);
  EXPECT_EQ(r->behavior_timer, 30) << "an attack order starts the count at its edge";
  // Out of reach of each other: the seeker's check draws nothing but its restart.
  int draw = 0;
  const uint32_t seed = telltaleSeed(&draw);
  for (const int before : {29, 30}) {
    SCOPED_TRACE(before);
    r->behavior = BEH_SEEK_AND_DESTROY;
    r->behavior_timer = before;
    gLogicRandState = seed;
    r->SeekStep();
    EXPECT_EQ(r->behavior_timer, before == 30 ? draw % 30 : 30);
  }
}

TEST_F(RobotRuleValues, AFleeingRobotWeighsCrampedCellsAndSafetyAtTheirEdges) {
  auto* threshold = static_cast<float*>(findAdjustable("escape_best_dist_threshold")->variable);
  auto* cramped = static_cast<int32_t*>(findAdjustable("available_penalty_threshold")->variable);
  ASSERT_EQ(*cramped, 5);
  const int32_t sampleCramped = *cramped;
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> walls;
    float threshold;
    int cramped;
    bool atRandom;
    int goalX, goalY;
  };
  std::vector<std::pair<int, int>> allButOne;
  for (int y = 7; y <= 13; ++y)
    for (int x = 7; x <= 13; ++x)
      if (!(x == 9 && y == 9)) allButOne.emplace_back(x, y);
  const Case cases[] = {
      // The far corner (7,13) with five open cells around it (itself included) is not cramped and
      // wins the tie with (13,13); with four it is, its score halves and the other corner wins.
      {"five open cells are enough", {{6, 12}, {6, 13}, {6, 14}, {7, 14}}, 1.5f, sampleCramped, false, 7, 13},
      {"four open cells are cramped", {{6, 12}, {6, 13}, {6, 14}, {7, 14}, {8, 14}}, 1.5f, sampleCramped, false, 13, 13},
      // The only open cell is exactly as far from the enemy as the robot: not safer, so a random flight.
      {"a cell only as safe as its own", allButOne, 1.0f, 0, true, 0, 0},
      {"a cell a little safer", allButOne, 0.99f, 0, false, 9, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    *threshold = c.threshold;
    *cramped = c.cramped;
    for (auto [x, y] : c.walls) Battlefield[0][y][x].flags |= CELL_PERMANENT | CELL_BLOCKED;
    Robot* r = robotAt(0, 10, 10);
    Robot* e = robotAt(1, 10, 9);
    int wantX = c.goalX, wantY = c.goalY;
    if (c.atRandom) randomFlightGoal(&wantX, &wantY);
    r->PlanEscape();
    EXPECT_EQ(r->legs->goal.x, wantX);
    EXPECT_EQ(r->legs->goal.y, wantY);
    remove(r);
    remove(e);
    for (auto [x, y] : c.walls) Battlefield[0][y][x].flags &= ~(CELL_PERMANENT | CELL_BLOCKED);
  }
  *cramped = sampleCramped;
}

TEST_F(RobotRuleValues, ASeekerReplansOnlyWhenItsTargetGotFarther) {
  for (const int32_t nearer : {0, 1}) {
    SCOPED_TRACE(nearer);
    Robot* r = robotAt(0, 6, 6);
    Robot* t = robotAt(1, 20, 20);
    r->OrderAttack(t);
    // The distance at the last check equals this one, or lies one below it.
    const float d2 = r->DistanceSq(t);
    r->last_target_dist2 = static_cast<int32_t>(d2) - nearer;
    r->behavior_timer = 30;
    r->SeekStep();
    EXPECT_EQ(r->legs->cur_route >= 0, nearer == 1);
    EXPECT_EQ(r->last_target_dist2, static_cast<int32_t>(d2));
    remove(r);
    remove(t);
  }
}
