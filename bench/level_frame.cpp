// A sample level's full frame (ground, lake bed, water, obstacles, main bases) drawn by the level viewer
// and presented: built once with the software renderer and once with the Direct3D-style renderer on
// OpenGL (llvmpipe headless), so the two medians stand side by side.
#include "battlefield/weather.h"
#include "core/adjust.h"
#include "core/log.h"
#include "core/tables.h"
#include "core/vfs.h"
#include "logic/bitmap.h"
#include "logic/effect_draw.h"
#include "bench/bench_level_data.h"
#include "render/render.h"
#include "tools/levelview/levelview.h"
#include "ui/view.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#ifdef KV_BENCH_D3D
// Settings of the software renderer that the level viewer writes; nothing reads them in this build.
float wuc_zbuffer_multiplicator = 0.0f;
int32_t disable_wuc_triangle = 0;
#endif

namespace {
// The level loads once for every run of the benchmark; null with the reason when it cannot.
LevelView* loadedLevel(std::string* why) {
  static LevelView* viewer = nullptr;
  static std::string reason;
  static bool tried = false;
  if (!tried) {
    tried = true;
    LevelViewSettings settings;
    settings.level = "lev_b1";
    viewer = new LevelView;
    if (!prepareBenchDataDir("bench-level-frame", &reason) || !viewer->Load(settings, &reason)) viewer = nullptr;
  }
  *why = reason;
  return viewer;
}

// One frame drawn and presented.
void drawFrame(LevelView& viewer, const ViewParams& camera, LevelViewFrame* frame) {
  viewer.Draw(camera, frame);
#ifdef KV_BENCH_D3D
  endScene();
#endif
}

void BM_LevelFrame(benchmark::State& state) {
  std::string why;
  LevelView* level = loadedLevel(&why);
  if (!level) {
    state.SkipWithError(why.c_str());
    return;
  }
  LevelView& viewer = *level;
  // Across the river: lake bed, water, wall, rocks and bases in one frame.
  const ViewParams camera = riverOverviewCamera();
  LevelViewFrame frame;
  // The first frame compiles and uploads what the device needs: not timed.
  drawFrame(viewer, camera, &frame);
  for (auto _ : state) {
    drawFrame(viewer, camera, &frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  state.counters["triangles"] = viewer.stats().groundTriangles + viewer.stats().waterTriangles +
                                viewer.stats().obstacleTriangles;
}
BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same view in the rain after 60 logic frames: 700 drops and their splashes on top (the software
// build runs the weather but draws none of it).
void BM_LevelFrameRain(benchmark::State& state) {
  std::string why;
  LevelView* level = loadedLevel(&why);
  if (!level) {
    state.SkipWithError(why.c_str());
    return;
  }
  LevelView& viewer = *level;
  const ViewParams camera = riverOverviewCamera();
  resetWeather();
  enable_rain = 1;
  disable_storm = disable_smoke = 1;
  view = camera;
  spawnRainDrops();  // what the first drawn frame would fill
  for (int i = 0; i < 60; ++i) updateRain();
  LevelViewFrame frame;
  drawFrame(viewer, camera, &frame);
  // The splashes age as frames are drawn; the same ring before every iteration keeps the work the same.
  static RainSplash ring[SPLASH_RING_SIZE];
  std::copy(std::begin(gRainSplashes), std::end(gRainSplashes), ring);
  const int32_t head = gSplashHead, tail = gSplashTail;
  for (auto _ : state) {
    drawFrame(viewer, camera, &frame);
    std::copy(std::begin(ring), std::end(ring), gRainSplashes);
    gSplashHead = head;
    gSplashTail = tail;
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  enable_rain = 0;
}
BENCHMARK(BM_LevelFrameRain)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same view with 40 effect sprites over the river (one draw each in the Direct3D-style build).
void BM_LevelFrameSprites(benchmark::State& state) {
  std::string why;
  LevelView* level = loadedLevel(&why);
  if (!level) {
    state.SkipWithError(why.c_str());
    return;
  }
  LevelView& viewer = *level;
  const ViewParams camera = riverOverviewCamera();
  InitEffectBitmaps();
  static const int kinds[] = {2, 5, 6, 7, 8, 10, 12, 26};
  viewer.SetWorldPasses({}, [&] {
    for (int i = 0; i < 40; ++i) {
      const float x = camera.x + 100.0f * static_cast<float>(i % 8), y = camera.y + 150.0f * static_cast<float>(i / 8);
      drawEffectSprite(kinds[i % 8], x, y, -150.0f, 160.0f, i, 0xC0FFFFFFu);
    }
  });
  LevelViewFrame frame;
  drawFrame(viewer, camera, &frame);
  for (auto _ : state) {
    drawFrame(viewer, camera, &frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  state.counters["sprites"] = static_cast<double>(gEffectSpritesDrawn) / static_cast<double>(state.iterations() + 1);
  gEffectSpritesDrawn = 0;
  viewer.SetWorldPasses({}, {});
}
BENCHMARK(BM_LevelFrameSprites)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
