// Rasterizer speed: triangles per second per span routine at typical sizes, and a full textured frame.
#include "core/log.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/texture_slots.h"
#include "platform/window.h"
#include "render/render.h"
#include "render/soft/soft_internal.h"
#include "tools/scene/scene_textures.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {
void openFor(bool mmx) {
  static bool textures = false;
  gMmxPresent = mmx;
  platSetDisplayMasks({0xF800, 0x07E0, 0x001F});
  if (!textures) {
    gGamma = 1.0f;
    initGammaTable();
    wuc_zbuffer_multiplicator = 8000.0f;
    nommx_light_mult = 1.6f;
    openDisplay();
    static SceneTexture t[2];
    makeSceneTexture("bricks", "rgb565", 64, 64, &t[0]);
    makeSceneTexture("checker", "rgb332", 64, 64, &t[1]);
    for (int i = 0; i < 2; ++i) {
      t[i].slot.data = t[i].data.data();
      downloadTexture(1 + i, &t[i].slot);
    }
    textures = true;
  }
  gHalfResolution = 0;
  gConstantColor = 0x80ffffff;
  selectTexture(1);
}

GrVertex vtx(float x, float y, float oow, float u, float v, float light) {
  GrVertex p{};
  p.x = x;
  p.y = y;
  p.oow = oow;
  p.tmuvtx[0].sow = u;
  p.tmuvtx[0].tow = v;
  p.r = p.g = p.b = light;
  p.a = 200;
  return p;
}

// A fixed generator so every run draws the same triangles.
struct Lcg {
  uint32_t s = 12345;
  float next() {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / 16777216.0f;
  }
};

// One right triangle with legs of `size` pixels (size * size / 2 pixels), 256 per batch spread over the
// frame, each a little nearer than the last so the depth test passes; depth is cleared between batches.
void BM_SpanRoutine(benchmark::State& state) {
  const uint32_t word = static_cast<uint32_t>(state.range(0));
  const bool mmx = state.range(1) != 0;
  const float size = static_cast<float>(state.range(2));
  openFor(mmx);
  gRenderState = word;
  state.SetLabel(spanRoutineName(spanRoutineFor(word, mmx)));
  std::vector<GrVertex> v;
  Lcg rng;
  for (int i = 0; i < 256; ++i) {
    const float x = 1 + rng.next() * (638 - size), y = rng.next() * (478 - size);
    const float oow = 0.3f + i * 0.002f;
    const float light = 60 + rng.next() * 190;
    v.push_back(vtx(x, y, oow, 0, 0, light));
    v.push_back(vtx(x + size, y, oow, 64, 0, light));
    v.push_back(vtx(x, y + size, oow, 0, 64, light));
  }
  int64_t triangles = 0;
  for (auto _ : state) {
    state.PauseTiming();
    clearDepth();
    state.ResumeTiming();
    for (size_t i = 0; i < v.size(); i += 3) drawTriangle(&v[i], &v[i + 1], &v[i + 2]);
    flushSpans();
    triangles += 256;
  }
  state.counters["tri/s"] = benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kIsRate);
  state.counters["px/s"] =
      benchmark::Counter(static_cast<double>(triangles) * size * size / 2, benchmark::Counter::kIsRate);
  gRenderState = 0;
}

void spanArgs(benchmark::internal::Benchmark* b) {
  const int64_t words[] = {0, 1, 0x80, 0x100, 0x20100, 5};
  for (int64_t w : words)
    for (int64_t mmx : {0, 1}) {
      if (mmx && w != 0 && w != 1) continue;  // the other states have one routine for both paths
      for (int64_t size : {8, 32, 128}) b->Args({w, mmx, size});
    }
}
BENCHMARK(BM_SpanRoutine)->Apply(spanArgs)->ArgNames({"state", "mmx", "size"});

constexpr int kTriangles = 3000;

// The frame's triangles: mixed sizes, random depth order. Adds their area to `area`.
std::vector<GrVertex> frameTriangles(double& area) {
  std::vector<GrVertex> v;
  Lcg rng;
  for (int i = 0; i < kTriangles; ++i) {
    const float s = 4 + rng.next() * 18;
    const float x = 1 + rng.next() * (637 - 2 * s), y = rng.next() * (477 - 2 * s);
    const float oow = 0.3f + rng.next() * 0.6f;
    const float light = 80 + rng.next() * 170;
    const float u = rng.next() * 64, t = rng.next() * 64;
    v.push_back(vtx(x, y, oow, u, t, light));
    v.push_back(vtx(x + 2 * s, y + s * 0.3f, oow * 0.9f, u + 48, t, light));
    v.push_back(vtx(x + s * 0.5f, y + 2 * s, oow * 1.1f, u, t + 48, light));
    area += 0.5 * std::abs((2 * s) * (2 * s) - (s * 0.3f) * (s * 0.5f));
  }
  return v;
}

// A whole frame: clear, a ground quad, then 3000 textured, depth-tested triangles of mixed sizes in
// random depth order (about three layers of overdraw), and the copy to the window.
void BM_FullFrame(benchmark::State& state) {
  const bool mmx = state.range(0) != 0;
  openFor(mmx);
  double area = 0;
  std::vector<GrVertex> v = frameTriangles(area);
  GrVertex ground[4] = {vtx(1, 0, 0.2f, 0, 0, 200), vtx(638, 0, 0.2f, 256, 0, 200), vtx(638, 478, 0.2f, 256, 192, 200),
                        vtx(1, 478, 0.2f, 0, 192, 200)};
  for (auto _ : state) {
    clearFrame();
    selectTexture(2);
    gRenderState = 1;
    drawTriangle(&ground[0], &ground[1], &ground[2]);
    drawTriangle(&ground[0], &ground[2], &ground[3]);
    flushSpans();
    gRenderState = 0;
    selectTexture(1);
    for (size_t i = 0; i < v.size(); i += 3) drawTriangle(&v[i], &v[i + 1], &v[i + 2]);
    presentFrame();
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["tri/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kTriangles, benchmark::Counter::kIsRate);
  state.counters["overdraw"] = area / (640.0 * 480.0);
}
BENCHMARK(BM_FullFrame)->Arg(0)->Arg(1)->ArgName("mmx")->Unit(benchmark::kMillisecond);

// The full frame's triangle set-up alone: the same triangles made into spans, the queue emptied before it
// fills so nothing is drawn.
void BM_FrameSetUp(benchmark::State& state) {
  const bool mmx = state.range(0) != 0;
  openFor(mmx);
  double area = 0;
  std::vector<GrVertex> v = frameTriangles(area);
  gRenderState = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < v.size(); i += 3) {
      drawTriangle(&v[i], &v[i + 1], &v[i + 2]);
      if (gSpanRecordCount > SPAN_QUEUE_SIZE / 2 || gSpanBatchCount > SPAN_QUEUE_SIZE / 2) {
        resetSpanQueue();
        gQueuedRenderState = gRenderState;
      }
    }
    resetSpanQueue();
  }
  state.counters["tri/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kTriangles, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameSetUp)->Arg(0)->Arg(1)->ArgName("mmx")->Unit(benchmark::kMicrosecond);
}  // namespace
