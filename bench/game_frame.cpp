// One whole game frame (the logic frame, the world passes, sound, overlay and presentation) of a battle
// on a sample level: two armies of 64 or 256 robots facing each other, in the software build or (as
// bench_game_frame_d3d) the Direct3D-style one, or (as bench_game_frame_glide) the Glide-style one; the
// page faults of a frame are counted too.
#include "battlefield/grid.h"
#include "bench/bench_level_data.h"
#include "core/adjust.h"
#include "core/log.h"
#include "core/startup.h"
#include "core/tables.h"
#include "core/vfs.h"
#include "logic/logic_loop.h"
#include "logic/transport.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "tools/levelview/levelview.h"
#include "ui/gameplay.h"
#include "ui/view.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#ifdef KV_BENCH_D3D
#include "render/d3d/dx_internal.h"
#endif
#ifdef KV_BENCH_GLIDE
#include "render/glide/glide_internal.h"
#endif

#if defined(KV_BENCH_D3D) || defined(KV_BENCH_GLIDE)
// Settings of the software renderer that the level viewer writes; nothing reads them in this build.
float wuc_zbuffer_multiplicator = 0.0f;
int32_t disable_wuc_triangle = 0;
#endif

namespace {
LevelView* loadedLevel(std::string* why) {
  static LevelView* viewer = nullptr;
  static std::string reason;
  static bool tried = false;
  if (!tried) {
    tried = true;
    LevelViewSettings settings;
    settings.level = "lev_01";
    viewer = new LevelView;
    if (!prepareBenchDataDir("bench-game-frame", &reason) || !viewer->Load(settings, &reason)) {
      viewer = nullptr;
    } else {
      // The part catalogue without models: the logic runs, robots draw only what has a model.
      gLoadPartModels = false;
      loadPartDefinitions("tessel.ini");
    }
  }
  *why = reason;
  return viewer;
}

// Two armies in the middle of the map, a few cells apart, in columns of 16.
void buildArmies(int robots) {
  abortGame();
  createLocalTransport();
  InitPlayers();
  const int perSide = robots / 2, rows = 16;
  const int cx = map_size_x / 2, cy = map_size_y / 2;
  for (int i = 0; i < perSide; ++i) {
    const int x = cx - 3 - i / rows, y = cy - rows / 2 + i % rows;
    placeRobot(0, x, y, 0, 0, -1);
    placeRobot(1, 2 * cx - x, y, 0, 0, -1);
  }
  numberRobots();
  gLogicRunning = true;
  gGameResult = 0;
  gInputMode = 1;  // one logic frame per displayed frame
  view = ViewParams{128, -35, static_cast<float>(cx * 200), static_cast<float>((cy - 4) * 200), -1750.0f};
}

void BM_GameFrame(benchmark::State& state) {
  std::string why;
  if (!loadedLevel(&why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  buildArmies(static_cast<int>(state.range(0)));
#ifdef KV_BENCH_GLIDE
  // The ground's emboss passes on the two-unit board, or (for comparison: the other builds have none, and
  // they draw every ground triangle twice more) switched off as the filtering setting does.
  const uint8_t savedDisableBump = gDisableBump;
  gDisableBump = state.range(2) != 0 ? 0 : 1;
#endif
  displayFrame(false);
  rusage before{}, after{};
#if defined(KV_BENCH_D3D) || defined(KV_BENCH_GLIDE)
#ifdef KV_BENCH_GLIDE
  auto* device = gGlide;
  // The board's memory copies of its colour buffers on or, for comparison, off (every lock reads GL and
  // every write goes to GL at once).
  platGlideGlSetLazyFrames(device, state.range(1) != 0);
#endif
  const uint64_t readsBefore = device ? device->FramesRead() : 0;
  const uint64_t writesBefore = device ? device->FramesWritten() : 0;
  const uint64_t drawsBefore = device ? device->DrawCalls() : 0;
  const uint64_t trianglesBefore = device ? device->TrianglesDrawn() : 0;
#endif
  getrusage(RUSAGE_SELF, &before);
  for (auto _ : state) displayFrame(false);
  getrusage(RUSAGE_SELF, &after);
#if defined(KV_BENCH_D3D) || defined(KV_BENCH_GLIDE)
  // Whole frames carried between the render target and the CPU, per game frame.
  if (device) {
    state.counters["reads"] = benchmark::Counter(static_cast<double>(device->FramesRead() - readsBefore),
                                                 benchmark::Counter::kAvgIterations);
    state.counters["writes"] = benchmark::Counter(static_cast<double>(device->FramesWritten() - writesBefore),
                                                  benchmark::Counter::kAvgIterations);
    // The device's draw calls and the triangles they carried, per game frame.
    state.counters["draws"] = benchmark::Counter(static_cast<double>(device->DrawCalls() - drawsBefore),
                                                 benchmark::Counter::kAvgIterations);
    state.counters["triangles"] = benchmark::Counter(
        static_cast<double>(device->TrianglesDrawn() - trianglesBefore), benchmark::Counter::kAvgIterations);
  }
#endif
  // Minor faults (pages the process maps in again) cost as much as drawing in a game frame.
  state.counters["faults"] = benchmark::Counter(static_cast<double>(after.ru_minflt - before.ru_minflt),
                                                benchmark::Counter::kAvgIterations);
  state.counters["robots"] = robotCount();
#ifdef KV_BENCH_GLIDE
  platGlideGlSetLazyFrames(device, true);
  gDisableBump = savedDisableBump;
#endif
  gLogicRunning = false;
  gInputMode = 0;
}
#ifdef KV_BENCH_GLIDE
// Robots; lazy frame copies; emboss passes.
BENCHMARK(BM_GameFrame)
    ->ArgsProduct({{64, 256}, {1, 0}, {1, 0}})
    ->ArgNames({"robots", "lazy", "bump"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#else
BENCHMARK(BM_GameFrame)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
}  // namespace
