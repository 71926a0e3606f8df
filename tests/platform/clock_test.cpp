// The clock's sleeps: under an injected clock they pass at once, and every one is counted.
#include "platform/platform.h"

#include <gtest/gtest.h>

namespace {
uint32_t gNow = 1000;
uint32_t standingClock() { return gNow; }

TEST(Clock, AnInjectedClockLetsASleepPassAtOnceAndCountsIt) {
  platSetClock(standingClock);
  const uint64_t before = platSleptMilliseconds();
  platSleep(500);
  platSleep(30);
  platSleep(0);
  EXPECT_EQ(platTicks(), 1000u) << "the injected clock stands still through the sleeps";
  EXPECT_EQ(platSleptMilliseconds() - before, 530u);
  platSetClock(nullptr);
}
}  // namespace
