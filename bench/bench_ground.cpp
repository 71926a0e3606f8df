// A full frame of ground, lake beds and liquids for a 128x128 level from the game's usual camera.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "bench/data_paths.h"
#include "core/log.h"
#include "core/startup.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "render/render.h"
#include "render/soft/soft_internal.h"
#include "tools/scene/scene_level.h"

namespace {
// The display reads the generated pack: a working folder of our own below the build directory lists it,
// so the benchmark runs from any directory.
bool enterBenchDirectory() {
  const std::filesystem::path dir = std::filesystem::path(KV_BUILD_DIR) / "bench_ground";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || chdir(dir.c_str()) != 0) return false;
  const std::string pack = std::string(KV_BUILD_DIR) + "/DATA/kvdata.big";
  std::ofstream(dir / "kvpak.lst") << pack << "\n";
  return std::filesystem::exists(pack, ec);
}

void BM_GroundFrame(benchmark::State& state) {
  if (!enterBenchDirectory()) {
    state.SkipWithError("no generated data pack (build the sample data first)");
    return;
  }
  PlatformOptions po;
  po.forceHeadless = true;
  platInit(po);
  platOpenWindow("bench_ground", 640, 480);
  gMmxPresent = 1;
  wuc_zbuffer_multiplicator = 12.0f;
  nommx_light_mult = 1.0f;
  openDisplay();
  // The largest map the grid takes (126 cells a side, 127 vertex rows).
  buildSceneLevel(126);
  // The start camera: tilt -30, distance 1750, over the water lake.
  placeSceneCamera(7600.0f, 7800.0f, -1750.0f, 128, -30);
  int frame = 0;
  for (auto _ : state) {
    gFrameCounter = ++frame;
    clearFrame();
    // Every frame as if the camera moved: the full visible-ground pass.
    drawSceneGround(1);
    benchmark::DoNotOptimize(gFrameBuffer[240 * 640 + 320]);
  }
  closeDisplay();
}
BENCHMARK(BM_GroundFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
}  // namespace
