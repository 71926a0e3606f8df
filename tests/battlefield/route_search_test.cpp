// Floods, the straight-line fallback, the five-line walk test, sight lines, single steps and the stamp.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "map_fixture.h"
#include "robots/grid_services.h"
#include "tests/support/test_support.h"

namespace {

class RouteSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    resetRouteSearch();
    resetPathFinder();
    can_see_ground_skip = 0;
  }
  void load(std::vector<std::string> rows) { loadAsciiMap(AsciiMap{std::move(rows)}); }
  static bool visited(int x, int y) { return (Battlefield[0][y][x].flags & SEARCH_VISITED) != 0; }
  static void markAllVisited() {
    for (int y = 0; y < map_size_y; ++y)
      for (int x = 0; x < map_size_x; ++x) Battlefield[0][y][x].flags |= SEARCH_VISITED;
  }
  static float centre(int c) { return 200.0f * c + 100.0f; }
};

TEST_F(RouteSearch, StampAdvanceCountsAndWrapsClearingStampsAndSearchBitsButNotRouteValues) {
  load({"#####", "#...#", "#####"});
  Battlefield[0][1][1] = {77, 16383, CELL_BLOCKED | SEARCH_BITS, 5};
  Battlefield[1][1][2] = {9, 12, SEARCH_FROM_GOAL | CELL_ACID, 0};
  Battlefield[1][100][100] = {0, 3, SEARCH_ON_ROUTE, 0};  // outside the map in use: cleared as well
  gSearchStamp = 16382;
  newPathSearch();
  EXPECT_EQ(gSearchStamp, 16383u);
  EXPECT_EQ(Battlefield[0][1][1].searchStamp, 16383u);
  newPathSearch();
  EXPECT_EQ(gSearchStamp, 1u);
  EXPECT_EQ(fpps, 2);
  EXPECT_EQ(Battlefield[0][1][1].routeValue, 77);
  EXPECT_EQ(Battlefield[0][1][1].searchStamp, 0u);
  EXPECT_EQ(Battlefield[0][1][1].flags, CELL_BLOCKED);
  EXPECT_EQ(Battlefield[0][1][1].savedFlags, 5u);
  EXPECT_EQ(Battlefield[1][1][2].flags, CELL_ACID);
  EXPECT_EQ(Battlefield[1][1][2].routeValue, 9);
  EXPECT_EQ(Battlefield[1][100][100].flags, 0u);
  EXPECT_EQ(Battlefield[1][100][100].searchStamp, 0u);
}

TEST_F(RouteSearch, ApproximateWayFollowsTheLineToTheFirstBlockedCellGoalFirst) {
  load({"##########", "#S...#..G#", "#........#", "#........#", "##########"});
  RoutePoint route[16];
  int32_t count = -1;
  findApproximateWay(1, 1, 8, 1, route, &count, 16);
  ASSERT_EQ(count, 4);
  const int xs[4] = {4, 3, 2, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(route[i].x, xs[i]);
    EXPECT_EQ(route[i].y, 1);
    EXPECT_EQ(route[i].steps, 0);
  }
  // Diagonal: the Bresenham cells (1,1) (2,2) (3,2) (4,3), stored goal first.
  findApproximateWay(1, 1, 4, 3, route, &count, 16);
  ASSERT_EQ(count, 4);
  const int dx[4] = {4, 3, 2, 1}, dy[4] = {3, 2, 2, 1};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(route[i].x == dx[i] && route[i].y == dy[i]) << i;
  // A blocked start gives no point and the stamp does not move.
  findApproximateWay(5, 1, 8, 1, route, &count, 16);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(gSearchStamp, 1u);
}

TEST_F(RouteSearch, ApproximateWayNeverWritesPastTheBuffer) {
  load({"##########", "#S......G#", "##########"});
  RoutePoint route[6];
  for (auto& p : route) p = {-7, -7, -7};
  int32_t count = -1;
  findApproximateWay(1, 1, 8, 1, route, &count, 3);
  ASSERT_EQ(count, 3);
  EXPECT_TRUE(route[0].x == 3 && route[1].x == 2 && route[2].x == 1);
  for (int i = 3; i < 6; ++i) EXPECT_EQ(route[i].x, -7);
  // Ends outside the map write nothing.
  findApproximateWay(1, 1, 300, 1, route, &count, 6);
  EXPECT_EQ(count, 0);
}

TEST_F(RouteSearch, WalkStraightTestsTheFiveLinesAndOnlyTheirFirstSixteenPoints) {
  load({"############", "#..........#", "#..........#", "#..........#", "############"});
  markAllVisited();
  EXPECT_TRUE(canWalkStraight(1, 1, 4, 1));
  // No line from (1,1) to the centre of (4,1) touches row 2.
  Battlefield[0][2][1].flags &= ~SEARCH_VISITED;
  EXPECT_TRUE(canWalkStraight(1, 1, 4, 1));
  Battlefield[0][1][3].flags &= ~SEARCH_VISITED;
  EXPECT_FALSE(canWalkStraight(1, 1, 4, 1));
  // Towards (10,1) only the first 16 quarter points count: cells 1..4, so (6,1) is never looked at.
  markAllVisited();
  Battlefield[0][1][6].flags &= ~SEARCH_VISITED;
  EXPECT_TRUE(canWalkStraight(1, 1, 10, 1));
  Battlefield[0][1][4].flags &= ~SEARCH_VISITED;
  EXPECT_FALSE(canWalkStraight(1, 1, 10, 1));
}

TEST_F(RouteSearch, VisibleCellsFloodStopsAtRangeAndBehindWalls) {
  load({"#########", "#.......#", "#.......#", "#.......#", "#.......#", "#.......#", "#########"});
  markVisibleCells(4, 3, 0, 0);
  // Range 0: the start and its eight neighbours, nothing further.
  int count = 0;
  for (int y = 0; y < map_size_y; ++y)
    for (int x = 0; x < map_size_x; ++x) count += visited(x, y);
  EXPECT_EQ(count, 9);
  for (int y = 2; y <= 4; ++y)
    for (int x = 3; x <= 5; ++x) EXPECT_TRUE(visited(x, y));
  EXPECT_EQ(gSearchStamp, 2u);
  EXPECT_EQ(gRouteQueueIn, gRouteQueueOut);

  load({"#########", "#.......#", "#.S.#...#", "#.......#", "#########"});
  markVisibleCells(2, 2, 0, 10);
  EXPECT_TRUE(visited(2, 2));
  EXPECT_TRUE(visited(1, 1));
  EXPECT_TRUE(visited(3, 3));
  // Straight behind the wall every line from the start crosses it.
  EXPECT_FALSE(visited(5, 2));
  EXPECT_FALSE(visited(6, 2));
  EXPECT_FALSE(visited(7, 2));
  EXPECT_FALSE(visited(4, 2));
  // (4,1) is touched from (3,1) but its line from (19,7) towards (10,10) steps into the wall at (17,8):
  // stamped, no mark left.
  EXPECT_FALSE(visited(4, 1));
  EXPECT_EQ(Battlefield[0][1][4].searchStamp, gSearchStamp - 1);
}

TEST_F(RouteSearch, VisibleCellsFloodSkipsCellsBlockedOnBothLayersOnly) {
  load({"#######", "#.....#", "#.....#", "#.....#", "#######"});
  Battlefield[0][2][3].flags = CELL_BLOCKED;  // blocked on layer 0 only: a layer-1 flood passes
  markVisibleCells(1, 2, 1, 10);
  EXPECT_TRUE(visited(3, 2));
  load({"#######", "#.....#", "#.....#", "#.....#", "#######"});
  Battlefield[0][2][3].flags = CELL_BLOCKED;
  markVisibleCells(1, 2, 0, 10);
  EXPECT_FALSE(visited(3, 2));
  EXPECT_EQ(Battlefield[0][2][3].searchStamp, 0u);  // skipped without a stamp
}

TEST_F(RouteSearch, ApproachCellIsTheDeepestVisibleCellNearestTheUnit) {
  load({"############", "#..........#", "#..........#", "#..........#", "############"});
  RoutePoint out{0, 0, 99};
  const int32_t from = (2 << 16) | 9;
  // From the goal (2,2) the cells three steps away lie in column 5; (5,2) scores 4 + 0 - 9 = -5.
  float best = findApproachCell(2, 2, 3, from, 0, &out, 0);
  EXPECT_EQ(out.x, 5);
  EXPECT_EQ(out.y, 2);
  EXPECT_EQ(out.steps, 3);
  EXPECT_EQ(best, -5 * 40000.0f);

  // Deep water in column 4 above the liquid limit stops the flood: (3,2) scores 6 - 3 = 3.
  load({"############", "#..~.......#", "#..~.......#", "#..~.......#", "############"});
  for (int y = 1; y <= 3; ++y) Battlefield[0][y][3].flags = 0;  // liquid map alone decides
  for (int y = 1; y <= 3; ++y) LiquidTriangleMap[y][4] = 3, LiquidTriangleMap[y][3] = 0;
  best = findApproachCell(2, 2, 3, from, 0, &out, 2);
  EXPECT_EQ(out.x, 3);
  EXPECT_EQ(out.y, 2);
  EXPECT_EQ(best, 3 * 40000.0f);
  best = findApproachCell(2, 2, 3, from, 0, &out, 3);
  EXPECT_EQ(out.x, 5);
}

TEST_F(RouteSearch, ApproachCellReturnsTheGoalWhenNoNeighbourQualifies) {
  load({"#####", "#####", "##.##", "#####", "#####"});
  RoutePoint out{0, 0, 42};
  const float best = findApproachCell(2, 2, 5, (1 << 16) | 1, 0, &out, 3);
  EXPECT_EQ(out.x, 2);
  EXPECT_EQ(out.y, 2);
  EXPECT_EQ(out.steps, 42);  // left as it was
  EXPECT_EQ(best, 2 * 40000.0f);
}

TEST_F(RouteSearch, ReachableTargetsReachOneStepBeyondTheRangeAndPassRobots) {
  load({"############", "#..........#", "#.S..R...R.#", "#..........#", "############"});
  Robot* near = RobotMap[0][2][5];
  Robot* far = RobotMap[0][2][9];
  ASSERT_TRUE(near && far && near != far);
  EnemyListEntry entries[2] = {{near, 0, 55.0f, 0}, {far, 0, 55.0f, 1}};
  // (5,2) is three steps from (2,2): range 2 still finds it, range 1 does not.
  EXPECT_EQ(markReachableTargets(nullptr, 0, 2, 2, 2, entries, 2), 0);
  EXPECT_EQ(entries[0].flags, 1);
  EXPECT_EQ(entries[0].distance, 0.0f);
  EXPECT_EQ(entries[1].flags, 2);
  EXPECT_EQ(entries[1].distance, 55.0f);
  markReachableTargets(nullptr, 0, 2, 2, 1, entries, 2);
  EXPECT_EQ(entries[0].flags, 2);
  // A wide range reaches the far robot through the near one's blocked cell.
  load({"###########", "#S.R...R..#", "###########"});
  near = RobotMap[0][1][3];
  far = RobotMap[0][1][7];
  entries[0] = {near, 0, 0, 0};
  entries[1] = {far, 0, 0, 0};
  markReachableTargets(nullptr, 0, 1, 1, 40, entries, 2);
  EXPECT_EQ(entries[0].flags, 1);
  EXPECT_EQ(entries[1].flags, 1);
  EXPECT_EQ(gRouteQueueIn, gRouteQueueOut);
}

TEST_F(RouteSearch, ReachableTargetsClearTheScanningRobotsPointedTargetFromAnyStart) {
  // The pointed target is dropped after every scan, also when the start cell is off the map and no
  // flood runs (the grid and the stamp stay as they were then).
  struct Start {
    int32_t x, y;
    bool onMap;
  };
  const Start starts[] = {{2, 1, true}, {-1, 1, false}, {1, 3, false}, {200, 200, false}};
  for (const Start& s : starts) {
    SCOPED_TRACE(testing::Message() << s.x << "," << s.y);
    load({"######", "#R..R#", "######"});
    Robot* scanner = RobotMap[0][1][1];
    Robot* other = RobotMap[0][1][4];
    ASSERT_TRUE(scanner && other && scanner != other);
    scanner->pointed_id = 4242;
    EnemyListEntry entry{other, 0, 0.0f, 0};
    const uint32_t stamp = gSearchStamp;
    markReachableTargets(scanner, 0, s.x, s.y, 10, &entry, 1);
    EXPECT_EQ(scanner->pointed_id, 0u);
    EXPECT_EQ(entry.flags, s.onMap ? 1 : 2);
    EXPECT_EQ(gSearchStamp, s.onMap ? stamp + 1 : stamp);
  }
}

TEST_F(RouteSearch, FloodsFromCellsOutsideTheMapDoNothing) {
  load({"#####", "#...#", "#####"});
  const auto before = battlefieldChecksum();
  markVisibleCells(-1, 1, 0, 5);
  markVisibleCells(1, 9, 0, 5);
  markVisibleCells(1, 1, 2, 5);
  RoutePoint out{};
  findApproachCell(200, 1, 3, 0, 0, &out, 0);
  EXPECT_EQ(battlefieldChecksum(), before);
  EXPECT_EQ(gSearchStamp, 1u);
}

TEST_F(RouteSearch, FloodOnAMapWithoutBorderMarksStaysInsideTheMap) {
  // No border walls: the neighbour tests keep the flood on the map and inside the arrays.
  AsciiMap open{{}};
  for (int y = 0; y < 126; ++y) open.rows.push_back(std::string(126, '.'));
  loadAsciiMap(open);
  for (int y = 0; y < 126; ++y)
    for (int x = 0; x < 126; ++x) Battlefield[0][y][x].flags = 0;
  EnemyListEntry none{};
  markReachableTargets(nullptr, 0, 0, 0, 1000, &none, 0);
  EXPECT_EQ(Battlefield[0][125][125].searchStamp, 1u);
  EXPECT_EQ(Battlefield[0][0][126].searchStamp, 0u);
  EXPECT_EQ(Battlefield[0][126][0].searchStamp, 0u);
  EXPECT_EQ(gRouteQueueIn, 126u * 126u);
}

TEST_F(RouteSearch, SightLinesBlockOnWallsByTheirOwnRules) {
  load({"#########", "#.......#", "#.......#", "#.......#", "#########"});
  Battlefield[0][2][4].flags = CELL_BLOCKED | CELL_ROBOT;
  putFixtureRobot(0, 4, 2);
  EXPECT_FALSE(lineOfSightStrict(centre(2), centre(2), centre(6), centre(2)));
  EXPECT_TRUE(canSee(centre(2), centre(2), centre(6), centre(2)));
  EXPECT_TRUE(canSeeForceField(centre(2), centre(2), centre(6), centre(2)));
  EXPECT_TRUE(canSeeGround(centre(2), centre(2), centre(6), centre(2)));
  EXPECT_TRUE(lineOfSightStrict(centre(2), centre(1), centre(6), centre(1)));

  // A main base or lowered ground blocks everything but the force field's trace.
  for (uint32_t extra : {CELL_MAIN_BASE, CELL_LOWERED}) {
    RobotMap[0][2][4] = nullptr;
    Battlefield[0][2][4].flags = CELL_BLOCKED | extra;
    EXPECT_FALSE(canSee(centre(2), centre(2), centre(6), centre(2)));
    EXPECT_TRUE(canSeeForceField(centre(2), centre(2), centre(6), centre(2)));
  }
  // A cell blocked on layer 1 alone stops the two-layer traces but not the ground trace.
  Battlefield[0][2][4].flags = 0;
  Battlefield[1][2][4].flags = CELL_BLOCKED;
  EXPECT_FALSE(canSee(centre(2), centre(2), centre(6), centre(2)));
  EXPECT_TRUE(canSeeGround(centre(2), centre(2), centre(6), centre(2)));
}

TEST_F(RouteSearch, SightLineEndCellsNeverBlockAndGetTheirFlagsBack) {
  load({"#######", "#.....#", "#.....#", "#######"});
  Battlefield[0][1][1].flags = CELL_BLOCKED | CELL_PERMANENT;
  Battlefield[1][1][1].flags = CELL_BLOCKED;
  Battlefield[0][1][4].flags = CELL_BLOCKED;
  EXPECT_TRUE(lineOfSightStrict(centre(1), centre(1), centre(4), centre(1)));
  EXPECT_TRUE(lineOfSightStrict(centre(1), centre(1), centre(1) + 40.0f, centre(1) - 60.0f));  // same cell
  EXPECT_EQ(Battlefield[0][1][1].flags, CELL_BLOCKED | CELL_PERMANENT);
  EXPECT_EQ(Battlefield[1][1][1].flags, CELL_BLOCKED);
  EXPECT_EQ(Battlefield[0][1][4].flags, CELL_BLOCKED);
}

TEST_F(RouteSearch, GroundSightSkipsTheLastPointsAndCountsTestedPoints) {
  load({"#########", "#.......#", "#.......#", "#.......#", "#########"});
  Battlefield[0][2][4].flags = CELL_BLOCKED;
  // (500,500) to (1100,500): quarter points 10..22, thirteen of them; the wall holds 16..19.
  csps = 0;
  EXPECT_FALSE(canSeeGround(centre(2), centre(2), centre(5), centre(2)));
  EXPECT_EQ(csps, 7);  // 10..16: stops at the first wall point
  can_see_ground_skip = 7;  // tests 10..15 only
  csps = 0;
  EXPECT_TRUE(canSeeGround(centre(2), centre(2), centre(5), centre(2)));
  EXPECT_EQ(csps, 6);
  can_see_ground_skip = 6;
  EXPECT_FALSE(canSeeGround(centre(2), centre(2), centre(5), centre(2)));
  can_see_ground_skip = 13;
  csps = 0;
  EXPECT_TRUE(canSeeGround(centre(2), centre(2), centre(5), centre(2)));
  EXPECT_EQ(csps, 0);
}

TEST_F(RouteSearch, StepTestRefusesADiagonalPastABlockedSideCell) {
  load({"######", "#....#", "#....#", "######"});
  EXPECT_TRUE(canStepTo(0, 1, 1, 2, 2));
  Battlefield[0][1][2].flags = CELL_BLOCKED;
  EXPECT_FALSE(canStepTo(0, 1, 1, 2, 2));
  EXPECT_TRUE(canStepTo(1, 1, 1, 2, 2));  // the other layer is free
  EXPECT_TRUE(canStepTo(0, 1, 1, 1, 2));
  EXPECT_FALSE(canStepTo(0, 1, 1, 2, 1));
  EXPECT_FALSE(canStepTo(2, 1, 1, 1, 2));
  EXPECT_FALSE(canStepTo(0, 1, 1, -1, 2));
}

TEST_F(RouteSearch, SightLineEndOutsideTheInnerMapEndsTheProgram) {
  load({"#######", "#.....#", "#.....#", "#######"});
  ScopedTempDir dir;
  EXPECT_EXIT(canSee(centre(0), centre(1), centre(3), centre(1)),
              [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; },
              "RoutePoint assertion failed \\(npath: [0-9]+\\) \\(0,1\\)");
}

}  // namespace
