// One logic frame of a 256-robot battle in which every weapon head built so far takes part: two armies
// of mixed heads face each other, their shots, beams, links and infections under way.
#include <benchmark/benchmark.h>

#include "battlefield/grid.h"
#include "battlefield/main_bases.h"
#include "core/tables.h"
#include "logic/logic_loop.h"
#include "logic/transport.h"
#include "robots/free_object.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "robots/robot_head.h"
#include "bench/bench_armies.h"
#include "bench/data_paths.h"
#include "bench/bench_support.h"
#include "tools/gen/adjust_apply.h"

namespace {
constexpr int N = MAX_MAP_SIDE;

// The sample catalogue's heads that fire (or link) in this build: chain gun, rocket launcher, heat-guided,
// force field, laser, pulse gun, eraser, buzzer, holo and infector.
constexpr int kHeads[] = {0, 1, 2, 6, 8, 9, 10, 11, 14, 15};

void setUp() {
  static bool done = false;
  static AdjustTables tables;
  if (done) return;
  done = true;
  loadBenchCatalogue("kv_bench_weapons_mix");
  initLookupTables();
  tables.Apply(KV_SOURCE_DIR, {"combat.tsv", "weapons2.tsv", "legs.tsv", "bases_weather.tsv"});
}

void buildArmies(int robots) {
  setUp();
  // Pairs of the same head stand side by side, so force-field robots find partners.
  placeFacingArmies(N, robots, [](int i) { return kHeads[(i / 2) % (sizeof kHeads / sizeof kHeads[0])]; });
}

void BM_MixedWeaponsBattleFrame(benchmark::State& state) {
  const int robots = static_cast<int>(state.range(0));
  buildArmies(robots);
  // Warm up until every kind of shot is under way; rebuild now and then so the armies stay whole.
  for (int i = 0; i < 40; ++i) logicFrame();
  state.counters["objects_at_start"] = freeObjectCount();
  int frames = 0;
  for (auto _ : state) {
    if (++frames % 40 == 0) {
      state.PauseTiming();
      buildArmies(robots);
      for (int i = 0; i < 40; ++i) logicFrame();
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(logicFrame());
  }
  state.counters["robots"] = robotCount();
  abortGame();
}
BENCHMARK(BM_MixedWeaponsBattleFrame)->Arg(256)->Unit(benchmark::kMicrosecond);
}  // namespace
