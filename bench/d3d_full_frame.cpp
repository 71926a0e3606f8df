// The Direct3D-style device's full frame on OpenGL (llvmpipe headless): the scene of the software
// renderer's BM_FullFrame, so the two medians can stand side by side.
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/texture_slots.h"
#include "platform/d3d_device.h"
#include "platform/window.h"
#include "render/d3d/dx_internal.h"
#include "render/render.h"
#include "tools/scene/scene_textures.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {
bool openGl(benchmark::State& state) {
  static bool open = false;
  if (open) return true;
  std::string why;
  PlatD3DDevice* gl = platCreateGlDevice(platMakeDeviceId(0, PDEV_SOFTWARE), &why);
  if (!gl) {
    state.SkipWithError(("no OpenGL: " + why).c_str());
    return false;
  }
  dxUseDevice(gl);
  platSetDisplayMasks({0xF800, 0x07E0, 0x001F});
  gGamma = 1.0f;
  initGammaTable();
  dxZmul = 0.0001f;
  openDisplay();
  dxSetFiltering(0);
  static SceneTexture t[2];
  makeSceneTexture("bricks", "rgb565", 64, 64, &t[0]);
  makeSceneTexture("checker", "rgb332", 64, 64, &t[1]);
  for (int i = 0; i < 2; ++i) {
    t[i].slot.data = t[i].data.data();
    downloadTexture(1 + i, &t[i].slot);
  }
  open = true;
  return true;
}

// Texture coordinates of the scene are in texels of its 64x64 textures; this build's scale is 256.
GrVertex vtx(float x, float y, float oow, float u, float v, float light) {
  GrVertex p{};
  p.x = x;
  p.y = y;
  p.oow = oow;
  p.tmuvtx[0].sow = u * 4;
  p.tmuvtx[0].tow = v * 4;
  p.r = p.g = p.b = light;
  p.a = 200;
  return p;
}

// The software benchmark's generator and triangle recipe, so both draw the same frame.
struct Lcg {
  uint32_t s = 12345;
  float next() {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / 16777216.0f;
  }
};

void BM_GlFullFrame(benchmark::State& state) {
  if (!openGl(state)) return;
  gConstantColor = 0x80ffffff;
  constexpr int kTriangles = 3000;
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
  }
  GrVertex ground[4] = {vtx(1, 0, 0.2f, 0, 0, 200), vtx(638, 0, 0.2f, 256, 0, 200), vtx(638, 478, 0.2f, 256, 192, 200),
                        vtx(1, 478, 0.2f, 0, 192, 200)};
  for (auto _ : state) {
    clearFrame();
    beginScene(0);
    selectTexture(2);
    gRenderState = 1;
    drawTriangle(&ground[0], &ground[1], &ground[2]);
    drawTriangle(&ground[0], &ground[2], &ground[3]);
    gRenderState = 0;
    selectTexture(1);
    for (size_t i = 0; i < v.size(); i += 3) drawTriangle(&v[i], &v[i + 1], &v[i + 2]);
    endScene();
    // The frame read back and handed to the window, as every frame of the game.
    presentFrame();
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["tri/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kTriangles, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GlFullFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// A drawn frame read back into the display's 16-bit format, as every menu and game frame's lock does:
// the read from GL and the conversion of its 307,200 pixels.
void BM_GlReadFrame(benchmark::State& state) {
  if (!openGl(state)) return;
  std::vector<uint16_t> out(640 * 480);
  for (auto _ : state) {
    // A colour clear leaves no written frame waiting, so the read goes through GL.
    device->Clear(0, 0, 640, 480, true, false);
    device->ReadFrame(out.data(), 1280, 0xF800, 0x07E0, 0x001F);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_GlReadFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
}  // namespace
