// Combat costs: the enemy-list rebuild and the nearest-enemy search of every robot with 256 and 1,024
// robots in two facing armies, and one logic frame of a 256-robot rocket battle with rockets in flight.
#include <benchmark/benchmark.h>

#include "battlefield/grid.h"
#include "battlefield/main_bases.h"
#include "core/tables.h"
#include "core/vfs.h"
#include "logic/logic_loop.h"
#include "logic/rockets.h"
#include "logic/transport.h"
#include "robots/free_object.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "robots/robot_head.h"
#include "bench/bench_armies.h"
#include "bench/bench_support.h"

namespace {
constexpr int N = MAX_MAP_SIDE;

void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  loadBenchCatalogue("kv_bench_combat");
  initLookupTables();
  ground_level_to_shoot = -1000.0f;
  base_reload_time = 100;
  targetting_tollerancy = 4;
  guided_rocket = RocketParams{45, 36.0f, 36.0f, 8};
  chain_gun_params = RocketParams{10, 40.0f, 40.0f, 0};
  guided_rocket_spread = 40.0f;
  gWorldSizeX = gWorldSizeY = N * 200.0f;
}

// Two armies of the given head facing each other across a gap of 3 cells in the middle of the map.
void buildArmies(int robots, int head) {
  setUp();
  placeFacingArmies(N, robots, [head](int) { return head; });
}

void BM_EnemyListUpdate(benchmark::State& state) {
  buildArmies(static_cast<int>(state.range(0)), 0);
  for (auto _ : state)
    for (Robot* r = gRobots; r; r = r->next) r->UpdateEnemyList();
  state.counters["robots"] = robotCount();
  abortGame();
}
BENCHMARK(BM_EnemyListUpdate)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_NearestEnemySearch(benchmark::State& state) {
  buildArmies(static_cast<int>(state.range(0)), 0);
  for (Robot* r = gRobots; r; r = r->next) r->UpdateEnemyList();
  for (auto _ : state) {
    for (Robot* r = gRobots; r; r = r->next) {
      benchmark::DoNotOptimize(r->FindNearestVisibleEnemy());
      float d2 = 0.0f;
      benchmark::DoNotOptimize(findNearestEnemyRobot(r->owner, r->pos[0], r->pos[1], &d2));
    }
  }
  state.counters["robots"] = robotCount();
  abortGame();
}
BENCHMARK(BM_NearestEnemySearch)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_RocketBattleFrame(benchmark::State& state) {
  const int robots = static_cast<int>(state.range(0));
  buildArmies(robots, 1);
  // Warm up until the first volleys are in the air (they fly for about 30 frames; then the robots reload).
  for (int i = 0; i < 32; ++i) logicFrame();
  state.counters["objects_at_start"] = freeObjectCount();
  int frames = 0;
  for (auto _ : state) {
    if (++frames % 24 == 0) {
      state.PauseTiming();
      buildArmies(robots, 1);
      for (int i = 0; i < 32; ++i) logicFrame();
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(logicFrame());
  }
  state.counters["robots"] = robotCount();
  abortGame();
}
BENCHMARK(BM_RocketBattleFrame)->Arg(256)->Unit(benchmark::kMicrosecond);
}  // namespace
