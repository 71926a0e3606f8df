// Side B's level scripts: the faults they must not repeat (a counter without bound, moves into taken
// cells, two robots on one cell, orders to dead robots) and the key steps their levels rest on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/computer_player.h"
#include "ai/level_ops.h"
#include "ai/levels/level_hooks.h"
#include "ai/levels/script_kit.h"
#include "battlefield/grid.h"
#include "logic/logic_rand.h"
#include "robots/legs.h"
#include "tests/ai/level_world_fixture.h"

// Named for the file: the test files compiled as one unit keep their helpers apart.
namespace side_b_levels_test {

namespace {
std::vector<std::string> gTrace;
void collect(const char* line) { gTrace.push_back(line); }

class SideBLevelsTest : public aitest::LevelWorldTest {
 protected:
  void SetUp() override {
    LevelWorldTest::SetUp();
    setMapSize(50, 50);
    clearBattlefield();
    gTrace.clear();
    gAiTrace = collect;
    gdata.side = 1;
    human_player_nr = 1;
    gMainBases[1].state = 3;
    gMainBases[1].cellX = 25;
    gMainBases[1].cellY = 25;
  }
  void TearDown() override {
    gAiTrace = nullptr;
    LevelWorldTest::TearDown();
  }
  static std::string id(const Robot* r) { return std::to_string(r->owner) + "/" + std::to_string(r->number); }
  static bool traced(const std::string& what) {
    for (const std::string& line : gTrace)
      if (line == what) return true;
    return false;
  }
};

TEST_F(SideBLevelsTest, PlacementOnATakenCellGoesToTheNearestFreeOne) {
  Robot* first = placeRobot(0, 30, 46, 0, 0, -1);
  Robot* second = placeRobot(0, 30, 46, 0, 0, -1);
  EXPECT_EQ(RobotMap[0][46][30], first);
  ASSERT_NE(second->legs->cell.x * 100 + second->legs->cell.y, 30 * 100 + 46);
  EXPECT_LE(std::abs(second->legs->cell.x - 30), 1);
  EXPECT_LE(std::abs(second->legs->cell.y - 46), 1);
  EXPECT_EQ(RobotMap[0][second->legs->cell.y][second->legs->cell.x], second);
  // A ring whose every cell is taken sends the next one further out, still onto a cell of its own.
  std::vector<Robot*> ring;
  for (int i = 0; i < 8; ++i) ring.push_back(placeRobot(0, 10, 10, 0, 0, -1));
  for (size_t i = 0; i < ring.size(); ++i) {
    const Robot* r = ring[i];
    EXPECT_EQ(RobotMap[0][r->legs->cell.y][r->legs->cell.x], r) << i;
  }
  Robot* outer = placeRobot(0, 10, 10, 0, 0, -1);
  Robot* more = placeRobot(0, 10, 10, 0, 0, -1);
  EXPECT_EQ(RobotMap[0][outer->legs->cell.y][outer->legs->cell.x], outer);
  EXPECT_EQ(RobotMap[0][more->legs->cell.y][more->legs->cell.x], more);
  EXPECT_TRUE(std::abs(more->legs->cell.x - 10) == 2 || std::abs(more->legs->cell.y - 10) == 2);
  // Parts the catalogue lacks place nothing.
  EXPECT_EQ(robotAt(0, 20, 20, 99, 0), nullptr);
  EXPECT_EQ(robotAt(0, 20, 20, 0, -1), nullptr);
  EXPECT_EQ(RobotMap[0][20][20], nullptr);
  // A free cell is kept as asked.
  Robot* alone = robotAt(1, 40, 40);
  EXPECT_EQ(alone->legs->cell.x, 40);
  EXPECT_EQ(alone->legs->cell.y, 40);
}

TEST_F(SideBLevelsTest, ThirdLevelLaunchesWhoeverStandsInTheBlockOnTheEleventhCallAndItsWaveCounterGoesOn) {
  gdata.level = 2;
  Robot* mine = robotAt(0, 24, 4);
  Robot* human = robotAt(1, 26, 5);  // standing in the first wave's block
  Robot* elsewhere = robotAt(0, 15, 15);
  Robot* dead = robotAt(0, 22, 6);
  dead->to_be_removed = 1;  // died this frame, not yet removed
  setupB3();
  EXPECT_EQ(gMainBases[1].state, 3);
  EXPECT_EQ(gMainBases[0].state, 0);
  for (int call = 1; call <= 10; ++call) {
    thinkB3(0);
    EXPECT_EQ(mine->ai_data->phase, -1) << "call " << call;
  }
  thinkB3(0);
  EXPECT_EQ(mine->ai_data->phase, 1);
  EXPECT_TRUE(traced("ai: robot " + id(mine) + " shoot 25,25\n"));
  // The human robot in the block is launched too, at its own player's base, and never ordered again.
  EXPECT_EQ(human->ai_data->phase, 1);
  EXPECT_TRUE(traced("ai: robot " + id(human) + " shoot 25,25\n"));
  EXPECT_EQ(elsewhere->ai_data->phase, -1);
  EXPECT_EQ(dead->ai_data->phase, -1);
  human->behavior = BEH_SEEK_AND_DESTROY;
  mine->behavior = BEH_SEEK_AND_DESTROY;
  gTrace.clear();
  thinkB3(0);
  EXPECT_TRUE(traced("ai: robot " + id(mine) + " shoot 25,25\n"));
  for (const std::string& line : gTrace) EXPECT_EQ(line.find("robot " + id(human) + " "), std::string::npos) << line;
  // Each launch counts, also past the last wave, where the launches find nothing.
  for (int i = 0; i < 1000; ++i) launchB3Wave();
  EXPECT_EQ(gB3Wave, 1001);
  dead->to_be_removed = 0;
}

TEST_F(SideBLevelsTest, SecondLevelStopsAtARobotThatKeepsShootingOnItsFiringLine) {
  gdata.level = 1;
  setMapSize(42, 40);
  gMainBases[1].cellX = 19;
  gMainBases[1].cellY = 37;
  // The list runs from the last robot placed: the shooting robot comes first.
  Robot* home = robotAt(0, 20, 3, 0);    // a home robot in the top strip
  Robot* fresh = robotAt(0, 14, 32, 2);  // on the firing line, not yet shooting
  Robot* shooting = robotAt(0, 12, 32, 2);
  shooting->behavior = BEH_SHOOT_GROUND;
  requestRobot(0, 0, 0, -1);  // keeps production out of the way
  // Every call ends at the shooting robot: the robots after it get no order.
  for (int call = 0; call < 3; ++call) thinkB2(0);
  for (const Robot* r : {home, fresh, shooting})
    for (const std::string& line : gTrace) EXPECT_EQ(line.find("robot " + id(r) + " "), std::string::npos) << line;
  // Once it has gone, the robots after it are dealt with.
  shooting->legs->Hide();
  shooting->to_be_removed = 1;
  thinkB2(0);
  EXPECT_TRUE(traced("ai: robot " + id(fresh) + " shoot 19,37\n"));
}

TEST_F(SideBLevelsTest, SecondLevelSendsOneLaneRobotPerCall) {
  gdata.level = 1;
  setMapSize(42, 40);
  robotAt(0, 8, 8, 2);
  robotAt(0, 9, 9, 2);
  Robot* east = robotAt(0, 30, 9, 2);  // first in the list
  requestRobot(0, 0, 0, -1);
  thinkB2(0);
  int toA = 0, toC = 0;
  for (const std::string& line : gTrace) {
    toA += line.find(" move 11,16\n") != std::string::npos;
    toC += line.find(" move 27,16\n") != std::string::npos;
  }
  EXPECT_EQ(toA, 0);
  EXPECT_EQ(toC, 1);
  EXPECT_TRUE(traced("ai: robot " + id(east) + " move 27,16\n"));
}

TEST_F(SideBLevelsTest, SecondLevelLaneMovesAreOneCellSendsThatDrawTwice) {
  gdata.level = 1;
  setMapSize(42, 40);
  requestRobot(0, 0, 0, -1);  // keeps production out of the way
  struct Case {
    int x, y;                      // the lane robot
    bool blockFirst, blockSecond;  // a human robot on the waiting cell (11, 16) or (11, 25)
    const char* move;
  };
  const Case cases[] = {
      {8, 8, false, false, "11,16"},   // to the first waiting cell
      {8, 20, true, false, "11,25"},   // the first taken: to the second
      {11, 16, false, true, "10,32"},  // on the first with the second taken: to the relay column's foot
  };
  for (const Case& c : cases) {
    std::vector<Robot*> placed = {robotAt(0, c.x, c.y, 2)};
    if (c.blockFirst) placed.push_back(robotAt(1, 11, 16));
    if (c.blockSecond) placed.push_back(robotAt(1, 11, 25));
    const uint32_t before = gLogicRandState;
    LogicRand();
    LogicRand();
    const uint32_t after = gLogicRandState;
    gLogicRandState = before;
    gTrace.clear();
    thinkB2(0);
    EXPECT_TRUE(traced("ai: robot " + id(placed[0]) + " move " + c.move + "\n")) << c.move;
    EXPECT_EQ(gLogicRandState, after) << c.move;
    for (Robot* r : placed) {
      r->legs->Hide();
      r->to_be_removed = 1;
    }
  }
}

TEST_F(SideBLevelsTest, EighthLevelColumnMovesUpOnlyIntoAFreeCell) {
  gdata.level = 7;
  setupB8();
  Robot* front = nullptr;
  for (Robot* r = gRobots; r; r = r->next)
    if (r->ai_data && r->ai_data->phase == 1300) front = r;
  ASSERT_NE(front, nullptr);
  front->ai_data->phase = 1301;  // standing on (28, 11)
  // The cell ahead, (28, 12), is taken: the robot stays.
  thinkB8(0);
  EXPECT_EQ(front->ai_data->phase, 1301);
  // Free it: the robot moves up.
  for (Robot* r = gRobots; r; r = r->next)
    if (r->legs->cell.x == 28 && r->legs->cell.y == 12) {
      r->legs->Hide();
      r->legs->cell.x = 5;
      r->legs->cell.y = 5;
      r->pos[0] = r->pos[1] = 1100.0f;
      r->legs->Show();
    }
  gTrace.clear();
  thinkB8(0);
  EXPECT_EQ(front->ai_data->phase, 1400);
}

TEST_F(SideBLevelsTest, ThirteenthLevelStartsOneRunnerAtATimeAndLosesWhenOneArrives) {
  gdata.level = 12;
  Robot* second = robotAt(0, 6, 5);
  Robot* first = robotAt(0, 5, 5);  // first in the list
  thinkB13(0);
  EXPECT_EQ(first->ai_data->phase, 10);
  EXPECT_EQ(second->ai_data->phase, -1);
  first->ai_data->phase = 100;  // on its way to the goal: no longer the runner
  thinkB13(0);
  EXPECT_EQ(second->ai_data->phase, 10);
  win_the_game = 0;
  first->ai_data->phase = 101;
  thinkB13(0);
  EXPECT_EQ(win_the_game, 2);
  win_the_game = 0;
}

TEST_F(SideBLevelsTest, FourteenthLevelBoostsTheRobotsOfItsCornerBoxOnly) {
  // The level's own robots standing in cells (39..43, 44..47) start boosted, shielded and fast; the cells
  // just outside each edge and the box's corners tell an edge moved by one.
  struct Case {
    int x, y;
    bool boosted;
  };
  const Case cases[] = {{39, 44, true},  {43, 47, true},  {39, 47, true},  {43, 44, true},
                        {38, 45, false}, {44, 45, false}, {41, 43, false}, {41, 48, false}};
  std::vector<Robot*> robots;
  for (const Case& c : cases) robots.push_back(robotAt(1, c.x, c.y, 0, 0));
  gdata.level = 13;
  setupB14();
  for (size_t i = 0; i < robots.size(); ++i) {
    SCOPED_TRACE(std::to_string(cases[i].x) + "," + std::to_string(cases[i].y));
    const Robot* r = robots[i];
    EXPECT_EQ(r->boostered, cases[i].boosted ? 1 : 0);
    EXPECT_EQ(r->shield, cases[i].boosted ? 1 : 0);
    EXPECT_EQ(r->speed_boosted, cases[i].boosted ? 1 : 0);
  }
}

TEST_F(SideBLevelsTest, FourteenthLevelBlowsUpTheHumanBaseOnceTheShopIsLeftAndTheQueueIsEmpty) {
  gdata.level = 13;
  setupB14();
  int placed = 0;
  for (const Robot* r = gRobots; r; r = r->next) {
    ++placed;
    EXPECT_EQ(RobotMap[0][r->legs->cell.y][r->legs->cell.x], r);
  }
  EXPECT_EQ(placed, 18);
  // The shop not yet left: the base stands.
  thinkB14(0);
  EXPECT_EQ(gMainBases[1].state, 3);
  // Left with robots still queued: the base stands until the queue has emptied.
  ASSERT_TRUE(enqueueRobot(1, 0, 0, -1));
  noteShopLeft();
  EXPECT_EQ(gB14ShopLeft, 1);
  thinkB14(0);
  EXPECT_EQ(gMainBases[1].state, 3);
  cancelProduction(1);
  Battlefield[0][25][25].flags |= 0x800003u;
  Battlefield[0][24][25].flags |= 0x1u;
  thinkB14(0);
  EXPECT_EQ(gMainBases[1].state, 0);
  EXPECT_EQ(Battlefield[0][25][25].flags & 0x800003u, 0u);
  EXPECT_EQ(Battlefield[0][24][25].flags & 0x1u, 0u);
  EXPECT_EQ(gB14ShopLeft, 0);
  // Elsewhere, and in a network game, leaving the shop means nothing to this level.
  gdata.level = 12;
  noteShopLeft();
  EXPECT_EQ(gB14ShopLeft, 0);
  gdata.level = 13;
  gNetworkGame = 1;
  noteShopLeft();
  EXPECT_EQ(gB14ShopLeft, 0);
  gNetworkGame = 0;
}
TEST_F(SideBLevelsTest, FourthLevelMainForceWaitsAtHomeWhileTheGatewayIsTaken) {
  gdata.level = 3;
  Robot* home = robotAt(0, 12, 8, 1, 0);  // inside the home area
  Robot* out = robotAt(0, 30, 20, 1, 0);  // outside it
  Robot* blocker = robotAt(1, 18, 8);     // on the gateway
  home->ai_data->phase = out->ai_data->phase = 0;
  requestRobot(0, 0, 0, -1);
  thinkB4(0);
  bool homeMoved = false, outMoved = false;
  for (const std::string& line : gTrace) {
    homeMoved = homeMoved || line == "ai: robot " + id(home) + " move 22,12\n";
    outMoved = outMoved || line == "ai: robot " + id(out) + " move 22,12\n";
  }
  EXPECT_FALSE(homeMoved);
  EXPECT_TRUE(outMoved);
  blocker->legs->Hide();
  blocker->pos[0] = blocker->pos[1] = 1100.0f;
  blocker->legs->Show();
  gTrace.clear();
  thinkB4(0);
  EXPECT_TRUE(traced("ai: robot " + id(home) + " move 22,12\n"));
}

TEST_F(SideBLevelsTest, FourthLevelFlankersDrawTheirFirstCellFromTheWholeEdgeRectangle) {
  gdata.level = 3;
  requestRobot(0, 0, 0, -1);  // keeps production out of the way
  bool edge = false;
  for (uint32_t seed = 0; seed < 24; ++seed) {
    // Each flanker is new: the earlier ones walk already and are not sent again.
    Robot* r = robotAt(0, 10 + static_cast<int>(seed), 30, 0, 2);  // legs Desc 202
    r->ai_data->phase = 4;
    gLogicRandState = seed * 7919u;
    const int x = static_cast<int>(LogicRand() % 3), y = 13 + static_cast<int>(LogicRand() % 3);
    gLogicRandState = seed * 7919u;
    gTrace.clear();
    thinkB4(0);
    EXPECT_TRUE(traced("ai: robot " + id(r) + " move " + std::to_string(x) + "," + std::to_string(y) + "\n"))
        << "seed " << seed;
    edge = edge || x == 0;
  }
  // The map's first column is one of the rectangle's three.
  EXPECT_TRUE(edge);
}

TEST_F(SideBLevelsTest, SeventhLevelSendsTheWholeSquadAlongOneApproachAndNeverBuysCamouflage) {
  gdata.level = 6;
  std::vector<Robot*> squad;
  for (int i = 0; i < 3; ++i) squad.push_back(robotAt(0, 32 + i, 39));
  for (Robot* r : squad) r->ai_data->phase = 1;
  thinkB7(0);
  const int approach = squad[0]->ai_data->phase;
  EXPECT_TRUE(approach == 10 || approach == 20 || approach == 30 || approach == 40) << approach;
  for (Robot* r : squad) EXPECT_EQ(r->ai_data->phase, approach);
  // Requests over many calls: never booster 6.
  for (int call = 0; call < 200; ++call) {
    cancelRequest(0);
    thinkB7(0);
    EXPECT_NE(gProductionRequest.booster[0], 6);
    EXPECT_GE(gProductionRequest.head[0], 1);
    EXPECT_LE(gProductionRequest.head[0], 3);
  }
  // Two waiting robots are not enough.
  Robot* a = robotAt(0, 31, 40);
  Robot* b = robotAt(0, 33, 40);
  for (Robot* r : squad) r->ai_data->phase = 100;
  a->ai_data->phase = b->ai_data->phase = 1;
  thinkB7(0);
  EXPECT_EQ(a->ai_data->phase, 1);
  EXPECT_EQ(b->ai_data->phase, 1);
}

TEST_F(SideBLevelsTest, TenthLevelRobotFoundOnAPostCellEndsTheCall) {
  gdata.level = 9;
  Robot* later = robotAt(0, 30, 30, 6, 0);  // after the post robot in the list
  Robot* onPost = robotAt(0, 14, 18, 1, 0);  // post 3's cell
  requestRobot(0, 0, 0, -1);
  thinkB10(0);
  EXPECT_EQ(onPost->ai_data->phase, 40);
  EXPECT_EQ(later->ai_data->phase, -1);
  thinkB10(0);
  EXPECT_EQ(later->ai_data->phase, 10);  // the first free post for a head-106 robot
}

TEST_F(SideBLevelsTest, TenthLevelCountsItsBombardersAboveRowTwentyOnly) {
  // Eight robots of the sixth head north of row 20 are enough; one of them on row 20 does not count,
  // and the level asks for another of that head instead of one of the fourth.
  struct Case {
    int lastRow, head;
  };
  for (const Case& c : {Case{20, 6}, Case{19, 4}}) {
    SCOPED_TRACE(c.lastRow);
    gdata.level = 9;
    std::vector<Robot*> robots;
    for (int x = 2; x <= 8; ++x) robots.push_back(robotAt(0, x, 19, 6, 0));
    robots.push_back(robotAt(0, 10, c.lastRow, 6, 0));
    gProductionRequest.pending[0] = 0;
    thinkB10(0);
    EXPECT_EQ(gProductionRequest.pending[0], 1);
    EXPECT_EQ(gProductionRequest.head[0], c.head);
    for (Robot* r : robots) r->to_be_removed = 1;
    removeDeadRobots();
  }
}

TEST_F(SideBLevelsTest, FifteenthLevelNewRobotsFillTheFreePostsInOrderThenAttack) {
  gdata.level = 14;
  setupB15();
  // Free posts 7 and 8: their holders fall.
  for (Robot* r = gRobots; r; r = r->next)
    if (r->ai_data->phase == 70 || r->ai_data->phase == 80) r->to_be_removed = 1;
  Robot* second = robotAt(0, 30, 30);
  Robot* first = robotAt(0, 31, 30);
  Robot* third = robotAt(0, 32, 30);  // first in the list
  requestRobot(0, 0, 0, -1);
  thinkB15(0);
  EXPECT_EQ(third->ai_data->phase, 70);
  EXPECT_EQ(first->ai_data->phase, 80);
  EXPECT_EQ(second->ai_data->phase, 1000);
  EXPECT_EQ(second->boostered, 1);
  EXPECT_EQ(second->speed_boosted + second->shield, 1);
}

TEST_F(SideBLevelsTest, EleventhLevelPatrolCompletesItsStepThenWalksBack) {
  gdata.level = 10;
  setupB11();
  Robot* patrol = nullptr;
  for (Robot* r = gRobots; r; r = r->next)
    if (r->ai_data->phase == 21) patrol = r;
  ASSERT_NE(patrol, nullptr);
  EXPECT_EQ(gMainBases[0].lives, 1);
  thinkB11(0);
  EXPECT_EQ(patrol->ai_data->phase, 22);
  thinkB11(0);
  EXPECT_EQ(patrol->ai_data->phase, 20);
  gTrace.clear();
  thinkB11(0);
  EXPECT_TRUE(traced("ai: robot " + id(patrol) + " move 10,25\n"));
}

TEST_F(SideBLevelsTest, TenthLevelAssaultShellsTheHumanBaseOnlyWhenThereIsOne) {
  // A player number outside the four bases has no base to shell: no order at all, where the assault
  // used to read a cell from past the base table.
  struct Case {
    int human, behavior, targetId;
    bool shoots;
  };
  const int savedHuman = human_player_nr;
  for (const Case& c : {Case{1, BEH_IDLE, 0, true}, Case{7, BEH_IDLE, 0, false}, Case{-1, BEH_IDLE, 0, false},
                        Case{1, BEH_SEEK_AND_DESTROY, 999, true}, Case{7, BEH_SEEK_AND_DESTROY, 999, false}}) {
    SCOPED_TRACE(std::to_string(c.human) + " " + std::to_string(c.behavior));
    gdata.level = 9;
    human_player_nr = c.human;
    Robot* r = robotAt(0, 10, 10);
    r->ai_data->phase = 2000;
    r->behavior = c.behavior;
    r->target_id = c.targetId;
    gTrace.clear();
    thinkB10(0);
    EXPECT_EQ(traced("ai: robot " + id(r) + " shoot 25,25\n"), c.shoots);
    int shots = 0;
    for (const std::string& line : gTrace)
      if (line.find(" shoot ") != std::string::npos) ++shots;
    EXPECT_EQ(shots, c.shoots ? 1 : 0);
    EXPECT_EQ(isShootingGround(r), c.shoots);
    r->to_be_removed = 1;
    removeDeadRobots();
  }
  human_player_nr = savedHuman;
}

TEST_F(SideBLevelsTest, TenthLevelBombarderFacingABlockedCellGoesIdleAndSaysSoOnce) {
  gdata.level = 9;
  Robot* r = robotAt(0, 18, 17);
  r->ai_data->phase = 4001;  // in place; it bombards (18, 19)
  r->behavior = BEH_WALK;
  Battlefield[0][19][18].flags |= CELL_BLOCKED;
  const std::string idle = "ai: robot " + id(r) + " idle\n";
  thinkB10(0);
  EXPECT_EQ(r->behavior, BEH_IDLE);
  EXPECT_EQ(r->ai_data->phase, 4001);
  EXPECT_TRUE(traced(idle));
  // Already idle: the step repeats without a second line.
  gTrace.clear();
  thinkB10(0);
  EXPECT_EQ(r->behavior, BEH_IDLE);
  EXPECT_FALSE(traced(idle));
}

TEST_F(SideBLevelsTest, SixthLevelSetUpTracesThePhaseOfEveryRobotItPlaces) {
  gdata.level = 5;
  setupB6();
  int placed = 0;
  for (const Robot* r = gRobots; r; r = r->next) {
    if (r->owner != 0 || !r->ai_data) continue;
    ++placed;
    EXPECT_TRUE(traced("phase: robot " + id(r) + " -1 -> " + std::to_string(r->ai_data->phase) + "\n"))
        << id(r) << " at phase " << r->ai_data->phase;
  }
  EXPECT_EQ(placed, 11);
}
}  // namespace

}  // namespace side_b_levels_test
