// Area weapon costs: frost spreading over a large lake and thawing back (drowning checks included), and
// the per-frame update of disturber rings and main-base blast waves over a field of robots.
#include <benchmark/benchmark.h>

#include <cstring>

#include "battlefield/grid.h"
#include "battlefield/main_bases.h"
#include "core/tables.h"
#include "logic/base_services.h"
#include "logic/disturber.h"
#include "logic/frost.h"
#include "logic/logic_loop.h"
#include "logic/transport.h"
#include "robots/free_object.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "bench/bench_support.h"

namespace {
constexpr int N = MAX_MAP_SIDE;

void stepObjects() {
  updateFreeObjects();
  postUpdateFreeObjects();
  postUpdateFreeObjects();
  deleteFreeObjects();
  lastPostUpdateFreeObjects();
}

// A square lake of side cells (lowered two levels) in the middle of the map, with deep water inside.
void makeLake(int side) {
  std::memset(GroundMap, 0, sizeof GroundMap);
  std::memset(TileGrid, 0, sizeof TileGrid);
  std::memset(LiquidTriangleMap, 0, sizeof LiquidTriangleMap);
  clearBattlefieldCells();
  gWaterTile = 1;
  gIceTile = 2;
  const int x0 = (N - side) / 2;
  for (int y = x0; y < x0 + side; ++y)
    for (int x = x0; x < x0 + side; ++x) {
      GroundMap[y][x].liquidTile = 1;
      GroundMap[y][x].level = 2;
      LiquidTriangleMap[y][x] = 3;
      TileGrid[y][x].liquidTile = 1;
      TileGrid[y][x].level = 2;
      Battlefield[0][y][x].flags |= CELL_WATER_DEPTH2 | CELL_PERMANENT | CELL_BLOCKED;
    }
}

// One nitrogen burst in the lake's middle, run until the frost has spread, held and thawed away.
void BM_FrostOnLargeLake(benchmark::State& state) {
  loadBenchCatalogue("kv_bench_area_weapons");
  setMapSize(N, N);
  const int side = static_cast<int>(state.range(0));
  makeLake(side);
  nitro_timeout = 0;
  const float at[2] = {N * 100.0f, N * 100.0f};
  int64_t frames = 0;
  for (auto _ : state) {
    freezeAt(at);
    while (gFreeObjects) {
      stepObjects();
      ++frames;
    }
  }
  state.counters["cells"] = static_cast<double>(side) * side;
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FrostOnLargeLake)->Arg(60)->Arg(120)->Unit(benchmark::kMicrosecond);

// Robots on every other cell of the map's middle, two players.
void buildField(int robots) {
  loadBenchCatalogue("kv_bench_area_weapons");
  initLookupTables();
  abortGame();
  clearBattlefieldCells();
  clearMainBases();
  setMapSize(N, N);
  createLocalTransport();
  InitPlayers();
  base_damage = 0;  // the waves sweep without killing, so every frame costs the same
  initial_energy_base = 1.0f;
  const int side = 32;
  for (int i = 0; i < robots; ++i) {
    const int x = N / 2 - side + 2 * (i % side), y = N / 2 - side + 2 * (i / side);
    placeRobot(i & 1, x, y, 0, 3, -1);
  }
  numberRobots();
  gLogicRunning = true;
  gWorldSizeX = gWorldSizeY = N * 200.0f;
}

// Four waves of a destroyed base and three disturber rings, one update pass of them per iteration;
// the objects are rebuilt outside the timing when they end.
void BM_BlastWaveUpdate(benchmark::State& state) {
  buildField(static_cast<int>(state.range(0)));
  disturber_start_scale = 0.2f;
  disturber_end_scale = 5.0f;
  disturber_scale_add = 0.25f;
  disturber_kill_range = 500.0f;
  mega_disturber_end_scale = 12;
  mega_disturber_kill_range = 300.0f;
  mega_disturber_damage = 60;
  disturb_ring_no = 3;
  disturb_ring_scale = 1.2f;
  disturb_ring_delay = 0;
  initial_malfunction_timeout = 150;
  Robot* shooter = gRobots;
  const float centre[3] = {N * 100.0f, N * 100.0f, 0.0f};
  for (auto _ : state) {
    if (!gFreeObjects) {
      state.PauseTiming();
      const float heights[4][2] = {{-10, 2.0f}, {-15, 1.8f}, {-20, 1.6f}, {-25, 1.4f}};
      for (int k = 0; k < 4; ++k) megaDisturberBlast(centre[0], centre[1], 0.0f, 0, heights[k][0], heights[k][1], 0);
      fireDisturber(shooter, centre, 0);
      state.ResumeTiming();
    }
    stepObjects();
  }
  state.counters["robots"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_BlastWaveUpdate)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
}  // namespace
