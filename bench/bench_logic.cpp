// The mean logic frame over the first 600 frames with 64, 256 and 1,024 robots of four players on the
// largest battlefield: walking toward each other, choosing targets and firing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "battlefield/grid.h"
#include "battlefield/main_bases.h"
#include "core/vfs.h"
#include "logic/logic_loop.h"
#include "logic/transport.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "tools/formats/part_catalogue.h"
#include "bench/bench_support.h"

namespace {
constexpr int N = MAX_MAP_SIDE;

void loadCatalogue() { loadBenchCatalogue("kv_bench_logic"); }

// Four armies in the corners, each ordered to the far corner: they cross the middle and fight there.
void buildWorld(int robots) {
  loadCatalogue();
  abortGame();
  clearBattlefieldCells();
  clearMainBases();
  setMapSize(N, N);
  createLocalTransport();
  InitPlayers();
  // Hits of one point keep the armies standing for the whole measurement.
  base_damage = 1;
  initial_energy_base = 1.0f;
  const int perPlayer = robots / 4;
  const int side = 16;
  for (int p = 0; p < 4; ++p) {
    const int x0 = (p & 1) ? N - 2 - side : 1, y0 = (p & 2) ? N - 2 - side : 1;
    for (int i = 0; i < perPlayer; ++i) {
      Robot* r = placeRobot(p, x0 + i % side, y0 + (i / side) * 1, i % 17, (i / 3) % 16, -1);
      r->OrderMove(RoutePoint{static_cast<int16_t>(N - 1 - r->legs->cell.x), static_cast<int16_t>(N - 1 - r->legs->cell.y), 0});
    }
  }
  numberRobots();
  gLogicRunning = true;
}

// A fixed number of frames from the same start, so the figure covers the same part of the battle
// however fast the machine is.
constexpr int FRAMES = 600;

void BM_LogicFrame(benchmark::State& state) {
  const int robots = static_cast<int>(state.range(0));
  buildWorld(robots);
  for (auto _ : state) benchmark::DoNotOptimize(logicFrame());
  state.counters["robots"] = robotCount();
  abortGame();
}
BENCHMARK(BM_LogicFrame)->Arg(64)->Arg(256)->Arg(1024)->Iterations(FRAMES)->Unit(benchmark::kMicrosecond);
}  // namespace
