// The network debug log's TCP channel: when it connects, what switching it off does, and which failures
// give it up for the run.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "battlefield/level_data.h"
#include "core/adjust.h"
#include "logic/logic.h"
#include "logic/net_log.h"
#include "net/lockstep.h"
#include "net/net.h"
#include "platform/net_socket.h"
#include "tests/support/network_level.h"
#include "tests/support/test_support.h"

// The thread-sanitizer build runs the network code on doubles that have no log channel.
#ifndef KV_NET_DOUBLES
#include "tests/battlefield/sample_level_fixture.h"

namespace {
constexpr uint16_t PORT = 25300;

// The log channel's settings kept across a test, the channel closed and forgotten before and after it.
struct NetLogChannelState {
  void begin() {
    enabled = enable_net_log;
    port = net_log_port;
    resetNetLogForTests();
    netLogDisable();
    InitNetworking();
  }
  void end() {
    resetNetLogForTests();
    enable_net_log = enabled;
    net_log_port = port;
  }
  int32_t enabled = 0;
  uint16_t port = 0;
};

class NetDebugLog : public ::testing::Test {
 protected:
  void SetUp() override { channel_.begin(); }
  void TearDown() override { channel_.end(); }

 public:
  // What the collecting host received within about half a second.
  static std::string take(StreamConnection& c) {
    std::string got;
    for (int i = 0; i < 25; ++i) {
      c.WaitReadable(20);
      uint8_t b[512];
      int n = 0;
      while ((n = c.Receive(b, sizeof b)) > 0) got.append(reinterpret_cast<char*>(b), static_cast<size_t>(n));
    }
    return got;
  }
  static std::unique_ptr<StreamConnection> accept(StreamListener& l) {
    for (int i = 0; i < 50; ++i) {
      NetAddress peer;
      if (auto c = l.Accept(&peer)) return c;
      usleep(10000);
    }
    return nullptr;
  }

 protected:
  NetLogChannelState channel_;
  ScopedTempDir dir_;  // no settings file: the default host, this machine
};

TEST_F(NetDebugLog, ConnectsAtTheFirstLineWhileSetAndSendsNothingWhileOff) {
  StreamListener host;
  ASSERT_TRUE(host.Listen(IPV4_LOOPBACK, PORT, 4));
  net_log_port = PORT;
  enable_net_log = 0;
  netLogPrintf("off %d\n", 1);
  EXPECT_EQ(netLogState(), -1) << "no connection while the switch is off";
  NetAddress peer;
  EXPECT_EQ(host.Accept(&peer), nullptr);
  // No network game has run: the first line written while it is set connects.
  enable_net_log = 1;
  netLogPrintf("Seed on %s (%d) was %d\n", "..\\logic", 846, 1234);
  EXPECT_EQ(netLogState(), 0);
  std::unique_ptr<StreamConnection> c = accept(host);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(take(*c), "Seed on ..\\logic (846) was 1234\n");
  // Switched off, the channel writes nothing; on again, the same connection goes on.
  enable_net_log = 0;
  netLogPrintf("dropped\n");
  enable_net_log = 1;
  netLogPrintf("kept\n");
  EXPECT_EQ(take(*c), "kept\n");
  // A network level's start closes it; the next line connects afresh.
  netLogClose();
  EXPECT_EQ(netLogState(), -1);
  netLogPrintf("again\n");
  std::unique_ptr<StreamConnection> c2 = accept(host);
  ASSERT_NE(c2, nullptr);
  EXPECT_EQ(take(*c2), "again\n");
}

TEST_F(NetDebugLog, AHostThatDoesNotAnswerIsGivenUpForTheRun) {
  net_log_port = PORT + 1;  // nobody listens
  enable_net_log = 1;
  netLogPrintf("lost\n");
  EXPECT_EQ(netLogState(), -2);
  netLogClose();
  EXPECT_EQ(netLogState(), -2) << "closing does not bring a given-up channel back";
  StreamListener host;
  ASSERT_TRUE(host.Listen(IPV4_LOOPBACK, PORT + 1, 4));
  netLogPrintf("still lost\n");
  NetAddress peer;
  EXPECT_EQ(host.Accept(&peer), nullptr);
}

// A developer switches the log on in adjust.ini alone: the lines go to the collecting host's port 12346,
// whatever else the file holds or lacks.
TEST_F(NetDebugLog, AdjustIniThatOnlySwitchesItOnSendsToPort12346) {
  char* saved = nullptr;
  size_t savedSize = 0;
  formatAdjustables(&saved, &savedSize);
  const std::string before(saved, savedSize);
  std::free(saved);
  dir_.write("adjust.ini", "[Adjustables]\nenable_net_log=1\n");
  loadAdjustables(ADJUST_READ_ONLY);
  StreamListener host;
  const bool listening = host.Listen(IPV4_LOOPBACK, 12346, 4);
  if (listening) netLogPrintf("Seed on %s (%d) was %d\n", "net", 1, 2);
  const int state = netLogState();
  std::unique_ptr<StreamConnection> c = listening ? accept(host) : nullptr;
  const std::string got = c ? take(*c) : std::string();
  dir_.write("adjust.ini", before);
  loadAdjustables(ADJUST_READ_ONLY);
  ASSERT_TRUE(listening) << "port 12346 is taken on this machine";
  EXPECT_EQ(state, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(got, "Seed on net (1) was 2\n");
}

// Run in a child process: it takes every descriptor the process may have.
TEST_F(NetDebugLog, ASocketThatCannotBeCreatedIsTriedAgainAtTheNextLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        StreamListener host;
        if (!host.Listen(IPV4_LOOPBACK, PORT + 2, 4)) std::_Exit(2);
        net_log_port = PORT + 2;
        enable_net_log = 1;
        // The lowest free descriptor becomes the limit: no new socket fits below it.
        const int lowest = dup(0);
        close(lowest);
        rlimit saved{};
        getrlimit(RLIMIT_NOFILE, &saved);
        rlimit tight = saved;
        tight.rlim_cur = static_cast<rlim_t>(lowest);
        setrlimit(RLIMIT_NOFILE, &tight);
        netLogPrintf("no socket\n");
        const int stateWithout = netLogState();
        setrlimit(RLIMIT_NOFILE, &saved);
        if (stateWithout != -1) std::_Exit(3);
        netLogPrintf("with a socket\n");
        if (netLogState() != 0) std::_Exit(4);
        std::unique_ptr<StreamConnection> c = accept(host);
        if (!c) std::_Exit(5);
        std::_Exit(take(*c) == "with a socket\n" ? 0 : 6);
      },
      ::testing::ExitedWithCode(0), "");
}

// A network level's start closes the log after the level has loaded: what the game writes afterwards goes to
// a fresh connection, what it wrote before stays on the old one.
class NetLevelLog : public SampleLevelTest {
 protected:
  void SetUp() override {
    SampleLevelTest::SetUp();
    channel_.begin();
    savedPlayers_ = gMpPlayerCount;
  }
  void TearDown() override {
    channel_.end();
    gNetworkGame = 0;
    gMpPlayerCount = savedPlayers_;
    gMpMaps.clear();
    gMpMapCount = 0;
    gMpLevelName[0] = 0;
    SampleLevelTest::TearDown();
  }
  NetLogChannelState channel_;
  int32_t savedPlayers_ = 0;
};

TEST_F(NetLevelLog, ANetworkLevelStartBeginsAFreshConnection) {
  StreamListener host;
  ASSERT_TRUE(host.Listen(IPV4_LOOPBACK, PORT + 3, 4));
  net_log_port = PORT + 3;
  enable_net_log = 1;
  netLogPrintf("before\n");
  std::unique_ptr<StreamConnection> first = NetDebugLog::accept(host);
  ASSERT_NE(first, nullptr);
  chooseNetworkLevel("dm1", 2);
  ASSERT_TRUE(startLevel());
  netLogPrintf("after\n");
  std::unique_ptr<StreamConnection> second = NetDebugLog::accept(host);
  ASSERT_NE(second, nullptr) << "the level start kept the old connection";
  const std::string old = NetDebugLog::take(*first);
  EXPECT_EQ(old.find("after"), std::string::npos) << old;
  const std::string fresh = NetDebugLog::take(*second);
  EXPECT_EQ(fresh.substr(fresh.size() - 6), "after\n") << fresh;
  EXPECT_EQ(fresh.find("before"), std::string::npos) << fresh;
}
}  // namespace
#endif
