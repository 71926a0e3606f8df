// The network's worker threads when the system cannot create them: each start reports it and the game
// goes on without the thread; and the host-name lookup of a typed server, which runs on the client thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "battlefield/level_data.h"
#include "core/console.h"
#include "logic/transport.h"
#include "logic/world_hooks.h"
#include "net/lobby.h"
#include "net/lockstep.h"
#include "net/net.h"
#include "platform/threads.h"
#include "tests/support/test_support.h"

// Named for the file: the test files compiled as one unit keep their helpers apart.
namespace worker_threads_test {

namespace {
constexpr uint32_t LOCAL1 = 0x7F000001u;
void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Waits up to ten seconds for the condition (a machine kept busy by other work included).
template <typename Condition>
bool within(Condition condition) {
  return pollUntil(10000, condition);
}

class WorkerThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    gMpMaps.clear();
    MpMapEntry dm1;
    dm1.name = "dm1";
    dm1.maxPlayers = 4;
    gMpMaps.push_back(dm1);
    LobbyTimings t;
    t.closeDelayMs = 100;
    t.listenCloseDelayMs = 100;
    t.connectTimeoutMs = 1000;
    setLobbyTimings(t);
  }
  void TearDown() override {
    platFailThreadStartsForTests(0);
    setHostLookupForTests(nullptr);
    requestLobbyLeave();
    stopServer();
    stopClient();
    stopReplier();
    stopSearch();
    endNetworkSession();
    destroyTransport();
    gNetworkGame = 0;
    setLobbyTimings(LobbyTimings{});
    setSearchTargets("");
    gSearchPassMs = 1000;
    gLobbyPort = 23001;
    gReplierPort = 23000;
    gLanBindIp = 0;
    gConnectState = CONNECT_NONE;
    gLobbyRequest = 0;
    gIsLobbyHost = 0;
    net_port_base = NET_DEFAULT_PORT_BASE;
    gMpMaps.clear();
  }
};

// A lookup that waits until the test lets it go, then knows one name.
std::atomic<bool> gLookupEntered{false}, gLookupReleased{false}, gLookupReturned{false};
bool heldLookup(const char* name, uint32_t* ip) {
  gLookupEntered = true;
  while (!gLookupReleased) sleepMs(5);
  const bool known = std::strcmp(name, "lobbyhost") == 0;
  if (known) *ip = LOCAL1;
  gLookupReturned = true;
  return known;
}
bool failingLookup(const char*, uint32_t*) { return false; }
#ifndef KV_NET_DOUBLES
// Whether the console holds the line.
bool consoleHasLine(const char* line) {
  const auto lock = lockConsole();
  for (int i = 0; i <= gConsoleLine; ++i)
    if (std::strcmp(gConsoleLog[i], line) == 0) return true;
  return false;
}
#endif
// A lookup that finds nothing and remembers the names it was asked for.
std::mutex gAskedMutex;
std::vector<std::string> gAskedNames;
bool recordingLookup(const char* name, uint32_t*) {
  std::lock_guard<std::mutex> lock(gAskedMutex);
  gAskedNames.emplace_back(name ? name : "(null)");
  return false;
}
}  // namespace

TEST_F(WorkerThreads, AReplierThatCannotStartLeavesTheGameWithoutOne) {
  gReplierPort = 27100;
  platFailThreadStartsForTests(1);
  EXPECT_FALSE(startReplier());
  EXPECT_FALSE(replierRunning());
  // The socket was let go: the next start binds the same port.
  EXPECT_TRUE(startReplier());
  EXPECT_TRUE(replierRunning());
}

TEST_F(WorkerThreads, ASearchThatCannotStartEndsAtOnceWithNoServersFound) {
  gReplierPort = 27110;
  setSearchTargets("127.0.0.1");
  gSearchPassMs = 50;
  platFailThreadStartsForTests(1);
  lookForServers();
  EXPECT_EQ(gLfsRunning.load(), 0);
  EXPECT_EQ(takeSearchOutcome(), 2) << "the player sees that no server was found";
  EXPECT_TRUE(foundServers().empty());
  // The next search runs as usual.
  lookForServers();
  int outcome = 0;
  EXPECT_TRUE(within([&] { return (outcome = takeSearchOutcome()) != 0; }));
  EXPECT_EQ(outcome, 2);
  EXPECT_EQ(gLfsRunning.load(), 0);
}

// The server's thread, the host's own client and a joining client each fail alone: the connection is
// reported as failed, nothing is left listening and a later lobby starts.
TEST_F(WorkerThreads, ALobbyThreadThatCannotStartReportsAFailedConnection) {
  gLobbyPort = 27121;
  const struct {
    const char* what;
    int startsBefore;  // thread starts that succeed before the one refused
  } cases[] = {{"server thread", 0}, {"host's client thread", 1}};
  for (const auto& c : cases) {
    gConnectState = CONNECT_NONE;
    platFailThreadStartsForTests(1, c.startsBefore);
    EXPECT_FALSE(startServer(4)) << c.what;
    EXPECT_EQ(gConnectState.load(), CONNECT_FAILED) << c.what;
    EXPECT_EQ(gServerRunning.load(), 0) << c.what;
    EXPECT_EQ(gLobbyMaxPlayers.load(), 0) << c.what;
    EXPECT_FALSE(clientThreadRunning()) << c.what;
    platFailThreadStartsForTests(0);
    ASSERT_TRUE(startServerThreadOnly(2)) << c.what << ": the port is free again";
    stopServer();
  }
  ASSERT_TRUE(startServerThreadOnly(2));
  gConnectState = CONNECT_NONE;
  platFailThreadStartsForTests(1);
  joinServer("127.0.0.1");
  EXPECT_EQ(gConnectState.load(), CONNECT_FAILED);
  EXPECT_FALSE(clientThreadRunning());
}

TEST_F(WorkerThreads, ANetworkGameWhoseThreadCannotStartDoesNotStart) {
  net_port_base = 27130;
  const uint32_t one[1] = {LOCAL1};
  platFailThreadStartsForTests(1);
  EXPECT_FALSE(startNetworkSession(one, 1, 0)) << "no handshake thread";
  EXPECT_FALSE(gNetSocket) << "the socket is closed again";
  ASSERT_TRUE(startNetworkSession(one, 1, 0));
  createNetLogic();
  platFailThreadStartsForTests(1);
  EXPECT_FALSE(startFrameThread());
  EXPECT_FALSE(frameThreadRunning());
  // A later start of the frame thread plays the game.
  ASSERT_TRUE(startFrameThread());
  ActionView m[4];
  bool turn = false;
  for (int i = 0; i < 40 && !(turn = gTransport->Receive(m)); ++i) waitForNextTurn(50);
  EXPECT_TRUE(turn);
}

// Joining by a host name returns at once while the name is looked up; the client then connects to the
// address found. A name that cannot be looked up is a failed connection.
TEST_F(WorkerThreads, AHostNameIsLookedUpOnTheClientThread) {
  gLobbyPort = 27141;
  ASSERT_TRUE(startServerThreadOnly(4));
  gLookupEntered = false;
  gLookupReleased = false;
  gLookupReturned = false;
  setHostLookupForTests(heldLookup);
  auto joined = std::async(std::launch::async, [] { joinServer("lobbyhost"); });
  const bool returned = joined.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
  const bool looking = within([] { return gLookupEntered.load(); });
  gLookupReleased = true;
  joined.wait();
  EXPECT_TRUE(returned) << "the menu waited for the lookup";
  EXPECT_TRUE(looking);
  LobbyEntry slots[LOBBY_SLOTS];
  bool open[LOBBY_SLOTS] = {};
  EXPECT_TRUE(within([&] {
    lobbyServerSlots(slots, open);
    return open[0] || open[1];
  })) << "the client connected to the address the lookup found";
  EXPECT_NE(gConnectState.load(), CONNECT_FAILED);
#ifndef KV_NET_DOUBLES
  EXPECT_TRUE(consoleHasLine("connecting to 127.0.0.1")) << "the address found is shown on the console";
#endif
  requestLobbyLeave();
  EXPECT_TRUE(within([] { return !clientThreadRunning(); }));
  joinClientThread();

  setHostLookupForTests(failingLookup);
  gConnectState = CONNECT_NONE;
  joinServer("nowhere");
  EXPECT_TRUE(within([] { return gConnectState.load() == CONNECT_FAILED; }));
#ifndef KV_NET_DOUBLES
  // A name not found is address 0, and the console says so as it does for a name found.
  EXPECT_TRUE(consoleHasLine("connecting to 0.0.0.0")) << "the failed lookup's address is shown on the console";
#endif
}

// An empty server text is no dotted address: it is looked up like a name, which finds nothing, so the
// client connects to address 0, says so on the console, and the connection fails.
TEST_F(WorkerThreads, AnEmptyServerTextIsLookedUpAndConnectsToAddressZero) {
  gLobbyPort = 27161;
  {
    std::lock_guard<std::mutex> lock(gAskedMutex);
    gAskedNames.clear();
  }
#ifndef KV_NET_DOUBLES
  resetConsole();
#endif
  setHostLookupForTests(recordingLookup);
  joinServer("");
  EXPECT_TRUE(within([] { return gConnectState.load() == CONNECT_FAILED; }));
  EXPECT_TRUE(within([] { return !clientThreadRunning(); }));
  joinClientThread();
  {
    std::lock_guard<std::mutex> lock(gAskedMutex);
    EXPECT_EQ(gAskedNames, std::vector<std::string>{""}) << "the empty text was not looked up once";
  }
#ifndef KV_NET_DOUBLES
  EXPECT_TRUE(consoleHasLine("connecting to 0.0.0.0")) << "address 0 is shown on the console";
  resetConsole();
#endif
}

// Leaving (or the program's exit) while the client still looks up the server's name returns at once: the
// lookup is left to finish on its own, and what it finds afterwards is not used.
TEST_F(WorkerThreads, LeavingDoesNotWaitForTheHostNameLookup) {
  gLobbyPort = 27151;
  ASSERT_TRUE(startServerThreadOnly(4));
  gLookupEntered = false;
  gLookupReleased = false;
  gLookupReturned = false;
  setHostLookupForTests(heldLookup);
  joinServer("lobbyhost");
  ASSERT_TRUE(within([] { return gLookupEntered.load(); }));
  auto left = std::async(std::launch::async, [] {
    requestLobbyLeave();
    stopClient();
  });
  const bool returned = left.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  gLookupReleased = true;
  left.wait();
  EXPECT_TRUE(returned) << "leaving waited for the lookup";
  EXPECT_FALSE(clientThreadRunning());
  EXPECT_EQ(gConnectState.load(), CONNECT_ABORTED) << "the lobby ends as a joining player's leave ends it";
  ASSERT_TRUE(within([] { return gLookupReturned.load(); }));
  // The name was found after the player left: nothing connects to the server it names.
  sleepMs(200);
  LobbyEntry slots[LOBBY_SLOTS];
  bool open[LOBBY_SLOTS] = {};
  lobbyServerSlots(slots, open);
  for (int k = 0; k < LOBBY_SLOTS; ++k) EXPECT_FALSE(open[k]) << "slot " << k;
  EXPECT_EQ(gConnectState.load(), CONNECT_ABORTED);
}

// Leaving while the connection to the server is still being made returns at once, as a leave in the
// lobby does; the connect's own time-out is not waited for.
TEST_F(WorkerThreads, LeavingDoesNotWaitForTheConnect) {
  const uint16_t port = 27161;
  gLobbyPort = port;
  // A listener that accepts nothing and whose queue is full: further connects get no answer at all.
  StreamListener deaf;
  ASSERT_TRUE(deaf.Listen(LOCAL1, port, 0));
  StreamConnection fillers[4];
  for (StreamConnection& f : fillers)
    if (!f.Connect(NetAddress{LOCAL1, port}, 300)) break;
  LobbyTimings t = lobbyTimings();
  t.connectTimeoutMs = 60000;
  setLobbyTimings(t);
  gLobbyRequest = 0;
  gIsLobbyHost = 0;
  ASSERT_TRUE(startClient(LOCAL1, false));
  sleepMs(200);
  EXPECT_TRUE(clientThreadRunning()) << "the connect still waits for an answer";
  auto left = std::async(std::launch::async, [] {
    requestLobbyLeave();
    stopClient();
  });
  EXPECT_EQ(left.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "leaving waited for the connect";
  left.wait();
  EXPECT_EQ(gConnectState.load(), CONNECT_ABORTED) << "a leave is no failed connection";
}

}  // namespace worker_threads_test
