// The scripts of side A's levels 9 to 12, 14 and 15: their set-ups, productions, phases and the faults
// mended in them (the guard's wander kept on the map, every field of a request written).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ai/computer_player.h"
#include "ai/level_ops.h"
#include "ai/levels/level_hooks.h"
#include "battlefield/weather.h"
#include "tests/ai/side_a_fixture.h"

// Named for the file: the test files compiled as one unit keep their helpers apart.
namespace side_a_late_levels_test {

namespace {
using sidea::gTrace;

class SideALevelsTest : public sidea::ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    for (int i = 0; i < 2; ++i) placeBase(i, 5 + 20 * i, 5 + 20 * i);
  }
  // The cell of the last move order the trace holds for the robot; false when it has none.
  static bool lastMove(const Robot* r, int* x, int* y) {
    char prefix[48];
    std::snprintf(prefix, sizeof prefix, "ai: robot %d/%d move ", r->owner, r->number);
    for (auto it = gTrace.rbegin(); it != gTrace.rend(); ++it)
      if (it->rfind(prefix, 0) == 0) return std::sscanf(it->c_str() + std::string(prefix).size(), "%d,%d", x, y) == 2;
    return false;
  }
  static void sees(Robot* r, Robot* enemy, float distance) {
    r->enemies[r->enemy_count++] = EnemyListEntry{enemy, 0, distance, 1};
  }
  static const ProductionRequests& requests() { return gProductionRequest; }
  // How many draws of the logic's generator lead from one state to the other (up to four; 99: none).
  template <typename State>
  static int drawsBetween(State before, State after) {
    const State saved = gLogicRandState;
    gLogicRandState = before;
    int draws = 0;
    while (gLogicRandState != after && draws < 5) {
      LogicRand();
      ++draws;
    }
    const bool found = gLogicRandState == after;
    gLogicRandState = saved;
    return found ? draws : 99;
  }
};

// Level 9 waits out its start delay, counted by players 1 and 3 together; player 2 never counts.
void passStartDelayA9() {
  setupA9();
  for (int i = 0; i < 40; ++i) {
    thinkA9(1);
    thinkA9(2);
    thinkA9(3);
  }
}

TEST_F(SideALevelsTest, LevelNineWaitsEightyCallsThenMakesItsFirstRobotTheGuardAndTheSecondABombarder) {
  gdata.level = 8;
  // The list holds the newest robot first.
  Robot* second = robotAt(1, 21, 21);
  Robot* first = robotAt(1, 20, 20);
  passStartDelayA9();
  EXPECT_EQ(requests().pending[1], 0);  // still waiting: 80 calls, none acting yet
  EXPECT_EQ(phase(first), -1);
  thinkA9(1);
  EXPECT_EQ(requests().pending[1], 1);
  EXPECT_EQ(requests().booster[1], -1);
  EXPECT_EQ(phase(first), 100);
  EXPECT_EQ(first->boostered, 1);
  EXPECT_EQ(phase(second), 0);
  EXPECT_EQ(second->boostered, 0);
  for (const Robot* r : {first, second}) {
    EXPECT_EQ(r->speed_boosted, 1);
    EXPECT_EQ(r->shield, 10);
  }
  // A bombarder with four enemies in its list runs; once the list is empty it bombards again.
  Robot* enemies[4];
  for (int i = 0; i < 4; ++i) {
    enemies[i] = robotAt(0, 10 + i, 28);
    sees(second, enemies[i], 5.0f);
  }
  thinkA9(1);
  EXPECT_EQ(phase(second), 2);
  thinkA9(1);
  EXPECT_EQ(second->behavior, BEH_ESCAPE);
  second->enemy_count = 0;
  thinkA9(1);
  EXPECT_EQ(phase(second), 0);
  // Once our base is gone every robot hunts for good.
  gMainBases[0].state = 0;
  thinkA9(1);
  EXPECT_EQ(phase(first), 4);
  EXPECT_EQ(phase(second), 4);
}

TEST_F(SideALevelsTest, LevelNineGuardWandersWithinThreeCellsOfItsBaseAndStaysOnTheMapsInnerCells) {
  gdata.level = 8;
  struct Case {
    int baseX, baseY;
    bool clamped;
  };
  const Case cases[] = {{15, 15, false}, {1, 1, true}, {30, 30, true}, {0, 16, true}, {31, 2, true}};
  Robot* guard = robotAt(1, 10, 10);
  passStartDelayA9();
  for (const Case& c : cases) {
    placeBase(1, c.baseX, c.baseY);
    for (int call = 0; call < 40; ++call) {
      guard->ai_data->phase = 100;
      guard->legs->cur_route = -1;
      gTrace.clear();
      gLogicRandState = static_cast<uint16_t>(call * 977 + 13);
      thinkA9(1);
      int x = -1, y = -1;
      ASSERT_TRUE(lastMove(guard, &x, &y)) << "base " << c.baseX << "," << c.baseY;
      EXPECT_GE(x, 1);
      EXPECT_GE(y, 1);
      EXPECT_LE(x, 30);
      EXPECT_LE(y, 30);
      EXPECT_LE(std::abs(x - c.baseX), 3);
      EXPECT_LE(std::abs(y - c.baseY), 3);
      if (!c.clamped) {
        EXPECT_FALSE(std::abs(x - c.baseX) < 2 && std::abs(y - c.baseY) < 2) << x << "," << y;
      }
    }
  }
}

TEST_F(SideALevelsTest, LevelTenKeepsFivePostRobotsThenBuildsHovercraftWithTheWeaponBooster) {
  gdata.level = 9;
  setupA10();
  thinkA10(1);
  EXPECT_EQ(requests().head[1], 9);
  EXPECT_EQ(requests().legs[1], 11);
  EXPECT_EQ(requests().booster[1], 7);
  // Five pulse guns on spider legs (four alive, one queued): random heads on legs 13 instead.
  for (int i = 0; i < 4; ++i) robotAt(1, 22 + i, 28, 9, 11);
  cancelRequest(1);
  ASSERT_TRUE(enqueueRobot(1, 9, 11, 7));
  thinkA10(1);
  EXPECT_EQ(requests().legs[1], 13);
  EXPECT_EQ(requests().booster[1], 7);
  EXPECT_GE(requests().head[1], 8);
  EXPECT_LE(requests().head[1], 11);
}

TEST_F(SideALevelsTest, LevelTenPostsTakeFreeSlotsAndASixthSpiderWaits) {
  gdata.level = 9;
  setupA10();
  std::vector<Robot*> spiders;
  for (int i = 0; i < 6; ++i) spiders.push_back(robotAt(1, 3 + i, 3, 9, 11));
  Robot* other = robotAt(1, 3, 6, 8, 13);
  thinkA10(1);
  std::vector<int> phases;
  for (const Robot* r : spiders) phases.push_back(phase(r));
  std::sort(phases.begin(), phases.end());
  EXPECT_EQ(phases, (std::vector<int>{-1, 10, 20, 30, 40, 50}));
  EXPECT_EQ(phase(other), 60);
  // The patrol slot (phase 80) is given only while slot 5 is taken; phase 70 never.
  Robot* second = robotAt(1, 4, 6, 10, 13);
  thinkA10(1);
  EXPECT_EQ(phase(second), 80);
  Robot* third = robotAt(1, 5, 6, 10, 13);
  thinkA10(1);
  EXPECT_EQ(phase(third), -1);
  // The patrol goes round for ever: after its last corner it starts again at the first.
  second->ai_data->phase = 86;
  thinkA10(1);
  EXPECT_EQ(phase(second), 82);
}

TEST_F(SideALevelsTest, LevelTenSendsAtMostTwoRobotsAfterTheQuarry) {
  // Shelling robots turn on the nearest robot with the quarry's head while fewer than two of the level's
  // quarry-headed robots chase one; here no other enemy is in sight, so the rest keep shelling.
  struct Case {
    bool oneChasing;
    int chasers;
  };
  for (const Case& c : {Case{false, 2}, Case{true, 1}}) {
    SCOPED_TRACE(c.oneChasing);
    gdata.level = 9;
    setupA10();
    std::vector<Robot*> robots;
    Robot* quarry = robotAt(0, 40, 40, 6, 0);
    robots.push_back(quarry);
    if (c.oneChasing) {
      Robot* chaser = robotAt(1, 5, 5, 6, 0);
      chaser->ai_data->phase = 300;
      // Set by hand: a force-field head takes no attack order.
      chaser->behavior = BEH_SEEK_AND_DESTROY;
      chaser->target_id = quarry->id;
      robots.push_back(chaser);
    }
    std::vector<Robot*> shellers;
    for (int x = 10; x <= 12; ++x) {
      Robot* r = robotAt(1, x, 10, 0, 0);
      r->ai_data->phase = 200;
      r->behavior = BEH_SHOOT_GROUND;
      shellers.push_back(r);
      robots.push_back(r);
    }
    thinkA10(1);
    int chasers = 0;
    for (const Robot* r : shellers) chasers += r->behavior == BEH_SEEK_AND_DESTROY && r->Target() == quarry;
    EXPECT_EQ(chasers, c.chasers);
    cancelRequest(1);
    for (Robot* r : robots) r->to_be_removed = 1;
    removeDeadRobots();
  }
}

// The quarry is the nearest in space: a robot standing high above (a flier) is farther than its ground
// distance says.
TEST_F(SideALevelsTest, LevelTenMeasuresTheQuarryBetweenWorldPositions) {
  gdata.level = 9;
  setupA10();
  Robot* high = robotAt(0, 12, 10, 6, 0);  // two cells off on the ground, 1000 units up
  Robot* level = robotAt(0, 14, 10, 6, 0);  // four cells off at the sheller's height
  high->pos[2] -= 1000.0f;
  Robot* sheller = robotAt(1, 10, 10, 0, 0);
  sheller->ai_data->phase = 200;
  sheller->behavior = BEH_SHOOT_GROUND;
  thinkA10(1);
  EXPECT_EQ(sheller->behavior, BEH_SEEK_AND_DESTROY);
  EXPECT_EQ(sheller->Target(), level);
  cancelRequest(1);
}

TEST_F(SideALevelsTest, LevelElevenIsLostWhenOurBaseFallsWhatEverTheOpponentsDo) {
  struct Case {
    int level;
    int result;  // gGameResult after the turn: 1 lost, 0 going on
  };
  const Case cases[] = {{10, 1}, {8, 0}};
  for (const Case& c : cases) {
    abortGame();
    createLocalTransport();
    InitPlayers();
    placeBase(0, 5, 5);
    placeBase(1, 25, 25);
    gdata.level = c.level;
    gGameResult = 0;
    win_the_game = 0;
    callLevelSetup();
    robotAt(0, 4, 4);  // a robot of ours still stands: no loss by elimination
    robotAt(1, 20, 20);
    gMainBases[0].state = 0;
    ASSERT_EQ(logicTurn(), 1);
    EXPECT_EQ(gGameResult, c.result) << "level index " << c.level;
  }
}

TEST_F(SideALevelsTest, LevelElevenReleasesRobotsAtItsRateAndSharesTheFiringPositions) {
  gdata.level = 10;
  setupA11();
  setLevelAdjustable(&a11_release_timeout, 0);
  for (int call = 0; call < 3; ++call) {
    thinkA11(2);
    EXPECT_EQ(requests().pending[2], 1) << call;
    EXPECT_EQ(requests().legs[2], 15);
    EXPECT_EQ(requests().booster[2], 3);
    cancelRequest(2);
  }
  setLevelAdjustable(&a11_release_timeout, 2);
  std::vector<int> pending;
  for (int call = 0; call < 6; ++call) {
    thinkA11(3);
    pending.push_back(requests().pending[3]);
    cancelRequest(3);
  }
  EXPECT_EQ(pending, (std::vector<int>{1, 0, 0, 1, 0, 0}));
  // Three robots reach the second waypoint at once: the first takes the first position, both others the second.
  Robot* c = robotAt(1, 8, 15);
  Robot* b = robotAt(1, 10, 15);
  Robot* a = robotAt(1, 9, 15);  // the newest robot comes first in the list
  for (Robot* r : {a, b, c}) r->ai_data->phase = 2;
  thinkA11(1);
  EXPECT_EQ(phase(a), 3);
  EXPECT_EQ(phase(b), 6);
  EXPECT_EQ(phase(c), 6);
  // While one holds the first position, a newcomer goes to the second.
  Robot* d = robotAt(1, 9, 14);
  d->ai_data->phase = 2;
  thinkA11(1);
  EXPECT_EQ(phase(d), 2);  // the second is taken too: it waits
  // Player 0's robots never move.
  Robot* ours = robotAt(0, 4, 4);
  thinkA11(0);
  EXPECT_EQ(phase(ours), -1);
}

TEST_F(SideALevelsTest, LevelElevenCountsAFiringPositionHeldFromTheWalkThereToTheSiege) {
  // A robot in phases 3 to 5 holds the first position, one in 6 to 8 the second; a robot at the second
  // waypoint (phase 2) takes the first free one, or waits.
  struct Case {
    std::vector<int> held;
    int newcomer;
  };
  const Case cases[] = {{{3}, 6}, {{5}, 6}, {{6}, 3}, {{8}, 3}, {{5, 8}, 2}, {{3, 6}, 2}};
  gdata.level = 10;
  setupA11();
  setLevelAdjustable(&a11_release_timeout, 1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.held[0]) + (c.held.size() > 1 ? " and " + std::to_string(c.held[1]) : ""));
    std::vector<Robot*> robots;
    int x = 30;
    for (int p : c.held) {
      robots.push_back(robotAt(1, x++, 40));
      robots.back()->ai_data->phase = p;
    }
    Robot* newcomer = robotAt(1, 9, 15);
    robots.push_back(newcomer);
    newcomer->ai_data->phase = 2;
    thinkA11(1);
    EXPECT_EQ(phase(newcomer), c.newcomer);
    cancelRequest(1);
    for (Robot* r : robots) r->to_be_removed = 1;
    removeDeadRobots();
  }
}

TEST_F(SideALevelsTest, LevelTwelveKeepsTheOpponentRunningAndNeverBuilds) {
  gdata.level = 11;
  setupA12();
  EXPECT_EQ(Battlefield[0][29][6].flags & CELL_BOOSTER, 0x180u);
  Robot* r = robotAt(1, 10, 10);
  thinkA12(1);
  EXPECT_EQ(r->behavior, BEH_ESCAPE);
  EXPECT_EQ(r->speed_boosted, 1);
  r->behavior = BEH_SEEK_AND_DESTROY;  // its own fight reaction in between
  r->speed_boosted = 0;
  thinkA12(1);
  EXPECT_EQ(r->behavior, BEH_ESCAPE);
  EXPECT_EQ(r->speed_boosted, 1);
  EXPECT_EQ(requests().pending[1], 0);
  // Players 2 and 3 change nothing.
  Robot* q = robotAt(2, 12, 12);
  const uint16_t seed = gLogicRandState;
  thinkA12(2);
  thinkA12(3);
  EXPECT_EQ(q->behavior, BEH_IDLE);
  EXPECT_EQ(q->speed_boosted, 0);
  EXPECT_EQ(gLogicRandState, seed);
}

TEST_F(SideALevelsTest, LevelFourteenGuardsKeepTheBoosterOfTheRequestBeforeEvenFromAnEarlierLevel) {
  gdata.level = 13;
  setMapSize(48, 50);
  setupA14();
  EXPECT_EQ(enable_snow, 1);
  EXPECT_EQ(Battlefield[0][13][34].flags & CELL_BOOSTER, 0x80u);
  // The patrols and the sentries keep the booster of the request before: 0 before the first.
  thinkA14(1);
  EXPECT_EQ(requests().head[1], 9);
  EXPECT_EQ(requests().booster[1], 0);
  cancelRequest(1);
  // What an earlier level left: an order with a booster for each player, no longer pending (the level
  // start's new computer players drop that). The set-up leaves the requests alone.
  for (int p = 0; p < 4; ++p) {
    requestRobot(p, 3, 3, 2);
    cancelRequest(p);
  }
  setupA14();
  for (int p = 0; p < 4; ++p) EXPECT_EQ(requests().booster[p], 2) << p;
  thinkA14(1);
  EXPECT_EQ(requests().head[1], 9);
  EXPECT_EQ(requests().booster[1], 2);
  cancelRequest(1);
  std::vector<int> heads;
  const int earlierBooster[] = {3, -1, 2, 1, 0, 3, 2};
  for (int i = 0; i < 7; ++i) {
    requestRobot(1, 11, 11, earlierBooster[i]);
    cancelRequest(1);
    thinkA14(1);
    ASSERT_EQ(requests().pending[1], 1);
    heads.push_back(requests().head[1]);
    if (requests().head[1] == 9 || requests().head[1] == 10) {
      EXPECT_EQ(requests().legs[1], 0);
      EXPECT_EQ(requests().booster[1], earlierBooster[i]);
    } else {
      EXPECT_EQ(requests().legs[1], 11);
    }
    ASSERT_TRUE(enqueueRobot(1, requests().head[1], requests().legs[1], requests().booster[1]));
    cancelRequest(1);
  }
  // Queued robots count: four patrols, two sentries, then siegers.
  EXPECT_EQ(std::vector<int>(heads.begin(), heads.begin() + 6), (std::vector<int>{9, 9, 9, 9, 10, 10}));
  EXPECT_NE(heads[6], 9);
  EXPECT_NE(heads[6], 10);
}

TEST_F(SideALevelsTest, LevelFourteenHomeGuardAttacksOnlyInItsHomeRowsAndSlotsRunOut) {
  gdata.level = 13;
  setMapSize(48, 50);
  setupA14();
  Robot* home = robotAt(1, 20, 45, 9, 0);
  Robot* away = robotAt(1, 20, 40, 9, 0);
  Robot* sentry = robotAt(1, 30, 44, 10, 0);
  Robot* enemy = robotAt(0, 20, 43);
  sees(away, enemy, 3.0f);
  thinkA14(1);
  char attack[64];
  std::snprintf(attack, sizeof attack, "ai: robot 1/%d attack 0/%d\n", home->number, enemy->number);
  EXPECT_NE(std::find(gTrace.begin(), gTrace.end(), attack), gTrace.end());
  std::snprintf(attack, sizeof attack, "ai: robot 1/%d attack 0/%d\n", away->number, enemy->number);
  EXPECT_EQ(std::find(gTrace.begin(), gTrace.end(), attack), gTrace.end());
  EXPECT_EQ(phase(away), 1);  // it goes on with its round instead
  EXPECT_EQ(phase(sentry), 21);
  // A fifth patrol and a third sentry find no slot.
  Robot* patrols[3] = {robotAt(1, 10, 30, 9, 0), robotAt(1, 11, 30, 9, 0), robotAt(1, 12, 30, 9, 0)};
  Robot* sentries[2] = {robotAt(1, 13, 30, 10, 0), robotAt(1, 14, 30, 10, 0)};
  thinkA14(1);
  std::vector<int> patrolPhases, sentryPhases;
  for (const Robot* r : {home, away, patrols[0], patrols[1], patrols[2]}) patrolPhases.push_back(phase(r));
  for (const Robot* r : {sentry, sentries[0], sentries[1]}) sentryPhases.push_back(phase(r));
  std::sort(patrolPhases.begin(), patrolPhases.end());
  std::sort(sentryPhases.begin(), sentryPhases.end());
  EXPECT_EQ(patrolPhases, (std::vector<int>{-1, 1, 11, 21, 31}));
  EXPECT_EQ(sentryPhases, (std::vector<int>{-1, 21, 31}));
}

// The two siege camps: their rectangles (corners included, the next cell out not) and the wait for
// more than three of the player's robots in the camp before the siege.
TEST_F(SideALevelsTest, LevelFourteenSiegersLeaveACampOnlyWithMoreThanThreeInIt) {
  gdata.level = 13;
  struct Case {
    int phase;
    int cells[5][2];  // four robots, then one more
    int want;
  };
  const Case cases[] = {
      {101, {{42, 42}, {46, 46}, {44, 44}, {41, 42}, {47, 46}}, 101},  // three inside, two just outside
      {101, {{42, 42}, {46, 46}, {44, 44}, {42, 46}, {41, 42}}, 102},  // the fourth on a corner
      {201, {{2, 42}, {6, 46}, {4, 44}, {7, 46}, {2, 41}}, 201},
      {201, {{2, 42}, {6, 46}, {4, 44}, {6, 42}, {1, 44}}, 202},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    abortGame();
    clearBattlefieldCells();
    createLocalTransport();
    InitPlayers();
    setMapSize(48, 50);
    placeBase(0, 5, 5);
    setupA14();
    std::vector<Robot*> siegers;
    for (const auto& cell : c.cells) {
      Robot* r = robotAt(1, cell[0], cell[1], 8, 0);
      r->ai_data->phase = c.phase;
      siegers.push_back(r);
    }
    thinkA14(1);
    EXPECT_EQ(phase(siegers[0]), c.want);
  }
}

TEST_F(SideALevelsTest, LevelFifteenProducesItsRolesInOrderWithTheirDraws) {
  gdata.level = 14;
  setMapSize(50, 40);
  setupA15();
  struct Step {
    int head, legs, booster, draws;
  };
  // No 109, no 110, no 115, fewer than two 114s, then general robots (the booster fixed, two draws).
  const Step steps[] = {{9, 8, -2, 1}, {10, 8, -2, 1}, {15, 8, 3, 0}, {14, 8, 0, 0}, {14, 8, 0, 0}, {-2, -2, 0, 2}};
  for (const Step& s : steps) {
    const auto before = gLogicRandState;
    thinkA15(1);
    EXPECT_EQ(drawsBetween(before, gLogicRandState), s.draws) << "head " << requests().head[1];
    ASSERT_EQ(requests().pending[1], 1);
    if (s.head >= 0) {
      EXPECT_EQ(requests().head[1], s.head);
    }
    if (s.legs >= 0) {
      EXPECT_EQ(requests().legs[1], s.legs);
    }
    if (s.booster > -2) {
      EXPECT_EQ(requests().booster[1], s.booster);
    }
    ASSERT_TRUE(enqueueRobot(1, requests().head[1], requests().legs[1], requests().booster[1]));
    cancelRequest(1);
  }
}

TEST_F(SideALevelsTest, LevelFifteenPostsFallThroughToTheGeneralRulesAndTheMiddleTakesTwo) {
  gdata.level = 14;
  setMapSize(50, 40);
  setupA15();
  struct Case {
    int head;
    int phase;
  };
  // In list order: two 114s take 70 and 80, a third falls through to 30; 109 and 110 take their posts,
  // a second 109 goes on to 40; then 50, 60, two contestants and the gathering.
  const Case cases[] = {{14, 70}, {14, 80}, {14, 30}, {9, 10}, {10, 20}, {9, 40},
                        {8, 50},  {8, 60},  {8, 2000}, {15, 2000}, {8, 1000}};
  // The list holds the newest robot first: placed from the last case on, the pass meets them in case order.
  constexpr int n = sizeof cases / sizeof cases[0];
  std::vector<Robot*> robots;
  for (int i = n - 1; i >= 0; --i) robots.push_back(robotAt(1, 20 + i % 10, 25 + i / 10, cases[i].head, 8));
  thinkA15(1);
  std::vector<int> got;
  for (const Robot* r = gRobots; r; r = r->next)
    if (r->owner == 1) got.push_back(phase(r));
  std::vector<int> want;
  for (const Case& c : cases) want.push_back(c.phase);
  std::vector<int> gotHeads;
  for (const Robot* r = gRobots; r; r = r->next)
    if (r->owner == 1) gotHeads.push_back(headDesc(r) - 100);
  std::vector<int> wantHeads;
  for (const Case& c : cases) wantHeads.push_back(c.head);
  ASSERT_EQ(gotHeads, wantHeads) << "the cases follow the list order";
  EXPECT_EQ(got, want);
  for (const Robot* r : robots) {
    const int p = phase(r);
    EXPECT_EQ(r->boostered, (p >= 40 && p <= 60) || headDesc(r) == 115 ? 1 : 0) << p;
  }
}
}  // namespace

}  // namespace side_a_late_levels_test
