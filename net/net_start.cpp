// Network start-up: settings, the peer table and the lockstep socket, the NEW_GAME handshake thread,
// the start and end of a network game, the players' out flags and the debug log's TCP sink.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "battlefield/level_data.h"
#include "core/adjust.h"
#include "core/console.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/startup.h"
#include "logic/logic_loop.h"
#include "logic/logic_rand.h"
#include "logic/net_log.h"
#include "logic/world_hooks.h"
#include "net/lockstep.h"
#include "net/net.h"
#include "platform/files.h"
#include "platform/threads.h"

PeerEntry gPeers[NET_PEER_SLOTS];
int gNetPlayerCount = 0;
int gOurPlayer = -1;
int32_t gServerValue = 0;
std::unique_ptr<DatagramSocket> gNetSocket;

int32_t net_port_base = NET_DEFAULT_PORT_BASE, net_drop_seconds = 60, net_handshake_seconds = 60, net_resend_ms = 950;
uint16_t net_log_port = NET_LOG_PORT;
int32_t multiplayer_sync_every = 5, enable_net_log = 0;
char net_log_host[64] = "127.0.0.1";
static IntAdjustable adj_multiplayer_sync_every("multiplayer_sync_every", &multiplayer_sync_every);
static IntAdjustable adj_enable_net_log("enable_net_log", &enable_net_log);

namespace {
std::time_t systemWallSeconds() { return std::time(nullptr); }
void systemSleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
std::atomic<std::time_t (*)()> gPauseSeconds{systemWallSeconds};
std::atomic<void (*)(int)> gPauseSleep{systemSleepMs};
}  // namespace

void setHandshakePauseClock(std::time_t (*wallSeconds)(), void (*sleepMs)(int)) {
  gPauseSeconds = wallSeconds ? wallSeconds : systemWallSeconds;
  gPauseSleep = sleepMs ? sleepMs : systemSleepMs;
}

// Logs the text, then sleeps a second at a time until the wall clock's seconds have advanced by three:
// three whole seconds, from whatever fraction of a second it starts at. Each second is slept in 100 ms
// steps so that a stop is seen at once.
void logAndWait(const char* text) {
  debugLog("%s\n", text);
  const std::time_t start = gPauseSeconds.load()();
  do {
    for (int step = 0; step < 10 && !stopRequested(); ++step) gPauseSleep.load()(100);
  } while (!stopRequested() && gPauseSeconds.load()() - start < 3);
}

namespace {
PlatThread gHandshakeThread;
std::atomic<int> gHandshakeState{0};
// The logic's view of who is out: changed only by the dead notices that the turns carry.
int gLogicOut[NET_PEER_SLOTS] = {};
// How many players the start was given, entries without an address included: such an entry leaves its
// slot free, and a free last slot would otherwise go unnoticed among the slots in use.
int gListedPlayers = 0;
StreamConnection gNetLogConnection;
int gNetLogState = -1;  // -1 not connected, -2 given up, 0 connected

// The handshake waits a second at a time for the socket to become readable. A second is counted from
// its start, not begun again by each datagram that arrives: the frame packets of a player that has
// already started come every 0.95 s and would otherwise keep any second from running out, and player 0
// would never send NEW_GAME again to a player that missed it. Waited in short steps so that a stop is
// seen at once.
NetWait handshakeWait(uint32_t end, int* error = nullptr) {
  if (error) *error = 0;
  for (;;) {
    if (stopRequested()) return NET_WAIT_TIMEOUT;
    const int32_t left = static_cast<int32_t>(end - netRealTicks());
    if (left <= 0) return NET_WAIT_TIMEOUT;
    const NetWait w = gNetSocket->WaitReadable(left < 100 ? left : 100);
    if (w == NET_WAIT_TIMEOUT) continue;
    if (w == NET_WAIT_ERROR && error) *error = gNetSocket->lastError;
    return w;
  }
}

// Waits out the rest of a second whose wait failed.
void sleepUntil(uint32_t end) {
  while (!stopRequested() && static_cast<int32_t>(end - netRealTicks()) > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}


// Player 0's side: NEW_GAME to everyone, itself included, until each has echoed it or time runs out.
int sendNewGame() {
  gNetStatusText = "Waiting for all players to join";
  debugLog("Sending new game packet\n");
  NewGameMessage m;
  m.player = gOurPlayer;
  m.parameterB = gServerValue ? (static_cast<uint32_t>(gServerValue) | 0x8000u) : 0;
  m.seed = static_cast<uint32_t>(gNetSeed);
  uint8_t packet[NEW_GAME_SIZE];
  writeNewGame(packet, m);
  bool echoed[NET_PEER_SLOTS] = {};
  for (int p = 0; p < gNetPlayerCount; ++p)
    if (gNetSocket->SendTo(packet, NEW_GAME_SIZE, gPeers[p].address) != NEW_GAME_SIZE)
      reportNetError("Warning: sending of NEW_GAME packet failed", gNetSocket->lastError);
  debugLog("Waiting for ACKs\n");
  int remaining = gNetPlayerCount, waits = 0;
  const uint32_t deadline = netRealTicks() + static_cast<uint32_t>(net_handshake_seconds) * 1000u;
  uint32_t secondEnd = netRealTicks() + 1000u;
  uint8_t buffer[NET_PACKET_MAX];
  LogQuota strays;  // anyone may send to the game's port while it waits
  while (remaining > 0) {
    if (stopRequested()) return -1;
    if (static_cast<int32_t>(netRealTicks() - deadline) >= 0) {
      debugLog("NEW_GAME: %d players never answered within %d s\n", remaining, net_handshake_seconds);
      return -1;
    }
    const NetWait w = handshakeWait(secondEnd);
    if (w == NET_WAIT_READY) {
      NetAddress from;
      bool truncated = false;
      const int n = gNetSocket->ReceiveFrom(buffer, sizeof buffer, &from, &truncated);
      if (n < 0) {
        if (gNetSocket->lastError == EAGAIN || gNetSocket->lastError == EINTR) continue;
        reportNetError("Network error in Send_NewGame(): recvfrom()", gNetSocket->lastError);
        return -1;
      }
      if (strays.Allow(netRealTicks(), "lines on received packets")) debugLog("Got PACKET!\n");
      // An echo is counted by its type and player byte alone; a datagram without a player byte is none.
      if (truncated || n < 2 || buffer[0] != PACKET_NEW_GAME) continue;
      int p = gNetPlayerCount - 1;
      while (p >= 0 && (echoed[p] || !(gPeers[p].address == from))) --p;
      if (p < 0) continue;
      if (p == gOurPlayer || buffer[1] != gOurPlayer) {
        echoed[p] = true;
        --remaining;
        continue;
      }
      // Another machine holds player number 0 too.
      char text[96];
      std::snprintf(text, sizeof text, "Error: Another player (%d) thinks they are player 1!\r\n", p + 1);
      logAndWait(text);
      // The socket is emptied of what waits in it, without waiting for more.
      while (gNetSocket->WaitReadable(0) == NET_WAIT_READY)
        if (gNetSocket->ReceiveFrom(buffer, sizeof buffer, &from, &truncated) < 0) break;
      return -1;
    }
    // An expired or failed wait: after the 1st, 4th, 7th, ... the datagram goes again to those that have
    // not answered. A failed wait takes the rest of its second: a wait that keeps failing would otherwise
    // count seconds, and send NEW_GAME, as fast as the loop runs.
    if (w == NET_WAIT_ERROR) sleepUntil(secondEnd);
    secondEnd = netRealTicks() + 1000u;
    if (++waits % 3 != 1) continue;
    for (int p = gNetPlayerCount - 1; p >= 0; --p) {
      if (echoed[p]) continue;
      char dotted[16];
      formatIpv4(gPeers[p].address.ip, dotted, sizeof dotted);
      consolePrintf("sending to %d %s\n", p, dotted);
      gNetSocket->SendTo(packet, NEW_GAME_SIZE, gPeers[p].address);
    }
  }
  debugLog("Starting sync...\n");
  gNetFrame = 0;
  gNetStatusText = nullptr;
  return 0;
}

// The other players' side: wait for player 0's NEW_GAME and echo it.
int awaitNewGame() {
  gNetStatusText = "Connecting to server";
  debugLog("Awaiting Player 1 (server)\n");
  const uint32_t deadline = netRealTicks() + static_cast<uint32_t>(net_handshake_seconds) * 1000u;
  uint8_t buffer[NET_PACKET_MAX];
  LogQuota strays;  // anyone may send to the game's port while it waits
  bool waiting = false;
  uint32_t secondEnd = 0;
  for (;;) {
    if (stopRequested()) return -1;
    if (static_cast<int32_t>(netRealTicks() - deadline) >= 0) {
      debugLog("NEW_GAME: player 1 did not call within %d s\n", net_handshake_seconds);
      return -1;
    }
    if (!waiting) {
      debugLog("ANG select\n");
      secondEnd = netRealTicks() + 1000u;
      waiting = true;
    }
    int error = 0;
    const NetWait w = handshakeWait(secondEnd, &error);
    if (w != NET_WAIT_READY) waiting = false;
    if (w == NET_WAIT_ERROR) {
      if (error == EINTR) continue;
      reportNetError("Select() error in Await_NewGame()", error);
      return -1;
    }
    if (w != NET_WAIT_READY) continue;
    if (strays.Allow(netRealTicks(), "lines on received packets")) debugLog("ANG got packet\n");
    NetAddress from;
    bool truncated = false;
    const int n = gNetSocket->ReceiveFrom(buffer, sizeof buffer, &from, &truncated);
    if (n < 0) {
      if (gNetSocket->lastError == EAGAIN || gNetSocket->lastError == EINTR) continue;
      reportNetError("Network error in Await_NewGame(): recvfrom()", gNetSocket->lastError);
      return -1;
    }
    NewGameMessage m;
    // Only player 0 starts the game: a NEW_GAME from anywhere else is not answered.
    if (truncated || n < 1 || !(from == gPeers[0].address) || !readNewGame(buffer, n, &m)) {
      if (n >= 1 && buffer[0] != PACKET_NEW_GAME && strays.Allow(netRealTicks(), "unknown packets"))
        debugLog("Await_NewGame(): Unknown packet: 0x%x\r\n", buffer[0]);
      continue;
    }
    if (m.parameterB & 0x8000u) gServerValue = static_cast<int32_t>(m.parameterB & ~0x8000u);
    debugLog("Resending ANG message\n");
    uint8_t echo[NEW_GAME_SIZE];
    std::memcpy(echo, buffer, NEW_GAME_SIZE);
    echo[1] = static_cast<uint8_t>(gOurPlayer);
    gNetSocket->SendTo(echo, NEW_GAME_SIZE, from);
    gNetStatusText = nullptr;
    gNetFrame = 0;
    return 0;
  }
}

void handshakeBody() {
  // Each side clears the status text and starts the turn count at 0 when it succeeds; a failed side leaves
  // its text up until the frame exchange shows its own. The frame thread counts no turn before the state
  // word below says the handshake has ended.
  const int r = gOurPlayer == 0 ? sendNewGame() : awaitNewGame();
  // The handshake's end marks the logic running, whatever its result: the frame exchange puts out the
  // players that never answered. A handshake stopped by the game's end (or its refused start) has no game
  // left to mark.
  if (!stopRequested()) gLogicRunning = true;
  gHandshakeState = r == 0 ? 0 : -1;
}
}  // namespace

void reportNetError(const char* context, int error) {
  if (context && *context) debugLog("%s: %s\n", context, netErrorText(error));
  else debugLog("%s\n", netErrorText(error));
}

void resetNetTables() {
  gServerValue = 0;
  gOurPlayer = -1;
  gNetPlayerCount = 0;
  gListedPlayers = 0;
  for (int i = 0; i < NET_PEER_SLOTS; ++i) {
    gPeers[i].inUse = 0;
    gPeers[i].defaultPort = net_port_base + i;
    gLogicOut[i] = 0;
  }
  resetExchange();
}

int setPlayerAddress(int slot, uint32_t ip, int port) {
  if (ip == 0 || slot < 0 || slot >= NET_PEER_SLOTS) return 1;
  gPeers[slot].address = NetAddress{ip, static_cast<uint16_t>(port ? port : gPeers[slot].defaultPort)};
  gPeers[slot].inUse = 1;
  return 1;
}

int openNetSocket() {
  gNetPlayerCount = 0;
  for (const PeerEntry& p : gPeers)
    if (p.inUse) ++gNetPlayerCount;
  if (gOurPlayer < 0 || gOurPlayer >= NET_PEER_SLOTS || !gPeers[gOurPlayer].inUse) {
    debugLog("This machine's address is not among the players: no network game\n");
    return -1;
  }
  const int players = gListedPlayers > gNetPlayerCount ? gListedPlayers : gNetPlayerCount;
  if (players > NET_PLAYERS_MAX) {
    debugLog("A network game has at most %d players, not %d\n", NET_PLAYERS_MAX, players);
    return -1;
  }
  for (int p = 0; p < players; ++p)
    if (!gPeers[p].inUse) {
      debugLog("The players' slots are not 0 to %d\n", players - 1);
      return -1;
    }
  int error = 0;
  gNetSocket = openDatagramSocket(&error);
  if (!gNetSocket) {
    reportNetError("Couldn't create network socket", error);
    return -1;
  }
  debugLog("initial gNetFD = %d\n", gNetSocket->Handle());
  debugLog("Binding our address (%d). I am player %d\n", gPeers[gOurPlayer].address.port, gOurPlayer);
  // Bound to this player's own address, so that the others see its packets come from the address and
  // port they know it by, also when several players share one machine.
  if (!gNetSocket->Bind(gPeers[gOurPlayer].address.ip, gPeers[gOurPlayer].address.port)) {
    reportNetError("Couldn't bind socket to local port", gNetSocket->lastError);
    gNetSocket.reset();
    return -1;
  }
  debugLog("gOurPlayer = %d\n", gOurPlayer);
  return 0;
}

void closeNetSocket() {
  if (gNetSocket) gNetSocket->Close();
  gNetSocket.reset();
  gNetStatusText = nullptr;
}

bool startHandshakeThread() {
  gHandshakeThread.Join();
  clearStopRequest();
  gHandshakeState = 1;
  if (gHandshakeThread.Start(handshakeBody)) return true;
  debugLog("Unable to create new game thread\n");
  gHandshakeState = -1;
  return false;
}

int handshakeState() { return gHandshakeState.load(); }

void stopFrameThread() {
  stopFrameThreadOnly();
  gHandshakeThread.Join();
  closeTrafficFile();
}

void netLogSendToHost(const char* text, int length);

void InitNetworking() {
  resetNetTables();
  // The debug log reaches the collecting host in every game while enable_net_log is set.
  netLogHostChannel(&enable_net_log, netLogSendToHost);
}
void InitNetSync() {}

int isNetworkGame() { return gNetworkGame ? 1 : 0; }

int isPlayerOut(int player) { return player >= 0 && player < NET_PEER_SLOTS ? gLogicOut[player] : 1; }
void setPlayerOut(int player) {
  if (player >= 0 && player < NET_PEER_SLOTS) gLogicOut[player] = 1;
}

void endNetworkSession() {
  if (frameThreadRunning() && localPlayerOut()) {
    // The others may still lack this machine's packets of its last turns: answer them until each has
    // shown it holds them, or for ten seconds at most.
    lingerFrameThread();
    const uint32_t end = netRealTicks() + 10000u;
    while (!othersHaveOurLastTurn() && !allPlayersOut() && static_cast<int32_t>(netRealTicks() - end) < 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  stopFrameThread();
  flushStrayPacketLines();
  closeNetSocket();
}

void loadNetworkPlayers(const uint32_t* addresses, int count, int localPlayer) {
  debugLog("Initializing network data (zeroing some variables)\n");
  resetNetTables();
  debugLog("Loading player data\n");
  for (int i = 0; i < count; ++i) setPlayerAddress(i, addresses[i], 0);
  gListedPlayers = count;
  gOurPlayer = localPlayer >= 0 && localPlayer < count && addresses[localPlayer] != 0 ? localPlayer : -1;
}

bool startNetworkSession(const uint32_t* addresses, int count, int localPlayer) {
  // Whatever an earlier session left running stops before its tables change.
  endNetworkSession();
  loadNetworkPlayers(addresses, count, localPlayer);
  consolePrintf("gOurPlayer = %d\n", gOurPlayer);
  return openNetworkSession();
}

bool openNetworkSession() {
  debugLog("Starting network\n");
  if (openNetSocket() != 0) return false;
  // The -r and -w options: the game's turns come from the traffic file, or go to it as well. It is opened
  // here, before the handshake thread starts, so the logic never reads a file that is not open yet.
  openTrafficFile(gNetFileMode, gNetFileName);
  if (!startHandshakeThread()) {
    // Without the handshake the game cannot start on the others' turn: it does not start here at all.
    closeTrafficFile();
    closeNetSocket();
    return false;
  }
  gNetworkGame = 1;
  return true;
}

void netLogConnect() {
  if (!enable_net_log || gNetLogState == -2) return;
  // The collecting host is a setting: NetLogHost in korvane.ini's [network] section (default 127.0.0.1).
  // Without the settings file the default host stands (the log never ends the game).
  if (platFileExists("korvane.ini")) {
    IniFile ini("korvane.ini");
    ini.SelectSection("network");
    ini.GetString("NetLogHost", net_log_host, sizeof net_log_host, "127.0.0.1");
  }
  uint32_t ip = 0;
  if (!parseIpv4(net_log_host, &ip)) {
    gNetLogState = -2;
    debugLog("Network debug log: '%s' is not an IPv4 address; the log stays off\n", net_log_host);
    return;
  }
  if (!gNetLogConnection.Connect(NetAddress{ip, net_log_port}, 2000)) {
    // Without a socket the next line tries again; a host that does not answer is given up for the run.
    if (!gNetLogConnection.noSocket) gNetLogState = -2;
    return;
  }
  gNetLogState = 0;
}

void netLogClose() {
  if (gNetLogState == 0) {
    gNetLogConnection.Close();
    gNetLogState = -1;
  }
}

int netLogState() { return gNetLogState; }

void resetNetLogForTests() {
  gNetLogConnection.Close();
  gNetLogState = -1;
}

// The debug log's lines go to the collecting host while enable_net_log is set.
void netLogSendToHost(const char* text, int length) {
  if (gNetLogState == -1) netLogConnect();
  if (gNetLogState != 0) return;
  // A stalled host costs at most a second per line; a broken connection drops the line.
  gNetLogConnection.SendAll(text, static_cast<size_t>(length), 1000);
}
