// Table of small maps x the five search kinds: results, routes, cell words and checksums, run twice and in a
// second process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "map_fixture.h"
#include "path_reference.h"
#include "tests/support/test_support.h"

namespace {

const AsciiMap kMaps[] = {
    // 0: open field
    {{"##########",
      "#S.......#",
      "#........#",
      "#........#",
      "#.......G#",
      "##########"}},
    // 1: a wall with a gap at the bottom
    {{"##########",
      "#S..#....#",
      "#...#....#",
      "#...#..G.#",
      "#........#",
      "##########"}},
    // 2: the start enclosed by water and acid
    {{"##########",
      "#S.~.....#",
      "#..~.....#",
      "#aa~..G..#",
      "#........#",
      "##########"}},
    // 3: a wall one cell thick splits the map
    {{"##########",
      "#...#....#",
      "#.S.#..G.#",
      "#...#....#",
      "##########"}},
    // 4: an open door in a wall under an overhang
    {{"##########",
      "#...d....#",
      "#.S.T..G.#",
      "#...T....#",
      "##########"}},
    // 5: a robot stands in the only gap
    {{"#########",
      "#...#...#",
      "#S..R..G#",
      "#...#...#",
      "#########"}},
    // 6: diagonal steps between diagonal-pass cells
    {{"#######",
      "#Sx####",
      "#x.x###",
      "##x.G##",
      "#######"}},
    // 7: the goal in a walled room
    {{"##########",
      "#S.......#",
      "#....###.#",
      "#....#G#.#",
      "#....###.#",
      "#........#",
      "##########"}},
    // 8: a closed door seals the room
    {{"##########",
      "#S...#...#",
      "#....D.G.#",
      "#....#...#",
      "##########"}},
    // 9: lowered ground beside a diagonal, a main base in the way
    {{"########",
      "#S#....#",
      "#L#.BB.#",
      "#.L..BG#",
      "########"}},
};

struct Case {
  int map;
  ref::Kind kind;
  int result;                         // worked out by hand from the map
  std::vector<ref::Point> route;      // hand-written where the map forces it (goal first); empty otherwise
  ref::Point through{-1, -1};         // a cell every route must pass, when the map forces one
  uint32_t startStamp = 0;            // non-zero: set the stamp first (wrap-around)
};

using ref::CUBE;
using ref::KANGAROO;
using ref::ROCKET;
using ref::TELEPORT;
using ref::WALK;

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {0, WALK, 1, {}},
      {0, TELEPORT, 1, {}},
      {0, CUBE, 1, {}},
      {0, ROCKET, 1, {}},
      {0, KANGAROO, 1, {}},
      {1, WALK, 1, {}, {4, 4}},
      {1, TELEPORT, 1, {}},
      {1, CUBE, 1, {}, {4, 4}},
      {1, ROCKET, 1, {}, {4, 4}},
      {1, KANGAROO, 1, {}},
      // Water and acid stop legs but not rockets or jumps.
      {2, WALK, 0, {}},
      {2, TELEPORT, 1, {}},
      {2, CUBE, 0, {}},
      {2, ROCKET, 1, {}},
      {2, KANGAROO, 1, {}},
      {3, WALK, 0, {}},
      {3, TELEPORT, 1, {}},
      {3, CUBE, 0, {}},
      {3, ROCKET, 0, {}},
      {3, KANGAROO, 1, {}},
      // The jumper may not leap a cell under an overhang, so it walks through the door.
      {4, WALK, 1, {}, {4, 1}},
      {4, TELEPORT, 1, {}},
      {4, CUBE, 1, {}, {4, 1}},
      {4, ROCKET, 1, {}, {4, 1}},
      {4, KANGAROO, 1, {}, {4, 1}},
      {5, WALK, 0, {}},
      {5, TELEPORT, 1, {}},
      {5, CUBE, 0, {}},
      {5, ROCKET, 1, {}, {4, 2}},
      {5, KANGAROO, 1, {}},
      {6, WALK, 1, {{4, 3}, {3, 3}, {2, 2}, {1, 1}}},
      {6, TELEPORT, 1, {{4, 3}, {3, 3}, {2, 2}, {1, 1}}},
      {6, CUBE, 0, {}},
      {6, ROCKET, 1, {{4, 3}, {3, 3}, {2, 2}, {1, 1}}},
      {6, KANGAROO, 1, {{4, 3}, {3, 3}, {2, 2}, {1, 1}}},
      {7, WALK, 0, {}},
      {7, TELEPORT, 1, {}},
      {7, CUBE, 0, {}},
      {7, ROCKET, 0, {}},
      {7, KANGAROO, 1, {}},
      {8, WALK, 0, {}},
      {8, TELEPORT, 1, {}},
      {8, CUBE, 0, {}},
      {8, ROCKET, 0, {}},
      {8, KANGAROO, 1, {}},
      // Lowered ground beside the first diagonal lets legs pass; the base stops legs, not rockets.
      {9, WALK, 1, {}},
      {9, TELEPORT, 1, {}},
      {9, CUBE, 1, {}},
      {9, ROCKET, 1, {}},
      {9, KANGAROO, 1, {}},
      // The search that reaches stamp 16384 clears every stamp and search bit and starts again at 1.
      {1, WALK, 1, {}, {4, 4}, 16383},
      {5, ROCKET, 1, {}, {4, 2}, 16383},
      {3, WALK, 0, {}, {-1, -1}, 16383},
  };
  return table;
}

void copyToReference(ref::Grid& g) {
  g.w = map_size_x;
  g.h = map_size_y;
  g.cells.assign(128 * 128, {});
  g.layer1.assign(128 * 128, {});
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      const BattlefieldCell& c = Battlefield[0][y][x];
      g.cells[y * 128 + x] = {c.routeValue, c.searchStamp, c.flags, c.savedFlags};
      const BattlefieldCell& d = Battlefield[1][y][x];
      g.layer1[y * 128 + x] = {d.routeValue, d.searchStamp, d.flags, d.savedFlags};
    }
  g.stamp = gSearchStamp;
}

BattlefieldChecksum referenceChecksum(const ref::Grid& g) {
  BattlefieldChecksum sum{0, 0};
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x) {
      const ref::Cell& c = g.cells[y * 128 + x];
      for (uint32_t w : {static_cast<uint32_t>(c.cost), c.stamp, c.flags, c.saved}) {
        sum.xorWord ^= w;
        sum.sumWord += w;
      }
    }
  return sum;
}

PathSearchKind toKind(ref::Kind k) {
  switch (k) {
    case WALK: return PathSearchKind::Walk;
    case TELEPORT: return PathSearchKind::Teleport;
    case CUBE: return PathSearchKind::Cube;
    case ROCKET: return PathSearchKind::Rocket;
    default: return PathSearchKind::Kangaroo;
  }
}

std::string describe(const Case& c, size_t i) {
  std::ostringstream s;
  s << "case " << i << " (map " << c.map << ", kind " << c.kind << ")";
  return s.str();
}

// Whether each point follows from the next by one of the kind's steps (the walker goes from the end).
bool routeIsChained(const RoutePoint* route, int count, ref::Kind kind) {
  for (int i = 0; i + 1 < count; ++i) {
    const int dx = std::abs(route[i].x - route[i + 1].x), dy = std::abs(route[i].y - route[i + 1].y);
    const bool adjacent = dx <= 1 && dy <= 1 && dx + dy > 0;
    const bool straightJump = (dx == 0 || dy == 0) && dx + dy >= 2 && dx + dy <= 3;
    if (kind == CUBE && !(dx + dy == 1)) return false;
    if ((kind == WALK || kind == ROCKET) && !adjacent) return false;
    if ((kind == TELEPORT || kind == KANGAROO) && !adjacent && !straightJump) return false;
  }
  return true;
}

// Runs the whole table from a fresh search state; returns each case's checksum. With check set, every
// case is compared with the hand-worked expectations and the reference search.
void runTableInto(bool check, std::vector<BattlefieldChecksum>& sums) {
  resetRouteSearch();
  resetPathFinder();
  sums.clear();
  const auto& table = cases();
  for (size_t i = 0; i < table.size(); ++i) {
    const Case& c = table[i];
    SCOPED_TRACE(describe(c, i));
    const AsciiMap& map = kMaps[c.map];
    loadAsciiMap(map);
    if (c.startStamp) gSearchStamp = c.startStamp;
    int sx = 0, sy = 0, gx = 0, gy = 0;
    map.find('S', &sx, &sy);
    map.find('G', &gx, &gy);

    ref::Grid g;
    copyToReference(g);
    g.mask = LEGS_WALK_MASK;
    ref::Search expected(g, c.kind, sx, sy, gx, gy);
    const int refResult = expected.run();

    gWalkMask = LEGS_WALK_MASK;
    RoutePoint route[1024];
    int32_t count = -1;
    const int result = findPath(toKind(c.kind), sx, sy, gx, gy, route, &count, 1024);
    sums.push_back(battlefieldChecksum());
    if (!check) continue;

    EXPECT_EQ(result, c.result);
    EXPECT_EQ(refResult, c.result);
    ASSERT_EQ(count, static_cast<int>(expected.route.size()));
    for (int k = 0; k < count; ++k) {
      EXPECT_EQ(route[k].x, expected.route[k].x) << "point " << k;
      EXPECT_EQ(route[k].y, expected.route[k].y) << "point " << k;
    }
    if (!c.route.empty()) {
      ASSERT_EQ(count, static_cast<int>(c.route.size()));
      for (int k = 0; k < count; ++k) EXPECT_TRUE(route[k].x == c.route[k].x && route[k].y == c.route[k].y);
    }
    if (c.result == 1) {
      ASSERT_GE(count, 2);
      EXPECT_TRUE(route[0].x == gx && route[0].y == gy);
      EXPECT_TRUE(route[count - 1].x == sx && route[count - 1].y == sy);
      EXPECT_TRUE(routeIsChained(route, count, c.kind));
    } else {
      EXPECT_EQ(count, 0);  // a front ran empty: no fallback route
    }
    if (c.through.x >= 0) {
      bool passes = false;
      for (int k = 0; k < count; ++k) passes |= route[k].x == c.through.x && route[k].y == c.through.y;
      EXPECT_TRUE(passes);
    }
    // Every word of every cell must be what the reference left.
    EXPECT_EQ(gSearchStamp, g.stamp);
    int mismatches = 0;
    for (int y = 0; y < map_size_y; ++y)
      for (int x = 0; x < map_size_x; ++x) {
        const BattlefieldCell& a = Battlefield[0][y][x];
        const ref::Cell& b = g.cells[y * 128 + x];
        if (a.routeValue != b.cost || a.searchStamp != b.stamp || a.flags != b.flags || a.savedFlags != b.saved)
          ++mismatches;
      }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(sums.back(), referenceChecksum(g));
    if (c.startStamp) {
      EXPECT_EQ(gSearchStamp, 1u);
      for (int l = 0; l < 2; ++l)
        for (int y = 0; y < 128; ++y)
          for (int x = 0; x < 128; ++x) {
            ASSERT_EQ(Battlefield[l][y][x].searchStamp, 0u);
            ASSERT_EQ(Battlefield[l][y][x].flags & SEARCH_BITS, 0u);
          }
      // Route values survive the wrap: the start front's neighbours still carry their costs.
      bool anyCost = false;
      for (int y = 0; y < map_size_y; ++y)
        for (int x = 0; x < map_size_x; ++x) anyCost |= Battlefield[0][y][x].routeValue > 0;
      EXPECT_TRUE(anyCost);
    }
  }
}

std::vector<BattlefieldChecksum> runTable(bool check) {
  std::vector<BattlefieldChecksum> sums;
  runTableInto(check, sums);
  return sums;
}

std::string formatSums(const std::vector<BattlefieldChecksum>& sums) {
  std::ostringstream s;
  for (const auto& c : sums) s << c.xorWord << ' ' << c.sumWord << '\n';
  return s.str();
}

TEST(PathTable, ResultsRoutesAndCellWordsMatchTheHandWorkAndTheReference) { runTable(true); }

// A small deterministic generator for the generated maps (the test's own, not the game's).
struct TestLcg {
  uint32_t s;
  int next(int n) {
    s = s * 1103515245u + 12345u;
    return static_cast<int>((s >> 8) % static_cast<uint32_t>(n));
  }
};

AsciiMap generatedMap(uint32_t seed, int w, int h) {
  TestLcg r{seed};
  AsciiMap m;
  for (int y = 0; y < h; ++y) {
    std::string row;
    for (int x = 0; x < w; ++x) {
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
        row += '#';
        continue;
      }
      const int v = r.next(100);
      row += v < 24 ? '#' : v < 28 ? '~' : v < 30 ? 'a' : v < 33 ? 'R' : v < 35 ? 'T' : v < 37 ? 'x' : v < 40 ? 'L'
                   : v < 41 ? 'd' : v < 42 ? 'B' : '.';
    }
    m.rows.push_back(row);
  }
  return m;
}

// Many searches on generated maps, one after another without reloading, so that the marks earlier
// searches leave behind take part; every cell word and route must match the reference.
TEST(PathTable, GeneratedMapsMatchTheReferenceSearchAfterSearch) {
  resetRouteSearch();
  resetPathFinder();
  const ref::Kind kinds[5] = {WALK, TELEPORT, CUBE, ROCKET, KANGAROO};
  int found = 0, total = 0;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    const AsciiMap map = generatedMap(seed, 20 + 8 * static_cast<int>(seed), 16 + 6 * static_cast<int>(seed));
    loadAsciiMap(map);
    TestLcg r{seed * 7919u};
    for (int k = 0; k < 150; ++k) {
      const ref::Kind kind = kinds[k % 5];
      int sx, sy, gx, gy;
      do {
        sx = 1 + r.next(map.width() - 2);
        sy = 1 + r.next(map.height() - 2);
      } while (map.rows[sy][sx] != '.');
      do {
        gx = 1 + r.next(map.width() - 2);
        gy = 1 + r.next(map.height() - 2);
      } while (std::string("#xTDB").find(map.rows[gy][gx]) != std::string::npos);  // goals in water, on robots too
      SCOPED_TRACE(::testing::Message() << "seed " << seed << " search " << k);
      if (k % 3 == 2) {
        // Route marks left on cells by failed branches of earlier searches count until the stamp wraps;
        // scattering some makes the extraction meet branches and dead ends.
        for (int n = 0; n < map.width() * map.height() / 12; ++n)
          Battlefield[0][1 + r.next(map.height() - 2)][1 + r.next(map.width() - 2)].flags |= SEARCH_ON_ROUTE;
      }
      ref::Grid g;
      copyToReference(g);
      g.mask = LEGS_WALK_MASK;
      ref::Search expected(g, kind, sx, sy, gx, gy);
      const int refResult = expected.run();
      gWalkMask = LEGS_WALK_MASK;
      RoutePoint route[1024];
      int32_t count = -1;
      const int result = findPath(toKind(kind), sx, sy, gx, gy, route, &count, 1024);
      ++total;
      found += result;
      ASSERT_EQ(result, refResult);
      ASSERT_EQ(count, static_cast<int>(expected.route.size()));
      for (int i = 0; i < count; ++i) ASSERT_TRUE(route[i].x == expected.route[i].x && route[i].y == expected.route[i].y);
      ASSERT_EQ(gSearchStamp, g.stamp);
      for (int y = 0; y < map_size_y; ++y)
        for (int x = 0; x < map_size_x; ++x) {
          const BattlefieldCell& a = Battlefield[0][y][x];
          const ref::Cell& b = g.cells[y * 128 + x];
          ASSERT_TRUE(a.routeValue == b.cost && a.searchStamp == b.stamp && a.flags == b.flags) << x << "," << y;
        }
    }
  }
  // The maps must give both answers often enough to mean something.
  EXPECT_GT(found, total / 4);
  EXPECT_LT(found, total);
}


// Two halves that never meet on the largest map: both fronts spread until the heaps hold 2000 entries
// and drop further cells, as the reference does.
TEST(PathTable, FullHeapsDropCellsLikeTheReference) {
  resetRouteSearch();
  resetPathFinder();
  AsciiMap map;
  for (int y = 0; y < MAX_MAP_SIDE; ++y) {
    std::string row(MAX_MAP_SIDE, '.');
    for (int x = 0; x < MAX_MAP_SIDE; ++x)
      if (x == 0 || y == 0 || x == MAX_MAP_SIDE - 1 || y == MAX_MAP_SIDE - 1 || (x >= 61 && x <= 65)) row[x] = '#';
    map.rows.push_back(row);
  }
  for (ref::Kind kind : {WALK, TELEPORT, CUBE}) {
    SCOPED_TRACE(::testing::Message() << "kind " << kind);
    loadAsciiMap(map);
    ref::Grid g;
    copyToReference(g);
    g.mask = LEGS_WALK_MASK;
    ref::Search expected(g, kind, 1, 1, 123, 123);
    const int refResult = expected.run();
    gWalkMask = LEGS_WALK_MASK;
    RoutePoint route[1024];
    int32_t count = -1;
    EXPECT_EQ(findPath(toKind(kind), 1, 1, 123, 123, route, &count, 1024), 0);
    EXPECT_EQ(refResult, 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(hs1, expected.hs[0].size);
    EXPECT_EQ(hs2, expected.hs[1].size);
    EXPECT_EQ(gPathSearchPops, expected.pops);
    EXPECT_EQ(battlefieldChecksum(), referenceChecksum(g));
    resetPathFinder();
  }
}

TEST(PathTable, SameTableTwiceInOneProcessGivesTheSameChecksums) {
  const auto first = runTable(false);
  const auto second = runTable(false);
  ASSERT_EQ(first.size(), cases().size());
  EXPECT_EQ(formatSums(first), formatSums(second));
}

// Run only by the next test, in a second process: writes the table's checksums to the named file.
TEST(PathTable, DISABLED_WriteChecksumsForSecondProcess) {
  const char* out = std::getenv("KV_PATH_TABLE_OUT");
  ASSERT_NE(out, nullptr);
  std::ofstream f(out);
  f << formatSums(runTable(false));
}

TEST(PathTable, SecondProcessGivesTheSameChecksums) {
  ScopedTempDir dir;
  const std::string out = dir.path() + "/sums.txt";
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
  const std::string cmd = "KV_PATH_TABLE_OUT='" + out + "' '" + self +
                          "' --gtest_also_run_disabled_tests "
                          "--gtest_filter=PathTable.DISABLED_WriteChecksumsForSecondProcess > /dev/null 2>&1";
  // Run this process's own work first so the child starts from another history of the same process image.
  const std::string mine = formatSums(runTable(false));
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream f(out);
  std::stringstream theirs;
  theirs << f.rdbuf();
  ASSERT_FALSE(theirs.str().empty());
  EXPECT_EQ(mine, theirs.str());
}

}  // namespace
