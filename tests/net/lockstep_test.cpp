// The lockstep transport in one process: a one-player game through the loopback, traffic files, the
// handshake, a stop while waiting, and a silent player dropped at a turn agreed with a peer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "battlefield/level_data.h"
#include "core/console.h"
#include "core/log.h"
#include "core/startup.h"
#ifndef KV_NET_DOUBLES
#include "tests/support/fatal_capture.h"
#endif
#include "tests/support/test_support.h"
#include "logic/actions.h"
#include "logic/logic_loop.h"
#include "logic/transport.h"
#include "logic/world_hooks.h"
#include "net/lobby.h"
#include "net/lobby_game.h"
#include "core/memory.h"
#include "net/lockstep.h"
#include "net/mp_stats.h"
#include "net/net.h"

// Named for the file: the test files compiled as one unit keep their helpers apart.
namespace lockstep_test {

namespace {
void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
constexpr uint32_t LOCAL1 = 0x7F000001u, LOCAL2 = 0x7F000002u, LOCAL3 = 0x7F000003u;

struct Turn {
  std::vector<uint8_t> cell[4];
};

// The turn the transport hands out now, if any.
bool takeTurn(Turn* t) {
  ActionView m[4];
  if (!gTransport->Receive(m)) return false;
  for (int p = 0; p < 4; ++p) t->cell[p].assign(m[p].bytes, m[p].bytes + m[p].length);
  return true;
}

// Takes the next turn, waiting up to ten seconds.
bool nextTurn(Turn* t) {
  for (int i = 0; i < 200; ++i) {
    if (takeTurn(t)) return true;
    waitForNextTurn(50);
  }
  return false;
}

class NetSession : public ::testing::Test {
 protected:
  // The sessions here start without the lobby's ping measurement: the proposal it gives on a fast link.
  void SetUp() override { gSyncProposal = 5; }
  void TearDown() override {
    endNetworkSession();
    destroyTransport();
    // Put back once the frame thread, which reads it, has ended with the session.
    gSyncProposal = 0;
    gNetworkGame = 0;
    net_port_base = NET_DEFAULT_PORT_BASE;
    net_drop_seconds = 60;
    net_handshake_seconds = 60;
    gNetFileMode = 0;
    gNetFileName[0] = 0;
    gTrafficMode = 0;
  }
};

// A directory of the test's own, removed at its end.
struct TempDir {
  std::filesystem::path where;
  TempDir() {
    where = std::filesystem::temp_directory_path() / ("kv_net_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(where);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(where, ec);
  }
  std::string path() const { return where.string(); }
};

// A stand-in for another machine: a socket at the player's address and port.
struct FakePeer {
  int player;
  std::unique_ptr<DatagramSocket> socket;
  FakePeer(int p, uint32_t ip) : player(p) {
    int error = 0;
    socket = openDatagramSocket(&error);
    if (!socket || !socket->Bind(ip, static_cast<uint16_t>(net_port_base + p))) socket.reset();
  }
  // The next datagram within the time, or an empty vector.
  std::vector<uint8_t> receive(int ms, NetAddress* from = nullptr) {
    const uint32_t end = netRealTicks() + static_cast<uint32_t>(ms);
    while (static_cast<int32_t>(netRealTicks() - end) < 0) {
      if (socket->WaitReadable(20) != NET_WAIT_READY) continue;
      uint8_t b[NET_PACKET_MAX];
      NetAddress f;
      bool truncated = false;
      const int n = socket->ReceiveFrom(b, sizeof b, &f, &truncated);
      if (n < 0) continue;
      if (from) *from = f;
      return std::vector<uint8_t>(b, b + n);
    }
    return {};
  }
  // A packet already waiting at the socket, without waiting for one; empty when there is none.
  std::vector<uint8_t> receiveWaiting() {
    if (socket->WaitReadable(0) != NET_WAIT_READY) return {};
    uint8_t b[NET_PACKET_MAX];
    NetAddress f;
    bool truncated = false;
    const int n = socket->ReceiveFrom(b, sizeof b, &f, &truncated);
    return n < 0 ? std::vector<uint8_t>() : std::vector<uint8_t>(b, b + n);
  }
  void echoNewGame() {
    for (int i = 0; i < 50; ++i) {
      NetAddress from;
      std::vector<uint8_t> d = receive(100, &from);
      if (d.size() == NEW_GAME_SIZE && d[0] == PACKET_NEW_GAME) {
        d[1] = static_cast<uint8_t>(player);
        socket->SendTo(d.data(), static_cast<int>(d.size()), from);
        return;
      }
    }
    ADD_FAILURE() << "no NEW_GAME reached player " << player;
  }
  // A packet of the turn whose message is an ACTION_NOTHING with this cycle byte.
  void sendFrame(uint32_t turn, uint8_t votes, const NetAddress& to, uint32_t cycle = 0) {
    uint8_t b[FRAME_HEADER_SIZE + ACTION_NOTHING_SIZE];
    writeFrameHeader(b, turn, 0, votes);
    buildNothingAction(b + FRAME_HEADER_SIZE, cycle, 5);
    socket->SendTo(b, sizeof b, to);
  }
};
}  // namespace

TEST_F(NetSession, RefusesToStartWithoutTheLocalAddressOrWithTooManyPlayers) {
  net_port_base = 25200;
  const uint32_t two[2] = {LOCAL1, LOCAL2};
  EXPECT_FALSE(startNetworkSession(two, 2, -1));
  EXPECT_FALSE(startNetworkSession(two, 2, 2));
  const uint32_t five[5] = {LOCAL1, LOCAL2, LOCAL3, LOCAL1 + 3, LOCAL1 + 4};
  EXPECT_FALSE(startNetworkSession(five, 5, 0));
  // An entry without an address leaves its slot free: the players' numbers would have a gap.
  const uint32_t gap[3] = {LOCAL1, 0, LOCAL3};
  EXPECT_FALSE(startNetworkSession(gap, 3, 0));
  // The last entry without an address: the game would run with one player fewer than were listed.
  const uint32_t lastFree[3] = {LOCAL1, LOCAL2, 0};
  EXPECT_FALSE(startNetworkSession(lastFree, 3, 0));
  EXPECT_FALSE(startNetworkSession(lastFree, 3, 1));
  EXPECT_FALSE(gNetSocket);
}

// One player alone: every turn goes through the socket to itself. Two orders given at once go out in
// two turns, in order; a turn without an order carries ACTION_NOTHING with the proposal; the empty
// seats read ACTION_NONE. Record mode writes one 800-byte record per turn, and replay hands the same
// records back and then nothing.
TEST_F(NetSession, OnePlayerGameQueuesOrdersRecordsAndReplays) {
  const TempDir dir;
  net_port_base = 25210;
  const uint32_t one[1] = {LOCAL1};
  ASSERT_TRUE(startNetworkSession(one, 1, 0));
  createNetLogic();
  const std::string file = dir.path() + "/traffic.bin";
  ASSERT_TRUE(openTrafficFile(2, file));
  uint8_t a[ACTION_CHAT_SIZE], b[ACTION_CHAT_SIZE];
  const int na = buildChatAction(a, "first");
  const int nb = buildChatAction(b, "second");
  ASSERT_TRUE(gTransport->Send(a, na));
  ASSERT_TRUE(gTransport->Send(b, nb));
  std::vector<uint8_t> tooLong(NET_PENDING_SIZE + 1, ACTION_CHAT);
  EXPECT_FALSE(gTransport->Send(tooLong.data(), static_cast<int>(tooLong.size())));
  startFrameThread();
  std::vector<Turn> turns(8);
  for (Turn& t : turns) ASSERT_TRUE(nextTurn(&t));
  EXPECT_EQ(turns[0].cell[0], std::vector<uint8_t>(a, a + na));
  EXPECT_EQ(turns[1].cell[0], std::vector<uint8_t>(b, b + nb));
  for (size_t i = 2; i < turns.size(); ++i) {
    ASSERT_EQ(turns[i].cell[0].size(), static_cast<size_t>(ACTION_NOTHING_SIZE));
    EXPECT_EQ(turns[i].cell[0][0], ACTION_NOTHING);
    EXPECT_EQ(turns[i].cell[0][8], 5);
  }
  for (const Turn& t : turns)
    for (int p = 1; p < 4; ++p) EXPECT_EQ(t.cell[p][0], ACTION_NONE);
  stopFrameThread();
  EXPECT_EQ(std::filesystem::file_size(file), 8u * TRAFFIC_RECORD_SIZE);

  closeNetSocket();
  ASSERT_TRUE(openTrafficFile(1, file));
  createNetLogic();
  for (const Turn& t : turns) {
    Turn r;
    ASSERT_TRUE(nextTurn(&r));
    for (int p = 0; p < 4; ++p) {
      ASSERT_EQ(r.cell[p].size(), static_cast<size_t>(TRAFFIC_FIELD_SIZE));
      EXPECT_TRUE(std::equal(t.cell[p].begin(), t.cell[p].end(), r.cell[p].begin()));
    }
  }
  ActionView m[4];
  EXPECT_FALSE(gTransport->Receive(m));
  EXPECT_TRUE(trafficReplayEnded());
  closeTrafficFile();
  gTrafficMode = 0;
}

#ifndef KV_NET_DOUBLES
// A frame packet whose seed differs from this machine's, both being known, ends the game; a seed of 0 on
// either side is not compared.
TEST(NetExchange, AKnownSeedThatDiffersFromThePeersIsFatal) {
  const struct {
    int32_t own, received;
    const char* fatal;
  } cases[] = {{7, 9, "Seed inconsistency (my seed = 7 received seed 9 from player 1\n"},
               {7, 7, ""},
               {7, 0, ""},
               {0, 9, ""}};
  const int savedCount = gNetPlayerCount, savedOur = gOurPlayer;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.own) + " / " + std::to_string(c.received));
    resetNetTables();
    for (int p = 0; p < 2; ++p) setPlayerAddress(p, 0x7F000001u + static_cast<uint32_t>(p), 40000 + p);
    gNetPlayerCount = 2;
    gOurPlayer = 0;
    resetExchange();
    FatalCapture fatal;
    gNetSeed = c.own;
    uint8_t b[FRAME_HEADER_SIZE + ACTION_NOTHING_SIZE];
    writeFrameHeader(b, 0, c.received, 0);
    buildNothingAction(b + FRAME_HEADER_SIZE, 0, 5);
    exchangeDatagramForTests(b, sizeof b, NetAddress{0x7F000002u, 40001});
    EXPECT_EQ(fatal.fatalMessage(), c.fatal);
    EXPECT_EQ(fatal.exitCount(), c.fatal[0] ? 1 : 0);
    gNetSeed = 0;
  }
  resetExchange();
  resetNetTables();
  gNetPlayerCount = savedCount;
  gOurPlayer = savedOur;
}

// An order too long for the turn's packet is the fatal error "Network buffer overflow"; when that call
// comes back (an exit is already under way, or a test's exit), nothing was queued, so the turn's packet
// stays as it was and the next order still fits.
TEST(NetExchange, AnOverlongOrderIsFatalAndQueuesNothing) {
  resetExchange();
  FatalCapture fatal;
  std::vector<uint8_t> big(FRAME_CELL_SIZE + 1, 0x5A);
  EXPECT_FALSE(queueOutgoing(big.data(), static_cast<int>(big.size())));
  EXPECT_EQ(fatal.fatalMessage(), "Network buffer overflow\n");
  const uint8_t order[4] = {1, 2, 3, 4};
  EXPECT_TRUE(queueOutgoing(order, 4));
  EXPECT_TRUE(queueOutgoing(big.data(), FRAME_CELL_SIZE - 4));  // the cell fills up exactly
  EXPECT_EQ(fatal.exitCount(), 1);
  resetExchange();
}
#endif

// The first turns' length is the setting, unless the setting would give turns without logic frames (0,
// as adjust.ini without the line gives) or frames without turns (below 0).
TEST(NetLogicTurnLength, TheSettingHoldsWhenAboveZero) {
  const int32_t saved = multiplayer_sync_every;
  const struct {
    int32_t setting, length;
  } cases[] = {{5, 5}, {10, 10}, {7, 7}, {0, 5}, {-3, 5}};
  for (const auto& c : cases) {
    multiplayer_sync_every = c.setting;
    gSyncEvery = 99;
    createNetLogic();
    EXPECT_EQ(gSyncEvery, c.length) << c.setting;
  }
  destroyTransport();
  multiplayer_sync_every = saved;
  gSyncEvery = 5;
}

#ifndef KV_NET_DOUBLES
// The network transport is a block of the game allocator: the counters see it come and go.
TEST_F(NetSession, TheTransportIsAGameAllocatorBlock) {
  destroyTransport();
  const int32_t before = memoryCurrent();
  createNetLogic();
  ASSERT_NE(dynamic_cast<NetLogic*>(gTransport), nullptr);
  EXPECT_GE(memoryCurrent() - before, static_cast<int32_t>(sizeof(NetLogic)));
  destroyTransport();
  EXPECT_EQ(memoryCurrent(), before);
}
#endif

// The turns of a finished game stay in the frame slots; the next game's transport hands none of them out.
TEST_F(NetSession, ANewGameHandsOutNoTurnOfTheGameBefore) {
  net_port_base = 25370;
  const uint32_t one[1] = {LOCAL1};
  ASSERT_TRUE(startNetworkSession(one, 1, 0));
  createNetLogic();
  ASSERT_TRUE(startFrameThread());
  for (int i = 0; i < 3; ++i) {
    Turn t;
    ASSERT_TRUE(nextTurn(&t));
  }
  endNetworkSession();
  ASSERT_TRUE(startNetworkSession(one, 1, 0));
  createNetLogic();
  ActionView m[4];
  EXPECT_FALSE(gTransport->Receive(m)) << "a turn of the last game";
}

// The -w and -r options of the command line reach every network start: one game's turns go to the file,
// and the next start with -r hands exactly those turns out, with no exchange run; a replay file that cannot
// be read leaves the game to be played live.
TEST_F(NetSession, EveryNetworkStartOpensTheCommandLinesTrafficFile) {
  const TempDir dir;
  net_port_base = 25380;
  const uint32_t one[1] = {LOCAL1};
  const std::string file = dir.path() + "/game.trf";
  gNetFileMode = 2;
  std::snprintf(gNetFileName, sizeof gNetFileName, "%s", file.c_str());
  ASSERT_TRUE(startNetworkSession(one, 1, 0));
  createNetLogic();
  uint8_t chat[ACTION_CHAT_SIZE];
  ASSERT_TRUE(gTransport->Send(chat, buildChatAction(chat, "recorded")));
  ASSERT_TRUE(startFrameThread());
  std::vector<Turn> turns(4);
  for (Turn& t : turns) ASSERT_TRUE(nextTurn(&t));
  endNetworkSession();
  EXPECT_EQ(std::filesystem::file_size(file), 4u * TRAFFIC_RECORD_SIZE);

  gNetFileMode = 1;
  ASSERT_TRUE(startNetworkSession(one, 1, 0));
  createNetLogic();
  for (const Turn& t : turns) {
    ActionView m[4];
    ASSERT_TRUE(gTransport->Receive(m));
    for (int p = 0; p < 4; ++p) EXPECT_TRUE(std::equal(t.cell[p].begin(), t.cell[p].end(), m[p].bytes)) << p;
  }
  ActionView m[4];
  EXPECT_FALSE(gTransport->Receive(m)) << "the recording has ended";
  endNetworkSession();

  std::snprintf(gNetFileName, sizeof gNetFileName, "%s", (dir.path() + "/missing.trf").c_str());
  ASSERT_TRUE(startNetworkSession(one, 1, 0));
  EXPECT_EQ(gTrafficMode, 0);
  createNetLogic();
  ASSERT_TRUE(startFrameThread());
  Turn live;
  EXPECT_TRUE(nextTurn(&live));
}

// The frame thread waiting for a handshake that never ends, and then waiting inside an exchange for a
// player that never sends: each stop returns within a second.
TEST_F(NetSession, StoppingTheWaitingFrameThreadTakesUnderASecond) {
  net_port_base = 25220;
  const uint32_t two[2] = {LOCAL1, LOCAL2};
  ASSERT_TRUE(startNetworkSession(two, 2, 0));
  createNetLogic();
  startFrameThread();
  sleepMs(300);
  uint32_t t0 = netRealTicks();
  stopFrameThread();
  EXPECT_LT(netRealTicks() - t0, 1000u);
  EXPECT_FALSE(frameThreadRunning());
  closeNetSocket();

  net_port_base = 25230;
  ASSERT_TRUE(startNetworkSession(two, 2, 0));
  FakePeer peer(1, LOCAL2);
  ASSERT_TRUE(peer.socket);
  peer.echoNewGame();
  createNetLogic();
  startFrameThread();
  // The machine's packet of turn 0 shows it is in the exchange.
  std::vector<uint8_t> d;
  for (int i = 0; i < 50 && (d.empty() || d[0] != PACKET_FRAME); ++i) d = peer.receive(200);
  ASSERT_FALSE(d.empty());
  sleepMs(300);
  t0 = netRealTicks();
  stopFrameThread();
  EXPECT_LT(netRealTicks() - t0, 1000u);
}

// An empty order goes out as such: its turn carries no message of the player's, which reads as
// ACTION_NONE; the turn after it carries ACTION_NOTHING. A negative length is refused.
TEST_F(NetSession, AnEmptyOrderGoesOutAndReadsAsNone) {
  net_port_base = 25490;
  const uint32_t one[1] = {LOCAL1};
  ASSERT_TRUE(startNetworkSession(one, 1, 0));
  createNetLogic();
  const uint8_t nothing[1] = {0x5A};
  EXPECT_FALSE(gTransport->Send(nothing, -1));
  ASSERT_TRUE(gTransport->Send(nothing, 0));
  ASSERT_TRUE(startFrameThread());
  Turn first, second;
  ASSERT_TRUE(nextTurn(&first));
  ASSERT_TRUE(nextTurn(&second));
  ASSERT_FALSE(first.cell[0].empty());
  EXPECT_EQ(first.cell[0][0], ACTION_NONE);
  ASSERT_FALSE(second.cell[0].empty());
  EXPECT_EQ(second.cell[0][0], ACTION_NOTHING);
}

// The end of the handshake marks the logic running, starts the turn count at 0 and clears the status text
// (the network start marks the logic running too, later, in the usual
// start); a handshake stopped by the game's end before it ended marks nothing.
TEST_F(NetSession, TheHandshakesEndMarksTheLogicRunning) {
  const bool saved = gLogicRunning;
  net_port_base = 25500;
  const uint32_t two[2] = {LOCAL1, LOCAL2};
  FakePeer host(0, LOCAL1);
  ASSERT_TRUE(host.socket);
  gLogicRunning = false;
  ASSERT_TRUE(startNetworkSession(two, 2, 1));
  gNetFrame = 7;  // the turn count is started again at the handshake's end, not only at the session's start
  NewGameMessage m;
  uint8_t b[NEW_GAME_SIZE];
  writeNewGame(b, m);
  host.socket->SendTo(b, NEW_GAME_SIZE, NetAddress{LOCAL2, 25501});
  ASSERT_TRUE(pollUntil(10000, [] { return handshakeState() != 1; }));
  EXPECT_EQ(handshakeState(), 0);
  EXPECT_TRUE(gLogicRunning);
  EXPECT_EQ(gNetFrame.load(), 0u);
  EXPECT_EQ(gNetStatusText.load(), nullptr);
  endNetworkSession();

  gLogicRunning = false;
  ASSERT_TRUE(startNetworkSession(two, 2, 1));
  EXPECT_EQ(handshakeState(), 1);
  endNetworkSession();
  EXPECT_FALSE(gLogicRunning) << "the stopped handshake marked the logic running";
  gLogicRunning = saved;
}

// Player 0 counts an echo by its type and player byte: a datagram of type 1 without a player byte is no
// echo (NEW_GAME goes to that player again), one with it is, however short.
TEST_F(NetSession, AnEchoIsCountedByItsTypeAndPlayerByte) {
  net_port_base = 25510;
  const uint32_t two[2] = {LOCAL1, LOCAL2};
  FakePeer peer(1, LOCAL2);
  ASSERT_TRUE(peer.socket);
  ASSERT_TRUE(startNetworkSession(two, 2, 0));
  const NetAddress machine{LOCAL1, 25510};
  auto nextNewGame = [&peer] {
    for (int i = 0; i < 50; ++i) {
      const std::vector<uint8_t> d = peer.receive(100);
      if (d.size() == NEW_GAME_SIZE && d[0] == PACKET_NEW_GAME) return true;
    }
    return false;
  };
  ASSERT_TRUE(nextNewGame());
  const uint8_t bare[1] = {PACKET_NEW_GAME};
  peer.socket->SendTo(bare, sizeof bare, machine);
  EXPECT_TRUE(nextNewGame()) << "the bare type was taken as an echo";
  EXPECT_EQ(handshakeState(), 1);
  EXPECT_STREQ(gNetStatusText.load(), "Waiting for all players to join");
  gNetFrame = 7;
  const uint8_t shortEcho[2] = {PACKET_NEW_GAME, 1};
  peer.socket->SendTo(shortEcho, sizeof shortEcho, machine);
  ASSERT_TRUE(pollUntil(10000, [] { return handshakeState() != 1; }));
  EXPECT_EQ(handshakeState(), 0);
  EXPECT_EQ(gNetFrame.load(), 0u) << "player 0's handshake starts the turn count at its end";
  EXPECT_EQ(gNetStatusText.load(), nullptr);
}

// Player 1 answers player 0's NEW_GAME with its own number; a NEW_GAME from any other port is not answered.
TEST_F(NetSession, HandshakeEchoesOnlyPlayerZero) {
  net_port_base = 25240;
  const uint32_t two[2] = {LOCAL1, LOCAL2};
  FakePeer host(0, LOCAL1);
  ASSERT_TRUE(host.socket);
  int error = 0;
  auto stranger = openDatagramSocket(&error);
  ASSERT_TRUE(stranger && stranger->Bind(LOCAL1, 25249));
  ASSERT_TRUE(startNetworkSession(two, 2, 1));
  NewGameMessage m;
  uint8_t b[NEW_GAME_SIZE];
  writeNewGame(b, m);
  const NetAddress machine{LOCAL2, 25241};
  stranger->SendTo(b, NEW_GAME_SIZE, machine);
  sleepMs(300);
  EXPECT_EQ(handshakeState(), 1);
  host.socket->SendTo(b, NEW_GAME_SIZE, machine);
  const std::vector<uint8_t> echo = host.receive(2000);
  ASSERT_EQ(echo.size(), static_cast<size_t>(NEW_GAME_SIZE));
  EXPECT_EQ(echo[0], PACKET_NEW_GAME);
  EXPECT_EQ(echo[1], 1);
  EXPECT_EQ(stranger->WaitReadable(100), NET_WAIT_TIMEOUT);
  pollUntil(10000, [] { return handshakeState() != 1; });
  EXPECT_EQ(handshakeState(), 0);
}

// Player 1 never answers: player 0 sends NEW_GAME at once and again after its 1st and 4th expired
// one-second wait, not sooner.
TEST_F(NetSession, NewGameGoesAgainAfterTheFirstAndFourthSecondOfWaiting) {
  net_port_base = 25320;
  const uint32_t two[2] = {LOCAL1, LOCAL2};
  FakePeer peer(1, LOCAL2);
  ASSERT_TRUE(peer.socket);
  ASSERT_TRUE(startNetworkSession(two, 2, 0));
  const uint32_t start = netRealTicks();
  std::vector<uint32_t> arrivals;
  // Until well before the next resend, after the 7th second.
  while (netRealTicks() - start < 6300) {
    const std::vector<uint8_t> d = peer.receive(100);
    if (d.size() == NEW_GAME_SIZE && d[0] == PACKET_NEW_GAME) arrivals.push_back(netRealTicks() - start);
  }
  ASSERT_EQ(arrivals.size(), 3u);
  EXPECT_LT(arrivals[0], 900u) << "the first goes at once";
  EXPECT_GE(arrivals[1] - arrivals[0], 800u);
  EXPECT_LE(arrivals[1] - arrivals[0], 2500u);
  EXPECT_GE(arrivals[2] - arrivals[0], 3600u);
  EXPECT_EQ(handshakeState(), 1);
}

// Player 1 has answered and its frame packets keep coming, a few times a second; player 2 missed the first
// NEW_GAME. The seconds of player 0's wait still run out, so player 2 gets NEW_GAME again.
TEST_F(NetSession, NewGameGoesAgainWhileAnotherPlayersPacketsKeepComing) {
  net_port_base = 25390;
  const uint32_t three[3] = {LOCAL1, LOCAL2, LOCAL3};
  FakePeer peer1(1, LOCAL2), peer2(2, LOCAL3);
  ASSERT_TRUE(peer1.socket && peer2.socket);
  ASSERT_TRUE(startNetworkSession(three, 3, 0));
  peer1.echoNewGame();
  std::vector<uint8_t> d;
  for (int i = 0; i < 100 && d.empty(); ++i) d = peer2.receive(100);
  ASSERT_EQ(d.size(), static_cast<size_t>(NEW_GAME_SIZE)) << "the first NEW_GAME, which player 2 misses";
  const NetAddress machine{LOCAL1, 25390};
  bool again = false;
  const uint32_t start = netRealTicks();
  while (!again && netRealTicks() - start < 5000) {
    peer1.sendFrame(0, 0, machine);
    NetAddress from;
    d = peer2.receive(300, &from);
    if (d.size() == NEW_GAME_SIZE && d[0] == PACKET_NEW_GAME) {
      again = true;
      d[1] = 2;
      peer2.socket->SendTo(d.data(), static_cast<int>(d.size()), from);
    }
  }
  EXPECT_TRUE(again);
  pollUntil(10000, [] { return handshakeState() != 1; });
  EXPECT_EQ(handshakeState(), 0);
}

// The machine holding player 1's address answers as player 0 too: player 0 pauses about three seconds,
// takes out of its socket what came meanwhile, and gives the handshake up.
TEST_F(NetSession, AnotherMachineHoldingPlayerZeroPausesTheHandshakeAndEmptiesTheSocket) {
  net_port_base = 25330;
  const uint32_t two[2] = {LOCAL1, LOCAL2};
  FakePeer peer(1, LOCAL2);
  ASSERT_TRUE(peer.socket);
  ASSERT_TRUE(startNetworkSession(two, 2, 0));
  // The own NEW_GAME through the loopback counts first; then the peer's echo claims number 0.
  sleepMs(300);
  NetAddress from;
  std::vector<uint8_t> d;
  for (int i = 0; i < 100 && (d.size() != NEW_GAME_SIZE || d[0] != PACKET_NEW_GAME); ++i) d = peer.receive(100, &from);
  ASSERT_EQ(d.size(), static_cast<size_t>(NEW_GAME_SIZE));
  d[1] = 0;
  const uint32_t echoed = netRealTicks();
  peer.socket->SendTo(d.data(), static_cast<int>(d.size()), from);
  sleepMs(300);
  for (uint32_t turn = 0; turn < 3; ++turn) peer.sendFrame(turn, 0, from);
  pollUntil(10000, [] { return handshakeState() != 1; });
  const uint32_t ended = netRealTicks() - echoed;
  EXPECT_EQ(handshakeState(), -1);
  EXPECT_GE(ended, 1900u) << "the pause";
  // Only a handshake that succeeds clears its text: the failed one's stays until the exchange shows its own.
  EXPECT_STREQ(gNetStatusText.load(), "Waiting for all players to join");
  ASSERT_TRUE(gNetSocket);
  EXPECT_EQ(gNetSocket->WaitReadable(0), NET_WAIT_TIMEOUT) << "what came during the pause was taken out";
}

// The pause after a second player 0 lasts until the wall clock's seconds have gained three, slept a
// second at a time: three whole seconds from whatever fraction of a second it starts at.
int64_t gPauseNowMs = 0;
std::time_t pauseSeconds() { return static_cast<std::time_t>(gPauseNowMs / 1000); }
void pauseSleep(int ms) { gPauseNowMs += ms; }

TEST(NetHandshakePause, LastsThreeWholeSecondsFromAnyFractionOfASecond) {
  // An ended session leaves its stop request set, which cuts the pause short.
  const bool stopped = stopRequested();
  clearStopRequest();
  setHandshakePauseClock(pauseSeconds, pauseSleep);
  for (const int64_t startMs : {5000, 5001, 5500, 5900, 5999}) {
    gPauseNowMs = startMs;
    logAndWait("Error: Another player (2) thinks they are player 1!\r\n");
    EXPECT_EQ(gPauseNowMs - startMs, 3000) << "from " << startMs << " ms";
  }
  setHandshakePauseClock(nullptr, nullptr);
  if (stopped) stopFrameThreadOnly();
}

// Three players; player 2 never sends. This machine (player 0) votes it out after the silence; the turn
// completes only once player 1's packet of the turn carries the same vote, and then every seat gets
// the dead notice for player 2 at that turn. Malformed and repeated datagrams on the way change nothing.
TEST_F(NetSession, SilentPlayerIsDroppedOnlyWhenTheOthersAgree) {
  net_port_base = 25250;
  net_drop_seconds = 1;
  const uint32_t three[3] = {LOCAL1, LOCAL2, LOCAL3};
  FakePeer peer1(1, LOCAL2), peer2(2, LOCAL3);
  ASSERT_TRUE(peer1.socket && peer2.socket);
  ASSERT_TRUE(startNetworkSession(three, 3, 0));
  peer1.echoNewGame();
  peer2.echoNewGame();
  createNetLogic();
  // Datagrams that the handshake thread took would be lost to the exchange.
  pollUntil(10000, [] { return handshakeState() != 1; });
  ASSERT_EQ(handshakeState(), 0);
  startFrameThread();
  const NetAddress machine{LOCAL1, 25250};
  // A datagram shorter than the header, one too long for a cell, and player 1's packet of the next turn
  // many times over.
  const uint8_t shortOne[5] = {0, 0, 0, 0, 0};
  peer1.socket->SendTo(shortOne, sizeof shortOne, machine);
  std::vector<uint8_t> huge(NET_PACKET_MAX, 0);
  peer1.socket->SendTo(huge.data(), static_cast<int>(huge.size()), machine);
  for (int i = 0; i < 30; ++i) peer1.sendFrame(1, 0, machine);
  peer1.sendFrame(0, 0, machine);
  // Wait for this machine's vote against player 2 (bit 2 of the vote byte).
  bool voted = false;
  const uint32_t end = netRealTicks() + 8000;
  while (!voted && static_cast<int32_t>(netRealTicks() - end) < 0) {
    const std::vector<uint8_t> d = peer1.receive(100);
    voted = d.size() >= FRAME_HEADER_SIZE && d[0] == PACKET_FRAME && (d[9] & 4) && loadBig32(d.data() + 1) == 0;
  }
  ASSERT_TRUE(voted);
  ActionView m[4];
  EXPECT_FALSE(gTransport->Receive(m)) << "dropped without player 1's vote";
  EXPECT_EQ(playerDroppedAtTurn(2), -1);
  peer1.sendFrame(0, 4, machine);
  Turn t;
  ASSERT_TRUE(nextTurn(&t));
  // The dead notice says the player was put out for its silence, not that it left.
  EXPECT_EQ(t.cell[2], (std::vector<uint8_t>{ACTION_PLAYER_DEAD, PLAYER_DEAD_SILENT}));
  EXPECT_EQ(t.cell[1][0], ACTION_NOTHING);
  EXPECT_EQ(playerDroppedAtTurn(2), 0);
  // The next turn needs player 1 only: its early packet was kept once and counts now.
  Turn t1;
  ASSERT_TRUE(nextTurn(&t1));
  EXPECT_EQ(t1.cell[1][0], ACTION_NOTHING);
  EXPECT_EQ(t1.cell[2][0], ACTION_NONE);
}

// Four players; players 2 and 3 never send. An expired wait votes out one player only, the highest
// number first: the vote against player 2 waits for the next expired wait.
TEST_F(NetSession, AnExpiredWaitVotesOutOnePlayerAtATime) {
  net_port_base = 25440;
  net_drop_seconds = 1;
  constexpr uint32_t LOCAL4 = 0x7F000004u;
  const uint32_t four[4] = {LOCAL1, LOCAL2, LOCAL3, LOCAL4};
  FakePeer peer1(1, LOCAL2), peer2(2, LOCAL3), peer3(3, LOCAL4);
  ASSERT_TRUE(peer1.socket && peer2.socket && peer3.socket);
  ASSERT_TRUE(startNetworkSession(four, 4, 0));
  peer1.echoNewGame();
  peer2.echoNewGame();
  peer3.echoNewGame();
  createNetLogic();
  pollUntil(10000, [] { return handshakeState() != 1; });
  ASSERT_EQ(handshakeState(), 0);
  startFrameThread();
  const NetAddress machine{LOCAL1, 25340};
  peer1.sendFrame(0, 0, machine);
  // The vote bytes of this machine's packets of turn 0 to player 1, in order, until both are voted.
  std::vector<uint8_t> votes;
  const uint32_t end = netRealTicks() + 10000;
  while ((votes.empty() || votes.back() != 12) && static_cast<int32_t>(netRealTicks() - end) < 0) {
    const std::vector<uint8_t> d = peer1.receive(100);
    if (d.size() >= FRAME_HEADER_SIZE && d[0] == PACKET_FRAME && loadBig32(d.data() + 1) == 0 && (d[9] & 15))
      votes.push_back(static_cast<uint8_t>(d[9] & 15));
  }
  ASSERT_FALSE(votes.empty());
  EXPECT_EQ(votes.front(), 8) << "player 3 alone at the first vote";
  EXPECT_EQ(votes.back(), 12) << "player 2 at a later wait";
}

// This machine as player 0 of three with two FakePeers, the handshake done and the frame thread running.
::testing::AssertionResult startAsFirstOfThree(FakePeer& peer1, FakePeer& peer2) {
  const uint32_t three[3] = {LOCAL1, LOCAL2, LOCAL3};
  if (!peer1.socket || !peer2.socket) return ::testing::AssertionFailure() << "a peer has no socket";
  if (!startNetworkSession(three, 3, 0)) return ::testing::AssertionFailure() << "the session did not start";
  peer1.echoNewGame();
  peer2.echoNewGame();
  createNetLogic();
  pollUntil(10000, [] { return handshakeState() != 1; });
  if (handshakeState() != 0) return ::testing::AssertionFailure() << "handshake state " << handshakeState();
  startFrameThread();
  return ::testing::AssertionSuccess();
}

// Three players. Player 1's packet of turn 0 is stored and its packet of turn 1 comes before turn 0 is
// complete: it is kept for turn 1, and the same turn sent again later does not replace it.
TEST_F(NetSession, AnEarlyPacketFromAPlayerWhosePacketIsStoredIsKept) {
  net_port_base = 25265;
  FakePeer peer1(1, LOCAL2), peer2(2, LOCAL3);
  ASSERT_TRUE(startAsFirstOfThree(peer1, peer2));
  const NetAddress machine{LOCAL1, 25265};
  // The cycle byte of an ACTION_NOTHING cell, -1 for any other cell.
  auto cycle = [](const std::vector<uint8_t>& cell) {
    return cell.size() == static_cast<size_t>(ACTION_NOTHING_SIZE) && cell[0] == ACTION_NOTHING ? cell[4] : -1;
  };
  peer1.sendFrame(0, 0, machine, 1);
  peer1.sendFrame(1, 0, machine, 7);  // early, while its packet of turn 0 is stored
  peer2.sendFrame(0, 0, machine, 2);
  Turn t0;
  ASSERT_TRUE(nextTurn(&t0));
  EXPECT_EQ(cycle(t0.cell[1]), 1);
  EXPECT_EQ(cycle(t0.cell[2]), 2);
  peer2.sendFrame(1, 0, machine, 4);
  peer1.sendFrame(1, 0, machine, 9);
  Turn t1;
  ASSERT_TRUE(nextTurn(&t1));
  EXPECT_EQ(cycle(t1.cell[1]), 7) << "the early packet, sent once";
  EXPECT_EQ(cycle(t1.cell[2]), 4);
}

// Three players. Once player 1's packet of turn 1 is stored, a late copy of its packet of turn 0 gets no
// answer: it has left turn 0, so this machine's packet of that turn is not sent to it again.
TEST_F(NetSession, ALateOldPacketFromAPlayerWhosePacketIsStoredIsNotAnswered) {
  net_port_base = 25285;
  FakePeer peer1(1, LOCAL2), peer2(2, LOCAL3);
  ASSERT_TRUE(startAsFirstOfThree(peer1, peer2));
  const NetAddress machine{LOCAL1, 25285};
  peer1.sendFrame(0, 0, machine, 1);
  peer2.sendFrame(0, 0, machine, 2);
  Turn t0;
  ASSERT_TRUE(nextTurn(&t0));
  peer1.sendFrame(1, 0, machine, 3);
  // The turn-1 packet is stored once the machine has read it; what it sent meanwhile is drained, so
  // that a packet of turn 0 that comes later is an answer to the late packets below.
  while (!peer1.receive(300).empty()) {
  }
  while (!peer2.receive(300).empty()) {
  }
  auto isOld = [](const std::vector<uint8_t>& d) {
    FramePacketView f;
    return !d.empty() && readFramePacket(d.data(), static_cast<int>(d.size()), &f) && f.turn == 0;
  };
  // Both late packets reach the machine's one socket and are handled in the order they came: once
  // player 2's has been answered, player 1's has been handled too, and any answer to it is waiting.
  peer1.sendFrame(0, 0, machine, 1);
  // Player 2 has not sent turn 1: its late packet of turn 0 is still answered with ours.
  peer2.sendFrame(0, 0, machine, 2);
  bool answered = false;
  for (int i = 0; i < 100 && !answered; ++i) answered = isOld(peer2.receive(100));
  ASSERT_TRUE(answered);
  int old = 0;
  for (std::vector<uint8_t> d = peer1.receiveWaiting(); !d.empty(); d = peer1.receiveWaiting()) old += isOld(d);
  EXPECT_EQ(old, 0);
}

// The thread-sanitizer build runs the network code on doubles that keep no log.
#ifndef KV_NET_DOUBLES
}  // namespace lockstep_test
#include "core/modes.h"
#include "robots/robot.h"
#include "tests/logic/world_fixture.h"
namespace lockstep_test {
namespace {
size_t countOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// This machine as player 0 of two, its logs in a directory of the test's own, and player 1 a FakePeer
// that has answered the handshake; the frame thread runs.
class LoggedTwoPlayerSession : public NetSession {
 protected:
  void Start(int port) {
    closeDebugLogsForTests();
    openDebugLogsIn(dir.path());
    net_port_base = port;
    const uint32_t two[2] = {LOCAL1, LOCAL2};
    ASSERT_TRUE(startNetworkSession(two, 2, 0));
    fake = std::make_unique<FakePeer>(1, LOCAL2);
    ASSERT_TRUE(fake->socket);
    fake->echoNewGame();
    createNetLogic();
    // Datagrams that the handshake thread took would be lost to the exchange.
    pollUntil(10000, [] { return handshakeState() != 1; });
    ASSERT_EQ(handshakeState(), 0);
    startFrameThread();
  }
  void TearDown() override {
    NetSession::TearDown();
    closeDebugLogsForTests();
  }
  const TempDir dir;
  std::unique_ptr<FakePeer> fake;
};

// The next turn, while the peer sends its packet of `turn` again every 200 ms: a flood that filled the
// socket's buffer may have cost its first copy.
bool nextTurnWhileSending(FakePeer* peer, uint32_t turn, const NetAddress& machine, Turn* t) {
  for (int i = 0; i < 200; ++i) {
    if (i % 4 == 0) peer->sendFrame(turn, 0, machine);
    if (takeTurn(t)) return true;
    waitForNextTurn(50);
  }
  return false;
}

// A lobby table of two ready players at 127.0.0.1 and 127.0.0.2 with these names.
LobbySnapshot twoPlayerLobby(const char* first, const char* second) {
  LobbySnapshot lobby;
  for (LobbyEntry& e : lobby.players) e.ready = LOBBY_READY_EMPTY;
  const char* names[2] = {first, second};
  for (int i = 0; i < 2; ++i) {
    std::snprintf(lobby.players[i].name, sizeof lobby.players[i].name, "%s", names[i]);
    lobby.players[i].ready = 1;
    lobby.players[i].ip = i == 0 ? LOCAL1 : LOCAL2;
  }
  lobby.playerCount = 2;
  return lobby;
}

// A machine that forges a player's packets floods this one with packets for a turn far ahead, broken
// frame packets and stale ones: the far turn is logged once, the rest at a bounded rate with a count.
TEST_F(LoggedTwoPlayerSession, AFloodOfStrayPacketsFromAPeerIsLoggedOnceOrCounted) {
  Start(25290);
  if (HasFatalFailure()) return;
  FakePeer& peer = *fake;
  std::vector<uint8_t> d;
  for (int i = 0; i < 50 && (d.empty() || d[0] != PACKET_FRAME); ++i) d = peer.receive(200);
  ASSERT_FALSE(d.empty());
  const NetAddress machine{LOCAL1, 25290};
  const uint8_t broken[3] = {PACKET_FRAME, 1, 2};
  for (int i = 0; i < 3000; ++i) {
    peer.sendFrame(1000u + static_cast<uint32_t>(i), 0, machine);
    peer.socket->SendTo(broken, sizeof broken, machine);
    // A receive buffer that overflows loses datagrams, not lines: pace the flood a little.
    if (i % 200 == 199) sleepMs(20);
  }
  // The peer's packet of turn 0 comes after the flood: once the turn is complete, the flood was read.
  Turn t;
  ASSERT_TRUE(nextTurnWhileSending(&peer, 0, machine, &t));
  endNetworkSession();
  closeDebugLogsForTests();
  const std::string log = readWholeFile(dir.path() + "/DEBUG.LOG");
  EXPECT_EQ(countOf(log, "far ahead"), 1u) << log.substr(0, 3000);
  EXPECT_LE(countOf(log, "Frame packet of 3 bytes from player 1 refused"), 16u);
  EXPECT_GE(countOf(log, "Frame packet of 3 bytes from player 1 refused"), 1u);
  EXPECT_NE(log.find("more lines on stray packets not logged"), std::string::npos);
  EXPECT_LT(log.size(), 16384u) << "6000 stray packets";
}

// A peer that sends its last turn again, the next turn early and turns long past, thousands of times:
// DEBUG2.LOG, where those lines go, takes a bounded number of them and says how many more it left out.
TEST_F(LoggedTwoPlayerSession, StrayPacketsGrowTheSecondLogByABoundedAmount) {
  Start(25310);
  if (HasFatalFailure()) return;
  FakePeer& peer = *fake;
  const NetAddress machine{LOCAL1, 25310};
  // Three turns played, each answered by the peer's packet: this machine waits for turn 3.
  for (uint32_t turn = 0; turn < 3; ++turn) {
    peer.sendFrame(turn, 0, machine);
    Turn t;
    ASSERT_TRUE(nextTurn(&t)) << "turn " << turn;
  }
  sleepMs(100);
  const size_t before = readWholeFile(dir.path() + "/DEBUG2.LOG").size();
  const uint32_t start = netRealTicks();
  for (int i = 0; i < 2000; ++i) {
    peer.sendFrame(2, 0, machine);  // the turn before
    peer.sendFrame(4, 0, machine);  // the turn after
    peer.sendFrame(static_cast<uint32_t>(i % 2), 0, machine);  // long past
    // A receive buffer that overflows loses datagrams, not lines: pace the flood a little.
    if (i % 100 == 99) sleepMs(20);
  }
  // The peer's packet of turn 3 comes after the flood: once the turn is complete, the flood was read.
  Turn t;
  ASSERT_TRUE(nextTurnWhileSending(&peer, 3, machine, &t));
  const uint32_t elapsed = netRealTicks() - start;
  endNetworkSession();
  closeDebugLogsForTests();
  const std::string log2 = readWholeFile(dir.path() + "/DEBUG2.LOG");
  const std::string added = log2.substr(before);
  // The quota's 10-second window may have begun before the flood (at an earlier stray line of the process,
  // another test's session included): a flood that crosses its end takes two windows' lines however short.
  const size_t windows = elapsed / 10000 + 2;
  const size_t old = countOf(added, "Transmitting packet for old frame (2)");
  const size_t next = countOf(added, "Received packet for next frame! (4, current = 3)");
  const size_t past = countOf(added, "Received packet for really old frame!");
  EXPECT_GE(old, 1u) << added.substr(0, 3000);
  EXPECT_GE(next, 1u) << added.substr(0, 3000);
  EXPECT_GE(past, 1u) << added.substr(0, 3000);
  EXPECT_LE(old + next + past, 16 * windows) << "6000 stray packets";
  EXPECT_NE(added.find("more lines on stray packets not logged"), std::string::npos) << added.substr(0, 3000);
  EXPECT_LT(added.size(), 4096 * windows) << added.substr(0, 3000);
  // The main log says it too.
  EXPECT_NE(readWholeFile(dir.path() + "/DEBUG.LOG").find("more lines on stray packets not logged"), std::string::npos);
}

// A network game of two: this machine is player 0, a stand-in plays player 1; the robots are the logic
// test world's.
class NetOrders : public logictest::WorldTest {
 protected:
  void TearDown() override {
    endNetworkSession();
    destroyTransport();
    gNetworkGame = 0;
    net_port_base = NET_DEFAULT_PORT_BASE;
    WorldTest::TearDown();
  }
  // The robots of player 0 that a move to row y names by their numbers now, in list order.
  static std::vector<Robot*> movedTo(const std::vector<uint8_t>& m, int y) {
    std::vector<Robot*> named;
    if (m.size() < static_cast<size_t>(ACTION_MOVE_SIZE) || m[0] != ACTION_MOVE || m[4] != y) return named;
    for (Robot* r = gRobots; r; r = r->next)
      if (r->owner == 0 && r->number >= 0 && r->number < 128 && ((m[6 + r->number / 8] >> (r->number % 8)) & 1))
        named.push_back(r);
    return named;
  }
};

// Two quick orders: the second waits for a later turn, and a robot deployed meanwhile joins the head of
// the list and shifts the others' numbers. Each order still commands the robot it was given to, in the
// turn it is carried out, on every machine.
TEST_F(NetOrders, QuickOrdersCommandTheirOwnRobotsWhenARobotIsDeployedBetween) {
  gdata.side = 0;
  Robot* a = robotAt(0, 5, 5);
  Robot* b = robotAt(0, 8, 5);
  numberRobots();
  ASSERT_EQ(b->number, 0);
  ASSERT_EQ(a->number, 1);
  net_port_base = 25470;
  const uint32_t two[2] = {LOCAL1, LOCAL2};
  ASSERT_TRUE(startNetworkSession(two, 2, 0));
  FakePeer peer(1, LOCAL2);
  ASSERT_TRUE(peer.socket);
  peer.echoNewGame();
  createNetLogic();
  gNetworkGame = 1;
  pollUntil(10000, [] { return handshakeState() != 1; });
  ASSERT_EQ(handshakeState(), 0);
  const struct {
    Robot* robot;
    int row;
  } orders[] = {{a, 20}, {b, 21}};
  for (const auto& o : orders) {
    uint8_t mask[ACTION_MASK_BYTES] = {};
    setMaskBit(mask, o.robot->number);
    uint8_t m[ACTION_MOVE_SIZE];
    ASSERT_TRUE(gTransport->Send(m, buildMoveAction(m, ACTION_MOVE, 5, o.row, mask)));
  }
  startFrameThread();
  const NetAddress machine{LOCAL1, static_cast<uint16_t>(net_port_base)};
  std::vector<Robot*> named[2];
  int carried[2] = {0, 0};
  for (uint32_t turn = 0; turn < 10; ++turn) {
    // The stand-in sends its packet of the turn again until the turn is complete, as a player whose
    // packet went astray is asked to.
    Turn t;
    bool complete = false;
    for (int tries = 0; tries < 40 && !complete; ++tries) {
      peer.sendFrame(turn, 0, machine);
      ActionView m[4];
      complete = gTransport->Receive(m);
      if (complete)
        for (int p = 0; p < 4; ++p) t.cell[p].assign(m[p].bytes, m[p].bytes + m[p].length);
      else
        waitForNextTurn(50);
    }
    ASSERT_TRUE(complete) << "turn " << turn;
    for (int k = 0; k < 2; ++k) {
      const std::vector<Robot*> r = movedTo(t.cell[0], orders[k].row);
      if (r.empty() && !(t.cell[0][0] == ACTION_MOVE && t.cell[0][4] == orders[k].row)) continue;
      named[k] = r;
      ++carried[k];
    }
    // The turn renumbers the list, as the logic's turn does; a robot comes out of the base after the first.
    if (turn == 0) robotAt(0, 12, 5);
    numberRobots();
  }
  stopFrameThread();
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(carried[k], 1);
    EXPECT_EQ(named[k], std::vector<Robot*>{orders[k].robot});
  }
}

// What the adjustment console shows, oldest line first.
std::string consoleText() {
  const auto lock = lockConsole();
  std::string text;
  for (int i = 0; i <= gConsoleLine; ++i)
    if (gConsoleLog[i][0]) text += std::string(gConsoleLog[i]) + "\n";
  return text;
}

// Whether the text holds the pieces in this order.
bool inOrder(const std::string& text, const std::vector<std::string>& pieces) {
  size_t at = 0;
  for (const std::string& p : pieces) {
    at = text.find(p, at);
    if (at == std::string::npos) return false;
    at += p.size();
  }
  return true;
}

// An exchange writes each of its steps to DEBUG2.LOG; the adjustment console hears how long each turn's
// exchange took and, while a player is silent, of each expired wait.
TEST_F(LoggedTwoPlayerSession, AnExchangeLogsItsStepsAndTheConsoleHearsOfWaits) {
  resetConsole();
  Start(25340);
  if (HasFatalFailure()) return;
  const NetAddress machine{LOCAL1, 25340};
  fake->sendFrame(0, 0, machine);
  Turn t;
  ASSERT_TRUE(nextTurn(&t));
  EXPECT_NE(consoleText().find("adding ping value "), std::string::npos) << consoleText();
  // Player 1 stays silent in turn 1: the wait expires (0.95 s) and the console hears of it.
  std::string console;
  EXPECT_TRUE(pollUntil(10000, [&] {
    console = consoleText();
    return console.find("Timed out waiting for frame 1") != std::string::npos;
  })) << console;
  endNetworkSession();
  closeDebugLogsForTests();
  EXPECT_NE(console.find("frame_time = "), std::string::npos) << console;
  const std::string log2 = readWholeFile(dir.path() + "/DEBUG2.LOG");
  // The expired wait is the console's news only; the exchange's own log gets no line of it.
  EXPECT_EQ(log2.find("Timed out"), std::string::npos) << log2.substr(0, 3000);
  EXPECT_TRUE(inOrder(log2, {": Synchorizing frame 0\n", ": Sending my packet to everyone else.\n", ": Player 0:", ": Sent.\n",
                             ": Player 1:", ": Sent.\n", ": Waiting for acknowledgements\n", ": Waiting for the data\n",
                             ": Data is available\n", ": Packet for current frame\n", ": Synchorizing frame 1\n"}))
      << log2.substr(0, 3000);
  const std::string log = readWholeFile(dir.path() + "/DEBUG.LOG");
  EXPECT_TRUE(inOrder(log, {"initial gNetFD = ", "Binding our address (25340). I am player 0\n", "Sending new game packet\n",
                            "Waiting for ACKs\n", "Got PACKET!\n", "Starting sync...\n"}))
      << log.substr(0, 3000);
  // The end of the session adds no traffic figures of its own.
  EXPECT_EQ(log.find("Network: sent"), std::string::npos) << log.substr(0, 3000);
}

// This machine is player 1: it waits for player 0's NEW_GAME a second at a time, saying so, and echoes it.
TEST_F(LoggedTwoPlayerSession, TheWaitingPlayerLogsEachWaitAndItsPacket) {
  closeDebugLogsForTests();
  openDebugLogsIn(dir.path());
  net_port_base = 25350;
  const uint32_t two[2] = {LOCAL2, LOCAL1};
  FakePeer host(0, LOCAL2);
  ASSERT_TRUE(host.socket);
  ASSERT_TRUE(startNetworkSession(two, 2, 1));
  // Two one-second waits have begun before player 0's NEW_GAME comes.
  ASSERT_TRUE(pollUntil(10000, [&] { return countOf(readWholeFile(dir.path() + "/DEBUG.LOG"), "ANG select\n") >= 2; }));
  NewGameMessage m;
  uint8_t b[NEW_GAME_SIZE];
  writeNewGame(b, m);
  host.socket->SendTo(b, NEW_GAME_SIZE, NetAddress{LOCAL1, 25351});
  const std::vector<uint8_t> echo = host.receive(2000);
  ASSERT_EQ(echo.size(), static_cast<size_t>(NEW_GAME_SIZE));
  EXPECT_EQ(echo[1], 1);
  pollUntil(10000, [] { return handshakeState() != 1; });
  EXPECT_EQ(handshakeState(), 0);
  endNetworkSession();
  closeDebugLogsForTests();
  const std::string log = readWholeFile(dir.path() + "/DEBUG.LOG");
  EXPECT_TRUE(inOrder(log, {"Awaiting Player 1 (server)\n", "ANG select\n", "ANG select\n", "ANG got packet\n",
                            "Resending ANG message\n"}))
      << log.substr(0, 3000);
  EXPECT_LE(countOf(log, "ANG select\n"), 4u) << "a line for each one-second wait";
}

// The lobby's start: the tables are reset and filled from the lobby's addresses, the console hears the
// player number, and only then does the network start.
TEST_F(LoggedTwoPlayerSession, TheLobbysStartTakesItsStepsInOrder) {
  resetConsole();
  closeDebugLogsForTests();
  openDebugLogsIn(dir.path());
  net_port_base = 25375;
  setLobbySnapshotForTests(twoPlayerLobby("alpha", "bravo"));
  gLocalIp = LOCAL2;
  int32_t our = -1, count = 0;
  const bool started = startLobbyNetworkSession(&our, &count);
  const std::string console = consoleText();
  endNetworkSession();
  closeDebugLogsForTests();
  gLocalIp = 0;
  setLobbySnapshotForTests(LobbySnapshot{});
  EXPECT_TRUE(started);
  EXPECT_EQ(our, 1);
  EXPECT_NE(console.find("gOurPlayer = 1"), std::string::npos) << console;
  const std::string log = readWholeFile(dir.path() + "/DEBUG.LOG");
  EXPECT_TRUE(inOrder(log, {"Initializing network data (zeroing some variables)\n", "Loading player data\n",
                            "Starting network\n", "initial gNetFD = ", "gOurPlayer = 1\n"}))
      << log.substr(0, 3000);
  EXPECT_EQ(countOf(log, "gOurPlayer = "), 1u) << "written once, by the socket's opening";
  // Taking the addresses over and measuring the pings write nothing.
  const size_t players = log.find("Loading player data\n"), network = log.find("Starting network\n");
  ASSERT_LT(players, network);
  EXPECT_EQ(log.substr(players, network - players), "Loading player data\n");
}

// A lobby's start that cannot be played on this machine is refused with the player's reason, which the
// menu takes once: this machine's address listed for two players (two games on one machine without
// addresses of their own), or not listed at all. Nothing of the network is opened.
TEST_F(LoggedTwoPlayerSession, AStartThisMachineCannotTakeIsRefusedWithItsReason) {
  closeDebugLogsForTests();
  openDebugLogsIn(dir.path());
  net_port_base = 25385;
  takeNetworkStartRefusal();
  const struct {
    uint32_t first, second, self;
    const char* line;
    const char* reason;
  } cases[] = {
      {LOCAL2, LOCAL2, LOCAL2, "This machine's address 127.0.0.2 is listed for players 0 and 1: no network game\n",
       "Two players have this machine's address.\nEach game needs an address of its own."},
      {LOCAL1, LOCAL2, LOCAL3, "This machine's address is not among the lobby's players: no network game\n",
       "This machine's address is not among\nthe lobby's players."},
  };
  for (const auto& c : cases) {
    LobbySnapshot lobby = twoPlayerLobby("alpha", "bravo");
    lobby.players[0].ip = c.first;
    lobby.players[1].ip = c.second;
    setLobbySnapshotForTests(lobby);
    gLocalIp = c.self;
    int32_t our = 5, count = 0;
    EXPECT_FALSE(startLobbyNetworkSession(&our, &count)) << c.line;
    EXPECT_EQ(our, -1) << c.line;
    EXPECT_EQ(count, 2) << c.line;
    EXPECT_EQ(takeNetworkStartRefusal(), c.reason);
    EXPECT_EQ(takeNetworkStartRefusal(), "") << "taken once";
    EXPECT_FALSE(gNetSocket) << c.line;
    endNetworkSession();
  }
  closeDebugLogsForTests();
  gLocalIp = 0;
  setLobbySnapshotForTests(LobbySnapshot{});
  const std::string log = readWholeFile(dir.path() + "/DEBUG.LOG");
  for (const auto& c : cases) EXPECT_NE(log.find(c.line), std::string::npos) << log.substr(0, 3000);
  EXPECT_EQ(log.find("initial gNetFD"), std::string::npos) << log.substr(0, 3000);
}

// A lobby list whose last player has no address (a server's list is another machine's bytes) is refused:
// started, the game would count one player fewer, never send to that player nor wait for it, and read
// nothing but empty turns for it.
TEST_F(LoggedTwoPlayerSession, ALobbyWhoseLastPlayerHasNoAddressIsRefused) {
  closeDebugLogsForTests();
  openDebugLogsIn(dir.path());
  net_port_base = 25395;
  takeNetworkStartRefusal();
  LobbySnapshot lobby = twoPlayerLobby("alpha", "bravo");
  std::snprintf(lobby.players[2].name, sizeof lobby.players[2].name, "%s", "charlie");
  lobby.players[2].ready = 1;
  lobby.players[2].ip = 0;
  lobby.playerCount = 3;
  setLobbySnapshotForTests(lobby);
  gLocalIp = LOCAL1;
  int32_t our = 5, count = 0;
  EXPECT_FALSE(startLobbyNetworkSession(&our, &count));
  EXPECT_EQ(count, 3);
  EXPECT_NE(takeNetworkStartRefusal(), "");
  EXPECT_FALSE(gNetSocket);
  endNetworkSession();
  closeDebugLogsForTests();
  gLocalIp = 0;
  setLobbySnapshotForTests(LobbySnapshot{});
  const std::string log = readWholeFile(dir.path() + "/DEBUG.LOG");
  EXPECT_NE(log.find("The players' slots are not 0 to 2\n"), std::string::npos) << log.substr(0, 3000);
  EXPECT_EQ(log.find("initial gNetFD"), std::string::npos) << log.substr(0, 3000);
}

// A lobby game whose map this machine does not have goes back to the menu with the player's reason, and
// the log says that the network game did not start, as for every refused start.
TEST_F(LoggedTwoPlayerSession, AGameWithoutItsMapSaysSoInTheLog) {
  closeDebugLogsForTests();
  openDebugLogsIn(dir.path());
  takeNetworkStartRefusal();
  const int32_t host = gIsLobbyHost;
  char level[sizeof gMpLevelName];
  std::memcpy(level, gMpLevelName, sizeof level);
  const std::vector<MpMapEntry> maps = gMpMaps;
  gIsLobbyHost = 0;
  gMpMaps.clear();
  std::snprintf(gMpLevelName, sizeof gMpLevelName, "%s", "nowhere");
  EXPECT_EQ(StartNetworkGame(), GUI_MODE_MENU);
  EXPECT_EQ(takeNetworkStartRefusal(), "The map of this game is not on this machine.");
  closeDebugLogsForTests();
  gIsLobbyHost = host;
  std::memcpy(gMpLevelName, level, sizeof level);
  gMpMaps = maps;
  const std::string log = readWholeFile(dir.path() + "/DEBUG.LOG");
  EXPECT_NE(log.find("The network game did not start\n"), std::string::npos) << log.substr(0, 3000);
}

// While player 1 is silent, the overlay's text counts down under the name it has in the lobby.
TEST_F(LoggedTwoPlayerSession, TheCountdownNamesTheLobbysPlayers) {
  closeDebugLogsForTests();
  openDebugLogsIn(dir.path());
  net_port_base = 25360;
  setLobbySnapshotForTests(twoPlayerLobby("alpha", "bravo"));
  gLocalIp = LOCAL1;
  fake = std::make_unique<FakePeer>(1, LOCAL2);
  ASSERT_TRUE(fake->socket);
  int32_t our = -1, count = 0;
  ASSERT_TRUE(startLobbyNetworkSession(&our, &count));
  EXPECT_EQ(our, 0);
  fake->echoNewGame();
  createNetLogic();
  pollUntil(10000, [] { return handshakeState() != 1; });
  startFrameThread();
  const char* shown = nullptr;
  pollUntil(10000, [&] { return (shown = gNetStatusText.load()) && std::strchr(shown, '@'); });
  ASSERT_TRUE(shown);
  const std::string text = shown;
  gLocalIp = 0;
  setLobbySnapshotForTests(LobbySnapshot{});
  EXPECT_NE(text.find("bravo (60)@"), std::string::npos) << text;
  EXPECT_EQ(text.find("Player 2"), std::string::npos) << text;
}

// The game's names are the lobby's four records as they stand: an empty name stays empty (on the
// statistics screen too), and the slots past the players take the lobby's empty records.
TEST_F(LoggedTwoPlayerSession, ThePlayersNamesAreTheLobbysRecordsAsTheyStand) {
  closeDebugLogsForTests();
  openDebugLogsIn(dir.path());
  net_port_base = 25480;
  // The second player cleared the name field.
  setLobbySnapshotForTests(twoPlayerLobby("alpha", ""));
  gLocalIp = LOCAL2;
  int32_t our = -1, count = 0;
  const bool started = startLobbyNetworkSession(&our, &count);
  endNetworkSession();
  gLocalIp = 0;
  setLobbySnapshotForTests(LobbySnapshot{});
  ASSERT_TRUE(started);
  EXPECT_STREQ(sessionPlayerName(0), "alpha");
  EXPECT_STREQ(sessionPlayerName(1), "");
  EXPECT_STREQ(sessionPlayerName(2), "");
  EXPECT_STREQ(sessionPlayerName(3), "");
  const MultiplayerStats saved = gMultiplayerStats;
  noteMultiplayerStats();
  EXPECT_STREQ(gMultiplayerStats.players[0].name, "alpha");
  EXPECT_STREQ(gMultiplayerStats.players[1].name, "");
  gMultiplayerStats = saved;
}
}  // namespace
#endif

}  // namespace lockstep_test
