// The median-cut quantizer: box counts, split channel and median rules, palette means and the lookup table.
#include "core/quantizer.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace {
uint32_t pack(int c0, int c1, int c2) { return static_cast<uint32_t>(c0 | (c1 << 6) | (c2 << 12)); }

struct Quant {
  std::vector<int32_t> histogram = std::vector<int32_t>(QUANT_HISTOGRAM_SIZE, 0);
  uint8_t palette[256 * 3] = {};
  int run(int count) { return buildMedianCutPalette(histogram.data(), palette, count); }
};
}  // namespace

TEST(Quantizer, SingleColourGivesOneEntry) {
  Quant q;
  q.histogram[pack(10, 20, 30)] = 500;
  EXPECT_EQ(q.run(256), 1);
  EXPECT_EQ(q.palette[0], 10);
  EXPECT_EQ(q.palette[1], 20);
  EXPECT_EQ(q.palette[2], 30);
  EXPECT_EQ(q.histogram[pack(10, 20, 30)], 0);
}

TEST(Quantizer, EntryCountFollowsColoursAndRequest) {
  struct Case {
    int colours, request, expected;
  } cases[] = {{300, 256, 256}, {100, 256, 100}, {5, 1, 1}, {5, 0, 1}, {5, 3, 3}, {300, 1000, 256}};
  for (const Case& c : cases) {
    Quant q;
    for (int i = 0; i < c.colours; ++i) q.histogram[pack(i % 64, (i / 64) * 9, (i * 7) % 64)] = 1 + i % 5;
    EXPECT_EQ(q.run(c.request), c.expected) << c.colours << " " << c.request;
  }
}

TEST(Quantizer, EveryColourMapsToTheBoxWhoseMeanIsNearIt) {
  // 100 distinct colours: each gets a box of its own, so its entry is itself.
  Quant q;
  std::vector<uint32_t> colours;
  for (int i = 0; i < 100; ++i) colours.push_back(pack(i % 64, i / 64 * 40, (i * 7) % 64));
  for (uint32_t c : colours) q.histogram[c] = 3;
  ASSERT_EQ(q.run(256), 100);
  std::vector<bool> used(100, false);
  for (uint32_t c : colours) {
    int32_t index = q.histogram[c];
    ASSERT_GE(index, 0);
    ASSERT_LT(index, 100);
    EXPECT_FALSE(used[index]);
    used[index] = true;
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(q.palette[index * 3 + ch], quantChannel(c, ch));
  }
  // Absent colours still read 0.
  EXPECT_EQ(q.histogram[pack(63, 63, 63)], 0);
}

TEST(Quantizer, HeavyColourDoesNotLeaveAHalfEmpty) {
  Quant q;
  q.histogram[pack(0, 0, 0)] = 1;
  q.histogram[pack(40, 0, 0)] = 1000;
  EXPECT_EQ(q.run(2), 2);
  EXPECT_NE(q.histogram[pack(0, 0, 0)], q.histogram[pack(40, 0, 0)]);
}

TEST(Quantizer, SplitsOnTheWidestChannelLowestFirstOnTies) {
  // Colours differing only in channel 2 split on channel 2. Weights 1 each (half 2): the walk adds
  // while the sum is at most 2, so the lower half takes three colours.
  Quant q;
  for (int v : {0, 10, 50, 60}) q.histogram[pack(5, 5, v)] = 1;
  ASSERT_EQ(q.run(2), 2);
  EXPECT_EQ(gSplitChannel, 2);
  EXPECT_EQ(q.histogram[pack(5, 5, 0)], 0);
  EXPECT_EQ(q.histogram[pack(5, 5, 10)], 0);
  EXPECT_EQ(q.histogram[pack(5, 5, 50)], 0);
  EXPECT_EQ(q.histogram[pack(5, 5, 60)], 1);

  // Equal ranges on channels 0 and 1 split on channel 0: ordered by channel 0 the lower half is
  // A and C (ordered by channel 1 it would have been A and B).
  Quant t;
  uint32_t A = pack(0, 0, 0), B = pack(20, 0, 1), C = pack(0, 20, 2);
  for (uint32_t c : {A, B, C}) t.histogram[c] = 1;
  ASSERT_EQ(t.run(2), 2);
  EXPECT_EQ(gSplitChannel, 0);
  EXPECT_EQ(t.histogram[A], 0);
  EXPECT_EQ(t.histogram[C], 0);
  EXPECT_EQ(t.histogram[B], 1);
}

TEST(Quantizer, PaletteEntryIsThePlainMeanOfDistinctColours) {
  // One box (count 1): the mean ignores the counts.
  Quant q;
  q.histogram[pack(0, 10, 63)] = 1000;
  q.histogram[pack(3, 20, 60)] = 1;
  q.histogram[pack(4, 31, 62)] = 1;
  ASSERT_EQ(q.run(1), 1);
  EXPECT_EQ(q.palette[0], 2);   // 7 / 3
  EXPECT_EQ(q.palette[1], 20);  // 61 / 3
  EXPECT_EQ(q.palette[2], 61);  // 185 / 3
}

TEST(Quantizer, SplitsAreBreadthFirstWithTheMedianWalk) {
  // Eight colours along channel 0 (0..7), weight 1 each. Box 0 (weight 8, half 4) keeps 0..4 and
  // gives 5..7 to box 1. Depth 1, in box order: box 0 (half 2) keeps 0..2 and makes box 2 = 3..4;
  // box 1 (half 1) keeps 5..6 and makes box 3 = 7.
  Quant q;
  for (int i = 0; i < 8; ++i) q.histogram[pack(i * 8, 0, 0)] = 1;
  ASSERT_EQ(q.run(4), 4);
  const int expected[8] = {0, 0, 0, 2, 2, 1, 1, 3};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(q.histogram[pack(i * 8, 0, 0)], expected[i]) << i;
  for (int b = 0; b < 4; ++b) EXPECT_EQ(gQuantBoxes[b].depth, 2);
  EXPECT_EQ(q.palette[0], 8);    // mean of 0, 8, 16
  EXPECT_EQ(q.palette[3 * 2], 28);  // mean of 24, 32
}

TEST(Quantizer, SameInputSameResult) {
  // A texture-like histogram with many equal channel values, run twice from scratch.
  auto build = [] {
    Quant q;
    uint32_t s = 12345;
    for (int i = 0; i < 65536; ++i) {
      s = s * 1103515245u + 12345u;
      int r = (s >> 10) & 31, g = (s >> 16) & 63, b = (s >> 22) & 31;
      ++q.histogram[pack(b * 2, g, r * 2)];
    }
    int n = q.run(256);
    return std::make_pair(n, std::make_pair(q.histogram, std::vector<uint8_t>(q.palette, q.palette + 768)));
  };
  auto a = build();
  auto b = build();
  EXPECT_EQ(a.first, 256);
  EXPECT_EQ(a, b);
}

TEST(Quantizer, EmptyHistogramGivesOneBlackEntry) {
  Quant q;
  q.palette[0] = q.palette[1] = q.palette[2] = 99;
  EXPECT_EQ(q.run(256), 1);
  EXPECT_EQ(q.palette[0], 0);
  EXPECT_EQ(q.palette[1], 0);
  EXPECT_EQ(q.palette[2], 0);
}

TEST(Quantizer, CompareOrdersByTheSplitChannel) {
  gSplitChannel = 1;
  EXPECT_LT(compareBoxColors(pack(63, 1, 0), pack(0, 2, 0)), 0);
  EXPECT_EQ(compareBoxColors(pack(63, 5, 0), pack(0, 5, 9)), 0);
  gSplitChannel = 2;
  EXPECT_GT(compareBoxColors(pack(0, 0, 9), pack(63, 63, 8)), 0);
}

TEST(Quantizer, OddCountsStillGiveEveryColourAValidIndex) {
  // Counts no texture produces (negative, huge): every present colour still maps into the palette.
  Quant q;
  const uint32_t colours[] = {pack(1, 2, 3), pack(50, 2, 3), pack(9, 60, 3), pack(9, 9, 40)};
  const int32_t counts[] = {-5, 2147483647, 2147483647, 1};
  for (int i = 0; i < 4; ++i) q.histogram[colours[i]] = counts[i];
  int n = q.run(256);
  EXPECT_EQ(n, 4);
  for (uint32_t c : colours) {
    EXPECT_GE(q.histogram[c], 0);
    EXPECT_LT(q.histogram[c], n);
  }
}
