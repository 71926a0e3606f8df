// Median-cut colour quantizer: histogram collection, breadth-first box splits, palette and lookup table.
#include "core/quantizer.h"

#include <cstring>

uint32_t gQuantColors[QUANT_HISTOGRAM_SIZE];
ColorBox gQuantBoxes[QUANT_MAX_BOXES];
int gSplitChannel = 0;

namespace {
// Scratch of the counting sort; static so a call allocates nothing.
uint32_t gSortScratch[QUANT_HISTOGRAM_SIZE];

void computeBounds(ColorBox& box) {
  for (int c = 0; c < 3; ++c) {
    box.minimum[c] = 63;
    box.maximum[c] = 0;
  }
  box.minimum[3] = box.maximum[3] = 0;
  for (int32_t i = box.first; i <= box.last; ++i) {
    uint32_t colour = gQuantColors[i];
    for (int c = 0; c < 3; ++c) {
      uint8_t v = static_cast<uint8_t>(quantChannel(colour, c));
      if (v < box.minimum[c]) box.minimum[c] = v;
      if (v > box.maximum[c]) box.maximum[c] = v;
    }
  }
}

// Orders gQuantColors[first..last] by channel gSplitChannel, ascending. A counting sort is stable, so
// colours with equal channel values keep their previous order: the same result on every machine.
void sortBox(int32_t first, int32_t last) {
  int counts[65] = {};
  for (int32_t i = first; i <= last; ++i) ++counts[quantChannel(gQuantColors[i], gSplitChannel) + 1];
  for (int v = 1; v <= 64; ++v) counts[v] += counts[v - 1];
  for (int32_t i = first; i <= last; ++i) {
    uint32_t colour = gQuantColors[i];
    gSortScratch[first + counts[quantChannel(colour, gSplitChannel)]++] = colour;
  }
  std::memcpy(&gQuantColors[first], &gSortScratch[first], sizeof(uint32_t) * static_cast<size_t>(last - first + 1));
}
}  // namespace

int compareBoxColors(uint32_t a, uint32_t b) {
  return static_cast<int>(quantChannel(a, gSplitChannel)) - static_cast<int>(quantChannel(b, gSplitChannel));
}

namespace {
// Steps 2 to 5 on the n colours present, listed in gQuantColors in ascending order.
int splitPresentColours(int32_t* histogram, int32_t n, uint32_t total, uint8_t* palette, int count);
}  // namespace

int buildMedianCutPalette(int32_t* histogram, uint8_t* palette, int count) {
  // 1. Collect the colours present. Sums wrap rather than overflow, and the median walk keeps both
  // halves non-empty whatever the counts, so every collected colour gets a valid index.
  int32_t n = 0;
  uint32_t total = 0;
  for (int32_t i = 0; i < QUANT_HISTOGRAM_SIZE; ++i)
    if (histogram[i] != 0) {
      gQuantColors[n++] = static_cast<uint32_t>(i);
      total += static_cast<uint32_t>(histogram[i]);
    }
  return splitPresentColours(histogram, n, total, palette, count);
}

namespace {
int splitPresentColours(int32_t* histogram, int32_t n, uint32_t total, uint8_t* palette, int count) {
  if (count > QUANT_MAX_BOXES) count = QUANT_MAX_BOXES;

  // 2. One box holds them all.
  ColorBox& root = gQuantBoxes[0];
  root.first = 0;
  root.last = n - 1;
  root.weight = total;
  root.depth = 0;
  computeBounds(root);

  // 3. Split breadth-first until count boxes or no box has two colours.
  int boxes = 1;
  while (boxes < count) {
    int chosen = -1;
    for (int b = 0; b < boxes; ++b)
      if (gQuantBoxes[b].first < gQuantBoxes[b].last &&
          (chosen < 0 || gQuantBoxes[b].depth < gQuantBoxes[chosen].depth))
        chosen = b;
    if (chosen < 0) break;
    ColorBox& box = gQuantBoxes[chosen];
    computeBounds(box);
    int channel = 0, range = -1;
    for (int c = 0; c < 3; ++c) {
      int r = box.maximum[c] - box.minimum[c];
      if (r > range) {
        range = r;
        channel = c;
      }
    }
    gSplitChannel = channel;
    sortBox(box.first, box.last);

    // Median by weight; both halves keep at least one colour.
    uint32_t half = box.weight / 2, sum = 0;
    int32_t k = box.first;
    for (;;) {
      if (sum > half) break;
      sum += static_cast<uint32_t>(histogram[gQuantColors[k]]);
      ++k;
      if (k >= box.last) break;
    }
    ColorBox& upper = gQuantBoxes[boxes];
    upper.first = k;
    upper.last = box.last;
    upper.weight = box.weight - sum;
    upper.depth = box.depth + 1;
    box.last = k - 1;
    box.weight = sum;
    box.depth += 1;
    computeBounds(box);
    computeBounds(upper);
    ++boxes;
  }

  // 4. Palette: the plain mean of each box's distinct colours. An empty histogram gives black.
  for (int b = 0; b < boxes; ++b) {
    const ColorBox& box = gQuantBoxes[b];
    uint32_t sums[3] = {0, 0, 0};
    int32_t colours = box.last - box.first + 1;
    for (int32_t i = box.first; i <= box.last; ++i)
      for (int c = 0; c < 3; ++c) sums[c] += quantChannel(gQuantColors[i], c);
    for (int c = 0; c < 3; ++c) {
      uint32_t mean = colours > 0 ? sums[c] / static_cast<uint32_t>(colours) : 0;
      palette[b * 3 + c] = static_cast<uint8_t>(mean > 63 ? 63 : mean);
    }
  }

  // 5. Lookup table: each present colour's entry becomes its box index.
  for (int b = 0; b < boxes; ++b)
    for (int32_t i = gQuantBoxes[b].first; i <= gQuantBoxes[b].last; ++i)
      histogram[gQuantColors[i]] = b;
  return boxes;
}
}  // namespace
