// Route searches of the five kinds on the largest map (maze, open field, worst case), the floods and sight lines.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/path_finder.h"
#include "battlefield/route_search.h"
#include "robots/grid_services.h"

namespace {

constexpr int N = MAX_MAP_SIDE;  // the largest map the grids take
constexpr uint32_t WALL = CELL_PERMANENT | CELL_BLOCKED;
constexpr uint32_t LEGS_MASK = 0x1938001u | CELL_ROBOT;

struct Lcg {
  uint32_t s;
  uint32_t next(uint32_t n) {
    s = s * 1103515245u + 12345u;
    return (s >> 8) % n;
  }
};

void bordered() {
  clearBattlefieldCells();
  memset(LiquidTriangleMap, 0, sizeof(LiquidTriangleMap));
  setMapSize(N, N);
  for (int i = 0; i < N; ++i) {
    Battlefield[0][0][i].flags = Battlefield[0][N - 1][i].flags = CELL_BORDER_MARK;
    Battlefield[0][i][0].flags = Battlefield[0][i][N - 1].flags = CELL_BORDER_MARK;
  }
  resetRouteSearch();
  resetPathFinder();
}

void openField() { bordered(); }

// A maze of one-cell corridors on odd cells, carved depth-first, with a tenth of the remaining inner
// walls knocked out so that it has loops as real levels do.
void maze() {
  bordered();
  for (int y = 1; y < N - 1; ++y)
    for (int x = 1; x < N - 1; ++x) Battlefield[0][y][x].flags = WALL;
  Lcg r{12345};
  std::vector<std::pair<int, int>> stack{{1, 1}};
  Battlefield[0][1][1].flags = 0;
  static const int dirs[4][2] = {{0, -2}, {0, 2}, {-2, 0}, {2, 0}};
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    int options[4], n = 0;
    for (int d = 0; d < 4; ++d) {
      const int nx = x + dirs[d][0], ny = y + dirs[d][1];
      if (nx >= 1 && ny >= 1 && nx < N - 1 && ny < N - 1 && Battlefield[0][ny][nx].flags == WALL) options[n++] = d;
    }
    if (!n) {
      stack.pop_back();
      continue;
    }
    const int d = options[r.next(n)];
    const int nx = x + dirs[d][0], ny = y + dirs[d][1];
    Battlefield[0][y + dirs[d][1] / 2][x + dirs[d][0] / 2].flags = 0;
    Battlefield[0][ny][nx].flags = 0;
    stack.push_back({nx, ny});
  }
  for (int y = 2; y < N - 2; ++y)
    for (int x = 2; x < N - 2; ++x)
      if (Battlefield[0][y][x].flags == WALL && r.next(10) == 0) Battlefield[0][y][x].flags = 0;
}

// The costliest answer: two halves that never meet, so both fronts spread until one runs dry.
void worstCase() {
  bordered();
  for (int y = 1; y < N - 1; ++y)
    for (int x = N / 2 - 2; x <= N / 2 + 2; ++x) Battlefield[0][y][x].flags = WALL;  // too thick to jump
}

void runSearch(benchmark::State& state, void (*build)(), PathSearchKind kind) {
  build();
  static RoutePoint route[1024];
  int32_t count = 0;
  int found = 0;
  for (auto _ : state) {
    gWalkMask = LEGS_MASK;
    found = findPath(kind, 1, 1, N - 3, N - 3, route, &count, 1024);
    benchmark::DoNotOptimize(count);
  }
  state.counters["found"] = found;
  state.counters["points"] = count;
  state.counters["pops"] = gPathSearchPops;
}

#define KV_SEARCH_BENCH(map, kind)                                                           \
  void BM_##map##_##kind(benchmark::State& state) { runSearch(state, map, PathSearchKind::kind); } \
  BENCHMARK(BM_##map##_##kind);

// The anchor the searches are measured against: a textbook A* over the same map, ends and walking rule
// (unit steps, eight neighbours, the distance in king moves as its estimate), a binary heap of entries
// with a closed set, entries of closed cells skipped when they come up. It writes nothing into the grid.
struct AStar {
  std::vector<int32_t> cost;
  std::vector<uint8_t> closed;
  int32_t pops = 0;

  int run(int x1, int y1, int x2, int y2) {
    const size_t cells = static_cast<size_t>(map_size_x) * map_size_y;
    cost.assign(cells, INT32_MAX);
    closed.assign(cells, 0);
    pops = 0;
    struct Entry {
      int32_t f, g, x, y;
      bool operator<(const Entry& o) const { return f != o.f ? f > o.f : g < o.g; }
    };
    std::priority_queue<Entry> open;
    auto estimate = [&](int x, int y) { return std::max(std::abs(x2 - x), std::abs(y2 - y)); };
    cost[static_cast<size_t>(y1) * map_size_x + x1] = 0;
    open.push({estimate(x1, y1), 0, x1, y1});
    while (!open.empty()) {
      const Entry e = open.top();
      open.pop();
      ++pops;
      const size_t at = static_cast<size_t>(e.y) * map_size_x + e.x;
      if (closed[at]) continue;
      closed[at] = 1;
      if (e.x == x2 && e.y == y2) return e.g;
      for (const auto& d : gNeighbourSteps) {
        const int nx = e.x + d[0], ny = e.y + d[1];
        if (nx < 1 || ny < 1 || nx >= map_size_x - 1 || ny >= map_size_y - 1) continue;
        const size_t n = static_cast<size_t>(ny) * map_size_x + nx;
        if (closed[n] || e.g + 1 >= cost[n] || !pathStepAllowed(PathSearchKind::Walk, e.x, e.y, nx, ny)) continue;
        cost[n] = e.g + 1;
        open.push({e.g + 1 + estimate(nx, ny), e.g + 1, nx, ny});
      }
    }
    return -1;
  }
};

void runAStar(benchmark::State& state, void (*build)()) {
  build();
  AStar search;
  int length = 0;
  for (auto _ : state) {
    gWalkMask = LEGS_MASK;
    length = search.run(1, 1, N - 3, N - 3);
    benchmark::DoNotOptimize(length);
  }
  state.counters["found"] = length >= 0;
  state.counters["points"] = length + 1;
  state.counters["pops"] = search.pops;
}

#define KV_ANCHOR_BENCH(map) \
  void BM_##map##_AStarAnchor(benchmark::State& state) { runAStar(state, map); } \
  BENCHMARK(BM_##map##_AStarAnchor);

// Each map: the anchor, then the five kinds, so that one run shows them side by side.
KV_ANCHOR_BENCH(maze)
KV_SEARCH_BENCH(maze, Walk)
KV_SEARCH_BENCH(maze, Teleport)
KV_SEARCH_BENCH(maze, Cube)
KV_SEARCH_BENCH(maze, Rocket)
KV_SEARCH_BENCH(maze, Kangaroo)
KV_ANCHOR_BENCH(openField)
KV_SEARCH_BENCH(openField, Walk)
KV_SEARCH_BENCH(openField, Teleport)
KV_SEARCH_BENCH(openField, Cube)
KV_SEARCH_BENCH(openField, Rocket)
KV_SEARCH_BENCH(openField, Kangaroo)
KV_ANCHOR_BENCH(worstCase)
KV_SEARCH_BENCH(worstCase, Walk)
KV_SEARCH_BENCH(worstCase, Teleport)
KV_SEARCH_BENCH(worstCase, Cube)
KV_SEARCH_BENCH(worstCase, Rocket)
KV_SEARCH_BENCH(worstCase, Kangaroo)

void BM_markVisibleCells(benchmark::State& state) {
  maze();
  const int range = static_cast<int>(state.range(0));
  for (auto _ : state) markVisibleCells(63, 63, 0, range);
}
BENCHMARK(BM_markVisibleCells)->Arg(10)->Arg(30);

void BM_markVisibleCellsOpen(benchmark::State& state) {
  openField();
  const int range = static_cast<int>(state.range(0));
  for (auto _ : state) markVisibleCells(63, 63, 0, range);
}
BENCHMARK(BM_markVisibleCellsOpen)->Arg(10)->Arg(30);

void BM_findApproachCell(benchmark::State& state) {
  openField();
  RoutePoint out{};
  for (auto _ : state) benchmark::DoNotOptimize(findApproachCell(60, 60, 12, (90 << 16) | 90, 0, &out, 0));
}
BENCHMARK(BM_findApproachCell);

void BM_markReachableTargets(benchmark::State& state) {
  maze();
  EnemyListEntry entries[8] = {};
  for (auto _ : state) markReachableTargets(nullptr, 0, 63, 63, 30, entries, 8);
}
BENCHMARK(BM_markReachableTargets);

void BM_sightLines(benchmark::State& state) {
  maze();
  Lcg r{99};
  float pts[256][4];
  for (auto& p : pts)
    for (float& v : p) v = 200.0f + static_cast<float>(r.next((N - 2) * 200 - 200));
  size_t i = 0;
  for (auto _ : state) {
    const float* p = pts[i++ & 255];
    benchmark::DoNotOptimize(canSee(p[0], p[1], p[2], p[3]));
  }
}
BENCHMARK(BM_sightLines);

void BM_sightLineOpenAcross(benchmark::State& state) {
  openField();
  for (auto _ : state) benchmark::DoNotOptimize(lineOfSightStrict(300.0f, 300.0f, 24700.0f, 24700.0f));
}
BENCHMARK(BM_sightLineOpenAcross);

}  // namespace
