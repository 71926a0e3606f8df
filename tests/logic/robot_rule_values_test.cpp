// The robot rules' numbers, each at both sides of its edge: self-repair, how deep acid and water must
// be to hurt, where a fleeing robot goes, and when a defender gives up its chase.
#include <cmath>
#include <cstring>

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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    *threshold = c.threshold;
    Robot* r = robotAt(0, 10, 10);
    Robot* e = robotAt(1, 10 + c.enemyDx, 10 + c.enemyDy);
    int wantX = c.goalX, wantY = c.goalY;
    const uint32_t state = gLogicRandState;
    if (c.atRandom) {
      wantX = 1 + LogicRand() % (map_size_x - 2);
      wantY = 1 + LogicRand() % (map_size_y - 2);
      gLogicRandState = state;
    }
    r->PlanEscape();
    if (c.enemyDy == -5) {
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
  for (const float beyond : {-20.0f, 20.0f}) {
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
