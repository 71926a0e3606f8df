// Edge cases of the grid route search: trivial routes, buffer limits, bad coordinates, step rules.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/log.h"
#include "map_fixture.h"
#include "tests/support/test_support.h"
#include "ui/grid_markers.h"

namespace {

class PathFinder : public ::testing::Test {
 protected:
  void SetUp() override {
    resetRouteSearch();
    resetPathFinder();
    gWalkMask = LEGS_WALK_MASK;
  }
  void load(std::vector<std::string> rows) { loadAsciiMap(AsciiMap{std::move(rows)}); }
};

TEST_F(PathFinder, StartEqualToGoalIsOnePointAndLeavesTheGridAlone) {
  load({"#####", "#...#", "#####"});
  const auto before = battlefieldChecksum();
  RoutePoint route[4];
  int32_t count = -1;
  for (auto kind : {PathSearchKind::Walk, PathSearchKind::Teleport, PathSearchKind::Cube, PathSearchKind::Rocket,
                    PathSearchKind::Kangaroo}) {
    EXPECT_EQ(findPath(kind, 2, 1, 2, 1, route, &count, 4), 1);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(route[0].x == 2 && route[0].y == 1);
  }
  EXPECT_EQ(gSearchStamp, 1u);
  EXPECT_EQ(battlefieldChecksum(), before);
}

TEST_F(PathFinder, NeighboursGiveATwoPointRouteGoalFirst) {
  load({"#####", "#...#", "#...#", "#####"});
  RoutePoint route[4];
  int32_t count = -1;
  EXPECT_EQ(findPathWalk(1, 1, 2, 2, route, &count, 4), 1);
  ASSERT_EQ(count, 2);
  EXPECT_TRUE(route[0].x == 2 && route[0].y == 2);
  EXPECT_TRUE(route[1].x == 1 && route[1].y == 1);
  EXPECT_EQ(gSearchStamp, 2u);
  EXPECT_EQ(fpps, 1);
}

TEST_F(PathFinder, ARouteLongerThanTheBufferFailsIntoABoundedFallback) {
  // A corridor of 20 cells: the route needs 20 points.
  load({"######################", "#S..................G#", "######################"});
  RoutePoint route[12];
  for (auto& p : route) p = {-7, -7, -7};
  int32_t count = -1;
  EXPECT_EQ(findPathWalk(1, 1, 20, 1, route, &count, 8), 0);
  // The fallback keeps the eight cells of the straight line nearest the start, goal first.
  ASSERT_EQ(count, 8);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(route[i].x == 8 - i && route[i].y == 1) << i;
  for (int i = 8; i < 12; ++i) EXPECT_EQ(route[i].x, -7);
  EXPECT_EQ(gSearchStamp, 2u);

  RoutePoint full[20];
  EXPECT_EQ(findPathWalk(1, 1, 20, 1, full, &count, 20), 1);
  ASSERT_EQ(count, 20);
  EXPECT_TRUE(full[0].x == 20 && full[19].x == 1);
}

TEST_F(PathFinder, CoordinatesOutsideTheMapAreRefusedBeforeTheyIndexTheGrid) {
  load({"#####", "#...#", "#####"});
  const auto before = battlefieldChecksum();
  RoutePoint route[4];
  int32_t count = -1;
  EXPECT_EQ(findPathWalk(-1, 1, 2, 1, route, &count, 4), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(findPathRocket(1, 1, 5, 1, route, &count, 4), 0);
  EXPECT_EQ(findPathCube(1, 1, 2, 300, route, &count, 4), 0);
  EXPECT_EQ(findPathTeleport(1, 1, 2, 1, route, &count, 0), 0);
  EXPECT_EQ(findPathKangaroo(1, 1, 2, 1, nullptr, &count, 4), 0);
  EXPECT_EQ(gSearchStamp, 1u);
  EXPECT_EQ(battlefieldChecksum(), before);
}

TEST_F(PathFinder, ACellOnTheOutermostRowIsNotExpanded) {
  // No border walls: the start lies on the outermost column, so its front never grows.
  load({".....", ".....", "....."});
  RoutePoint route[8];
  int32_t count = -1;
  EXPECT_EQ(findPathWalk(0, 1, 3, 1, route, &count, 8), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(Battlefield[0][1][1].searchStamp, 0u);  // nothing around the start was touched
  EXPECT_EQ(gSearchStamp, 2u);
}

TEST_F(PathFinder, StepRulesOfTheFiveKinds) {
  load({"#########", "#.......#", "#.#.T.~.#", "#.......#", "#########"});
  using K = PathSearchKind;
  // Into a wall: refused for walkers, the cube and rockets alike.
  EXPECT_FALSE(pathStepAllowed(K::Walk, 1, 1, 2, 2));
  EXPECT_FALSE(pathStepAllowed(K::Cube, 2, 1, 2, 2));
  EXPECT_FALSE(pathStepAllowed(K::Rocket, 1, 1, 2, 2));
  EXPECT_TRUE(pathStepAllowed(K::Walk, 1, 1, 2, 1));
  // (2,1) -> (3,2) is a diagonal beside the wall at (2,2): walkers refuse it, rockets do not look.
  EXPECT_FALSE(pathStepAllowed(K::Walk, 2, 1, 3, 2));
  EXPECT_TRUE(pathStepAllowed(K::Rocket, 2, 1, 3, 2));
  // Lowered ground or a diagonal-pass bit beside the diagonal lets it pass.
  Battlefield[0][2][2].flags |= CELL_DIAGONAL_PASS;
  EXPECT_TRUE(pathStepAllowed(K::Walk, 2, 1, 3, 2));
  Battlefield[0][2][2].flags = CELL_BLOCKED | CELL_LOWERED;
  EXPECT_TRUE(pathStepAllowed(K::Walk, 2, 1, 3, 2));
  Battlefield[0][2][2].flags = CELL_BLOCKED | CELL_PERMANENT;
  // The cube never steps diagonally: its table has no diagonal, and its rule looks at the target only.
  EXPECT_TRUE(pathStepAllowed(K::Cube, 1, 1, 1, 2));
  EXPECT_FALSE(pathStepAllowed(K::Cube, 1, 1, 2, 2));
  // Water: walkers and the cube refuse it, rockets fly over it.
  EXPECT_FALSE(pathStepAllowed(K::Walk, 5, 2, 6, 2));
  EXPECT_TRUE(pathStepAllowed(K::Rocket, 5, 2, 6, 2));
  // Jumps: the teleporter tests only where it lands; the jumper may not pass a cell under an overhang.
  EXPECT_TRUE(pathStepAllowed(K::Teleport, 1, 2, 3, 2));
  EXPECT_TRUE(pathStepAllowed(K::Kangaroo, 1, 2, 3, 2));   // over the wall at (2,2)
  EXPECT_TRUE(pathStepAllowed(K::Teleport, 3, 2, 5, 2));
  EXPECT_FALSE(pathStepAllowed(K::Kangaroo, 3, 2, 5, 2));  // over the overhang at (4,2)
  EXPECT_FALSE(pathStepAllowed(K::Kangaroo, 3, 2, 6, 2));  // lands in water
  EXPECT_TRUE(pathStepAllowed(K::Kangaroo, 5, 1, 7, 1));
  // The jumper must stand on a free cell to jump, not to walk.
  Battlefield[0][1][5].flags = CELL_WATER_DEPTH1;
  EXPECT_FALSE(pathStepAllowed(K::Kangaroo, 5, 1, 7, 1));
  EXPECT_TRUE(pathStepAllowed(K::Kangaroo, 5, 1, 6, 1));
  // Rockets enter robots and main bases, not other blocked cells, whatever the walk mask says.
  gWalkMask = 0xffffffffu;
  Battlefield[0][3][3].flags = CELL_BLOCKED | CELL_ROBOT;
  Battlefield[0][3][4].flags = CELL_BLOCKED | CELL_MAIN_BASE | CELL_PERMANENT;
  EXPECT_TRUE(pathStepAllowed(K::Rocket, 3, 2, 3, 3));
  EXPECT_TRUE(pathStepAllowed(K::Rocket, 3, 2, 4, 3));
  EXPECT_FALSE(pathStepAllowed(K::Rocket, 3, 3, 2, 2));
}

TEST_F(PathFinder, MaskWithoutTheBlockedBitWalksThroughBlockedCells) {
  load({"#######", "#..#..#", "#######"});
  RoutePoint route[8];
  int32_t count = -1;
  EXPECT_EQ(findPathWalk(1, 1, 5, 1, route, &count, 8), 0);
  gWalkMask = (0x1938001u & ~CELL_BLOCKED);  // a move order's second attempt
  // The wall at (3,1) is permanent (0x800000, in the mask) so it still stops the legs...
  EXPECT_EQ(findPathWalk(1, 1, 5, 1, route, &count, 8), 0);
  // ...but a cell blocked only by a robot does not.
  Battlefield[0][1][3].flags = CELL_BLOCKED | CELL_ROBOT;
  EXPECT_EQ(findPathWalk(1, 1, 5, 1, route, &count, 8), 1);
  EXPECT_EQ(count, 5);
}

TEST_F(PathFinder, LargestPopCountIsKept) {
  load({"##########", "#........#", "#........#", "##########"});
  RoutePoint route[32];
  int32_t count = 0;
  findPathWalk(1, 1, 8, 2, route, &count, 32);
  const int32_t afterLong = gPathSearchPops;
  EXPECT_GT(afterLong, 0);
  findPathWalk(1, 1, 2, 1, route, &count, 32);
  EXPECT_EQ(gPathSearchPops, afterLong);
}

// With the search's debugging on, the route extraction names each branch it follows: a line for the
// whole extraction and one for every candidate it descends into, the dead end's among them.
TEST_F(PathFinder, EachBranchOfTheRouteExtractionLogsItsOwnScanLine) {
  load({"############",
        "#........#.#",
        "#..........#",
        "#....##..#.#",
        "#..........#",
        "#....#.....#",
        "#..........#",
        "#...#......#",
        "#..........#",
        "#...#......#",
        "############"});
  closeDebugLogsForTests();
  std::string log;
  RoutePoint route[64];
  int32_t count = 0;
  {
    ScopedTempDir dir;
    openDebugLogs();
    pathfind_debugging = 1;
    EXPECT_EQ(findPathWalk(8, 6, 1, 9, route, &count, 64), 1);
    pathfind_debugging = 0;
    closeDebugLogsForTests();
    log = dir.read("DEBUG.LOG");
  }
  std::string lines;
  for (size_t at = log.find("ScanFound"); at != std::string::npos; at = log.find("ScanFound", at + 1))
    lines += log.substr(at, log.find('\n', at) + 1 - at);
  // At (5,6) the marked cells branch to (5,7), a dead end, and (6,7), which leads on to the start.
  EXPECT_EQ(lines, "ScanFound... (1,9), (8,6)\nScanFound... (5,7), (8,6)\nScanFound... (6,7), (8,6)\n");
  const std::vector<std::pair<int, int>> expected = {{1, 9}, {2, 8}, {3, 7}, {3, 6}, {4, 6},
                                                     {5, 6}, {6, 7}, {7, 7}, {8, 6}};
  ASSERT_EQ(count, static_cast<int32_t>(expected.size()));
  for (int i = 0; i < count; ++i) EXPECT_TRUE(route[i].x == expected[i].first && route[i].y == expected[i].second) << i;
}

int gSearchHookCalls = 0, gBacktrackHookCalls = 0;

// The searches' diagnostics hooks: called once as every search starts and once for each walk back along
// a front; by default they do nothing and the search gives the same route.
TEST_F(PathFinder, TheDiagnosticsHooksSeeEveryStartAndEveryWalkBack) {
  // A corridor of 20 cells; each search on a fresh grid.
  auto fresh = [this] {
    resetRouteSearch();
    resetPathFinder();
    load({"######################", "#S..................G#", "######################"});
  };
  fresh();
  RoutePoint route[32];
  int32_t count = -1;
  ASSERT_EQ(findPathWalk(1, 1, 20, 1, route, &count, 32), 1);
  const int32_t plainCount = count;
  const RoutePoint plainFirst = route[0];

  void (*const savedSearch)() = pathSearchHook;
  void (*const savedBacktrack)() = pathBacktrackHook;
  pathSearchHook = [] { ++gSearchHookCalls; };
  pathBacktrackHook = [] { ++gBacktrackHookCalls; };
  const struct {
    int32_t x1, y1, x2, y2, capacity;
    int result, starts, backtracks;
  } cases[] = {
      {1, 1, 20, 1, 32, 1, 1, 2},  // found: both fronts walked back from the join
      {2, 1, 2, 1, 32, 1, 1, 0},   // start is the goal: started, nothing to walk back
      {1, 1, 20, 1, 8, 0, 1, 2},   // joined, but the route does not fit: walked back, then the fallback
  };
  for (const auto& c : cases) {
    fresh();
    gSearchHookCalls = gBacktrackHookCalls = 0;
    EXPECT_EQ(findPathWalk(c.x1, c.y1, c.x2, c.y2, route, &count, c.capacity), c.result) << c.x1 << "," << c.y1 << " room " << c.capacity;
    EXPECT_EQ(gSearchHookCalls, c.starts) << c.x1 << "," << c.y1 << " room " << c.capacity;
    EXPECT_EQ(gBacktrackHookCalls, c.backtracks) << c.x1 << "," << c.y1 << " room " << c.capacity;
  }
  pathSearchHook = savedSearch;
  pathBacktrackHook = savedBacktrack;

  fresh();
  gSearchHookCalls = gBacktrackHookCalls = 0;
  ASSERT_EQ(findPathWalk(1, 1, 20, 1, route, &count, 32), 1);
  EXPECT_EQ(count, plainCount);
  EXPECT_TRUE(route[0].x == plainFirst.x && route[0].y == plainFirst.y);
  EXPECT_EQ(gSearchHookCalls, 0);
  EXPECT_EQ(gBacktrackHookCalls, 0);
}

}  // namespace
