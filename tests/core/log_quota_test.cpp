// The bound on log lines that input from other machines causes: the window, the count, the summary.
#include <gtest/gtest.h>

#include <string>

#include "core/log.h"
#include "tests/support/test_support.h"

namespace {

size_t countIn(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct LogQuotaTest : ::testing::Test {
  ScopedTempDir dir;
  void SetUp() override {
    closeDebugLogsForTests();
    openDebugLogsIn(dir.path());
  }
  void TearDown() override { closeDebugLogsForTests(); }
  std::string Log(const char* name = "DEBUG.LOG") const { return readWholeFile(dir.path() + "/" + name); }
};

// Lines past the allowance are counted; the count is written when the next window begins.
TEST_F(LogQuotaTest, LinesPastTheAllowanceAreCountedUntilTheNextWindow) {
  LogQuota q(3, 1000);
  int allowed = 0;
  for (int i = 0; i < 10; ++i) allowed += q.Allow(500 + static_cast<uint32_t>(i), "pings from 10.0.0.9");
  EXPECT_EQ(allowed, 3);
  EXPECT_EQ(q.Skipped(), 7u);
  EXPECT_EQ(Log(), "");
  EXPECT_TRUE(q.Allow(1500, "pings from 10.0.0.9"));
  EXPECT_EQ(Log(), "... 7 more pings from 10.0.0.9 not logged\n");
  EXPECT_EQ(q.Skipped(), 0u);
}

// Report writes the count but keeps the window: a source that comes and goes (each time reporting what
// it left out) gains no lines; Flush starts over.
TEST_F(LogQuotaTest, ReportKeepsTheWindowAndFlushStartsOver) {
  LogQuota q(2, 10000);
  int allowed = 0;
  for (int round = 0; round < 100; ++round) {
    for (int i = 0; i < 5; ++i) allowed += q.Allow(100, "lines");
    q.Report("lines");
  }
  EXPECT_EQ(allowed, 2);
  EXPECT_EQ(countIn(Log(), "more lines not logged"), 100u);
  q.Flush("lines");
  EXPECT_TRUE(q.Allow(200, "lines"));
  EXPECT_EQ(countIn(Log(), "more lines not logged"), 100u) << "nothing was skipped since the last count";
}

// A quota for lines written to DEBUG2.LOG writes its count there as well as in DEBUG.LOG.
TEST_F(LogQuotaTest, TheSecondLogGetsTheCountOfItsOwnLines) {
  LogQuota main(1, 1000), second(1, 1000, true);
  for (int i = 0; i < 4; ++i) {
    main.Allow(0, "main lines");
    second.Allow(0, "second lines");
  }
  main.Flush("main lines");
  second.Flush("second lines");
  EXPECT_EQ(Log(), "... 3 more main lines not logged\n... 3 more second lines not logged\n");
  EXPECT_EQ(Log("DEBUG2.LOG"), "... 3 more second lines not logged\n");
}
}  // namespace
