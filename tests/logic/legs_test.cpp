// The legs: move orders and their edge cases, blocked routes, friends making room, a boxed-in robot,
// every ordinary leg kind on a fixed route, the walk cycles, masks, the alien's crush and the ground height.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "battlefield/route_search.h"
#include "tests/logic/legs_fixture.h"

namespace logictest {
namespace {
// Steps until the robot stands still or the frame budget is spent; the frames taken.
int walkUntilIdle(Robot* r, int budget) {
  int frames = 0;
  while (frames < budget && !(r->legs->cur_route < 0 && !r->legs->segment_walking)) {
    LegsTest::stepLegs();
    ++frames;
  }
  return frames;
}
}  // namespace

TEST_F(LegsTest, AMoveToTheOwnCellStopsAtOnce) {
  Robot* r = robotAt(0, 5, 5);
  r->legs->MoveTo(at(5, 5), MOVE_THROUGH_ROBOTS);
  EXPECT_EQ(r->legs->route_length, 1);
  EXPECT_EQ(r->legs->cur_route, ROUTE_ON_GOAL);
  EXPECT_EQ(occupancyFault(), "");
}

// A path search in a mode that searches nothing leaves no route: the old route's length would otherwise
// pass for the new plan and the robot would walk the old route again.
TEST_F(LegsTest, APathSearchInAnotherModeLeavesNoOldRoute) {
  Robot* r = robotAt(0, 5, 5);
  r->legs->FindPath(at(9, 5), MOVE_THROUGH_ROBOTS);
  ASSERT_GT(r->legs->route_length, 1);
  for (const int mode : {2, -1, 100}) {
    SCOPED_TRACE(mode);
    r->legs->route_length = 5;
    r->legs->FindPath(at(9, 8), mode);
    EXPECT_EQ(r->legs->route_length, 0);
  }
  EXPECT_EQ(occupancyFault(), "");
}

// New legs have begun no segment (their stored block holds 0 there); a walk order marks its first one.
TEST_F(LegsTest, NewLegsHaveBegunNoSegmentUntilTheyWalk) {
  Robot* r = robotAt(0, 5, 5);
  EXPECT_EQ(r->legs->seg_start, 0);
  r->legs->MoveTo(at(9, 5), MOVE_THROUGH_ROBOTS);
  ASSERT_GE(r->legs->cur_route, 0);
  EXPECT_EQ(r->legs->seg_start, 1);
  EXPECT_EQ(occupancyFault(), "");
}

TEST_F(LegsTest, AnOrderOffTheMapIsRefused) {
  Robot* r = robotAt(0, 5, 5);
  r->legs->MoveTo(at(-3, 40), MOVE_THROUGH_ROBOTS);
  EXPECT_EQ(r->legs->cur_route, -1);
  EXPECT_EQ(r->legs->stopped, 1);
  r->legs->MoveTo(at(32, 5), MOVE_AVOID_ROBOTS);
  EXPECT_EQ(r->legs->cur_route, -1);
  EXPECT_EQ(occupancyFault(), "");
}

TEST_F(LegsTest, AMoveIntoABlockedCellEndsOnTheNearestFreeCellOfTheRing) {
  drawMap({"############",
           "#..........#",
           "#..........#",
           "#....###...#",
           "#....###...#",
           "#....###...#",
           "#..........#",
           "############"});
  Robot* r = robotAt(0, 2, 4);
  r->legs->MoveTo(at(6, 4), MOVE_THROUGH_ROBOTS);  // the middle of the block: ring 1 is all wall
  EXPECT_EQ(r->legs->goal.x, 6);
  ASSERT_GE(r->legs->cur_route, 0);
  // Ring 2: (4,4) is nearest to the robot (Manhattan 2); the path ends there.
  EXPECT_EQ(r->legs->route[0].x, 4);
  EXPECT_EQ(r->legs->route[0].y, 4);
  walkUntilIdle(r, 400);
  EXPECT_TRUE(on(r, 4, 4));
}

TEST_F(LegsTest, RingTiesGoToTheLaterRowCellAndTheEarlierColumnCell) {
  Robot* r = robotAt(0, 10, 10);
  RobotLegs* l = r->legs;
  // From the ring's centre every ring cell is equally far in rows: the later row cell wins.
  RoutePoint g = at(10, 10);
  ASSERT_TRUE(l->FindFreeCellOnRing(1, &g, &l->cell));
  EXPECT_EQ(g.x, 10);
  EXPECT_EQ(g.y, 11);
  // Only the two columns free: the earlier column cell stays.
  for (int x = 9; x <= 11; ++x) Battlefield[0][9][x].flags |= CELL_BLOCKED, Battlefield[0][11][x].flags |= CELL_BLOCKED;
  g = at(10, 10);
  ASSERT_TRUE(l->FindFreeCellOnRing(1, &g, &l->cell));
  EXPECT_EQ(g.x, 9);
  EXPECT_EQ(g.y, 10);
}

TEST_F(LegsTest, AStandingEnemyInTheWayMakesTheRobotPlanAround) {
  Robot* r = robotAt(0, 3, 5);
  Robot* enemy = robotAt(1, 6, 5);
  r->legs->MoveTo(at(9, 5), MOVE_THROUGH_ROBOTS);  // planned straight through the enemy
  bool crossed = false;
  for (int i = 0; i < 400 && !idle(r); ++i) {
    stepLegs();
    ASSERT_EQ(occupancyFault(), "");
    crossed = crossed || r->legs->rerouted;
  }
  EXPECT_TRUE(crossed);
  EXPECT_TRUE(on(r, 9, 5));
  EXPECT_TRUE(on(enemy, 6, 5));
}

TEST_F(LegsTest, EverySixthSegmentTheRouteIsPlannedAgain) {
  Robot* r = robotAt(0, 2, 5);
  r->legs->MoveTo(at(14, 5), MOVE_THROUGH_ROBOTS);
  int highest = 0, replans = 0, last = 0;
  for (int i = 0; i < 600 && !idle(r); ++i) {
    stepLegs();
    const int now = r->legs->segments_since_plan;
    highest = std::max(highest, now);
    if (now < last && r->legs->cur_route >= 0) ++replans;
    last = now;
  }
  EXPECT_TRUE(on(r, 14, 5));
  EXPECT_EQ(highest, 6);
  EXPECT_EQ(replans, 1);  // twelve segments: one fresh plan after the sixth
}

// A timed re-plan that finds no way (a wall went up across the map behind the robot's back) keeps the
// rest of the old route and walks on along it; the length stays as the failed search left it.
TEST_F(LegsTest, AFailedTimedReplanKeepsTheOldRouteAndTheSearchLength) {
  drawMap({"#################", "#...............#", "#...............#", "#...............#", "#...............#",
           "#...............#", "#...............#", "#...............#", "#...............#", "#################"});
  Robot* r = robotAt(0, 2, 5);
  r->legs->MoveTo(at(14, 5), MOVE_THROUGH_ROBOTS);
  ASSERT_GE(r->legs->cur_route, 0);
  bool walled = false, replanned = false;
  for (int i = 0; i < 600 && !idle(r) && !replanned; ++i) {
    if (!walled && r->legs->segments_since_plan >= 6) {
      for (int y = 1; y < map_size_y - 1; ++y) Battlefield[0][y][12].flags |= CELL_PERMANENT | CELL_BLOCKED;
      walled = true;
    }
    const int32_t before = r->legs->cur_route;
    const int since = r->legs->segments_since_plan;
    stepLegs();
    if (walled && since >= 6 && r->legs->segments_since_plan == 0) {
      replanned = true;
      EXPECT_EQ(r->legs->cur_route, before - 1);
      EXPECT_EQ(r->legs->route_length, 0);
    }
  }
  ASSERT_TRUE(replanned);
  EXPECT_GE(r->legs->cur_route, 0);
  EXPECT_EQ(occupancyFault(), "");
}

TEST_F(LegsTest, BehindAnEquallyFastRobotItWaitsBehindASlowerOneItReplansAtOnce) {
  drawMap({"##########", "#........#", "##########"});
  Robot* r = robotAt(0, 2, 1);
  Robot* ahead = robotAt(0, 3, 1);
  ahead->legs->MoveTo(at(8, 1), MOVE_THROUGH_ROBOTS);
  r->legs->MoveTo(at(7, 1), MOVE_THROUGH_ROBOTS);
  // The robot ahead has to turn before it leaves: meanwhile the one behind waits.
  stepLegs();
  EXPECT_EQ(r->legs->wait_count, 1);
  EXPECT_GE(r->legs->cur_route, 0);
  for (int i = 0; i < 600 && !(idle(r) && idle(ahead)); ++i) stepLegs();
  EXPECT_TRUE(on(r, 7, 1));
  EXPECT_TRUE(on(ahead, 8, 1));

  // A snail ahead is slower: the robot behind re-plans at once (a one-lane passage: no way round).
  Robot* snail = robotAt(0, 4, 1, 0, 7);
  Robot* b = robotAt(0, 3, 1);
  snail->legs->MoveTo(at(6, 1), MOVE_THROUGH_ROBOTS);
  b->legs->MoveTo(at(6, 1), MOVE_THROUGH_ROBOTS);
  stepLegs();
  EXPECT_EQ(b->legs->wait_count, 0);
  EXPECT_EQ(b->legs->rerouted, 1);
}

TEST_F(LegsTest, AFriendInTheWayStepsAsideAndWalksBackLater) {
  drawMap({"###########",
           "#.........#",
           "#####.#####",
           "###########"});
  Robot* friendly = robotAt(0, 5, 1);
  Robot* r = robotAt(0, 1, 1);
  r->legs->MoveTo(at(9, 1), MOVE_THROUGH_ROBOTS);
  std::string log;
  netLogToString(&log);
  bool aside = false;
  for (int i = 0; i < 800 && !(aside && idle(r) && idle(friendly) && on(friendly, 5, 1)); ++i) {
    stepLegs();
    ASSERT_EQ(occupancyFault(), "") << "frame " << i;
    aside = aside || on(friendly, 5, 2);
  }
  netLogDisable();
  EXPECT_TRUE(aside);
  EXPECT_TRUE(on(r, 9, 1));
  EXPECT_TRUE(on(friendly, 5, 1));  // back at its post
  EXPECT_NE(log.find("Making available point 5,1\nDONE.\n"), std::string::npos);
}

TEST_F(LegsTest, AStandingRobotStepsToAFreeSideCellOffTheMarkedCells) {
  // Making room directly: the first free straight neighbour, skipping cells marked for the asker.
  drawMap({"#######", "#.....#", "###.###", "#######"});
  Robot* a = robotAt(0, 2, 1);
  Robot* b = robotAt(0, 3, 1);
  Battlefield[0][2][3].flags &= ~CELL_BLOCKED;
  a->legs->route_length = 7;
  a->legs->MakeAvailable(a, a->legs->cell);
  // a's neighbours: walls, (1,1) free: first pass takes it. The one-cell route is walked from index 0;
  // the route's length stays cleared.
  EXPECT_EQ(a->legs->cur_route, 0);
  EXPECT_EQ(a->legs->route_length, 0);
  EXPECT_EQ(a->legs->route[0].x, 1);
  EXPECT_EQ(a->legs->return_timeout, initial_return_timeout);
  // b is asked while both straight side cells along the row are marked: it takes the pocket below.
  Battlefield[0][1][2].flags |= CELL_LEGS_START;
  Battlefield[0][1][4].flags |= CELL_LEGS_ROUTE;
  b->legs->MakeAvailable(b, b->legs->cell);
  Battlefield[0][1][2].flags &= ~CELL_LEGS_START;
  Battlefield[0][1][4].flags &= ~CELL_LEGS_ROUTE;
  EXPECT_EQ(b->legs->route[0].x, 3);
  EXPECT_EQ(b->legs->route[0].y, 2);
  EXPECT_EQ(b->behavior, BEH_WALK);
}

TEST_F(LegsTest, ABoxedInRobotWaitsWithABoundedNumberOfSearches) {
  drawMap({"#########",
           "#.......#",
           "#..###..#",
           "#..#.#..#",
           "#..###..#",
           "#.......#",
           "#########"});
  Robot* boxed = robotAt(0, 4, 3);
  // Walled in: no plan at all.
  const int32_t before = fpps;
  boxed->legs->MoveTo(at(1, 1), MOVE_THROUGH_ROBOTS);
  EXPECT_EQ(boxed->legs->cur_route, ROUTE_NONE);
  for (int i = 0; i < 300; ++i) stepLegs();
  EXPECT_LE(fpps - before, 20);
  EXPECT_TRUE(on(boxed, 4, 3));

  // Ringed by enemies in the open: the plan runs through them, the first step is blocked, the re-plan
  // finds nothing and the robot stands; the frames after cost no further searches.
  drawMap({"#########", "#.......#", "#.......#", "#.......#", "#.......#", "#.......#", "#########"});
  abortGame();
  createLocalTransport();
  InitPlayers();
  Robot* r = robotAt(0, 4, 3);
  for (int y = 2; y <= 4; ++y)
    for (int x = 3; x <= 5; ++x)
      if (x != 4 || y != 3) robotAt(1, x, y);
  const int32_t start = fpps;
  r->legs->MoveTo(at(1, 1), MOVE_THROUGH_ROBOTS);
  EXPECT_GE(r->legs->cur_route, 0);
  for (int i = 0; i < 300; ++i) stepLegs();
  EXPECT_LT(r->legs->cur_route, 0);
  EXPECT_TRUE(on(r, 4, 3));
  const int32_t spent = fpps - start;
  EXPECT_LE(spent, 40);
  for (int i = 0; i < 300; ++i) stepLegs();
  EXPECT_EQ(fpps - start, spent);
  EXPECT_EQ(occupancyFault(), "");
}

TEST_F(LegsTest, ARouteLongerThanTheBufferEndsCleanly) {
  // A serpentine over the largest map: the way round is far longer than 1,024 cells.
  const int n = MAX_MAP_SIDE;
  std::vector<std::string> rows(n, std::string(n, '.'));
  for (int x = 2; x < n - 2; x += 2)
    for (int y = 1; y < n - 1; ++y)
      if ((x / 2) % 2 ? y != 1 : y != n - 2) rows[y][x] = '#';
  drawMap(rows);
  Robot* r = robotAt(0, 1, 1);
  r->legs->MoveTo(at(n - 2, n - 2), MOVE_THROUGH_ROBOTS);
  EXPECT_LE(r->legs->route_length, LEGS_ROUTE_SIZE);
  for (int i = 0; i < 2000 && !idle(r); ++i) stepLegs();
  EXPECT_TRUE(idle(r));
  EXPECT_EQ(occupancyFault(), "");
}
}  // namespace logictest
