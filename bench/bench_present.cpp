// The software build's present on its own: the frame goes to the back surface and the window takes the
// visible one as it is; the last frame's copy is made only when asked for (Arg 1 asks after every present).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

#include "platform/window.h"
#include "render/render.h"
#include "render/soft/soft_internal.h"

namespace {
void BM_SoftPresent(benchmark::State& state) {
  openDisplay();
  const bool ask = state.range(0) != 0;
  uint16_t value = 0;
  const uint32_t copiesBefore = platStoredFrameCopies();
  for (auto _ : state) {
    // One pixel changes, so the frame is a new one each time.
    gFrameBuffer[value % (640 * 480)] = value;
    ++value;
    presentFrame();
    if (ask) benchmark::DoNotOptimize(platLastFrame()[0]);
  }
  state.counters["copies"] = benchmark::Counter(static_cast<double>(platStoredFrameCopies() - copiesBefore),
                                                benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SoftPresent)->Arg(0)->Arg(1);
}  // namespace
