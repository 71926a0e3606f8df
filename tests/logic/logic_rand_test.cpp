// The logic generator's sequence, period and trace.
#include <gtest/gtest.h>
#include <string>

#include "logic/logic_rand.h"
#include "logic/area_common.h"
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

namespace {
std::string gHostText;
void collectHostText(const char* text, int length) { gHostText.append(text, static_cast<size_t>(length)); }
}  // namespace

// The host channel follows its switch line by line, in any game and beside whatever sink is set.
TEST(LogicRand, TheHostChannelWritesOnlyWhileSwitchedOn) {
  int32_t enabled = 0;
  gHostText.clear();
  netLogDisable();
  netLogHostChannel(&enabled, collectHostText);
  netLogPrintf("off %d\n", 1);
  enabled = 1;
  netLogPrintf("on %d\n", 2);
  std::string sink;
  netLogToString(&sink);
  netLogPrintf("both %d\n", 3);
  enabled = 0;
  netLogPrintf("off again %d\n", 4);
  netLogDisable();
  netLogHostChannel(nullptr, nullptr);
  EXPECT_EQ(gHostText, "on 2\nboth 3\n");
  EXPECT_EQ(sink, "both 3\noff again 4\n");
}

// A network game's only log is the host channel: each draw's trace reaches it like every other line.
TEST(LogicRand, TheTraceReachesTheHostChannelAlone) {
  int32_t enabled = 1;
  gHostText.clear();
  netLogDisable();
  netLogHostChannel(&enabled, collectHostText);
  gLogicRandState = 0;
  const int line = __LINE__ + 1;
  LogicRand();
  netLogSeed("logic", 846);
  netLogHostChannel(nullptr, nullptr);
  EXPECT_EQ(gHostText,
            "logic_rand_test:" + std::to_string(line) + " Calling LogicRand():\nSeed on logic (846) was 1063\n");
}

// The area weapons' "draw mod n": one draw, its remainder as C gives it for any n but 0 (so a negative
// n other than -1 scatters too), and 0 for n = 0, which would divide by zero.
TEST(LogicRand, TheWeaponsRemainderOfADrawKeepsCsSignRule) {
  netLogDisable();
  struct Case {
    int n, wanted;
  } const cases[] = {{300, 163}, {-300, 163}, {-1, 0}, {0, 0}, {7, 1063 % 7}, {-7, 1063 % -7}};
  for (const Case& c : cases) {
    gLogicRandState = 0;
    EXPECT_EQ(LogicRandMod(c.n), c.wanted) << c.n;
    EXPECT_EQ(gLogicRandState, 1063u) << "one draw for " << c.n;
  }
}
