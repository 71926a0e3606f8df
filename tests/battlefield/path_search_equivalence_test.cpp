// The route search against its earlier, grid-walking form on seeded random maps: the same answer, route,
// grid words, heaps, stamp and statistics after every search of a long run on one grid.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "battlefield/grid.h"
#include "battlefield/path_finder.h"
#include "battlefield/route_search.h"
#include "path_search_baseline.h"

namespace {

struct Lcg {
  uint32_t s;
  uint32_t next(uint32_t n) {
    s = s * 1103515245u + 12345u;
    return (s >> 8) % n;
  }
};

// Everything a search reads or writes outside its route buffer.
struct SearchState {
  BattlefieldCell cells[2][MAX_MAP_SIZE][MAX_MAP_SIZE];
  PathHeapEntry startHeap[PATH_HEAP_SIZE + 1];
  PathHeapEntry goalHeap[PATH_HEAP_SIZE + 1];
  int32_t heapSizes[2];
  uint32_t stamp;
  int32_t searches;
  int32_t pops;

  void save() {
    memcpy(cells, Battlefield, sizeof(cells));
    memcpy(startHeap, gStartHeap, sizeof(startHeap));
    memcpy(goalHeap, gGoalHeap, sizeof(goalHeap));
    heapSizes[0] = hs1;
    heapSizes[1] = hs2;
    stamp = gSearchStamp;
    searches = fpps;
    pops = gPathSearchPops;
  }
  void restore() const {
    memcpy(Battlefield, cells, sizeof(cells));
    memcpy(gStartHeap, startHeap, sizeof(startHeap));
    memcpy(gGoalHeap, goalHeap, sizeof(goalHeap));
    hs1 = heapSizes[0];
    hs2 = heapSizes[1];
    gSearchStamp = stamp;
    fpps = searches;
    gPathSearchPops = pops;
  }
};

bool heapsEqual(const PathHeapEntry* a, const PathHeapEntry* b) {
  for (int i = 0; i <= PATH_HEAP_SIZE; ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].priority != b[i].priority) return false;
  return true;
}

// Where the two states first differ, or an empty string.
std::string firstDifference(const SearchState& a, const SearchState& b) {
  for (int l = 0; l < 2; ++l)
    for (int y = 0; y < MAX_MAP_SIZE; ++y)
      for (int x = 0; x < MAX_MAP_SIZE; ++x) {
        const BattlefieldCell &p = a.cells[l][y][x], &q = b.cells[l][y][x];
        if (p.routeValue != q.routeValue || p.searchStamp != q.searchStamp || p.flags != q.flags ||
            p.savedFlags != q.savedFlags)
          return "cell " + std::to_string(l) + ":" + std::to_string(x) + "," + std::to_string(y);
      }
  if (!heapsEqual(a.startHeap, b.startHeap)) return "start heap";
  if (!heapsEqual(a.goalHeap, b.goalHeap)) return "goal heap";
  if (a.heapSizes[0] != b.heapSizes[0] || a.heapSizes[1] != b.heapSizes[1]) return "heap sizes";
  if (a.stamp != b.stamp) return "stamp";
  if (a.searches != b.searches) return "search count";
  if (a.pops != b.pops) return "pop statistic";
  return {};
}

constexpr uint32_t LEGS_MASK = 0x1938001u | CELL_ROBOT;
constexpr uint32_t WALL = CELL_PERMANENT | CELL_BLOCKED;

// A random map: border, walls in blobs and lines, robots, bases, overhangs, diagonal passes, lowered
// ground, water; a few cells carry the running stamp or stale search bits as earlier searches leave them.
void randomMap(Lcg& r, int w, int h, int wallPercent) {
  clearBattlefieldCells();
  memset(LiquidTriangleMap, 0, sizeof(LiquidTriangleMap));
  setMapSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t f = 0;
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
        f = CELL_BORDER_MARK;
      } else {
        const int v = static_cast<int>(r.next(100));
        if (v < wallPercent) f = WALL;
        else if (v < wallPercent + 3) f = CELL_ROBOT | CELL_BLOCKED;
        else if (v < wallPercent + 4) f = CELL_PERMANENT | CELL_MAIN_BASE | CELL_BLOCKED;
        else if (v < wallPercent + 6) f = CELL_PERMANENT | CELL_TUNNEL | CELL_BLOCKED;
        else if (v < wallPercent + 8) f = CELL_TUNNEL;
        else if (v < wallPercent + 10) f = CELL_PERMANENT | CELL_DIAGONAL_PASS | CELL_BLOCKED;
        else if (v < wallPercent + 12) f = CELL_LOWERED;
        else if (v < wallPercent + 15) f = CELL_WATER_DEPTH2;
        else if (v < wallPercent + 16) f = CELL_WATER_DEPTH4;
        if (r.next(40) == 0) f |= SEARCH_ON_ROUTE;
        if (r.next(25) == 0) f |= (r.next(2) ? SEARCH_FROM_START : SEARCH_FROM_GOAL);
      }
      BattlefieldCell& c = Battlefield[0][y][x];
      c.flags = f;
      c.savedFlags = r.next(1000);
      c.searchStamp = r.next(30) == 0 ? gSearchStamp : r.next(SEARCH_STAMP_LIMIT);
      c.routeValue = static_cast<int32_t>(r.next(300));
      Battlefield[1][y][x].flags = f & WALL;
    }
  // A wall across the map now and then, so that some searches must fail after spreading everywhere.
  if (r.next(3) == 0) {
    const int x0 = 2 + static_cast<int>(r.next(static_cast<uint32_t>(w - 4)));
    const int thick = 1 + static_cast<int>(r.next(4));
    for (int y = 1; y < h - 1; ++y)
      for (int x = x0; x < x0 + thick && x < w - 1; ++x) Battlefield[0][y][x].flags = WALL;
  }
}

struct Outcome {
  int result;
  int32_t count;
  RoutePoint route[1024];
};

int gLastResult = 0;

// Runs one search with both forms from the same state and compares everything they leave behind.
void compareOneSearch(PathSearchKind kind, int x1, int y1, int x2, int y2, int32_t capacity) {
  static SearchState before, afterBaseline, afterCurrent;
  static Outcome a, b;
  before.save();
  for (Outcome* o : {&a, &b}) {
    memset(o->route, 0x5a, sizeof(o->route));
    o->count = -7;
  }
  a.result = baseline::findPath(kind, x1, y1, x2, y2, a.route, &a.count, capacity);
  afterBaseline.save();
  before.restore();
  b.result = findPath(kind, x1, y1, x2, y2, b.route, &b.count, capacity);
  afterCurrent.save();
  ASSERT_EQ(a.result, b.result);
  ASSERT_EQ(a.count, b.count);
  ASSERT_EQ(memcmp(a.route, b.route, sizeof(a.route)), 0) << "route buffer";
  ASSERT_EQ(firstDifference(afterBaseline, afterCurrent), "");
  gLastResult = b.result;
}

const PathSearchKind kKinds[5] = {PathSearchKind::Walk, PathSearchKind::Teleport, PathSearchKind::Cube,
                                  PathSearchKind::Rocket, PathSearchKind::Kangaroo};

// Walk masks of the callers (robots block, robots pass) and two that test the search's own bits.
const uint32_t kMasks[5] = {LEGS_MASK, LEGS_MASK & ~CELL_BLOCKED, LEGS_MASK | SEARCH_ON_ROUTE,
                            LEGS_MASK | SEARCH_FROM_GOAL, 0};

TEST(PathSearchEquivalence, RandomMapsSearchAfterSearch) {
  resetRouteSearch();
  resetPathFinder();
  int found = 0, total = 0;
  for (uint32_t seed = 1; seed <= 48; ++seed) {
    Lcg r{seed * 2654435761u};
    const int w = seed % 6 == 0 ? MAX_MAP_SIDE : 6 + static_cast<int>(r.next(MAX_MAP_SIZE - 5));
    const int h = seed % 6 == 0 ? MAX_MAP_SIDE : 6 + static_cast<int>(r.next(MAX_MAP_SIZE - 5));
    randomMap(r, w, h, static_cast<int>(r.next(40)));
    for (int k = 0; k < 15; ++k) {
      const PathSearchKind kind = kKinds[(seed + k) % 5];
      gWalkMask = kMasks[r.next(5)];
      // The stamp wraps now and then, clearing the grid's search words on the way out.
      if (r.next(20) == 0) gSearchStamp = SEARCH_STAMP_LIMIT - 1;
      const int32_t capacity = r.next(6) == 0 ? 1 + static_cast<int32_t>(r.next(12)) : 1024;
      // Ends on the map, its border included, or just off it.
      const int x1 = static_cast<int>(r.next(w + 1)) - (r.next(30) == 0 ? 1 : 0);
      const int y1 = static_cast<int>(r.next(h));
      const int x2 = static_cast<int>(r.next(w)), y2 = static_cast<int>(r.next(h + 1));
      SCOPED_TRACE(::testing::Message() << "seed " << seed << " search " << k << " kind " << static_cast<int>(kind)
                                        << " mask " << std::hex << gWalkMask);
      compareOneSearch(kind, x1, y1, x2, y2, capacity);
      ++total;
      found += gLastResult;
    }
  }
  // The maps must give both answers often enough to mean something.
  EXPECT_GT(found, total / 10);
  EXPECT_LT(found, total * 9 / 10);
}

// The costliest answers on the largest map (two halves that never meet, fronts filling their heaps and
// dropping cells) and a maze with loops, every kind, one after another on the same grid.
TEST(PathSearchEquivalence, FullHeapsAndMazes) {
  resetRouteSearch();
  resetPathFinder();
  constexpr int N = MAX_MAP_SIDE;
  for (int map = 0; map < 2; ++map) {
    Lcg r{77u + static_cast<uint32_t>(map)};
    randomMap(r, N, N, 0);
    for (int y = 1; y < N - 1; ++y)
      for (int x = 1; x < N - 1; ++x) {
        uint32_t& f = Battlefield[0][y][x].flags;
        if (map == 0) f = (x >= N / 2 - 2 && x <= N / 2 + 2) ? WALL : 0;
        else f = ((x % 2 == 0 && y % 2 == 0) || (x % 4 == 0 && r.next(3) != 0) || (y % 4 == 0 && r.next(3) != 0))
                     ? WALL
                     : (r.next(12) == 0 ? CELL_TUNNEL : 0);
      }
    for (PathSearchKind kind : kKinds) {
      SCOPED_TRACE(::testing::Message() << "map " << map << " kind " << static_cast<int>(kind));
      gWalkMask = LEGS_MASK;
      compareOneSearch(kind, 1, 1, N - 3, N - 3, 1024);
      compareOneSearch(kind, N - 2, 1, 1, N - 2, 1024);
      EXPECT_GT(gPathSearchPops, 100);
    }
  }
}

// A start shut in a walled pocket of a few hundred cells and a goal in open ground, and the reverse: one
// front runs dry while the other's heap grows past half its room, so its pops walk down from entries
// whose children lie past the first half of the heap's slots.
TEST(PathSearchEquivalence, APocketAgainstOpenGround) {
  resetRouteSearch();
  resetPathFinder();
  constexpr int N = MAX_MAP_SIDE;
  Lcg r{91u};
  randomMap(r, N, N, 0);
  for (int y = 1; y < N - 1; ++y)
    for (int x = 1; x < N - 1; ++x) {
      // The pocket's wall, and outside it the loops of a maze, whose fronts keep many cells waiting.
      const bool pocket = (x == 10 || x == 31) ? (y >= 10 && y <= 31) : (y == 10 || y == 31) && x >= 10 && x <= 31;
      const bool inside = x > 10 && x < 31 && y > 10 && y < 31;
      const bool maze = !inside && ((x % 2 == 0 && y % 2 == 0) || (x % 4 == 0 && r.next(3) != 0) ||
                                    (y % 4 == 0 && r.next(3) != 0));
      Battlefield[0][y][x].flags = pocket || maze ? WALL : 0;
      Battlefield[1][y][x].flags = pocket || maze ? WALL : 0;
    }
  for (PathSearchKind kind : {PathSearchKind::Walk, PathSearchKind::Kangaroo}) {
    SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(kind));
    gWalkMask = LEGS_MASK;
    // Walking, the pocket has no way out; a kangaroo jumps its wall.
    compareOneSearch(kind, 20, 20, N - 10, N - 10, 1024);
    EXPECT_EQ(gLastResult, kind == PathSearchKind::Kangaroo ? 1 : 0);
    compareOneSearch(kind, N - 10, N - 10, 20, 20, 1024);
    EXPECT_EQ(gLastResult, kind == PathSearchKind::Kangaroo ? 1 : 0);
  }
}

// Cells stamped by the running search's stamp before it starts, carrying the start front's mark, the
// goal's, both or neither, on the largest map split by a thick wall with one narrow gap: the fronts fill
// their sides first (long enough to leave the grid for its compact copy), meet their own side's marks
// (reached already, or reached again more cheaply, or closed), and meet the mixed marks around the gap.
TEST(PathSearchEquivalence, StaleFrontMarksOnLongSearches) {
  resetRouteSearch();
  resetPathFinder();
  constexpr int N = MAX_MAP_SIDE;
  const PathSearchKind kinds[3] = {PathSearchKind::Walk, PathSearchKind::Teleport, PathSearchKind::Kangaroo};
  const uint32_t marks[4] = {0, SEARCH_FROM_START, SEARCH_FROM_GOAL, SEARCH_FROM_START | SEARCH_FROM_GOAL};
  int longSearches = 0, total = 0;
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    Lcg r{seed * 40503u};
    randomMap(r, N, N, static_cast<int>(r.next(8)));
    const int wallY = N / 3 + static_cast<int>(r.next(N / 3)), gapX = 2 + static_cast<int>(r.next(N - 5));
    for (int y = wallY; y < wallY + 5; ++y)
      for (int x = 1; x < N - 1; ++x) Battlefield[0][y][x].flags = (x == gapX || x == gapX + 1) ? 0 : WALL;
    for (int k = 0; k < 6; ++k) {
      const uint32_t density = 8 + r.next(40);
      for (int y = 1; y < N - 1; ++y)
        for (int x = 1; x < N - 1; ++x) {
          BattlefieldCell& c = Battlefield[0][y][x];
          if (c.searchStamp == gSearchStamp) c.searchStamp = gSearchStamp ^ 1u;
          const bool nearGap = y >= wallY - 3 && y < wallY + 8 && std::abs(x - gapX) <= 6;
          if (r.next(nearGap ? 4 : density) != 0) continue;
          const uint32_t mark = nearGap ? marks[r.next(4)] : r.next(2) ? 0 : y < wallY ? SEARCH_FROM_START : SEARCH_FROM_GOAL;
          c.searchStamp = gSearchStamp;
          c.flags = (c.flags & ~(SEARCH_FROM_START | SEARCH_FROM_GOAL)) | mark;
          // Costs below and above what the fronts bring, so a mark may or may not look reached more cheaply.
          c.routeValue = static_cast<int32_t>(r.next(nearGap ? 60 : 400));
        }
      const PathSearchKind kind = kinds[(seed + k) % 3];
      gWalkMask = r.next(2) ? LEGS_MASK : (LEGS_MASK & ~CELL_BLOCKED);
      gPathSearchPops = 0;
      const int x1 = 1 + static_cast<int>(r.next(N - 2)), y1 = 1 + static_cast<int>(r.next(wallY - 4));
      const int x2 = 1 + static_cast<int>(r.next(N - 2)), y2 = wallY + 8 + static_cast<int>(r.next(N - wallY - 9));
      SCOPED_TRACE(::testing::Message() << "seed " << seed << " search " << k << " kind " << static_cast<int>(kind));
      compareOneSearch(kind, x1, y1, x2, y2, 1024);
      ++total;
      if (gPathSearchPops > 300) ++longSearches;
    }
  }
  // Enough searches must run long enough to leave the grid.
  EXPECT_GT(longSearches, total / 4);
}

// Long searches over the map's edge cells (opened here, so the fronts step onto them; they are popped but
// not expanded), with the wall's gap at the edge, and a goal shut in a box whose front runs dry after the
// search has left the grid.
TEST(PathSearchEquivalence, EdgeCellsAndDryFrontsOnLongSearches) {
  resetRouteSearch();
  resetPathFinder();
  constexpr int N = MAX_MAP_SIDE;
  const PathSearchKind kinds[3] = {PathSearchKind::Walk, PathSearchKind::Teleport, PathSearchKind::Kangaroo};
  int longSearches = 0, total = 0;
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    Lcg r{seed * 69069u};
    randomMap(r, N, N, static_cast<int>(r.next(10)));
    for (int i = 0; i < N; ++i)
      Battlefield[0][0][i].flags = Battlefield[0][N - 1][i].flags = Battlefield[0][i][0].flags =
          Battlefield[0][i][N - 1].flags = r.next(3) == 0 ? CELL_LOWERED : 0;
    const int wallY = N / 3 + static_cast<int>(r.next(N / 3));
    const bool gapLeft = r.next(2) != 0;
    for (int y = wallY; y < wallY + 5; ++y)
      for (int x = 0; x < N; ++x) Battlefield[0][y][x].flags = (gapLeft ? x <= 1 : x >= N - 2) ? 0 : WALL;
    // The box: walls too thick to jump around a room of 16 by 16 in the lower half.
    const int bx = 2 + static_cast<int>(r.next(N - 26)), by = wallY + 7 + static_cast<int>(r.next(N - wallY - 30));
    for (int y = by; y < by + 22; ++y)
      for (int x = bx; x < bx + 22; ++x)
        Battlefield[0][y][x].flags = (x < bx + 3 || y < by + 3 || x >= bx + 19 || y >= by + 19) ? WALL : 0;
    for (int k = 0; k < 6; ++k) {
      const PathSearchKind kind = kinds[(seed + k) % 3];
      gWalkMask = k % 3 == 2 ? LEGS_MASK & ~CELL_BLOCKED : LEGS_MASK;
      gPathSearchPops = 0;
      const int x1 = static_cast<int>(r.next(N)), y1 = static_cast<int>(r.next(wallY - 2));
      int x2, y2;
      if (k % 2 == 0) {
        x2 = bx + 3 + static_cast<int>(r.next(16));
        y2 = by + 3 + static_cast<int>(r.next(16));
      } else {
        x2 = static_cast<int>(r.next(N));
        y2 = N - 1 - static_cast<int>(r.next(4));
      }
      SCOPED_TRACE(::testing::Message() << "seed " << seed << " search " << k << " kind " << static_cast<int>(kind));
      compareOneSearch(kind, x1, y1, x2, y2, 1024);
      ++total;
      if (gPathSearchPops > 300) ++longSearches;
    }
  }
  EXPECT_GT(longSearches, total / 3);
}

// Heap slots that a search never reaches keep whatever they held, even entries no search could have
// written (cells off the map, odd priorities), while long searches of every size fill and drain the
// heaps to depths that cross the heap's levels; the map's side grows from search to search, so the
// fronts reach a different number of slots each time.
TEST(PathSearchEquivalence, UnreachedHeapSlotsKeepTheirContents) {
  resetRouteSearch();
  resetPathFinder();
  const PathSearchKind kinds[3] = {PathSearchKind::Walk, PathSearchKind::Teleport, PathSearchKind::Kangaroo};
  int longSearches = 0, total = 0;
  for (int side = 24; side <= MAX_MAP_SIDE; side += 17) {
    Lcg r{static_cast<uint32_t>(side) * 7919u};
    randomMap(r, side, side, 0);
    for (int y = 1; y < side - 1; ++y)
      for (int x = 1; x < side - 1; ++x) {
        uint32_t& f = Battlefield[0][y][x].flags;
        // Two halves that never meet, with scattered walls so that costs and keys vary.
        f = (x >= side / 2 - 2 && x <= side / 2 + 2) ? WALL : (r.next(9) == 0 ? WALL : 0);
      }
    for (int k = 0; k < 3; ++k) {
      for (int i = 0; i <= PATH_HEAP_SIZE; ++i) {
        gStartHeap[i] = {static_cast<int16_t>(-1000 - i), static_cast<int16_t>(300 + i), static_cast<int16_t>(7 * i - 5000)};
        gGoalHeap[i] = {static_cast<int16_t>(2000 + i), static_cast<int16_t>(-300 - i), static_cast<int16_t>(9000 - 3 * i)};
      }
      const PathSearchKind kind = kinds[(side + k) % 3];
      gWalkMask = LEGS_MASK;
      gPathSearchPops = 0;
      const int x1 = 1 + static_cast<int>(r.next(static_cast<uint32_t>(side / 2 - 4)));
      const int y1 = 1 + static_cast<int>(r.next(static_cast<uint32_t>(side - 2)));
      const int x2 = side / 2 + 3 + static_cast<int>(r.next(static_cast<uint32_t>(side - side / 2 - 4)));
      const int y2 = 1 + static_cast<int>(r.next(static_cast<uint32_t>(side - 2)));
      SCOPED_TRACE(::testing::Message() << "side " << side << " search " << k << " kind " << static_cast<int>(kind));
      compareOneSearch(kind, x1, y1, x2, y2, 1024);
      ++total;
      if (gPathSearchPops > 300) ++longSearches;
    }
  }
  // Most searches must run long enough to leave the grid for the compact copy.
  EXPECT_GT(longSearches, total / 2);
}

}  // namespace
