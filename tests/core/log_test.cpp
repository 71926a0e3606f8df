// DEBUG.LOG on a disk that takes nothing: the log is open but every line is lost, and stderr says so.
#include "core/log.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace {
struct DebugLogTest : ::testing::Test {
  void SetUp() override { closeDebugLogsForTests(); }
  void TearDown() override { closeDebugLogsForTests(); }
};

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}
}  // namespace

// /dev/full refuses every write with "No space left on device", as a full disk does.
TEST_F(DebugLogTest, AFullDiskIsSaidOnceOnStandardError) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  ScopedTempDir dir;
  ASSERT_EQ(symlink("/dev/full", "DEBUG.LOG"), 0);
  ::testing::internal::CaptureStderr();
  openDebugLogs();
  ASSERT_TRUE(debugLogOpen());
  debugLog("Starting up the net\n");
  debugLog("a second line\n");
  debugLog2("the second log has room\n");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(count(err, "Cannot write DEBUG.LOG in " + dir.path() + " (No space left on device)"), 1u) << err;
  EXPECT_EQ(readWholeFile(dir.path() + "/DEBUG2.LOG"), "the second log has room\n");
}

// A log with room says nothing on stderr.
TEST_F(DebugLogTest, ALogWithRoomSaysNothingOnStandardError) {
  ScopedTempDir dir;
  ::testing::internal::CaptureStderr();
  openDebugLogs();
  debugLog("Starting up the net\n");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  closeDebugLogsForTests();
  EXPECT_EQ(readWholeFile(dir.path() + "/DEBUG.LOG"), "Starting up the net\n");
}
