// Stand-ins for core services not built yet (see docs/standins.md).
#include "core/median_cut.h"

#include <algorithm>
#include <vector>

// A plain median cut: the widest box splits at its weighted median until there are enough boxes;
// each box's colour is the mean of its distinct colours.
int buildMedianCutPalette(int32_t* histogram, uint8_t* palette, int count) {
  // The histogram holds one count per colour, six bits per channel, with channel 0 in the lowest
  // bits.
  constexpr int N = 64 * 64 * 64;
  std::vector<int32_t> colours;
  for (int i = 0; i < N; ++i)
    if (histogram[i] != 0) colours.push_back(i);
  if (count < 1) count = 1;
  struct Box {
    int first, last;
  };
  std::vector<Box> boxes;
  // Boxes are ranges of the colours list; with no colours this is {0, -1}, which is never split
  // and gives one black entry.
  boxes.push_back({0, static_cast<int>(colours.size()) - 1});
  auto channel = [](int32_t c, int ch) { return (c >> (6 * ch)) & 63; };
  while (static_cast<int>(boxes.size()) < count) {
    int best = -1, bestRange = 0, bestChannel = 0;
    for (size_t b = 0; b < boxes.size(); ++b) {
      if (boxes[b].first >= boxes[b].last) continue;
      for (int ch = 0; ch < 3; ++ch) {
        int lo = 63, hi = 0;
        for (int k = boxes[b].first; k <= boxes[b].last; ++k) {
          lo = std::min(lo, channel(colours[k], ch));
          hi = std::max(hi, channel(colours[k], ch));
        }
        // The first splittable box is taken even at range 0, so best stays -1 only when every box
        // holds a single colour.
        if (best < 0 || hi - lo > bestRange) {
          best = static_cast<int>(b);
          bestRange = hi - lo;
          bestChannel = ch;
        }
      }
    }
    if (best < 0) break;
    Box& box = boxes[best];
    std::stable_sort(colours.begin() + box.first, colours.begin() + box.last + 1,
                     [&](int32_t a, int32_t b) { return channel(a, bestChannel) < channel(b, bestChannel); });
    int64_t weight = 0;
    for (int k = box.first; k <= box.last; ++k) weight += histogram[colours[k]];
    int64_t sum = 0;
    int k = box.first;
    while (k < box.last && sum + histogram[colours[k]] <= weight / 2) sum += histogram[colours[k++]];
    if (k == box.first) ++k;
    Box upper{k, box.last};
    // The lower half keeps the box's slot; the upper half is appended.
    box.last = k - 1;
    boxes.push_back(upper);
  }
  for (size_t b = 0; b < boxes.size(); ++b) {
    int64_t s[3] = {0, 0, 0};
    const int n = boxes[b].last - boxes[b].first + 1;
    for (int k = boxes[b].first; k <= boxes[b].last; ++k)
      for (int ch = 0; ch < 3; ++ch) s[ch] += channel(colours[k], ch);
    // Each channel is an unweighted mean, still in 0..63.
    for (int ch = 0; ch < 3; ++ch) palette[3 * b + ch] = static_cast<uint8_t>(n > 0 ? s[ch] / n : 0);
  }
  for (size_t b = 0; b < boxes.size(); ++b)
    for (int k = boxes[b].first; k <= boxes[b].last; ++k) histogram[colours[k]] = static_cast<int32_t>(b);
  return static_cast<int>(boxes.size());
}
