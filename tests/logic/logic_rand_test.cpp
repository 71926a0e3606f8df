// The logic generator's sequence, period and trace.
#include <gtest/gtest.h>
#include <string>

#include "logic/logic_rand.h"
#include "logic/net_log.h"

TEST(LogicRand, SequenceFromZeroIsPinned) {
  gLogicRandState = 0;
  const int expected[] = {1063, 3566, 55637, 41564, 9475, 40266};
  for (int e : expected) EXPECT_EQ(LogicRand(), e);
}

TEST(LogicRand, PeriodIsTheFull16Bits) {
  gLogicRandState = 0;
  const int first = LogicRand();
  int steps = 1;
  while (LogicRand() != first) ++steps;
  EXPECT_EQ(steps, 65536);
}

TEST(LogicRand, EachDrawWritesItsTraceLineFirst) {
  std::string log;
  netLogToString(&log);
  gLogicRandState = 0;
  const int line = __LINE__ + 1;
  const int v = LogicRand();
  netLogSeed("logic", 846);
  netLogDisable();
  EXPECT_EQ(v, 1063);
  EXPECT_EQ(log, "logic_rand_test:" + std::to_string(line) + " Calling LogicRand():\nSeed on logic (846) was 1063\n");
}

TEST(LogicRand, NoTraceWhileTheLogIsOff) {
  netLogDisable();
  gLogicRandState = 5;
  EXPECT_EQ(LogicRand(), static_cast<int>((5u * 12641u + 1063u) & 0xffffu));
}
