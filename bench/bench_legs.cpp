// The legs: one MoveTo across an open and across a maze level, and one frame of 256 robots walking
// across the largest battlefield.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "battlefield/grid.h"
#include "battlefield/main_bases.h"
#include "core/tables.h"
#include "core/vfs.h"
#include "logic/logic_loop.h"
#include "logic/transport.h"
#include "robots/legs.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "tools/formats/part_catalogue.h"

namespace {
constexpr int N = MAX_MAP_SIDE;

void loadCatalogue() {
  static bool done = false;
  if (done) return;
  done = true;
  // The debug logs open in the working directory: run in a directory of our own, never the source tree.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kv_bench_legs";
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  mountNoPacks();
  initLookupTables();
  std::ofstream("tessel.ini") << kv_formats::sampleTesselIni();
  gLoadPartModels = false;
  loadPartDefinitions("tessel.ini");
  seek_if_occupied_range = 6;
  angry_when_see_moving = 40;
  route_avoid_length = 6;
  assume_better_route_param = 10;
  initial_return_timeout = 90;
  try_return_below = 45;
  turn_tollerancy = 8.0f;
  disable_legs_sounds = 1;
}

void emptyWorld() {
  loadCatalogue();
  abortGame();
  clearBattlefieldCells();
  clearMainBases();
  setMapSize(N, N);
  for (int i = 0; i < N; ++i) {
    Battlefield[0][0][i].flags = Battlefield[0][N - 1][i].flags = CELL_BORDER_MARK;
    Battlefield[0][i][0].flags = Battlefield[0][i][N - 1].flags = CELL_BORDER_MARK;
  }
  createLocalTransport();
  InitPlayers();
}

// Walls every twentieth column with a gap at alternate ends: the way winds across the whole map (about
// 800 cells, inside the route buffer).
void buildMaze() {
  for (int x = 20; x < N - 2; x += 20)
    for (int y = 1; y < N - 1; ++y)
      if ((x / 20) % 2 ? y > 3 : y < N - 4) Battlefield[0][y][x].flags |= CELL_PERMANENT | CELL_BLOCKED;
}

void moveAcross(benchmark::State& state, bool maze) {
  emptyWorld();
  if (maze) buildMaze();
  Robot* r = placeRobot(0, 2, 2, 0, 0, -1);
  const RoutePoint far{static_cast<int16_t>(N - 3), static_cast<int16_t>(N - 3), 0};
  for (auto _ : state) {
    r->legs->MoveTo(far, MOVE_THROUGH_ROBOTS);
    benchmark::DoNotOptimize(r->legs->route_length);
  }
  state.counters["route"] = r->legs->route_length;
  abortGame();
}
void BM_MoveToOpen(benchmark::State& state) { moveAcross(state, false); }
void BM_MoveToMaze(benchmark::State& state) { moveAcross(state, true); }
BENCHMARK(BM_MoveToOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveToMaze)->Unit(benchmark::kMicrosecond);

// 256 robots of one player in four blocks, each walking to the opposite side of the map.
void buildWalkers() {
  emptyWorld();
  for (int i = 0; i < 256; ++i) {
    const int block = i / 64, k = i % 64;
    const int x = (block & 1) ? N - 10 + k % 8 : 2 + k % 8;
    const int y = (block & 2) ? N - 10 + k / 8 : 2 + k / 8;
    Robot* r = placeRobot(0, x, y, 0, (i / 3) % 2 ? 3 : 0, -1);
    r->legs->MoveTo(RoutePoint{static_cast<int16_t>(N - 1 - x), static_cast<int16_t>(y), 0}, MOVE_THROUGH_ROBOTS);
  }
}

void BM_LegsFrame256Walking(benchmark::State& state) {
  buildWalkers();
  int frames = 0;
  for (auto _ : state) {
    if (++frames % 1500 == 0) {
      state.PauseTiming();
      buildWalkers();
      state.ResumeTiming();
    }
    for (Robot* r = gRobots; r; r = r->next) {
      r->legs->UpdateHeight();
      r->legs->StartQueuedMove();
      r->legs->ReturnToPost();
      r->legs->FollowRoute();
      r->legs->Update();
    }
  }
  abortGame();
}
BENCHMARK(BM_LegsFrame256Walking)->Unit(benchmark::kMicrosecond);
}  // namespace
