// The mean logic frame over the first 600 frames with 64, 256 and 1,024 robots of four players on the
// largest battlefield: once as four armies marching on the far corners (in those frames they march and
// re-plan around each other inside their own columns; no enemy comes into range yet), once spread at the
// same density at every size, where neighbouring patches cross and fight.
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

// An empty largest battlefield and four players.
void startWorld() {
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
}

// Four armies in the corners, each ordered to the far corner; the timed frames are their march.
void buildWorld(int robots) {
  startWorld();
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

void runFrames(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(logicFrame());
  state.counters["robots"] = robotCount();
  abortGame();
}

void BM_LogicFrame(benchmark::State& state) {
  buildWorld(static_cast<int>(state.range(0)));
  runFrames(state);
}
BENCHMARK(BM_LogicFrame)->Arg(64)->Arg(256)->Arg(1024)->Iterations(FRAMES)->Unit(benchmark::kMicrosecond);

// The same work per robot at every size: the robots stand in patches of 16 (every other cell of an
// 8-cell square), patches of the four players alternating in a square of patches that grows with the
// count, so the robots per area stay the same. Each robot walks to its place in the diagonal neighbour
// patch: every 2 x 2 block of patches is the same small crossing fight, however many blocks there are.
constexpr int PATCH = 8;
constexpr int PER_PATCH = 16;

void buildEvenWorld(int robots) {
  startWorld();
  int patches = 1;
  while (patches * patches * PER_PATCH < robots) ++patches;
  const int origin = (N - patches * PATCH) / 2;
  int placed = 0;
  for (int py = 0; py < patches; ++py)
    for (int px = 0; px < patches && placed < robots; ++px) {
      const int player = (px & 1) + 2 * (py & 1);
      // The partner patch: the diagonal neighbour inside the same 2 x 2 block (itself on an odd edge).
      const int qx = (px ^ 1) < patches ? px ^ 1 : px, qy = (py ^ 1) < patches ? py ^ 1 : py;
      for (int i = 0; i < PER_PATCH && placed < robots; ++i, ++placed) {
        const int dx = 2 * (i % 4) + (i / 4) % 2, dy = 2 * (i / 4);
        Robot* r = placeRobot(player, origin + px * PATCH + dx, origin + py * PATCH + dy, placed % 17,
                              (placed / 3) % 16, -1);
        r->OrderMove(RoutePoint{static_cast<int16_t>(origin + qx * PATCH + dx), static_cast<int16_t>(origin + qy * PATCH + dy), 0});
      }
    }
  numberRobots();
  gLogicRunning = true;
}

void BM_LogicFrameEvenDensity(benchmark::State& state) {
  buildEvenWorld(static_cast<int>(state.range(0)));
  runFrames(state);
}
BENCHMARK(BM_LogicFrameEvenDensity)->Arg(64)->Arg(256)->Arg(1024)->Iterations(FRAMES)->Unit(benchmark::kMicrosecond);
}  // namespace
