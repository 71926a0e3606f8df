// The lockstep network game: peer table and socket, the per-turn frame exchange, the frame thread and
// its NetLogic transport, the NEW_GAME handshake and the traffic files.
#pragma once
#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "core/memory.h"
#include "logic/transport.h"
#include "net/frame_packet.h"
#include "platform/net_socket.h"

constexpr int NET_PEER_SLOTS = 8;
constexpr int NET_PLAYERS_MAX = 4;  // the frame slots have four cells
constexpr int NET_PENDING_SIZE = 512;
constexpr int NET_DEFAULT_PORT_BASE = 44718;
constexpr uint16_t NET_LOG_PORT = 12346;  // the debug log's collecting host listens on this TCP port
constexpr int NET_WAIT_TEXT_SIZE = 500;

struct PeerEntry {
  NetAddress address;
  int defaultPort = 0;
  int inUse = 0;
};

extern PeerEntry gPeers[NET_PEER_SLOTS];
extern int gNetPlayerCount;
extern int gOurPlayer;
extern int32_t gSyncProposal;
extern int32_t gNetSeed;
extern int32_t gServerValue;
extern std::unique_ptr<DatagramSocket> gNetSocket;
// The text the in-game overlay shows while the handshake or a turn waits; null when none. Written by
// the network threads, read by the main thread.
extern std::atomic<const char*> gNetStatusText;

// The first player's port (korvane.ini GamePortBase, 44718), seconds of silence after which a player is
// voted out, seconds the handshake waits, milliseconds between resends of a turn's packet. The game keeps
// the last three at 60, 60 and 950; only the battle runner's command line changes them, for its network
// tests. The debug log's collecting host is the korvane.ini setting NetLogHost.
extern int32_t net_port_base, net_drop_seconds, net_handshake_seconds, net_resend_ms;
extern int32_t multiplayer_sync_every, enable_net_log;
extern char net_log_host[64];
// Test plumbing: the debug log's port, NET_LOG_PORT in the game (nothing else sets it), so that the tests
// can point the channel at listeners of their own.
extern uint16_t net_log_port;

// Peer table and socket.
void resetNetTables();
int setPlayerAddress(int slot, uint32_t ip, int port);
// Counts the players, opens and binds the socket on the local player's address and port. -1 with the
// reason in DEBUG.LOG when the local player is unknown, there are more than four players, or the socket
// cannot be created or bound.
int openNetSocket();
void closeNetSocket();
void reportNetError(const char* context, int error);

// The exchange (run by the frame thread).
// False (after the fatal error "Network buffer overflow") when the message does not fit the turn's packet.
bool queueOutgoing(const uint8_t* data, int length);
// 0: the turn is complete; -1: a socket error (the turn stays current and the next call resumes it);
// -2: the frame thread was asked to stop.
int syncFrame();
// The payload of the player in the turn just completed; copies at most FRAME_CELL_SIZE bytes into out
// and returns the length (0: no message).
int takePlayerPacket(int player, uint8_t* out);
// The turn at which the player was dropped for silence, or -1.
int64_t playerDroppedAtTurn(int player);
void resetExchange();
// Writes the counts of stray-packet lines not logged (the session ends).
void flushStrayPacketLines();
// Fuzzing: one datagram through the exchange's handling, as if it had just arrived in the current turn;
// true when it completed the turn.
bool exchangeDatagramForTests(const uint8_t* data, int length, const NetAddress& from);

// The frame thread and the handshake thread; false (logged) when the system cannot create the thread.
bool startHandshakeThread();
bool startFrameThread();
// Asks both threads to stop and waits for them (each wait inside them lasts at most 100 ms).
void stopFrameThread();
bool frameThreadRunning();
bool stopRequested();
void clearStopRequest();
void stopFrameThreadOnly();
// The local player has left: the frame thread stops handing turns to the logic and only goes on
// answering the others.
void lingerFrameThread();
bool allPlayersOut();
// The local player's dead notice has been through a completed turn.
bool localPlayerOut();
// True once every other player still in the game has shown (by a packet of a later turn) that it holds
// every packet of this machine up to the turn at which the local player went out.
bool othersHaveOurLastTurn();
// Logs the text to DEBUG.LOG and pauses until the wall clock's seconds have advanced by three (the
// handshake's pause after another machine answers as player 0).
void logAndWait(const char* text);
// The wall clock (whole seconds) and the sleep that logAndWait uses; null restores the system's. For tests.
void setHandshakePauseClock(std::time_t (*wallSeconds)(), void (*sleepMs)(int));
// The handshake's outcome once it ended: 0 done, -1 failed or timed out; 1 while it runs. The frame
// thread waits for it before its first exchange.
int handshakeState();

// The transport of a network game.
// The transport lives in the game allocator's blocks, under the network module's own name.
class NetLogic : public Transport {
 public:
  static constexpr int QUEUE_MAX = 64;
  static void* operator new(size_t size);
  static void operator delete(void* block);
  NetLogic();
  ~NetLogic() override;
  bool Send(const uint8_t* bytes, int length) override;
  bool Receive(ActionView messages[4]) override;
};
void createNetLogic();
// Waits up to timeoutMs for the turn that Receive hands out next (the caller has nothing else to do).
bool waitForNextTurn(int timeoutMs);
// The frame thread takes the next queued order of the local player for the exchange of a turn, numbered
// for it, or builds ACTION_NOTHING (also while the order must wait for the numbering it goes out by).
int takeOutgoingMessage(uint8_t* out, int64_t exchange);

// Traffic files: mode 0 none, 1 replay (-r), 2 record (-w). A file that cannot be opened is logged and
// the game is played without it (live, not recorded).
extern int gTrafficMode;
bool openTrafficFile(int mode, const std::string& path);
void closeTrafficFile();
// Replay reached the end of its file: Receive hands out nothing more.
bool trafficReplayEnded();

// The debug log's TCP sink (host and port as settings); the file sink is netLogToFile.
void netLogConnect();
void netLogClose();
// The channel's state: -1 not connected, -2 given up for the run, 0 connected.
int netLogState();
// Back to not connected, given up or not (tests start from a fresh run's state).
void resetNetLogForTests();
