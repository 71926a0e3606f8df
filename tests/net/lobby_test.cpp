// The lobby server with scripted raw-socket clients, the lobby client threads, the replier, the server
// search and the ping measurement, all on loopback addresses with ports of each test's own.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "battlefield/level_data.h"
#include "core/game_console.h"
#include "core/log.h"
#include "net/lobby.h"
#include "net/lockstep.h"
#include "net/mp_window.h"
#include "net/net.h"
#ifndef KV_NET_DOUBLES
#include "logic/world_hooks.h"
#include "net/lobby_game.h"
#endif
#include "platform/net_socket.h"
#include "platform/threads.h"
#include "tests/support/test_support.h"

namespace {

constexpr uint32_t LOCAL1 = 0x7F000001u, LOCAL2 = 0x7F000002u, LOCAL3 = 0x7F000003u, LOCAL4 = 0x7F000004u,
                   LOCAL5 = 0x7F000005u;
const char* const PARAMS = "level:dm1,speed:5,boost:1,funds:2000,units:0";

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Waits up to ten seconds for the condition, polling (a machine kept busy by other work included).
template <typename Condition>
bool eventually(Condition done) {
  return pollUntil(10000, done);
}

// A client that speaks the protocol byte by byte, as a test script tells it.
struct RawClient {
  StreamConnection c;
  std::vector<uint8_t> input;

  bool Connect(uint32_t from, int port) {
    c.BindLocal(from);
    return c.Connect(NetAddress{LOCAL1, static_cast<uint16_t>(port)}, 2000);
  }
  bool Send(const std::vector<uint8_t>& bytes) {
    return c.SendAll(reinterpret_cast<const char*>(bytes.data()), bytes.size(), 1000);
  }
  bool Join(uint32_t announced, const char* name, int side, int ready) {
    std::vector<uint8_t> out;
    writeLobbyAddress(&out, announced);
    writeLobbyHello(&out, ".", 0, 0);
    writeLobbyHello(&out, name, side, ready);
    return Send(out);
  }
  // The next message from the server, waiting up to timeoutMs; false when none came or it closed.
  bool Next(LobbyServerMessage* m, int timeoutMs = 2000) {
    const uint32_t end = netRealTicks() + static_cast<uint32_t>(timeoutMs);
    for (;;) {
      size_t used = 0;
      const LobbyParse r = readLobbyServerMessage(input.data(), input.size(), m, &used);
      if (r == LOBBY_PARSE_BAD) return false;
      if (r == LOBBY_PARSE_DONE) {
        input.erase(input.begin(), input.begin() + static_cast<long>(used));
        return true;
      }
      const int32_t left = static_cast<int32_t>(end - netRealTicks());
      if (left <= 0 || c.WaitReadable(left) != NET_WAIT_READY) return false;
      uint8_t buffer[512];
      const int n = c.Receive(buffer, sizeof buffer);
      if (n == 0 || n == -1) return false;
      if (n > 0) input.insert(input.end(), buffer, buffer + n);
    }
  }
  // The latest list after messages settle: waits up to firstMs for the first message, then reads until
  // nothing comes for quietMs.
  bool LatestList(LobbyList* list, int quietMs = 150, int firstMs = 5000) {
    LobbyServerMessage m;
    bool any = false;
    for (int wait = firstMs; Next(&m, wait); wait = quietMs)
      if (m.tag == LOBBY_TAG_LIST || m.tag == LOBBY_TAG_RUN) {
        *list = m.list;
        any = true;
      }
    return any;
  }
  // True when the server closed the connection within timeoutMs.
  bool ClosedWithin(int timeoutMs) {
    const uint32_t end = netRealTicks() + static_cast<uint32_t>(timeoutMs);
    for (;;) {
      const int32_t left = static_cast<int32_t>(end - netRealTicks());
      if (left <= 0) return false;
      if (c.WaitReadable(left) != NET_WAIT_READY) continue;
      uint8_t buffer[512];
      const int n = c.Receive(buffer, sizeof buffer);
      if (n == 0 || n == -1) return true;
    }
  }
};

void useMapList() {
  gMpMaps.clear();
  MpMapEntry dm1, duel;
  dm1.name = "dm1";
  dm1.maxPlayers = 4;
  duel.name = "duel";
  duel.maxPlayers = 2;
  gMpMaps.push_back(dm1);
  gMpMaps.push_back(duel);
}

class Lobby : public ::testing::Test {
 protected:
  void Use(int port) {
    gLobbyPort = port;
    gReplierPort = port - 1;
    useMapList();
    LobbyTimings t;
    t.messageTimeoutMs = 400;
    t.closeDelayMs = 200;
    t.listenCloseDelayMs = 200;
    t.connectTimeoutMs = 1000;
    setLobbyTimings(t);
  }
  void TearDown() override {
    requestLobbyLeave();
    stopServer();
    joinClientThread();
    stopReplier();
    joinSearchThread();
    setLobbyTimings(LobbyTimings{});
    gLobbyPort = 23001;
    gReplierPort = 23000;
    gLanBindIp = 0;
    gLocalIp = 0;
    gIsLobbyHost = 0;
    gLobbyRequest = 0;
    gConnectState = CONNECT_NONE;
    gGameParametersChanged = 0;
    setSearchTargets("");
    gSearchPassMs = 1000;
    setNetFaults(NetFaults{});
    gMpMaps.clear();
  }
};

void expectSameLists(const LobbyList& a, const LobbyList& b) {
  EXPECT_STREQ(a.parameters, b.parameters);
  ASSERT_EQ(a.count, b.count);
  for (int e = 0; e < a.count; ++e) {
    EXPECT_STREQ(a.entries[e].name, b.entries[e].name);
    EXPECT_EQ(a.entries[e].side, b.entries[e].side);
    EXPECT_EQ(a.entries[e].ready, b.entries[e].ready);
    EXPECT_EQ(a.entries[e].ip, b.entries[e].ip);
  }
}

TEST_F(Lobby, ThreeRawClientsReachRunWithTheSameTable) {
  Use(26101);
  ASSERT_TRUE(startServerThreadOnly(4));
  RawClient host, b, c;
  ASSERT_TRUE(host.Connect(LOCAL1, 26101));
  // Each client announces its machine's address, which need not be the one its connection comes from;
  // one announces none.
  ASSERT_TRUE(host.Join(0x0A000005u, "alpha", 0, 1));
  std::vector<uint8_t> parm;
  writeLobbyText(&parm, LOBBY_TAG_PARM, PARAMS);
  ASSERT_TRUE(host.Send(parm));
  ASSERT_TRUE(b.Connect(LOCAL2, 26101));
  ASSERT_TRUE(b.Join(0x08080808u, "bravo", 1, 1));
  ASSERT_TRUE(c.Connect(LOCAL3, 26101));
  ASSERT_TRUE(c.Join(0, "charlie", 1, 0));
  LobbyList list;
  ASSERT_TRUE(c.LatestList(&list));
  EXPECT_EQ(list.count, 4);
  EXPECT_STREQ(list.entries[2].name, "charlie");
  EXPECT_EQ(list.entries[3].ready, LOBBY_READY_EMPTY);
  // Charlie gets ready, then the host asks for the start.
  std::vector<uint8_t> ready;
  writeLobbyHello(&ready, "charlie", 1, 1);
  ASSERT_TRUE(c.Send(ready));
  // The start request comes once charlie's readiness is in the lists.
  ASSERT_TRUE(eventually([&] { return c.LatestList(&list, 50) && list.entries[2].ready == 1; }));
  std::vector<uint8_t> srun;
  writeLobbyTag(&srun, LOBBY_TAG_SRUN);
  ASSERT_TRUE(host.Send(srun));
  LobbyList finals[3];
  RawClient* clients[3] = {&host, &b, &c};
  for (int i = 0; i < 3; ++i) {
    LobbyServerMessage m;
    bool run = false;
    while (!run && clients[i]->Next(&m)) run = m.tag == LOBBY_TAG_RUN;
    ASSERT_TRUE(run) << "client " << i;
    finals[i] = m.list;
    std::vector<uint8_t> crun;
    writeLobbyTag(&crun, LOBBY_TAG_CRUN);
    clients[i]->Send(crun);
  }
  expectSameLists(finals[0], finals[1]);
  expectSameLists(finals[0], finals[2]);
  const LobbyList& f = finals[0];
  EXPECT_STREQ(f.parameters, PARAMS);
  EXPECT_STREQ(f.entries[0].name, "alpha");
  EXPECT_EQ(f.entries[0].ip, 0x0A000005u);
  EXPECT_STREQ(f.entries[1].name, "bravo");
  EXPECT_EQ(f.entries[1].side, 1);
  EXPECT_EQ(f.entries[1].ip, 0x08080808u) << "the announced address, not the one the connection came from";
  EXPECT_STREQ(f.entries[2].name, "charlie");
  EXPECT_EQ(f.entries[2].ready, 1);
  EXPECT_EQ(f.entries[2].ip, LOCAL3) << "no address announced: the connection's";
  // The server closes every connection after its pause and stops.
  for (RawClient* r : clients) EXPECT_TRUE(r->ClosedWithin(2000));
  // The server clears gServerRunning first (the replier answers no search from then on), then the
  // player limit: wait for both.
  EXPECT_TRUE(eventually([] { return gServerRunning.load() == 0 && gLobbyMaxPlayers.load() == 0; }))
      << gServerRunning.load() << " " << gLobbyMaxPlayers.load();
}

TEST_F(Lobby, AFullLobbyClosesTheNextConnectionAndOthersDoNotNotice) {
  Use(26111);
  ASSERT_TRUE(startServerThreadOnly(4));
  RawClient r[5];
  const uint32_t from[5] = {LOCAL1, LOCAL2, LOCAL3, LOCAL4, LOCAL5};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(r[i].Connect(from[i], 26111));
    ASSERT_TRUE(r[i].Join(from[i], ("p" + std::to_string(i)).c_str(), 0, 0));
    LobbyList l;
    ASSERT_TRUE(r[i].LatestList(&l));
  }
  for (int i = 0; i < 4; ++i) {
    LobbyList l;
    r[i].LatestList(&l, 50, 50);
  }
  ASSERT_TRUE(r[4].Connect(LOCAL5, 26111));
  EXPECT_TRUE(r[4].ClosedWithin(1000)) << "the fifth client";
  LobbyServerMessage m;
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(r[i].Next(&m, 100)) << "client " << i << " got a message";
  LobbyEntry slots[LOBBY_SLOTS];
  bool open[LOBBY_SLOTS];
  lobbyServerSlots(slots, open);
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(open[k]);
}

TEST_F(Lobby, ParametersOnlyFromTheHostAndOnlyForAListedLevel) {
  Use(26121);
  ASSERT_TRUE(startServerThreadOnly(2));
  RawClient host, guest;
  ASSERT_TRUE(host.Connect(LOCAL1, 26121));
  ASSERT_TRUE(host.Join(LOCAL2, "alpha", 0, 0));
  ASSERT_TRUE(guest.Connect(LOCAL3, 26121));
  ASSERT_TRUE(guest.Join(LOCAL3, "bravo", 1, 0));
  std::vector<uint8_t> parm;
  writeLobbyText(&parm, LOBBY_TAG_PARM, "level:duel,speed:5");
  ASSERT_TRUE(host.Send(parm));
  LobbyList list;
  ASSERT_TRUE(guest.LatestList(&list));
  EXPECT_STREQ(list.parameters, "level:duel,speed:5");

  std::vector<uint8_t> foreign;
  writeLobbyText(&foreign, LOBBY_TAG_PARM, "level:dm1,speed:9");
  ASSERT_TRUE(guest.Send(foreign));
  std::vector<uint8_t> unlisted;
  writeLobbyText(&unlisted, LOBBY_TAG_PARM, "level:..\\..\\etc,speed:5");
  ASSERT_TRUE(host.Send(unlisted));
  // A hello from each after its request: once both are in the lists, both requests were handled.
  std::vector<uint8_t> hostMark, guestMark;
  writeLobbyHello(&hostMark, "alpha2", 0, 0);
  writeLobbyHello(&guestMark, "bravo2", 1, 0);
  ASSERT_TRUE(host.Send(hostMark));
  ASSERT_TRUE(guest.Send(guestMark));
  ASSERT_TRUE(eventually([&] {
    return guest.LatestList(&list, 50) && std::strcmp(list.entries[0].name, "alpha2") == 0 &&
           std::strcmp(list.entries[1].name, "bravo2") == 0;
  }));
  EXPECT_EQ(lobbyServerParameters(), "level:duel,speed:5");
  // Neither request ended a connection: a start request from the guest is ignored too.
  std::vector<uint8_t> srun;
  writeLobbyTag(&srun, LOBBY_TAG_SRUN);
  ASSERT_TRUE(guest.Send(srun));
  guestMark.clear();
  writeLobbyHello(&guestMark, "bravo3", 1, 0);
  ASSERT_TRUE(guest.Send(guestMark));
  ASSERT_TRUE(eventually([&] { return guest.LatestList(&list, 50) && std::strcmp(list.entries[1].name, "bravo3") == 0; }));
  EXPECT_EQ(gServerStopRequest.load(), 0);
  LobbyEntry slots[LOBBY_SLOTS];
  bool open[LOBBY_SLOTS];
  lobbyServerSlots(slots, open);
  EXPECT_TRUE(open[0]);
  EXPECT_TRUE(open[1]);
}

TEST_F(Lobby, BrokenOrHalfMessagesDropOnlyTheirOwnConnection) {
  Use(26131);
  ASSERT_TRUE(startServerThreadOnly(4));
  RawClient host, stalled, broken;
  ASSERT_TRUE(host.Connect(LOCAL1, 26131));
  ASSERT_TRUE(host.Join(LOCAL1, "alpha", 0, 0));
  ASSERT_TRUE(stalled.Connect(LOCAL2, 26131));
  ASSERT_TRUE(stalled.Join(LOCAL2, "bravo", 0, 0));
  ASSERT_TRUE(broken.Connect(LOCAL3, 26131));
  ASSERT_TRUE(broken.Join(LOCAL3, "charlie", 0, 0));
  LobbyList list;
  ASSERT_TRUE(host.LatestList(&list));
  // Half a HELO: the server goes on serving the others meanwhile.
  ASSERT_TRUE(stalled.Send({'H', 'E', 'L', 'O', 5, 'b'}));
  // A name of 40 bytes does not fit a slot: that connection ends at once.
  std::vector<uint8_t> longName = {'H', 'E', 'L', 'O', 40};
  longName.insert(longName.end(), 40, 'z');
  longName.push_back(0);
  longName.push_back(0);
  ASSERT_TRUE(broken.Send(longName));
  EXPECT_TRUE(broken.ClosedWithin(1000));
  std::vector<uint8_t> chat;
  writeLobbyText(&chat, LOBBY_TAG_CHAT, "still here");
  ASSERT_TRUE(host.Send(chat));
  LobbyServerMessage m;
  bool chatSeen = false;
  while (!chatSeen && host.Next(&m, 300)) chatSeen = m.tag == LOBBY_TAG_CHAT;
  ASSERT_TRUE(chatSeen) << "the server stalled behind half a message";
  EXPECT_EQ(m.sender, 0);
  EXPECT_STREQ(m.text, "still here");
  EXPECT_TRUE(stalled.ClosedWithin(2000)) << "the half message never timed out";
  ASSERT_TRUE(host.LatestList(&list));
  EXPECT_STREQ(list.entries[0].name, "alpha");
  EXPECT_EQ(list.entries[1].ready, LOBBY_READY_EMPTY) << "the dropped players left the list";
}

// The thread-sanitizer build runs the network code on doubles that keep no log.
#ifndef KV_NET_DOUBLES
// DEBUG.LOG in a directory of the test's own, for tests that measure what remote input makes it grow by.
class LoggedLobby : public Lobby {
 protected:
  void SetUp() override {
    closeDebugLogsForTests();
    openDebugLogsIn(dir.path());
  }
  void TearDown() override {
    Lobby::TearDown();
    closeDebugLogsForTests();
  }
  std::string RawLog() const { return readWholeFile(dir.path() + "/DEBUG.LOG"); }
  // The log without the lines that the server's passes and the client's turns write as time goes on
  // (whatever the peers do): what the tests of remote input measure.
  std::string Log() const {
    const std::string raw = RawLog();
    std::string kept;
    size_t at = 0;
    while (at < raw.size()) {
      size_t end = raw.find('\n', at);
      end = end == std::string::npos ? raw.size() : end + 1;
      const std::string line = raw.substr(at, end - at);
      const bool counted = line.rfind("... ", 0) == 0 && line.find(" running...\" lines not logged\n") != std::string::npos;
      if (line != "Server thread running...\n" && line != "Connect to server running...\n" && !counted) kept += line;
      at = end;
    }
    return kept;
  }
  // The server on `port` with room for maxPlayers, and the host's client ("alpha") in its list.
  void StartWithHost(int port, int maxPlayers) {
    Use(port);
    ASSERT_TRUE(startServerThreadOnly(maxPlayers));
    ASSERT_TRUE(hostClient.Connect(LOCAL1, port));
    ASSERT_TRUE(hostClient.Join(LOCAL1, "alpha", 0, 0));
    LobbyList list;
    ASSERT_TRUE(hostClient.LatestList(&list));
  }
  // A guest from 127.0.0.3 ("bravo", not ready) in the lobby on port, once its list has come.
  static void JoinGuest(RawClient* guest, int port) {
    ASSERT_TRUE(guest->Connect(LOCAL3, port));
    ASSERT_TRUE(guest->Join(LOCAL3, "bravo", 1, 0));
    LobbyList list;
    ASSERT_TRUE(guest->LatestList(&list));
  }
  ScopedTempDir dir;
  RawClient hostClient;
};

// Sends up to `total` bytes of `pattern` repeated, in pieces, until the server stops taking them.
void flood(RawClient* client, const std::vector<uint8_t>& pattern, size_t total) {
  std::vector<uint8_t> piece;
  while (piece.size() < 64 * 1024) piece.insert(piece.end(), pattern.begin(), pattern.end());
  size_t sent = 0;
  while (sent < total && client->c.SendAll(reinterpret_cast<const char*>(piece.data()), piece.size(), 1000))
    sent += piece.size();
}

// 10 MB of unknown tags, or a "chat line" of a megabyte (a CHAT of 255 bytes and then text that reads as
// unknown tags): the connection is closed as breaking the protocol after a few, and the log grows by a
// few lines, whatever the size of the flood.
TEST_F(LoggedLobby, AConnectionOfUnknownMessagesIsClosedAndTheLogStaysSmall) {
  StartWithHost(26231, 4);
  if (HasFatalFailure()) return;
  RawClient& host = hostClient;
  LobbyList list;
  struct Case {
    const char* what;
    std::vector<uint8_t> start, pattern;
    size_t total;
  };
  std::vector<uint8_t> chat;
  writeLobbyText(&chat, LOBBY_TAG_CHAT, std::string(255, 'x').c_str());
  const std::vector<Case> cases = {
      {"10 MB of unknown tags", {}, {'Z', 'Z', 'Z', 'Z'}, 10u << 20},
      {"a chat line of a megabyte", chat, {'y'}, 1u << 20},
  };
  for (const Case& c : cases) {
    const size_t before = Log().size();
    RawClient stranger;
    ASSERT_TRUE(stranger.Connect(LOCAL3, 26231)) << c.what;
    std::vector<uint8_t> start;
    writeLobbyAddress(&start, LOCAL3);
    start.insert(start.end(), c.start.begin(), c.start.end());
    ASSERT_TRUE(stranger.Send(start)) << c.what;
    // (Socket buffers may take the whole flood before the close reaches this end.)
    flood(&stranger, c.pattern, c.total);
    EXPECT_TRUE(stranger.ClosedWithin(2000)) << c.what << ": the connection stayed open";
    const std::string log = Log();
    EXPECT_LT(log.size() - before, 4096u) << c.what << ":\n" << log.substr(before, 2000);
    EXPECT_NE(log.find("breaks the lobby protocol", before), std::string::npos) << c.what;
    EXPECT_NE(log.find("more messages from 127.0.0.3 not logged", before), std::string::npos) << c.what;
  }
  // The host was served throughout.
  std::vector<uint8_t> hello;
  writeLobbyHello(&hello, "alpha2", 1, 0);
  ASSERT_TRUE(host.Send(hello));
  ASSERT_TRUE(host.LatestList(&list));
  EXPECT_STREQ(list.entries[0].name, "alpha2");
}

// A client that mixes its unknown tags with real messages stays (an older or newer client may send tags
// this one does not know), but its lines are counted once they pass the rate: the log grows by a bounded
// amount for thousands of messages.
TEST_F(LoggedLobby, RepeatedMessagesAreCountedNotLogged) {
  Use(26241);
  ASSERT_TRUE(startServerThreadOnly(4));
  RawClient host, guest;
  ASSERT_TRUE(host.Connect(LOCAL1, 26241));
  ASSERT_TRUE(host.Join(LOCAL1, "alpha", 0, 0));
  ASSERT_TRUE(guest.Connect(LOCAL2, 26241));
  ASSERT_TRUE(guest.Join(LOCAL2, "bravo", 0, 0));
  LobbyList list;
  ASSERT_TRUE(host.LatestList(&list));
  const size_t before = Log().size();
  std::vector<uint8_t> pattern;
  for (int i = 0; i < 10; ++i) writeLobbyTag(&pattern, LOBBY_TAG_UNKNOWN);
  writeLobbyHello(&pattern, "bravo", 1, 0);
  writeLobbyHello(&pattern, "bravo", 0, 0);
  for (int round = 0; round < 2000; ++round) ASSERT_TRUE(guest.Send(pattern)) << "round " << round;
  std::vector<uint8_t> last;
  writeLobbyHello(&last, "bravo!", 1, 1);
  ASSERT_TRUE(guest.Send(last));
  bool seen = false;
  for (int i = 0; i < 100 && !seen; ++i)
    seen = host.LatestList(&list) && std::strcmp(list.entries[1].name, "bravo!") == 0;
  ASSERT_TRUE(seen) << "the guest's last hello never reached the list";
  EXPECT_EQ(list.entries[1].ready, 1);
  guest.c.Close();
  ASSERT_TRUE(host.LatestList(&list));
  const std::string log = Log();
  EXPECT_LT(log.size() - before, 4096u) << log.substr(before, 2000);
  EXPECT_NE(log.find("more messages from 127.0.0.2 not logged", before), std::string::npos);
}

size_t countOf(const std::string& text, const std::string& what, size_t from) {
  size_t n = 0;
  for (size_t at = text.find(what, from); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A stranger that connects again and again (closing at once, sending unknown tags, breaking the
// protocol, or finding the lobby full) gains no log lines by it: the lines are bounded per address, not
// per connection, and what was not logged is counted.
TEST_F(LoggedLobby, ReconnectingAgainAndAgainDoesNotGrowTheLog) {
  StartWithHost(26251, 2);
  if (HasFatalFailure()) return;
  RawClient& host = hostClient;
  LobbyList list;
  const size_t before = Log().size();
  const uint32_t start = netRealTicks();
  std::vector<uint8_t> unknown, breaking;
  writeLobbyAddress(&unknown, LOCAL3);
  for (int i = 0; i < 3; ++i) writeLobbyTag(&unknown, LOBBY_TAG_UNKNOWN);
  writeLobbyAddress(&breaking, LOCAL3);
  breaking.insert(breaking.end(), {'H', 'E', 'L', 'O', 0, 0, 0});  // a hello without a name
  // The free slot: 5,000 connections from 127.0.0.3.
  for (int i = 0; i < 5000; ++i) {
    RawClient stranger;
    ASSERT_TRUE(stranger.Connect(LOCAL3, 26251)) << "connection " << i;
    if (i % 3 == 1) {
      ASSERT_TRUE(stranger.Send(unknown)) << "connection " << i;
    } else if (i % 3 == 2) {
      // Waiting for the server's close keeps the listener's queue short.
      ASSERT_TRUE(stranger.Send(breaking)) << "connection " << i;
      ASSERT_TRUE(stranger.ClosedWithin(2000)) << "connection " << i;
    }
  }
  // A full lobby: 2,000 connections from 127.0.0.4, each closed by the server. (The last stranger's
  // close is seen first, or the guest would find the lobby full.)
  LobbyEntry slots[LOBBY_SLOTS];
  bool open[LOBBY_SLOTS] = {true, true};
  EXPECT_TRUE(eventually([&] {
    lobbyServerSlots(slots, open);
    return !open[1];
  }));
  ASSERT_FALSE(open[1]) << "the last stranger's slot stayed taken";
  // Connections of strangers that closed may still wait in the listener's queue and take the free slot
  // for a pass before they are dropped: a guest that finds the lobby full then comes again.
  std::unique_ptr<RawClient> guest;
  ASSERT_TRUE(eventually([&] {
    guest = std::make_unique<RawClient>();
    LobbyList own;
    return guest->Connect(LOCAL2, 26251) && guest->Join(LOCAL2, "bravo", 0, 0) && guest->LatestList(&own, 150, 2000) &&
           std::strcmp(own.entries[1].name, "bravo") == 0;
  }));
  bool seen = false;
  for (int i = 0; i < 40 && !seen; ++i) seen = host.LatestList(&list) && list.entries[1].name == std::string("bravo");
  ASSERT_TRUE(seen) << "the guest never reached the list";
  for (int i = 0; i < 2000; ++i) {
    RawClient stranger;
    ASSERT_TRUE(stranger.Connect(LOCAL4, 26251)) << "connection " << i;
    ASSERT_TRUE(stranger.ClosedWithin(2000)) << "connection " << i << " stayed open in a full lobby";
  }
  // The players were served throughout.
  std::vector<uint8_t> hello;
  writeLobbyHello(&hello, "alpha2", 1, 0);
  ASSERT_TRUE(host.Send(hello));
  seen = false;
  for (int i = 0; i < 40 && !seen; ++i) seen = host.LatestList(&list) && list.entries[0].name == std::string("alpha2");
  EXPECT_TRUE(seen) << "the host's hello never reached the list";
  EXPECT_STREQ(list.entries[1].name, "bravo");
  const uint32_t elapsed = netRealTicks() - start;
  stopServer();
  const std::string log = Log();
  // Each address may write a few dozen lines per ten seconds, whatever it does.
  const size_t windows = elapsed / 10000 + 1;
  EXPECT_LT(log.size() - before, windows * 6144) << elapsed << " ms:\n" << log.substr(before, 3000);
  EXPECT_LE(countOf(log, "connection accepted", before), windows * 3 * 16);
  EXPECT_GE(countOf(log, "Lobby full: connection from 127.0.0.4 closed", before), 1u);
  EXPECT_NE(log.find("more connection lines from 127.0.0.3 not logged", before), std::string::npos);
  EXPECT_NE(log.find("more connection lines from 127.0.0.4 not logged", before), std::string::npos);
  EXPECT_NE(log.find("more messages from 127.0.0.3 not logged", before), std::string::npos);
}
#endif

// The host's connection broken before its hello (its slot stays, named "Inactive", with no ready state):
// the lists the server sends after it still read as valid lists, without that slot.
TEST(LobbyOffline, AHostDroppedBeforeItsHelloLeavesValidLists) {
  lobbyServerOfflineStart(4, LOCAL1);
  ASSERT_EQ(lobbyServerOfflineConnect(LOCAL1), 0);
  ASSERT_EQ(lobbyServerOfflineConnect(LOCAL2), 1);
  std::vector<uint8_t> guest;
  writeLobbyAddress(&guest, LOCAL2);
  writeLobbyHello(&guest, "bravo", 0, 1);
  lobbyServerOfflineReceive(1, guest.data(), guest.size());
  std::vector<uint8_t> host;
  writeLobbyAddress(&host, LOCAL1);
  host.insert(host.end(), {'H', 'E', 'L', 'O', 1, '.', 0, 0x3b});  // a ready byte that breaks the rules
  lobbyServerOfflineReceive(0, host.data(), host.size());
  const std::vector<uint8_t> sent = lobbyServerOfflineTakeSent();
  lobbyServerOfflineStop();
  size_t at = 0;
  int lists = 0;
  LobbyServerMessage m;
  while (at < sent.size()) {
    size_t used = 0;
    ASSERT_EQ(readLobbyServerMessage(sent.data() + at, sent.size() - at, &m, &used), LOBBY_PARSE_DONE)
        << "message at byte " << at;
    lists += m.tag == LOBBY_TAG_LIST;
    at += used;
  }
  EXPECT_EQ(lists, 2);
  EXPECT_STREQ(m.list.entries[0].name, "bravo");
  EXPECT_EQ(m.list.entries[1].ready, LOBBY_READY_EMPTY);
}

// The messages a server sent, read one after the other; false when one does not read as a whole message.
bool readSent(const std::vector<uint8_t>& sent, std::vector<LobbyServerMessage>* out) {
  size_t at = 0;
  while (at < sent.size()) {
    LobbyServerMessage m;
    size_t used = 0;
    if (readLobbyServerMessage(sent.data() + at, sent.size() - at, &m, &used) != LOBBY_PARSE_DONE) return false;
    out->push_back(m);
    at += used;
  }
  return true;
}

// A client's LIST or RUN! is a tag the server does not know: it is ignored, the client stays in the lobby,
// and what it sends next is read as before.
TEST(LobbyOffline, TheServersOwnTagsFromAClientAreIgnored) {
  lobbyServerOfflineStart(4, LOCAL1);
  ASSERT_EQ(lobbyServerOfflineConnect(LOCAL1), 0);
  std::vector<uint8_t> host;
  writeLobbyAddress(&host, LOCAL1);
  writeLobbyHello(&host, "alpha", 0, 0);
  lobbyServerOfflineReceive(0, host.data(), host.size());
  lobbyServerOfflineTakeSent();
  const std::vector<uint8_t> tags = {'L', 'I', 'S', 'T', 'R', 'U', 'N', '!'};
  lobbyServerOfflineReceive(0, tags.data(), tags.size());
  EXPECT_TRUE(lobbyServerOfflineTakeSent().empty()) << "nothing changed";
  std::vector<uint8_t> hello;
  writeLobbyHello(&hello, "alpha", 0, 1);
  lobbyServerOfflineReceive(0, hello.data(), hello.size());
  std::vector<LobbyServerMessage> sent;
  ASSERT_TRUE(readSent(lobbyServerOfflineTakeSent(), &sent));
  LobbyEntry slots[LOBBY_SLOTS];
  bool open[LOBBY_SLOTS] = {};
  lobbyServerSlots(slots, open);
  lobbyServerOfflineStop();
  EXPECT_TRUE(open[0]);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].tag, LOBBY_TAG_LIST);
  EXPECT_STREQ(sent[0].list.entries[0].name, "alpha");
  EXPECT_EQ(sent[0].list.entries[0].ready, 1);
}

// A reader holding the table (the set-up window's drawing) sees one whole list: a list the client takes
// meanwhile waits for it, and is there as a whole once the reader lets go.
TEST(LobbyTable, AListArrivingWhileTheTableIsHeldWaitsForTheReader) {
  LobbySnapshot before;
  for (LobbyEntry& e : before.players) e.ready = LOBBY_READY_EMPTY;
  std::snprintf(before.players[0].name, sizeof before.players[0].name, "alpha");
  before.players[0].ready = 0;
  before.playerCount = 2;
  before.listsReceived = 1;
  setLobbySnapshotForTests(before);
  LobbyServerMessage m;
  m.tag = LOBBY_TAG_LIST;
  m.list.count = 2;
  const char* names[2] = {"delta", "echo"};
  for (int i = 0; i < LOBBY_SLOTS; ++i) m.list.entries[i].ready = LOBBY_READY_EMPTY;
  for (int i = 0; i < 2; ++i) {
    std::snprintf(m.list.entries[i].name, sizeof m.list.entries[i].name, "%s", names[i]);
    m.list.entries[i].ready = 1;
    m.list.entries[i].ip = i == 0 ? LOCAL1 : LOCAL2;
  }
  std::atomic<bool> taken{false};
  std::thread client;
  {
    const LobbyTableLock locked;
    client = std::thread([&] {
      LogQuota lines;
      applyLobbyServerMessage(m, true, &lines);
      taken = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(taken.load()) << "the client took its list while the table was held";
    EXPECT_STREQ(locked.table().players[0].name, "alpha");
    EXPECT_EQ(locked.table().players[1].ready, LOBBY_READY_EMPTY);
    EXPECT_EQ(locked.table().listsReceived, 1);
  }
  client.join();
  EXPECT_TRUE(taken.load());
  const LobbySnapshot after = lobbySnapshot();
  EXPECT_STREQ(after.players[0].name, "delta");
  EXPECT_STREQ(after.players[1].name, "echo");
  EXPECT_EQ(after.listsReceived, 2);
  setLobbySnapshotForTests(LobbySnapshot{});
  takeLobbyEvents();
}

// The log's test directory is not part of the thread-sanitizer build's doubles.
#ifndef KV_NET_DOUBLES
// A chat line from an entry the client does not list (beyond its count, or an empty entry) is dropped
// and the connection goes on; a listed sender's line reaches the chat history.
TEST(LobbyTable, AChatLineFromAnUnlistedEntryIsDroppedAndTheLobbyGoesOn) {
  ScopedTempDir dir;  // the dropped lines are logged
  LobbySnapshot table;
  for (LobbyEntry& e : table.players) e.ready = LOBBY_READY_EMPTY;
  std::snprintf(table.players[0].name, sizeof table.players[0].name, "alpha");
  table.players[0].ready = 0;
  table.players[2].ready = 1;  // behind the count: not an entry of this list
  table.playerCount = 1;
  table.listsReceived = 1;
  const struct {
    int sender;
    bool shown;
  } cases[] = {{0, true}, {1, false}, {2, false}, {3, false}};
  for (const auto& c : cases) {
    setLobbySnapshotForTests(table);
    takeLobbyEvents();
    LobbyServerMessage m;
    m.tag = LOBBY_TAG_CHAT;
    m.sender = c.sender;
    std::snprintf(m.text, sizeof m.text, "hello");
    LogQuota lines;
    EXPECT_FALSE(applyLobbyServerMessage(m, false, &lines)) << "sender " << c.sender << " ended the lobby";
    const std::vector<LobbyEvent> events = takeLobbyEvents();
    ASSERT_EQ(events.size(), c.shown ? 1u : 0u) << "sender " << c.sender;
    if (c.shown) {
      EXPECT_EQ(events[0].kind, LobbyEvent::CHAT);
      EXPECT_EQ(events[0].sender, c.sender);
      EXPECT_EQ(events[0].text, "hello");
    }
  }
  setLobbySnapshotForTests(LobbySnapshot{});
  takeLobbyEvents();
}
#endif

// The host's and a guest's lobby client threads: names, chat, the start and the same table on both.
TEST_F(Lobby, ClientThreadsReachTheGameStartTogether) {
  Use(26141);
  gLocalIp = LOCAL2;
  setLobbyGameParameters("level:duel,speed:5");
  ASSERT_TRUE(startServer(4));
  // The host's client is in its lobby once its first list has come.
  ASSERT_TRUE(eventually([] { return lobbySnapshot().listsReceived >= 1; }));
  for (const LobbyEvent& e : takeLobbyEvents()) EXPECT_NE(e.kind, LobbyEvent::OPEN_WINDOW) << "the host opens no window";
  queueLobbyHello("alpha", 0, 1);
  // The guest is a second client in this process: a raw client is enough for its side.
  RawClient guest;
  ASSERT_TRUE(guest.Connect(LOCAL3, 26141));
  ASSERT_TRUE(guest.Join(LOCAL3, "bravo", 1, 0));
  LobbySnapshot s;
  ASSERT_TRUE(eventually([&] {
    s = lobbySnapshot();
    return std::strcmp(s.players[0].name, "alpha") == 0 && std::strcmp(s.players[1].name, "bravo") == 0;
  }));
  EXPECT_STREQ(s.players[0].name, "alpha");
  EXPECT_EQ(s.playerIp[0], LOCAL2) << "the host announced its network address";
  EXPECT_STREQ(s.players[1].name, "bravo");
  EXPECT_EQ(s.playerCount, 4);
  EXPECT_EQ(gConnectState.load(), CONNECT_NONE);
  std::vector<uint8_t> hello;
  writeLobbyText(&hello, LOBBY_TAG_CHAT, "ready?");
  writeLobbyHello(&hello, "bravo", 1, 1);
  ASSERT_TRUE(guest.Send(hello));
  LobbyServerMessage m;
  bool run = false;
  while (!run && guest.Next(&m)) run = m.tag == LOBBY_TAG_RUN;
  ASSERT_TRUE(run);
  EXPECT_TRUE(eventually([] { return gConnectState.load() == CONNECT_GAME_STARTS; })) << gConnectState.load();
  s = lobbySnapshot();
  EXPECT_EQ(s.playerCount, m.list.count);
  for (int e = 0; e < LOBBY_SLOTS; ++e) {
    const LobbyEntry& g = m.list.entries[e];
    EXPECT_EQ(s.players[e].ready, g.ready) << e;
    if (g.ready == LOBBY_READY_EMPTY) {
      EXPECT_EQ(s.playerIp[e], 0u) << e;
      continue;
    }
    EXPECT_STREQ(s.players[e].name, g.name);
    EXPECT_EQ(s.players[e].side, g.side);
    EXPECT_EQ(s.playerIp[e], g.ip);
  }
  EXPECT_STREQ(s.players[1].name, "bravo");
  EXPECT_EQ(s.players[1].ready, 1);
  EXPECT_EQ(s.parameters, "level:duel,speed:5");
  bool chat = false;
  for (const LobbyEvent& e : takeLobbyEvents())
    if (e.kind == LobbyEvent::CHAT) chat = e.sender == 1 && e.text == "ready?";
  EXPECT_TRUE(chat);
}

TEST_F(Lobby, AJoiningClientOpensItsWindowOnceAndLeavesOnRequest) {
  Use(26151);
  ASSERT_TRUE(startServerThreadOnly(4));
  RawClient host;
  ASSERT_TRUE(host.Connect(LOCAL1, 26151));
  ASSERT_TRUE(host.Join(LOCAL1, "alpha", 0, 0));
  gLanBindIp = LOCAL4;
  joinServer("127.0.0.1");
  int opened = 0;
  ASSERT_TRUE(eventually([&] {
    for (const LobbyEvent& e : takeLobbyEvents()) opened += e.kind == LobbyEvent::OPEN_WINDOW;
    return opened > 0;
  }));
  queueLobbyHello("delta", 1, 0);
  LobbyList list;
  ASSERT_TRUE(eventually([&] { return host.LatestList(&list, 50) && std::strcmp(list.entries[1].name, "delta") == 0; }));
  EXPECT_EQ(list.entries[1].ip, LOCAL4);
  // The lists after the first open no window again.
  ASSERT_TRUE(eventually([] { return lobbySnapshot().listsReceived >= 2; }));
  for (const LobbyEvent& e : takeLobbyEvents()) opened += e.kind == LobbyEvent::OPEN_WINDOW;
  EXPECT_EQ(opened, 1);
  requestLobbyLeave();
  EXPECT_TRUE(eventually([] { return !clientThreadRunning(); }));
  EXPECT_EQ(gConnectState.load(), CONNECT_ABORTED);
  ASSERT_TRUE(host.LatestList(&list));
  EXPECT_EQ(list.entries[1].ready, LOBBY_READY_EMPTY);
}

// A joining machine whose lobby connection leaves from another address than its own (here: unbound, so
// from 127.0.0.1) is listed at the address it announced, and the network start finds it there.
TEST_F(Lobby, AJoiningMachineIsListedAtItsOwnAddress) {
  Use(26156);
  setLobbyGameParameters("level:duel,speed:5");
  ASSERT_TRUE(startServerThreadOnly(4));
  RawClient host;
  ASSERT_TRUE(host.Connect(LOCAL1, 26156));
  ASSERT_TRUE(host.Join(LOCAL2, "alpha", 0, 1));
  std::vector<uint8_t> parm;
  writeLobbyText(&parm, LOBBY_TAG_PARM, "level:duel,speed:5");
  ASSERT_TRUE(host.Send(parm));
  gLocalIp = LOCAL3;
  joinServer("127.0.0.1");
  ASSERT_TRUE(eventually([] { return lobbySnapshot().listsReceived > 0; }));
  queueLobbyHello("charlie", 1, 1);
  ASSERT_TRUE(eventually([] { return lobbySnapshot().players[1].ready == 1; }));
  std::vector<uint8_t> srun;
  writeLobbyTag(&srun, LOBBY_TAG_SRUN);
  ASSERT_TRUE(host.Send(srun));
  ASSERT_TRUE(eventually([] { return gConnectState.load() == CONNECT_GAME_STARTS; }));
  const LobbySnapshot s = lobbySnapshot();
  EXPECT_EQ(s.playerIp[0], LOCAL2);
  EXPECT_STREQ(s.players[1].name, "charlie");
  EXPECT_EQ(s.playerIp[1], LOCAL3) << "listed at its announced address, not at its connection's 127.0.0.1";
#ifndef KV_NET_DOUBLES
  net_port_base = 26400;
  int32_t our = -1, count = 0;
  const bool started = startLobbyNetworkSession(&our, &count);
  endNetworkSession();
  net_port_base = NET_DEFAULT_PORT_BASE;
  EXPECT_TRUE(started);
  EXPECT_EQ(our, 1) << "this machine found its own entry";
  EXPECT_EQ(count, 2);
#endif
}

TEST_F(Lobby, ClientReportsFailureWhenNobodyListens) {
  Use(26161);
  joinServer("127.0.0.1");
  EXPECT_TRUE(eventually([] { return !clientThreadRunning(); }));
  EXPECT_EQ(gConnectState.load(), CONNECT_FAILED);
}

// The player limit is set as the server starts, before its port is bound, and a refused bind leaves it.
TEST_F(Lobby, APortAlreadyTakenLeavesThePlayerLimitSet) {
  Use(26163);
  StreamListener taken;
  ASSERT_TRUE(taken.Listen(0, 26163, 1));
  gLobbyMaxPlayers = 0;
  EXPECT_FALSE(startServerThreadOnly(3));
  EXPECT_EQ(gServerRunning.load(), 0);
  EXPECT_EQ(gLobbyMaxPlayers.load(), 3);
  gLobbyMaxPlayers = 0;
}

// A lobby client joins a server that the test plays byte by byte: the server's end of the connection.
std::unique_ptr<StreamConnection> joinFakeServer(StreamListener* fake, int port) {
  if (!fake->Listen(LOCAL1, static_cast<uint16_t>(port), 1)) return nullptr;
  joinServer("127.0.0.1");
  std::unique_ptr<StreamConnection> c;
  eventually([&] { return (c = fake->Accept(nullptr)) != nullptr; });
  return c;
}

// The client drops a server that sends a list it cannot hold.
TEST_F(Lobby, ClientEndsTheConnectionOnABrokenList) {
  Use(26171);
  StreamListener fake;
  std::unique_ptr<StreamConnection> c = joinFakeServer(&fake, 26171);
  ASSERT_TRUE(c);
  const std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 0, 5, 0, 0, 0, 0, 0};
  ASSERT_TRUE(c->SendAll(reinterpret_cast<const char*>(list.data()), list.size(), 1000));
  EXPECT_TRUE(eventually([] { return !clientThreadRunning(); }));
  EXPECT_EQ(gConnectState.load(), CONNECT_ABORTED);
  EXPECT_EQ(lobbySnapshot().listsReceived, 0);
}

// A level name from the server reaches a path here: only a listed level is taken over.
TEST_F(Lobby, ClientTakesOnlyParametersOfAListedLevel) {
  Use(26211);
  StreamListener fake;
  std::unique_ptr<StreamConnection> c = joinFakeServer(&fake, 26211);
  ASSERT_TRUE(c);
  LobbyList list;
  list.count = 2;
  std::snprintf(list.entries[0].name, 16, "alpha");
  std::snprintf(list.parameters, sizeof list.parameters, "%s", "level:..\\..\\secret,speed:5");
  std::vector<uint8_t> bytes;
  writeLobbyList(&bytes, LOBBY_TAG_LIST, list);
  std::snprintf(list.parameters, sizeof list.parameters, "%s", "level:DUEL,speed:5");
  writeLobbyList(&bytes, LOBBY_TAG_LIST, list);
  ASSERT_TRUE(c->SendAll(reinterpret_cast<const char*>(bytes.data()), bytes.size() - 10, 1000));
  ASSERT_TRUE(eventually([] { return lobbySnapshot().listsReceived >= 1; }));
  LobbySnapshot s = lobbySnapshot();
  EXPECT_EQ(s.listsReceived, 1);
  EXPECT_EQ(s.parameters, "") << "an unlisted level was taken over";
  EXPECT_STREQ(s.players[0].name, "alpha");
  // The rest of the second list arrives later: the client waits for it whole.
  sleepMs(100);
  ASSERT_TRUE(c->SendAll(reinterpret_cast<const char*>(bytes.data() + bytes.size() - 10), 10, 1000));
  ASSERT_TRUE(eventually([] { return lobbySnapshot().listsReceived >= 2; }));
  s = lobbySnapshot();
  EXPECT_EQ(s.parameters, "level:DUEL,speed:5");
  int parameterEvents = 0;
  for (const LobbyEvent& e : takeLobbyEvents()) parameterEvents += e.kind == LobbyEvent::PARAMETERS;
  EXPECT_EQ(parameterEvents, 1);
  EXPECT_TRUE(clientThreadRunning());
}

// The bytes a fake server's connection receives within ms.
std::string receivedWithin(StreamConnection* c, int ms) {
  std::string got;
  const uint32_t end = netRealTicks() + static_cast<uint32_t>(ms);
  for (int32_t left; (left = static_cast<int32_t>(end - netRealTicks())) > 0;) {
    if (c->WaitReadable(left) != NET_WAIT_READY) continue;
    uint8_t buffer[512];
    const int n = c->Receive(buffer, sizeof buffer);
    if (n <= 0 && n != NET_RECEIVE_NONE) break;
    if (n > 0) got.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
  }
  return got;
}

int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A host's client for the level "duel", connected to a fake server that listens on the port; null when
// it did not connect.
std::unique_ptr<StreamConnection> hostClientOnFakeServer(StreamListener* fake, int port) {
  setLobbyGameParameters("level:duel,speed:5");
  std::unique_ptr<StreamConnection> c;
  if (!fake->Listen(LOCAL1, static_cast<uint16_t>(port), 1) || !startClient(LOCAL1, true)) return c;
  eventually([&] { return (c = fake->Accept(nullptr)) != nullptr; });
  return c;
}

// alpha on LOCAL1 and bravo on LOCAL2, both ready.
LobbyList twoReadyPlayers() {
  LobbyList list;
  list.count = 2;
  for (int e = 0; e < 2; ++e) {
    std::snprintf(list.entries[e].name, 16, "%s", e ? "bravo" : "alpha");
    list.entries[e].ready = 1;
    list.entries[e].ip = e ? LOCAL2 : LOCAL1;
  }
  return list;
}

// The host's client asks for the start on every turn while the game can start, not once in a while.
TEST_F(Lobby, TheHostAsksForTheStartOnEveryTurn) {
  Use(26213);
  StreamListener fake;
  const std::unique_ptr<StreamConnection> c = hostClientOnFakeServer(&fake, 26213);
  ASSERT_TRUE(c);
  const LobbyList list = twoReadyPlayers();
  std::vector<uint8_t> bytes;
  writeLobbyList(&bytes, LOBBY_TAG_LIST, list);
  ASSERT_TRUE(c->SendAll(reinterpret_cast<const char*>(bytes.data()), bytes.size(), 1000));
  std::string got;
  EXPECT_TRUE(eventually([&] {
    got += receivedWithin(c.get(), 20);
    return occurrences(got, "SRUN") >= 5;
  })) << "turns of 10 ms: one request each";
}

// The client reads one message a turn, also when several arrived together: a list in which the game can
// start and, right behind it, one in which it cannot. The host's client asks for the start on the turn
// between them, once.
TEST_F(Lobby, TheClientReadsOneMessageATurn) {
  Use(26216);
  StreamListener fake;
  const std::unique_ptr<StreamConnection> c = hostClientOnFakeServer(&fake, 26216);
  ASSERT_TRUE(c);
  LobbyList list = twoReadyPlayers();
  std::vector<uint8_t> bytes;
  writeLobbyList(&bytes, LOBBY_TAG_LIST, list);
  list.entries[1].ready = 0;
  writeLobbyList(&bytes, LOBBY_TAG_LIST, list);
  // Both lists in one send, so that they arrive together.
  ASSERT_TRUE(c->SendAll(reinterpret_cast<const char*>(bytes.data()), bytes.size(), 1000));
  ASSERT_TRUE(eventually([] { return lobbySnapshot().listsReceived >= 2; }));
  std::string got;
  // The turns after the second list send no more requests: what came by then is all there is.
  eventually([&] {
    got += receivedWithin(c.get(), 50);
    return got.find("SRUN") != std::string::npos;
  });
  got += receivedWithin(c.get(), 100);
  EXPECT_EQ(occurrences(got, "SRUN"), 1) << "one turn lay between the two lists";
  EXPECT_EQ(lobbySnapshot().players[1].ready, 0);
}

// A host that hosts without its set-up window (a talk script's STARTSERVER) has its parameters text as it
// stands, the initial one in a fresh run: its client sends that, and a joining machine takes over its
// values.
#ifndef KV_NET_DOUBLES
TEST_F(Lobby, AHostWithoutItsWindowGivesTheJoinersTheInitialSettings) {
  Use(26218);
  resetMultiplayerWindowForTests();
  ASSERT_TRUE(startServer(4));
  RawClient guest;
  ASSERT_TRUE(guest.Connect(LOCAL3, 26218));
  ASSERT_TRUE(guest.Join(LOCAL3, "bravo", 1, 0));
  LobbyList list;
  ASSERT_TRUE(eventually([&] { return guest.LatestList(&list, 50) && list.parameters[0] != 0; }));
  EXPECT_STREQ(list.parameters, "level:dm1,speed:5,boost:1,funds:2000,units:0");
  const int32_t server = gIsLobbyServer, speed = gMpSpeed, boosters = gMpBoosters, funds = gMpFunds;
  gIsLobbyServer = 0;
  parseGameParameters(list.parameters);
  EXPECT_EQ(gMpSpeed, 5);
  EXPECT_EQ(gMpBoosters, 1);
  EXPECT_EQ(gMpFunds, 2000);
  gIsLobbyServer = server;
  gMpSpeed = speed;
  gMpBoosters = boosters;
  gMpFunds = funds;
}
#endif

// The host's client sends the parameters when gGameParametersChanged is set, and clears it.
TEST_F(Lobby, TheHostsClientClearsTheParametersFlagAsItSends) {
  Use(26220);
  gGameParametersChanged = 1;
  StreamListener fake;
  const std::unique_ptr<StreamConnection> c = hostClientOnFakeServer(&fake, 26220);
  ASSERT_TRUE(c);
  std::string got;
  // One PARM as the client connects, one for the flag.
  EXPECT_TRUE(eventually([&] {
    got += receivedWithin(c.get(), 20);
    return occurrences(got, "PARM") >= 2;
  })) << got;
  EXPECT_TRUE(eventually([] { return static_cast<int>(gGameParametersChanged) == 0; }));
  gGameParametersChanged = 0;
}

// ---- replier, search and ping ----

// The search's outcome once it has one (ten seconds at most): 1 servers found, 2 none, 0 not done.
int awaitSearchOutcome() {
  int outcome = 0;
  eventually([&] { return (outcome = takeSearchOutcome()) != 0; });
  return outcome;
}

struct Udp {
  std::unique_ptr<DatagramSocket> s;
  Udp() {
    int error = 0;
    s = openDatagramSocket(&error);
    s->Bind(LOCAL1, 0);
  }
  int Ask(const std::vector<uint8_t>& bytes, int port, uint8_t* reply, int timeoutMs = 300) {
    s->SendTo(bytes.data(), static_cast<int>(bytes.size()), NetAddress{LOCAL1, static_cast<uint16_t>(port)});
    if (s->WaitReadable(timeoutMs) != NET_WAIT_READY) return -1;
    NetAddress from;
    bool truncated = false;
    return s->ReceiveFrom(reply, 512, &from, &truncated);
  }
};

#ifndef KV_NET_DOUBLES
// The replier names the machine's address once its socket is made: a machine that gets no socket has
// no replier and writes no address line.
TEST_F(LoggedLobby, TheReplierNamesTheAddressOnceItsSocketIsMade) {
  Use(26731);
  gLocalIp = LOCAL2;
  // Every descriptor below the lowest free one is taken: a limit there leaves no room for a socket.
  const int lowest = ::dup(0);
  ASSERT_GE(lowest, 0);
  ::close(lowest);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowest);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  const bool withoutSocket = startReplier();
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_FALSE(withoutSocket);
  std::string log = RawLog();
  EXPECT_NE(log.find("Unable to create network responder socket\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Selected IP Address"), std::string::npos) << log;
  ASSERT_TRUE(startReplier());
  log = RawLog();
  const size_t selected = log.find("Selected IP Address 127.0.0.2\n");
  ASSERT_NE(selected, std::string::npos) << log;
  EXPECT_EQ(log.find("setsockopt(replier_sockfd"), selected + std::strlen("Selected IP Address 127.0.0.2\n")) << log;
}
#endif

TEST_F(Lobby, ReplierAnswersPingOnlyWhileALobbyListens) {
  Use(26181);
  std::snprintf(gLocalHostName, sizeof gLocalHostName, "%s", "korvane-test-host");
  ASSERT_TRUE(startReplier());
  Udp u;
  uint8_t reply[512];
  EXPECT_EQ(u.Ask({1}, 26180, reply), -1) << "no lobby: no PONG";
  ASSERT_TRUE(startServerThreadOnly(3));
  const int n = u.Ask({1}, 26180, reply);
  ASSERT_EQ(n, static_cast<int>(std::strlen("korvane-test-host")) + 4);
  EXPECT_EQ(reply[0], 2);
  EXPECT_EQ(reply[1], 0);
  EXPECT_EQ(reply[2], 3);
  for (uint8_t type : {2, 4, 6}) EXPECT_EQ(u.Ask({type, 0, 0}, 26180, reply, 100), -1) << int(type);
  for (int length : {1, 16, 256}) {
    std::vector<uint8_t> echo(static_cast<size_t>(length), 7);
    echo[0] = 5;
    ASSERT_EQ(u.Ask(echo, 26180, reply), length);
    echo[0] = 6;
    EXPECT_EQ(std::vector<uint8_t>(reply, reply + length), echo);
  }
  // A text reaches the game console; one without its end is dropped.
  resetGameConsoleForTests();
  EXPECT_EQ(u.Ask({3, 'h', 'e', 'y', 0}, 26180, reply, 100), -1);
  EXPECT_EQ(u.Ask({3, 'b', 'a', 'd'}, 26180, reply, 100), -1);
  // The replier takes its datagrams in order: once an echo comes back, both texts were handled.
  ASSERT_EQ(u.Ask(std::vector<uint8_t>(16, 5), 26180, reply), 16);
  const GameConsoleState console = gameConsoleState();
  ASSERT_EQ(console.lineCount, 1);
  EXPECT_STREQ(console.lines[0].text, "hey");
  EXPECT_STREQ(console.lines[0].sender, "");
  resetGameConsoleForTests();
}

// The replier answers a PING whenever the server runs, whatever the player limit reads meanwhile (0 once
// a stopping server has cleared it): the PONG carries that limit.
TEST_F(Lobby, ReplierAnswersPingWhileTheServerRuns) {
  Use(26224);
  std::snprintf(gLocalHostName, sizeof gLocalHostName, "%s", "stopping");
  ASSERT_TRUE(startReplier());
  gServerRunning = 1;
  gLobbyMaxPlayers = 0;
  Udp u;
  uint8_t reply[512];
  const int n = u.Ask({1}, 26223, reply, 5000);
  gServerRunning = 0;
  ASSERT_EQ(n, static_cast<int>(std::strlen("stopping")) + 4);
  EXPECT_EQ(reply[0], 2);
  EXPECT_EQ(reply[2], 0);
}

// A host at 127.0.0.2 under the given name that a search finds: its replier and its lobby server.
void startSearchedHost(const char* name) {
  std::snprintf(gLocalHostName, sizeof gLocalHostName, "%s", name);
  gLanBindIp = LOCAL2;
  ASSERT_TRUE(startReplier());
  ASSERT_TRUE(startServerThreadOnly(4));
}

TEST_F(Lobby, SearchFindsEachServerOnceAndIgnoresNonPongs) {
  Use(26191);
  ASSERT_NO_FATAL_FAILURE(startSearchedHost("searchhost"));
  // A machine with a replier that answers garbage at another address.
  Udp junk;
  int error = 0;
  std::unique_ptr<DatagramSocket> liar = openDatagramSocket(&error);
  ASSERT_TRUE(liar->Bind(LOCAL3, 26190));
  // It answers the first PING with a PONG that breaks a rule (no NUL) and a datagram of another type.
  std::thread liarThread([&] {
    for (int i = 0; i < 30; ++i) {
      if (liar->WaitReadable(20) != NET_WAIT_READY) continue;
      uint8_t b[64];
      NetAddress from;
      bool t = false;
      if (liar->ReceiveFrom(b, sizeof b, &from, &t) < 1) continue;
      const uint8_t fake[] = {2, 0, 4, 'x', 'x'};
      liar->SendTo(fake, sizeof fake, from);
      const uint8_t other[] = {9, 0};
      liar->SendTo(other, sizeof other, from);
      break;
    }
  });
  gLanBindIp = 0;
  setSearchTargets("127.0.0.2,127.0.0.3,not-an-address");
  gSearchPassMs = 150;
  testing::internal::CaptureStdout();
  lookForServers();
  lookForServers();  // a second call while one runs does nothing
  const int outcome = awaitSearchOutcome();
  const std::string out = testing::internal::GetCapturedStdout();
  liarThread.join();
  EXPECT_EQ(outcome, 1);
  // What was no PONG is named on the standard output; a PONG that breaks a rule is ignored without a word.
  size_t named = 0;
  for (size_t at = out.find("Sent PING but didn't receive PONG\n"); at != std::string::npos;
       at = out.find("Sent PING but didn't receive PONG\n", at + 1))
    ++named;
  EXPECT_EQ(named, 1u) << out;
  const std::vector<FoundServer> found = foundServers();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].ip, LOCAL2);
  EXPECT_STREQ(found[0].name, "searchhost");
  EXPECT_EQ(found[0].maxPlayers, 4);
  char names[2][SERVER_NAME_MAX + 1] = {};
  getFoundServerNames(names, 2);
  EXPECT_STREQ(names[0], "searchhost");
}

// A search whose thread cannot start tells the player that no server was found but leaves the list as
// the last search left it: emptying it is the thread's own first step, which never ran.
TEST_F(Lobby, ASearchThatCannotStartKeepsTheLastList) {
  Use(26196);
  ASSERT_NO_FATAL_FAILURE(startSearchedHost("keptlist"));
  gLanBindIp = 0;
  setSearchTargets("127.0.0.2");
  gSearchPassMs = 100;
  testing::internal::CaptureStdout();
  lookForServers();
  const int outcome = awaitSearchOutcome();
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(outcome, 1);
  ASSERT_EQ(foundServers().size(), 1u);
  platFailThreadStartsForTests(1);
  lookForServers();
  platFailThreadStartsForTests(0);
  EXPECT_EQ(takeSearchOutcome(), 2);
  const std::vector<FoundServer> found = foundServers();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_STREQ(found[0].name, "keptlist");
}

#ifndef KV_NET_DOUBLES
// The replier announces each receive, the broadcast switch of both sockets is logged with its result,
// and the search says on the standard output that it binds its socket.
TEST_F(LoggedLobby, ReplierAndSearchWriteTheirLines) {
  Use(26261);
  gLanBindIp = LOCAL2;
  ASSERT_TRUE(startReplier());
  gLanBindIp = 0;
  ASSERT_TRUE(startServerThreadOnly(2));
  // Both threads have written their opening lines before the search starts, so what follows the
  // search's lines is the replier's alone.
  eventually([&] {
    const std::string log = Log();
    return log.find("ReplierThread running...\n") != std::string::npos && log.find("Server listening...\n") != std::string::npos;
  });
  setSearchTargets("127.0.0.2");
  gSearchPassMs = 100;
  testing::internal::CaptureStdout();
  lookForServers();
  const int outcome = awaitSearchOutcome();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(outcome, 1);
  EXPECT_NE(out.find("Binding broadcast socket\n"), std::string::npos) << out;
  stopReplier();
  const std::string log = Log();
  EXPECT_NE(log.find("setsockopt(replier_sockfd, SOL_SOCKET, SO_BROADCAST, (char *)&trueval, sizeof(trueval)) = 0\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("setsockopt(sockfd, SOL_SOCKET, SO_BROADCAST, (char *)&trueval, sizeof(trueval)) = 0\n"),
            std::string::npos)
      << log;
  // Running before the first receive and again after the search's pings, not at every idle wake-up.
  const size_t first = log.find("ReplierThread running...\n");
  ASSERT_NE(first, std::string::npos) << log;
  const size_t asked = log.find("Replier asked for ping\n", first);
  ASSERT_NE(asked, std::string::npos) << log;
  EXPECT_NE(log.find("ReplierThread running...\n", asked), std::string::npos) << log;
  size_t runs = 0;
  for (size_t at = log.find("ReplierThread running"); at != std::string::npos; at = log.find("ReplierThread running", at + 1))
    ++runs;
  size_t pings = 0;
  for (size_t at = log.find("Replier asked for ping"); at != std::string::npos; at = log.find("Replier asked for ping", at + 1))
    ++pings;
  EXPECT_EQ(runs, pings + 1) << log;
  // After its broadcast option the search itself writes nothing more to the log: what follows is the
  // replier's.
  for (size_t at = log.find('\n', log.find("setsockopt(sockfd, SOL_SOCKET")) + 1; at < log.size();) {
    const size_t end = log.find('\n', at);
    const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
    EXPECT_TRUE(line == "ReplierThread running...\n" || line == "Replier asked for ping\n" || line == "Pong sent\n")
        << line;
    at = end == std::string::npos ? log.size() : end + 1;
  }
}
#endif

#ifndef KV_NET_DOUBLES
// A receive that yields nothing (an empty datagram) is a receive like any other: the next one is
// announced too.
TEST_F(LoggedLobby, TheReplierAnnouncesTheReceiveAfterAnEmptyDatagram) {
  Use(26265);
  ASSERT_TRUE(startReplier());
  const auto runs = [&] {
    const std::string log = Log();
    size_t count = 0;
    for (size_t at = log.find("ReplierThread running"); at != std::string::npos; at = log.find("ReplierThread running", at + 1))
      ++count;
    return count;
  };
  ASSERT_TRUE(eventually([&] { return runs() == 1; }));
  Udp u;
  uint8_t reply[512];
  EXPECT_EQ(u.Ask({}, 26264, reply, 100), -1);
  // The replier takes its datagrams in order: once the echo is back, the empty one was received.
  ASSERT_EQ(u.Ask(std::vector<uint8_t>(16, 5), 26264, reply, 5000), 16);
  // Before the empty datagram, before the echo and after it.
  EXPECT_TRUE(eventually([&] { return runs() == 3; })) << Log();
  stopReplier();
  EXPECT_EQ(runs(), 3u) << Log();
}
#endif

#ifndef KV_NET_DOUBLES
// The host's own client says each step of its start, the first PARM carries the host's settings text
// as it stands, each message from the server is named as it comes, and the server names every empty entry
// of the list it sends.
TEST_F(LoggedLobby, TheHostsClientAndTheServerWriteTheirLines) {
  Use(26271);
  resetMultiplayerWindowForTests();
  ASSERT_TRUE(startServer(3));
  queueLobbyHello("alpha", 0, 0);
  RawClient guest;
  ASSERT_TRUE(guest.Connect(LOCAL3, 26271));
  ASSERT_TRUE(guest.Join(LOCAL3, "bravo", 1, 0));
  LobbyList list;
  eventually([&] { return guest.LatestList(&list, 50) && std::strcmp(list.entries[0].name, "alpha") == 0; });
  ASSERT_STREQ(list.entries[0].name, "alpha");
  // The line goes to the host's client too, now that it is in the lobby.
  std::vector<uint8_t> chat;
  writeLobbyText(&chat, LOBBY_TAG_CHAT, "hello");
  ASSERT_TRUE(guest.Send(chat));
  EXPECT_TRUE(eventually([&] { return Log().find("got CHAT from server\n") != std::string::npos; }));
  EXPECT_STREQ(list.parameters, PARAMS);
  EXPECT_EQ(lobbyServerParameters(), list.parameters);
  requestLobbyLeave();
  EXPECT_TRUE(eventually([] { return !clientThreadRunning(); }));
  const size_t beforeStop = Log().size();
  stopServer();
  const std::string log = Log();
  EXPECT_EQ(log.substr(beforeStop), "") << "the server's stop ends silently";
  size_t at = 0;
  for (const char* line : {"lasthostname = 127.0.0.1\n", "Creating socket\n", "Binding socket\n",
                           "Connecting socket to 127.0.0.1 26271\n", "Connected socket\n", "Sending HELO\n",
                           "Sending HELO done\n", "Sending PARM\n", "Sending PARM DONE\n", "got LIST from server\n"}) {
    at = log.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << log;
  }
  EXPECT_NE(log.find("got CHAT from server\n"), std::string::npos) << log;
  EXPECT_NE(log.find("2: Server sending empty string.\n"), std::string::npos) << log;
}

// A chat line from a client that has not said hello yet has no entry the others know it by: it is not
// relayed, and the log says so. After its hello, its lines go out under its entry number.
TEST_F(LoggedLobby, AChatLineBeforeTheHelloIsNotRelayed) {
  lobbyServerOfflineStart(4, LOCAL1);
  ASSERT_EQ(lobbyServerOfflineConnect(LOCAL1), 0);
  ASSERT_EQ(lobbyServerOfflineConnect(LOCAL2), 1);
  std::vector<uint8_t> guest;
  writeLobbyAddress(&guest, LOCAL2);
  writeLobbyText(&guest, LOBBY_TAG_CHAT, "hi");
  lobbyServerOfflineReceive(1, guest.data(), guest.size());
  const std::vector<uint8_t> before = lobbyServerOfflineTakeSent();
  std::vector<uint8_t> later;
  writeLobbyHello(&later, "bravo", 0, 0);
  writeLobbyText(&later, LOBBY_TAG_CHAT, "hi again");
  lobbyServerOfflineReceive(1, later.data(), later.size());
  std::vector<LobbyServerMessage> sent;
  ASSERT_TRUE(readSent(lobbyServerOfflineTakeSent(), &sent));
  lobbyServerOfflineStop();
  EXPECT_TRUE(before.empty());
  EXPECT_NE(RawLog().find("Lobby: chat line from slot 1, which is not in the list, not relayed\n"), std::string::npos)
      << RawLog();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].tag, LOBBY_TAG_LIST);
  EXPECT_EQ(sent[1].tag, LOBBY_TAG_CHAT);
  EXPECT_EQ(sent[1].sender, 0) << "the only entry of the list";
  EXPECT_STREQ(sent[1].text, "hi again");
}

// A client whose outgoing end cannot be bound says so step by step and stops there: no connect is tried,
// and the player is told the connection failed.
TEST_F(LoggedLobby, AClientThatCannotBindStopsBeforeItsConnect) {
  Use(26222);
  // An address of no interface of this machine.
  gLanBindIp = 0xC0000201u;  // 192.0.2.1
  joinServer("127.0.0.1");
  ASSERT_TRUE(eventually([] { return !clientThreadRunning(); }));
  gLanBindIp = 0;
  EXPECT_EQ(gConnectState.load(), CONNECT_FAILED);
  const std::string log = Log();
  const size_t creating = log.find("Creating socket\n");
  ASSERT_NE(creating, std::string::npos) << log;
  EXPECT_NE(log.find("Binding socket\n", creating), std::string::npos) << log;
  EXPECT_EQ(log.find("Connecting socket to"), std::string::npos) << log;
  EXPECT_EQ(log.find("Connect error"), std::string::npos) << log;
}

// The lines that follow `at` in the log (each with its line feed), count of them.
std::vector<std::string> linesFrom(const std::string& log, size_t at, int count) {
  std::vector<std::string> lines;
  while (static_cast<int>(lines.size()) < count && at < log.size()) {
    const size_t end = log.find('\n', at);
    if (end == std::string::npos) break;
    lines.push_back(log.substr(at, end + 1 - at));
    at = end + 1;
  }
  return lines;
}

bool isFieldRead(const std::string& line) { return line.rfind("recvsocket tesninit ", 0) == 0 && line.size() > 21; }

// The server logs every field it reads before taking it: the tag's read, the tag named, then the hello's
// name length, name, side and ready. Each pass says that it runs.
TEST_F(LoggedLobby, TheServerLogsEveryFieldItReads) {
  Use(26277);
  ASSERT_TRUE(startServerThreadOnly(2));
  RawClient host;
  ASSERT_TRUE(host.Connect(LOCAL1, 26277));
  ASSERT_TRUE(host.Join(LOCAL1, "alpha", 0, 0));
  LobbyList list;
  ASSERT_TRUE(host.LatestList(&list));
  stopServer();
  // Only the server thread writes here; its per-pass lines are left out by Log().
  const std::string log = Log();
  const size_t got = log.find("Server got HELO\n");
  ASSERT_NE(got, std::string::npos) << log;
  // The line before: from the line feed before the one that ends it.
  ASSERT_GE(got, 2u);
  const size_t lineStart = log.rfind('\n', got - 2);
  ASSERT_NE(lineStart, std::string::npos);
  const std::vector<std::string> before = linesFrom(log, lineStart + 1, 1);
  ASSERT_EQ(before.size(), 1u);
  EXPECT_TRUE(isFieldRead(before[0])) << before[0];
  const std::vector<std::string> after = linesFrom(log, got + std::strlen("Server got HELO\n"), 4);
  ASSERT_EQ(after.size(), 4u);
  for (int field = 0; field < 4; ++field) EXPECT_TRUE(isFieldRead(after[field])) << field << ": " << after[field];
  // The address announcement is a field read like any other: the first after the connection came.
  const size_t accepted = log.find("connection accepted\n");
  ASSERT_NE(accepted, std::string::npos) << log;
  const std::vector<std::string> first = linesFrom(log, accepted + std::strlen("connection accepted\n"), 3);
  ASSERT_EQ(first.size(), 3u) << log;
  EXPECT_TRUE(isFieldRead(first[0])) << "the announcement: " << first[0];
  EXPECT_TRUE(isFieldRead(first[1])) << "the tag: " << first[1];
  EXPECT_EQ(first[2], "Server got HELO\n");
  const std::string raw = RawLog();
  EXPECT_NE(raw.find("Server thread running...\n", raw.find("Server listening...\n")), std::string::npos) << raw;
}

// Every pass says that it runs before it looks at the stop request: the pass that stops after the host's
// start request says so too.
TEST_F(LoggedLobby, ThePassThatStopsSaysThatItRuns) {
  Use(26283);
  ASSERT_TRUE(startServerThreadOnly(2));
  RawClient host;
  ASSERT_TRUE(host.Connect(LOCAL1, 26283));
  ASSERT_TRUE(host.Join(LOCAL1, "alpha", 1, 1));
  LobbyList list;
  ASSERT_TRUE(host.LatestList(&list));
  std::vector<uint8_t> srun;
  writeLobbyTag(&srun, LOBBY_TAG_SRUN);
  ASSERT_TRUE(host.Send(srun));
  LobbyServerMessage m;
  bool run = false;
  while (!run && host.Next(&m)) run = m.tag == LOBBY_TAG_RUN;
  ASSERT_TRUE(run);
  // The start sequence ends by closing the host's connection: by then that pass has written its line.
  ASSERT_TRUE(host.ClosedWithin(10000));
  stopServer();
  const std::string raw = RawLog();
  const size_t got = raw.find("Server got SRUN");
  ASSERT_NE(got, std::string::npos) << raw;
  EXPECT_NE(raw.find("Server thread running...\n", got), std::string::npos) << raw.substr(got);
}

// The client logs every field it reads the same way ("got LIST from server" after the tag's read), and
// each of its turns says that it runs.
TEST_F(LoggedLobby, TheClientLogsEveryFieldItReads) {
  Use(26278);
  StreamListener fake;
  std::unique_ptr<StreamConnection> c = joinFakeServer(&fake, 26278);
  ASSERT_TRUE(c);
  LobbyList sent;
  sent.count = 2;
  std::snprintf(sent.parameters, sizeof sent.parameters, "%s", PARAMS);
  std::snprintf(sent.entries[0].name, sizeof sent.entries[0].name, "alpha");
  sent.entries[0].ip = LOCAL1;
  std::vector<uint8_t> bytes;
  writeLobbyList(&bytes, LOBBY_TAG_LIST, sent);
  ASSERT_TRUE(c->SendAll(reinterpret_cast<const char*>(bytes.data()), bytes.size(), 1000));
  ASSERT_TRUE(eventually([] { return lobbySnapshot().listsReceived >= 1; }));
  c.reset();
  ASSERT_TRUE(eventually([] { return !clientThreadRunning(); }));
  // Only the client thread writes here; its per-turn lines are left out by Log().
  const std::string log = Log();
  const size_t got = log.find("got LIST from server\n");
  ASSERT_NE(got, std::string::npos) << log;
  // The line before: from the line feed before the one that ends it.
  ASSERT_GE(got, 2u);
  const size_t lineStart = log.rfind('\n', got - 2);
  ASSERT_NE(lineStart, std::string::npos);
  const std::vector<std::string> before = linesFrom(log, lineStart + 1, 1);
  ASSERT_EQ(before.size(), 1u);
  EXPECT_TRUE(isFieldRead(before[0])) << before[0];
  // Parameter length and text, count, the entry's name length, name, side, ready and address, the empty
  // entry's length byte.
  const std::vector<std::string> after = linesFrom(log, got + std::strlen("got LIST from server\n"), 9);
  ASSERT_EQ(after.size(), 9u) << log;
  for (int field = 0; field < 9; ++field) EXPECT_TRUE(isFieldRead(after[field])) << field << ": " << after[field];
  const std::string raw = RawLog();
  EXPECT_NE(raw.find("Connect to server running...\n", raw.find("Connected socket\n")), std::string::npos) << raw;
}

// Names, addresses and sides of the slots stay from one server run to the next; every slot starts free
// and not ready, so an old name is never listed for a player who is not there.
TEST_F(Lobby, SlotNamesStayFromTheRunBefore) {
  Use(26279);
  ASSERT_TRUE(startServerThreadOnly(2));
  {
    RawClient host;
    ASSERT_TRUE(host.Connect(LOCAL1, 26279));
    ASSERT_TRUE(host.Join(LOCAL1, "alpha", 1, 1));
    LobbyList list;
    ASSERT_TRUE(host.LatestList(&list));
    ASSERT_STREQ(list.entries[0].name, "alpha");
    stopServer();
  }
  ASSERT_TRUE(startServerThreadOnly(2));
  LobbyEntry slots[LOBBY_SLOTS];
  bool open[LOBBY_SLOTS];
  lobbyServerSlots(slots, open);
  EXPECT_STREQ(slots[0].name, "Inactive") << "the stop closed the host's connection";
  EXPECT_EQ(slots[0].side, 1);
  EXPECT_EQ(slots[0].ip, LOCAL1);
  EXPECT_EQ(slots[0].ready, LOBBY_READY_EMPTY);
  EXPECT_FALSE(open[0]);
  // A guest's list does not carry the old name.
  RawClient guest;
  ASSERT_TRUE(guest.Connect(LOCAL3, 26279));
  ASSERT_TRUE(guest.Join(LOCAL3, "bravo", 0, 0));
  LobbyList list;
  ASSERT_TRUE(guest.LatestList(&list));
  EXPECT_STREQ(list.entries[0].name, "bravo");
  EXPECT_EQ(list.entries[1].ready, LOBBY_READY_EMPTY);
}

// A connection that closes is logged with the receive's result, at the server and at the client.
TEST_F(LoggedLobby, AClosedConnectionIsLoggedAtBothEnds) {
  StartWithHost(26275, 3);
  if (HasFatalFailure()) return;
  {
    RawClient guest;
    JoinGuest(&guest, 26275);
    if (HasFatalFailure()) return;
  }
  LobbyList list;
  ASSERT_TRUE(hostClient.LatestList(&list));
  EXPECT_EQ(list.entries[1].ready, LOBBY_READY_EMPTY) << "the guest was dropped";
  EXPECT_NE(Log().find("Abnormal return with 0\n"), std::string::npos) << Log();
  stopServer();
  const size_t before = Log().size();
  StreamListener fake;
  std::unique_ptr<StreamConnection> c = joinFakeServer(&fake, 26275);
  ASSERT_TRUE(c);
  std::string got;
  EXPECT_TRUE(eventually([&] { return (got += receivedWithin(c.get(), 20)).find("HELO") != std::string::npos; }));
  c.reset();  // all read: an orderly close
  ASSERT_TRUE(eventually([] { return !clientThreadRunning(); }));
  EXPECT_EQ(gConnectState.load(), CONNECT_ABORTED);
  EXPECT_NE(Log().find("Abnormal return with 0\n", before), std::string::npos) << Log().substr(before);
}

// Each recipient's list is logged as it goes out: one change seen by two clients writes every entry's
// line twice.
TEST_F(LoggedLobby, TheListIsLoggedForEachRecipient) {
  StartWithHost(26273, 3);
  if (HasFatalFailure()) return;
  RawClient guest;
  JoinGuest(&guest, 26273);
  if (HasFatalFailure()) return;
  LobbyList list;
  hostClient.LatestList(&list, 150, 150);
  const size_t before = Log().size();
  std::vector<uint8_t> hello;
  writeLobbyHello(&hello, "charlie", 1, 1);
  ASSERT_TRUE(guest.Send(hello));
  ASSERT_TRUE(guest.LatestList(&list));
  ASSERT_STREQ(list.entries[1].name, "charlie");
  const std::string log = Log().substr(before);
  EXPECT_EQ(occurrences(log, "0: Server sending alpha\n"), 2) << log;
  EXPECT_EQ(occurrences(log, "1: Server sending charlie\n"), 2) << log;
  EXPECT_EQ(occurrences(log, "2: Server sending empty string.\n"), 2) << log;
}

// The number in the first "... N more WHAT not logged" line from `from` on (-1: none).
long long countedLines(const std::string& log, const std::string& what, size_t from) {
  const size_t at = log.find(" more " + what + " not logged\n", from);
  if (at == std::string::npos) return -1;
  const size_t start = log.rfind("... ", at);
  return start == std::string::npos ? -1 : std::atoll(log.c_str() + start + 4);
}

// A lobby in which nobody talks does not grow its log: the server's pass line and the host's client's
// turn line are written once, the passes and turns that repeat them counted, and the counts written when
// something happens (a guest joins); then the lines come again.
TEST_F(LoggedLobby, AnIdleLobbyWritesItsRunningLinesOnce) {
  Use(26291);
  clearPendingLobbyOutput();
  setLobbyGameParameters("level:dm1,speed:8");
  ASSERT_TRUE(startServer(2));
  // The lobby is idle once the host's client has the list that its parameters brought.
  ASSERT_TRUE(eventually([] { return lobbySnapshot().parameters == "level:dm1,speed:8"; }));
  const size_t mark = RawLog().size();
  const uint64_t passes = lobbyServerPasses(), turns = lobbyClientTurns();
  ASSERT_TRUE(pollUntil(30000, [&] { return lobbyServerPasses() >= passes + 200 && lobbyClientTurns() >= turns + 200; }));
  const std::string idle = RawLog().substr(mark);
  EXPECT_LE(countOf(idle, "Server thread running...\n", 0), 1u) << idle.substr(0, 2000);
  EXPECT_LE(countOf(idle, "Connect to server running...\n", 0), 1u) << idle.substr(0, 2000);
  EXPECT_LT(idle.size(), 256u) << idle.substr(0, 2000);
  RawClient guest;
  ASSERT_TRUE(guest.Connect(LOCAL3, 26291));
  ASSERT_TRUE(guest.Join(LOCAL3, "bravo", 1, 0));
  std::string log;
  ASSERT_TRUE(eventually([&] {
    log = RawLog();
    return countedLines(log, "\"Server thread running...\" lines", mark) >= 0 &&
           countedLines(log, "\"Connect to server running...\" lines", mark) >= 0;
  })) << log.substr(mark, 3000);
  EXPECT_GE(countedLines(log, "\"Server thread running...\" lines", mark), 199);
  EXPECT_GE(countedLines(log, "\"Connect to server running...\" lines", mark), 199);
  // After the guest's messages the lines start anew.
  const size_t counted = log.find("\"Server thread running...\" lines not logged", mark);
  EXPECT_TRUE(eventually([&] { return RawLog().find("Server thread running...\n", counted) != std::string::npos; }));
}
#endif

// A client that takes nothing is dropped when the server's send to it runs out of time; the others get
// a fresh list without it, as when a connection is found closed by a read.
TEST_F(Lobby, AClientDroppedAsItTakesNothingLeavesTheOthersAFreshList) {
  Use(26293);
  LobbyTimings t = lobbyTimings();
  t.sendTimeoutMs = 300;
  setLobbyTimings(t);
  ASSERT_TRUE(startServerThreadOnly(4));
  RawClient host;
  ASSERT_TRUE(host.Connect(LOCAL1, 26293));
  ASSERT_TRUE(host.Join(LOCAL1, "alpha", 0, 0));
  // The mute client: a small receive buffer, and it never reads.
  const int mute = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(mute, 0);
  const int small = 4096;
  ::setsockopt(mute, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in from{}, to{};
  from.sin_family = to.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(LOCAL2);
  to.sin_addr.s_addr = htonl(LOCAL1);
  to.sin_port = htons(26293);
  ASSERT_EQ(::bind(mute, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
  ASSERT_EQ(::connect(mute, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  std::vector<uint8_t> join;
  writeLobbyAddress(&join, LOCAL2);
  writeLobbyHello(&join, "mute", 1, 0);
  ASSERT_EQ(::send(mute, join.data(), join.size(), MSG_NOSIGNAL), static_cast<ssize_t>(join.size()));
  LobbyList list;
  ASSERT_TRUE(eventually([&] { return host.LatestList(&list, 50) && std::strcmp(list.entries[1].name, "mute") == 0; }));
  // The host reads on its own thread while the mute client sends chat lines that the server relays to
  // everyone, itself included, until its buffers are full.
  std::atomic<bool> freshList{false};
  std::thread reader([&] {
    LobbyServerMessage m;
    const uint32_t end = netRealTicks() + 60000u;
    while (!freshList && static_cast<int32_t>(netRealTicks() - end) < 0)
      if (host.Next(&m, 500) && m.tag == LOBBY_TAG_LIST && m.list.entries[1].ready == LOBBY_READY_EMPTY &&
          std::strcmp(m.list.entries[0].name, "alpha") == 0)
        freshList = true;
  });
  std::vector<uint8_t> chat;
  writeLobbyText(&chat, LOBBY_TAG_CHAT, std::string(255, 'c').c_str());
  std::vector<uint8_t> chats;
  for (int i = 0; i < 64; ++i) chats.insert(chats.end(), chat.begin(), chat.end());
  size_t sent = 0;
  while (!freshList && sent < (64u << 20)) {
    const ssize_t n = ::send(mute, chats.data(), chats.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) sent += static_cast<size_t>(n);
    else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;  // the server has closed it
    else sleepMs(5);
  }
  reader.join();
  ::close(mute);
  EXPECT_TRUE(freshList.load()) << "no list without the dropped client reached the host (" << sent << " bytes sent)";
  LobbyEntry slots[LOBBY_SLOTS];
  bool open[LOBBY_SLOTS];
  lobbyServerSlots(slots, open);
  EXPECT_TRUE(open[0]);
  EXPECT_FALSE(open[1]);
}

TEST_F(Lobby, PingProposesFiveOnLoopbackAndTenWhenSlow) {
  Use(26201);
  ASSERT_TRUE(startReplier());
  const uint32_t players[4] = {LOCAL1, LOCAL1, 0, 0};
  EXPECT_EQ(measurePings(players, 4), 5);
  EXPECT_EQ(gSyncProposal, 5);
  NetFaults slow;
  slow.latencyMs = 200;
  setNetFaults(slow);
  EXPECT_EQ(measurePings(players, 4), 10);
  EXPECT_EQ(gSyncProposal, 10);
  setNetFaults(NetFaults{});
  const uint32_t nobody[4] = {LOCAL5, 0, 0, 0};
  stopReplier();
  EXPECT_EQ(measurePings(nobody, 4), 5) << "no answers: the fast proposal";
  gSyncProposal = 5;
}

}  // namespace
