// Median-cut quantizer on a 256x256 rgb565 texture, as the software renderer runs it on every download.
#include "core/quantizer.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {
// A ground-like texture: smooth colour gradients with fine grain, many distinct colours.
std::vector<uint16_t> makeTexture() {
  std::vector<uint16_t> t(256 * 256);
  uint32_t s = 2463534242u;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      int grain = static_cast<int>(s & 15) - 8;
      int r = 90 + static_cast<int>(60 * std::sin(x * 0.05)) + grain;
      int g = 110 + static_cast<int>(50 * std::cos(y * 0.04)) + grain;
      int b = 60 + static_cast<int>(40 * std::sin((x + y) * 0.03)) + grain;
      r = r < 0 ? 0 : r > 255 ? 255 : r;
      g = g < 0 ? 0 : g > 255 ? 255 : g;
      b = b < 0 ? 0 : b > 255 ? 255 : b;
      t[static_cast<size_t>(y) * 256 + x] = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    }
  return t;
}

// The renderer's histogram index: blue as channel 0, green 1, red 2, six bits each.
inline uint32_t histogramIndex(uint16_t p) {
  uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
  return ((r * 2) << 12) | (g << 6) | (b * 2);
}

void BM_QuantizeTexture256(benchmark::State& state) {
  std::vector<uint16_t> texture = makeTexture();
  std::vector<int32_t> histogram(QUANT_HISTOGRAM_SIZE);
  std::vector<uint8_t> indices(texture.size());
  uint8_t palette[256 * 3];
  for (auto _ : state) {
    std::fill(histogram.begin(), histogram.end(), 0);
    for (uint16_t p : texture) ++histogram[histogramIndex(p)];
    int n = buildMedianCutPalette(histogram.data(), palette, 256);
    for (size_t i = 0; i < texture.size(); ++i)
      indices[i] = static_cast<uint8_t>(histogram[histogramIndex(texture[i])]);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(indices.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QuantizeTexture256)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
}  // namespace
