// The LAN lobby: the lobby server and client threads, the replier of LAN datagrams, the machine's own
// address, the server search and the ping measurement. Worker threads never touch screens or consoles:
// the main thread polls what they leave here (lobbySnapshot, takeLobbyEvents, foundServers, ...).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/log.h"
#include "net/lobby_protocol.h"
#include "platform/net_socket.h"
#include "platform/threads.h"

// Asks a worker thread to stop through its flag and waits for it (each of its waits is short).
inline void stopWorker(PlatThread& worker, std::atomic<bool>& quit) {
  quit = true;
  worker.Join();
  quit = false;
}

// A line that a loop writes on each of its passes ("Server thread running..."): written once, then the
// passes that repeat it are counted, and the count is written when something else happens (or the loop
// ends); the next pass writes the line anew. An idle lobby's log then stays as it is.
class RepeatedLine {
 public:
  RepeatedLine(const char* line, const char* what) : line_(line), what_(what) {}
  void Write() {
    if (written_) {
      ++repeats_;
      return;
    }
    debugLog("%s", line_);
    written_ = true;
  }
  // Something else happened: the count of the repeats, and the line again at the next pass.
  void Break() {
    if (repeats_ != 0) debugLog("... %llu more %s not logged\n", static_cast<unsigned long long>(repeats_), what_);
    repeats_ = 0;
    written_ = false;
  }

 private:
  const char* line_;
  const char* what_;
  bool written_ = false;
  uint64_t repeats_ = 0;
};

// Ports and addresses (defaults 23000/23001; tests use port bases of their own).
extern std::atomic<int> gReplierPort;
extern std::atomic<int> gLobbyPort;
// The address the replier and the lobby server bind to (host order; 0: every local address, so that
// broadcasts reach the replier). Tests that run several machines on one host bind 127.0.0.x.
extern std::atomic<uint32_t> gLanBindIp;
// Time-outs: a message that stays incomplete this long ends its connection; the stop sequence's two
// pauses (RUN! has time to arrive before the connections close, then the listener closes).
struct LobbyTimings {
  int messageTimeoutMs = 5000;
  int sendTimeoutMs = 2000;
  int closeDelayMs = 2000;
  int listenCloseDelayMs = 3000;
  int connectTimeoutMs = 5000;
};
void setLobbyTimings(const LobbyTimings& t);
LobbyTimings lobbyTimings();

// ---- the lobby server (runs on the hosting machine) ----
extern std::atomic<int> gLobbyMaxPlayers;   // 1..4 while a server runs, 0 after it stopped
extern std::atomic<int> gServerRunning;     // set from listen until the stop
extern std::atomic<int> gLobbyServerState;  // sent in PONG; always 0
extern std::atomic<int> gServerStopRequest;
extern std::atomic<int> gIsLobbyHost;
// Starts the server thread for the player limit (1..4; other values are clamped) and, once it listens,
// the host's own client. False (logged) when the port cannot be bound.
bool startServer(int maxPlayers);
// Starts only the server thread (tests drive raw clients); false when the port cannot be bound.
bool startServerThreadOnly(int maxPlayers);
// Asks the server to stop at once (no RUN!, no pauses) and waits for its thread.
void stopServer();
// How many passes the server threads / turns the client threads have run so far (tests).
uint64_t lobbyServerPasses();
uint64_t lobbyClientTurns();
// The server's slots as they stand (tests): names, sides, ready bytes and addresses in slot order.
void lobbyServerSlots(LobbyEntry out[LOBBY_SLOTS], bool open[LOBBY_SLOTS]);
std::string lobbyServerParameters();
// The server's slots and rules without its sockets or thread (fuzzing): connections are only slots, the
// received bytes are handed in, and what the server would send to its clients is kept to be taken.
void lobbyServerOfflineStart(int maxPlayers, uint32_t hostIp);
int lobbyServerOfflineConnect(uint32_t ip);  // the slot taken, -1 when the lobby is full
void lobbyServerOfflineReceive(int slot, const uint8_t* data, size_t size);
void lobbyServerOfflineClose(int slot);
std::vector<uint8_t> lobbyServerOfflineTakeSent();
void lobbyServerOfflineStop();

// ---- the lobby client (runs on every machine of a lobby) ----
// How the last lobby connection ended (gConnectState).
enum ConnectState { CONNECT_NONE = 0, CONNECT_ABORTED = 1, CONNECT_FAILED = 2, CONNECT_GAME_STARTS = 3 };
extern std::atomic<int> gConnectState;
extern std::atomic<int> gLobbyRequest;  // 1: leave
extern std::atomic<uint32_t> gLocalIp;  // this machine's address (host order); 0 when none

// Joins the server named by text (a dotted address, or a host name that the client thread looks up) /
// by the found entry.
void joinServer(const char* text);
bool joinFoundServer(int index);
// Starts the client thread for a host-order address (host flag: this machine hosts); false, with the
// connection reported as failed, when the thread cannot be created.
bool startClient(uint32_t serverIp, bool host);
// Tests: the host-name lookup the client thread uses (null: the system's).
void setHostLookupForTests(bool (*lookup)(const char* name, uint32_t* ip));
// Waits for the client thread (after it reported its end, or after a leave request).
void joinClientThread();
// Ends the client thread at once (the program's exit) and waits for it.
void stopClient();
bool clientThreadRunning();
void queueLobbyHello(const char* name, int side, int ready);
void queueLobbyChat(const char* text);
void requestLobbyLeave();
void requestMultiplayerInit();
// The host's game parameters text ("level:dm1,speed:5,..."): the client's copy of GameParameters, which
// the host's client sends as PARM when it connects and whenever gGameParametersChanged is set.
void setLobbyGameParameters(const char* text);

// What waits for the client thread to send (a HELO with an empty name: none), and the parameters text.
struct PendingLobbyOutput {
  std::string helloName;
  int side = 0, ready = 0;
  std::string chat;
  std::string parameters;
};
PendingLobbyOutput pendingLobbyOutput();
void clearPendingLobbyOutput();

// What the main thread reads, copied under the client's lock.
struct LobbySnapshot {
  LobbyEntry players[LOBBY_SLOTS];  // ready LOBBY_READY_EMPTY: an empty entry
  int playerCount = 0;              // the count byte of the last list (the host's limit)
  uint32_t playerIp[LOBBY_SLOTS] = {};
  std::string parameters;           // the last list's parameter text (already checked)
  int listsReceived = 0;
};
LobbySnapshot lobbySnapshot();
// Holds the client's lock on the table while it lives, so a reader sees one whole list however long it
// reads (the client thread waits meanwhile, without limit). Nothing that takes the lock (lobbySnapshot,
// the events) may be called while one is held.
class LobbyTableLock {
 public:
  LobbyTableLock();
  ~LobbyTableLock();
  LobbyTableLock(const LobbyTableLock&) = delete;
  LobbyTableLock& operator=(const LobbyTableLock&) = delete;
  const LobbySnapshot& table() const;
};
// Takes a message from the server into the table and the events, as the client thread does; true when
// it starts the game (RUN!). Lines it logs go through the quota (a server may flood).
bool applyLobbyServerMessage(const LobbyServerMessage& m, bool host, LogQuota* serverLines);
// Replaces the table as a list from the server would (tests of the window's drawing).
void setLobbySnapshotForTests(const LobbySnapshot& table);
// Events for the main thread, oldest first: chat lines (sender's entry number and text), the first list
// of a joining client (open the set-up window; players: that list's count), the parameters of every
// list (parse them).
struct LobbyEvent {
  enum Kind { CHAT, OPEN_WINDOW, PARAMETERS } kind = CHAT;
  int sender = 0;
  std::string text;
  int players = 0;
};
std::vector<LobbyEvent> takeLobbyEvents();
// The player limit of a multiplayer map (mpmaps.dat, matched without regard to case, the last match
// counts); 0 for a map that is not listed.
int lobbyMapPlayerLimit(const char* levelName);
// Whether mpmaps.dat lists the level at all, whatever player limit its entry gives.
bool lobbyMapListed(const char* levelName);
// The "level:" field of a parameters text (empty when there is none).
std::string lobbyParameterLevel(const char* parameters);
// The host's start rule over a list: two or more entries, not above the map's limit, all ready.
bool lobbyCanStart(const LobbyEntry players[LOBBY_SLOTS], const char* levelName);

// ---- the replier and the local address ----
// Chooses gLocalIp: the override when it is a dotted address, else the only non-loopback address,
// else the one of the default route's interface; when several remain, 0 and the candidates are left
// in *choices for the address window. Returns the chosen address.
uint32_t chooseLocalAddress(const char* override, const std::vector<LocalInterface>& interfaces,
                            std::vector<uint32_t>* choices);
// Start-up: settles gLocalIp (korvane.ini [network] LocalAddress overrides) and starts the replier.
void InitReplier();
// The candidates InitReplier left for the address window (empty when it settled gLocalIp itself).
std::vector<uint32_t> localAddressChoices();
// Logs gLocalIp as the address chosen, once it is settled (by InitReplier or the address window).
void logSelectedAddress();
// The replier alone (tests): false (logged) when its socket cannot be bound or its thread not created;
// the game then goes on without it. Texts of type-3 datagrams go to the game console.
bool startReplier();
void stopReplier();
bool replierRunning();
// Stops every lobby thread (replier, server, client, search); the program's exit runs it.
void stopLobbyThreads();
extern char gLocalHostName[128];

// ---- server search and ping measurement ----
struct FoundServer {
  uint32_t ip = 0;  // host order
  uint16_t port = 0;
  char name[SERVER_NAME_MAX + 1] = {};
  uint8_t state = 0;
  uint8_t maxPlayers = 0;
};
constexpr int FOUND_SERVERS_MAX = 32;
// Where the search sends its PING: 255.255.255.255 unless set (a comma-separated list of dotted
// addresses; tests name loopback addresses).
void setSearchTargets(const char* list);
extern std::atomic<int> gSearchPassMs;  // 1000: how long each of the three passes waits
extern std::atomic<int> gLfsRunning;
// Starts the search thread unless one runs; its result: foundServers() once takeSearchOutcome() has
// reported. A thread that cannot be created ends the search at once with nothing found.
void lookForServers();
// 0 nothing yet, 1 done with servers found, 2 done with none.
int takeSearchOutcome();
std::vector<FoundServer> foundServers();
// The found servers' names, in order, into up to capacity buffers; returns how many were copied.
int getFoundServerNames(char (*names)[SERVER_NAME_MAX + 1], int capacity);
void joinSearchThread();
void stopSearch();

// The turn length this machine proposes: 10 when the slowest player's best echo reply takes 150 ms or
// more, else 5. Probes the addresses (host order; 0: none), blocking about 1.3 s.
int measurePings(const uint32_t* addresses, int count);
