// The chain gun's muzzle-fire fade: alpha >> (4 - m) with m at most 4 and no lower bound, so a burst
// running past its length fades further instead of holding at the fifth step.
#include <gtest/gtest.h>

#include "robots/robot_draw.h"

namespace muzzle_fire_test {

TEST(MuzzleFire, TheFadeHalvesTheAlphaForEveryFrameBelowFour) {
  const struct {
    int alpha, m, expected;
  } cases[] = {
      {200, 4, 200}, {200, 9, 200},  // at most 4
      {200, 2, 50},  {160, 0, 10},   // the start of a burst
      {160, -2, 2},  {200, -3, 1},   // past the burst's length: fainter still, not held at >> 4
      {255, -26, 0}, {255, -27, 0}, {255, -1000, 0},  // a shift past the word leaves nothing
  };
  for (const auto& c : cases) EXPECT_EQ(muzzleFireAlpha(c.alpha, c.m), c.expected) << c.alpha << " " << c.m;
}

}  // namespace muzzle_fire_test
