// One logic frame of a campaign level with three computer players and 256 robots on a 64x64 battlefield:
// the frame itself and, every fifth frame, the lockstep turn in which the computer players run a script
// of walk and fight steps over all their robots.
#include <benchmark/benchmark.h>

#include "ai/computer_player.h"
#include "ai/level_ops.h"
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "logic/logic_loop.h"
#include "logic/transport.h"
#include "robots/legs.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "bench/bench_support.h"

namespace {
constexpr int N = 64;
constexpr int kScriptLevel = 19;

// A script as the levels write them: each robot walks to the far quarter, fighting what it sees.
void benchThink(int player) {
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || r->to_be_removed) continue;
    if (r->ai_data->phase < 0) aiSetPhase(r, 0);
    fightStep(r);
    if (r->behavior != BEH_SEEK_AND_DESTROY && walkStep(r, 4, 4, 12, 12)) aiSetPhase(r, 1);
  }
}

void buildWorld() {
  loadBenchCatalogue("kv_bench_computer_players");
  abortGame();
  clearBattlefieldCells();
  clearMainBases();
  setMapSize(N, N);
  gNetworkGame = 0;
  gdata.side = 0;
  gdata.level = kScriptLevel;
  LevelThinkTable[0][kScriptLevel] = benchThink;
  createLocalTransport();
  InitPlayers();
  base_damage = 1;
  initial_energy_base = 1.0f;
  computer_ai_every = 1;
  for (int p = 0; p < 4; ++p) {
    gMainBases[p].state = 1;
    gMainBases[p].cellX = (p & 1) ? N - 3 : 2;
    gMainBases[p].cellY = (p & 2) ? N - 3 : 2;
  }
  const int side = 16;
  for (int p = 0; p < 4; ++p) {
    const int x0 = (p & 1) ? N - 2 - side : 1, y0 = (p & 2) ? N - 2 - side : 1;
    for (int i = 0; i < 64; ++i) placeRobot(p, x0 + i % side, y0 + 4 + i / side, i % 17, (i / 3) % 16, -1);
  }
  numberRobots();
  gLogicRunning = true;
}

void BM_ComputerPlayersFrame(benchmark::State& state) {
  buildWorld();
  int frames = 0;
  for (auto _ : state) {
    if (++frames % 2000 == 0) {
      state.PauseTiming();
      buildWorld();
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(logicFrame());
    if (frames % 5 == 0) benchmark::DoNotOptimize(logicTurn());
  }
  state.counters["robots"] = robotCount();
  LevelThinkTable[0][kScriptLevel] = nullptr;
  abortGame();
}
BENCHMARK(BM_ComputerPlayersFrame)->Unit(benchmark::kMicrosecond);
}  // namespace
