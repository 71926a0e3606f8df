// The lobby client: one thread per machine that connects to the lobby server, announces the player,
// sends what the set-up screens queued and keeps the player table from every list the server sends.
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "battlefield/level_data.h"
#include "core/console.h"
#include "core/lang.h"
#include "core/log.h"
#include "net/lobby.h"
#include "net/mp_window.h"
#include "platform/net_socket.h"

std::atomic<int> gConnectState{CONNECT_NONE};
std::atomic<int32_t> gGameParametersChanged{0};
std::atomic<int> gLobbyRequest{0};
std::atomic<uint32_t> gLocalIp{0};

namespace {

// The table the main thread reads: written only by the client thread, under the lock, once a whole
// message has arrived.
std::mutex gLobbyMutex;
LobbySnapshot gTable;
std::deque<LobbyEvent> gEvents;

// What the set-up screens queued for the client thread.
std::mutex gPendingMutex;
struct PendingHello {
  char name[LOBBY_NAME_MAX + 1] = {};
  int side = 0;
  int ready = 0;
} gPendingHello;
std::string gPendingChat;
// GameParameters as the client thread reads it: written with it on the main thread, and starting as its
// initial content (constant-initialized, so it is there before this copy is made).
std::string gGameParameters{GameParameters};

std::atomic<uint64_t> gClientTurns{0};
PlatThread gClientThread;
std::atomic<bool> gClientRunning{false};
std::atomic<bool> gClientQuit{false};
std::atomic<bool (*)(const char*, uint32_t*)> gHostLookup{nullptr};

// A lobby message's tag as a log line can show it.
void tagText(const uint8_t* bytes, char out[5]) {
  for (int i = 0; i < 4; ++i) out[i] = bytes[i] >= 32 && bytes[i] <= 126 ? static_cast<char>(bytes[i]) : '?';
  out[4] = 0;
}

}  // namespace

bool applyLobbyServerMessage(const LobbyServerMessage& m, bool host, LogQuota* serverLines) {
  if (m.tag == LOBBY_TAG_CHAT) {
    std::lock_guard<std::mutex> lock(gLobbyMutex);
    // The sender must be an entry of the current list.
    if (m.sender >= gTable.playerCount || gTable.players[m.sender].ready == LOBBY_READY_EMPTY) {
      if (serverLines->Allow(netRealTicks(), "lines on the server's messages"))
        debugLog("Lobby: chat line from entry %d, which is not in the list, ignored\n", m.sender);
      return false;
    }
    gEvents.push_back(LobbyEvent{LobbyEvent::CHAT, m.sender, m.text});
    return false;
  }
  if (m.tag != LOBBY_TAG_LIST && m.tag != LOBBY_TAG_RUN) return false;
  {
    std::lock_guard<std::mutex> lock(gLobbyMutex);
    const std::string level = lobbyParameterLevel(m.list.parameters);
    if (m.list.parameters[0] && !lobbyMapListed(level.c_str())) {
      // The level name reaches a path on this machine: only a listed level is taken over.
      if (serverLines->Allow(netRealTicks(), "lines on the server's messages"))
        debugLog("Lobby: game parameters refused: level \"%.40s\" is not in mpmaps.dat\n", level.c_str());
    } else {
      // Every list's parameters are taken over, as they came; a list that follows one the main thread
      // has not taken yet replaces its parameters (a server that floods lists queues nothing more).
      gTable.parameters = m.list.parameters;
      if (!gEvents.empty() && gEvents.back().kind == LobbyEvent::PARAMETERS) gEvents.back().text = gTable.parameters;
      else gEvents.push_back(LobbyEvent{LobbyEvent::PARAMETERS, 0, gTable.parameters});
    }
    const char* emptyName = languageText(1116);
    for (int e = 0; e < LOBBY_SLOTS; ++e) {
      LobbyEntry entry = m.list.entries[e];
      if (entry.ready == LOBBY_READY_EMPTY || entry.name[0] == 0) {
        entry = LobbyEntry{};
        entry.ready = LOBBY_READY_EMPTY;
        if (e < m.list.count) std::snprintf(entry.name, sizeof entry.name, "%s", emptyName);
      }
      gTable.players[e] = entry;
      gTable.playerIp[e] = entry.ready == LOBBY_READY_EMPTY ? 0 : entry.ip;
    }
    gTable.playerCount = m.list.count;
    if (!host && gTable.listsReceived == 0) {
      LobbyEvent open{LobbyEvent::OPEN_WINDOW, 0, ""};
      open.players = m.list.count;
      gEvents.push_back(open);
    }
    ++gTable.listsReceived;
  }
  return m.tag == LOBBY_TAG_RUN;
}

namespace {
class ClientSession {
 public:
  ClientSession(uint32_t server, bool hosting) : serverIp(server), host(hosting) {}

  // 1 when the game starts, 0 otherwise.
  int Run() {
    char dotted[16];
    formatIpv4(serverIp, dotted, sizeof dotted);
    debugLog("lasthostname = %s\n", dotted);
    debugLog("Creating socket\n");
    if (!connection.Create()) return Failed();
    debugLog("Binding socket\n");
    connection.BindLocal(gLanBindIp);
    if (!connection.BindOutgoing()) return Failed();
    debugLog("Connecting socket to %s %d\n", dotted, gLobbyPort.load());
    if (serverIp == 0 || !connection.Connect(NetAddress{serverIp, static_cast<uint16_t>(gLobbyPort.load())},
                                             timings.connectTimeoutMs, [this] { return LeaveAsked(); })) {
      // A player who left while the connection was being made is not told that it failed.
      if (serverIp != 0 && connection.lastError == ECANCELED) return End();
      debugLog("Connect error\n");
      return Failed();
    }
    debugLog("Connected socket\n");
    debugLog("Sending HELO\n");
    LobbyFields out;
    writeLobbyAddress(&out, gLocalIp);
    writeLobbyHello(&out, ".", 0, 0);
    if (!Send(out)) return End();
    debugLog("Sending HELO done\n");
    if (host) {
      debugLog("Sending PARM\n");
      out = LobbyFields{};
      {
        std::lock_guard<std::mutex> lock(gPendingMutex);
        writeLobbyText(&out, LOBBY_TAG_PARM, gGameParameters.c_str());
      }
      if (!Send(out)) return End();
      debugLog("Sending PARM DONE\n");
    }
    {
      std::lock_guard<std::mutex> lock(gLobbyMutex);
      gTable = LobbySnapshot{};
      for (LobbyEntry& e : gTable.players) e.ready = LOBBY_READY_EMPTY;
    }
    while (!gClientQuit) {
      runningLine.Write();
      ++gClientTurns;
      out = LobbyFields{};
      // Every turn while it holds: the server answers the first and stops reading.
      if (host && CanStart()) writeLobbyTag(&out, LOBBY_TAG_SRUN);
      if (gLobbyRequest == 1) {
        if (!host) return End();
        // The host ends the lobby for everybody; the server closes the connection.
        writeLobbyTag(&out, LOBBY_TAG_BYE);
      }
      TakeQueued(&out);
      if (!out.ends.empty()) runningLine.Break();
      if (!Send(out)) return End();
      // One message a turn. One that has already arrived whole is read at once, as one waiting in the
      // socket would be; otherwise the turn waits at most 10 ms for more of it.
      if (!MessageWaiting()) {
        const NetWait w = connection.WaitReadable(10);
        if (w == NET_WAIT_ERROR) return End();
        if (w == NET_WAIT_READY) {
          runningLine.Break();
          if (!Receive()) return End();
        }
      }
      if (MessageWaiting()) {
        runningLine.Break();
        const int r = ReadMessage();
        if (r < 0) return End();
        if (r > 0) return 1;
      }
      if (partialSince != 0 && static_cast<int32_t>(netRealTicks() - partialSince) > timings.messageTimeoutMs) {
        debugLog("Lobby: a message from the server stayed incomplete\n");
        return End();
      }
    }
    return End();
  }

 private:
  // The program or the screens stop the thread; a joining player who leaves ends the connection at once.
  bool LeaveAsked() const { return gClientQuit || (!host && gLobbyRequest == 1); }

  // No connection could be made.
  int Failed() {
    connection.Close();
    gConnectState = CONNECT_FAILED;
    return 0;
  }

  int End() {
    runningLine.Break();
    serverLines.Flush("lines on the server's messages");
    connection.Close();
    gConnectState = CONNECT_ABORTED;
    return 0;
  }

  // Each field with its own send; one that stops short is logged against that field's length and ends
  // the connection.
  bool Send(const LobbyFields& message) {
    size_t start = 0;
    for (const size_t end : message.ends) {
      const char* field = reinterpret_cast<const char*>(message.bytes.data()) + start;
      if (!connection.SendAll(field, end - start, timings.sendTimeoutMs)) {
        debugLog("Sent %d/%d\n", static_cast<int>(connection.lastSent), static_cast<int>(end - start));
        return false;
      }
      start = end;
    }
    return true;
  }

  void TakeQueued(LobbyFields* out) {
    std::lock_guard<std::mutex> lock(gPendingMutex);
    if (host && gGameParametersChanged) {
      writeLobbyText(out, LOBBY_TAG_PARM, gGameParameters.c_str());
      gGameParametersChanged = 0;
    }
    if (gPendingHello.name[0]) {
      writeLobbyHello(out, gPendingHello.name, gPendingHello.side & 0xff, gPendingHello.ready & 0xff);
      gPendingHello.name[0] = 0;
    }
    if (!gPendingChat.empty()) {
      writeLobbyText(out, LOBBY_TAG_CHAT, gPendingChat.c_str());
      gPendingChat.clear();
    }
  }

  bool CanStart() {
    std::string level;
    {
      std::lock_guard<std::mutex> lock(gPendingMutex);
      level = lobbyParameterLevel(gGameParameters.c_str());
    }
    std::lock_guard<std::mutex> lock(gLobbyMutex);
    return lobbyCanStart(gTable.players, level.c_str());
  }

  // Whether the input holds a whole message (or bytes that can be no message's start).
  bool MessageWaiting() const {
    if (input.empty()) return false;
    LobbyServerMessage m;
    size_t used = 0;
    return readLobbyServerMessage(input.data(), input.size(), &m, &used) != LOBBY_PARSE_MORE;
  }

  // Takes what has arrived into the input; false when the connection ended.
  bool Receive() {
    uint8_t buffer[512];
    for (;;) {
      const int n = connection.Receive(buffer, sizeof buffer);
      if (n == NET_RECEIVE_NONE) break;
      if (n <= 0) {
        debugLog("Abnormal return with %d\n", n);
        return false;
      }
      input.insert(input.end(), buffer, buffer + n);
      if (input.size() > 4096) break;
    }
    // More than the longest message that has not made a whole one is no message of the lobby's.
    if (input.size() > 2048 && !MessageWaiting()) return false;
    if (input.empty()) partialSince = 0;
    else if (partialSince == 0) partialSince = netRealTicks() | 1u;
    return true;
  }

  // Reads the first message of the input. -1: the connection ends; 1: the game starts; 0: go on.
  int ReadMessage() {
    LobbyServerMessage m;
    size_t used = 0;
    LobbyFieldReads reads;
    const LobbyParse r = readLobbyServerMessage(input.data(), input.size(), &m, &used, &reads);
    if (r == LOBBY_PARSE_MORE) return 0;
    if (r == LOBBY_PARSE_BAD) {
      logLobbyFieldReads(reads, 0, reads.count);
      debugLog("Lobby: the server's message breaks the lobby protocol\n");
      return -1;
    }
    char tag[5];
    tagText(input.data(), tag);
    if (m.tag == LOBBY_TAG_RUN || serverLines.Allow(netRealTicks(), "lines on the server's messages")) {
      logLobbyFieldReads(reads, 0, 1);
      debugLog("got %s from server\n", tag);
      logLobbyFieldReads(reads, 1, reads.count);
    }
    input.erase(input.begin(), input.begin() + static_cast<long>(used));
    // The time limit is for a message that stays incomplete: it starts again with what is left.
    partialSince = input.empty() ? 0 : (netRealTicks() | 1u);
    return Apply(m);
  }

  int Apply(const LobbyServerMessage& m) {
    if (!applyLobbyServerMessage(m, host, &serverLines)) return 0;
    LobbyFields out;
    writeLobbyTag(&out, LOBBY_TAG_CRUN);
    if (!Send(out)) return -1;
    connection.Close();
    gConnectState = CONNECT_GAME_STARTS;
    return 1;
  }

  uint32_t serverIp;
  bool host;
  LobbyTimings timings = lobbyTimings();
  StreamConnection connection;
  std::vector<uint8_t> input;
  uint32_t partialSince = 0;
  LogQuota serverLines;  // a server that floods lists or stray chat lines does not fill the log
  // The turn's line: a client with nothing to send or read writes it once and counts the turns after.
  RepeatedLine runningLine{"Connect to server running...\n", "\"Connect to server running...\" lines"};
};

// A host-name lookup cannot be interrupted and may take as long as the resolver's time-outs. It runs on a
// helper thread of its own, which the client thread waits for in short steps: a player who leaves (or
// the program's exit) does not wait for it. An abandoned helper finishes on its own and drops its result.
struct HostLookup {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool found = false;
  uint32_t ip = 0;
};

enum LookupResult { LOOKUP_FOUND, LOOKUP_FAILED, LOOKUP_ABANDONED };

LookupResult lookUpUnlessLeft(const std::string& name, uint32_t* ip) {
  bool (*lookup)(const char*, uint32_t*) = gHostLookup.load();
  if (!lookup) lookup = lookupHostIpv4;
  const auto state = std::make_shared<HostLookup>();
  PlatThread helper;
  const bool started = helper.Start([state, name, lookup] {
    uint32_t found = 0;
    const bool ok = lookup(name.c_str(), &found);
    std::lock_guard<std::mutex> lock(state->mutex);
    state->found = ok;
    state->ip = found;
    state->finished = true;
    state->done.notify_all();
  });
  // Without a thread to spare the lookup runs here, as it would have without the helper.
  if (!started) return lookup(name.c_str(), ip) ? LOOKUP_FOUND : LOOKUP_FAILED;
  std::unique_lock<std::mutex> lock(state->mutex);
  while (!state->finished) {
    if (gClientQuit || gLobbyRequest == 1) return LOOKUP_ABANDONED;  // the helper is let go with `helper`
    state->done.wait_for(lock, std::chrono::milliseconds(10));
  }
  lock.unlock();
  helper.Join();
  *ip = state->ip;
  return state->found ? LOOKUP_FOUND : LOOKUP_FAILED;
}

// The server named by a typed text: a text that starts with a digit is a dotted address, never a name to
// look up; any other text (an empty one too, which no lookup finds) is looked up here, on the client's
// thread, so the menu never waits for it.
LookupResult resolveServerText(const std::string& text, uint32_t* ip) {
  *ip = 0;
  if (!text.empty() && text[0] >= '0' && text[0] <= '9') return parseIpv4(text.c_str(), ip) ? LOOKUP_FOUND : LOOKUP_FAILED;
  const LookupResult r = lookUpUnlessLeft(text, ip);
  if (r == LOOKUP_ABANDONED) return r;
  // A name that was not found connects to address 0, and says so.
  if (r != LOOKUP_FOUND) *ip = 0;
  char dotted[16];
  formatIpv4(*ip, dotted, sizeof dotted);
  consolePrintf("connecting to %s\n", dotted);
  return r;
}

void clientThreadBody(uint32_t serverIp, const std::string& serverText, bool host) {
  if (serverIp == 0 && resolveServerText(serverText, &serverIp) == LOOKUP_ABANDONED) {
    // The player left while the name was being looked up: the lobby ends as one left would.
    gConnectState = CONNECT_ABORTED;
    gClientRunning = false;
    return;
  }
  ClientSession session(serverIp, host);
  session.Run();
  gClientRunning = false;
}

bool caseEqual(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

namespace {
bool startClientThread(uint32_t serverIp, const std::string& serverText, bool host) {
  stopWorker(gClientThread, gClientQuit);
  {
    std::lock_guard<std::mutex> lock(gLobbyMutex);
    gTable = LobbySnapshot{};
    gEvents.clear();
  }
  gConnectState = CONNECT_NONE;
  gClientRunning = true;
  if (gClientThread.Start([serverIp, serverText, host] { clientThreadBody(serverIp, serverText, host); })) return true;
  // Without its thread there is no connection: the player is told it failed, and the game goes on.
  debugLog("Unable to create client thread\n");
  gClientRunning = false;
  gConnectState = CONNECT_FAILED;
  return false;
}
}  // namespace

bool startClient(uint32_t serverIp, bool host) { return startClientThread(serverIp, "", host); }

void setHostLookupForTests(bool (*lookup)(const char*, uint32_t*)) { gHostLookup = lookup; }

void joinClientThread() { gClientThread.Join(); }

void stopClient() { stopWorker(gClientThread, gClientQuit); }

bool clientThreadRunning() { return gClientRunning; }

uint64_t lobbyClientTurns() { return gClientTurns.load(); }

void joinServer(const char* text) {
  gIsLobbyHost = 0;
  gLobbyRequest = 0;
  gLobbyServerState = 0;
  startClientThread(0, text ? text : "", false);
}

bool joinFoundServer(int index) {
  const std::vector<FoundServer> servers = foundServers();
  if (index < 0 || index >= static_cast<int>(servers.size())) return false;
  gIsLobbyHost = 0;
  gLobbyRequest = 0;
  gLobbyServerState = 0;
  startClient(servers[static_cast<size_t>(index)].ip, false);
  return true;
}

void queueLobbyHello(const char* name, int side, int ready) {
  std::lock_guard<std::mutex> lock(gPendingMutex);
  std::snprintf(gPendingHello.name, sizeof gPendingHello.name, "%s", name ? name : "");
  gPendingHello.side = side;
  gPendingHello.ready = ready;
}

void queueLobbyChat(const char* text) {
  std::lock_guard<std::mutex> lock(gPendingMutex);
  gPendingChat.assign(text ? text : "", text ? strnlen(text, LOBBY_TEXT_MAX) : 0);
}

void requestLobbyLeave() { gLobbyRequest = 1; }
void requestMultiplayerInit() { gLobbyRequest = 11; }

void setLobbyGameParameters(const char* text) {
  std::lock_guard<std::mutex> lock(gPendingMutex);
  gGameParameters.assign(text ? text : "", text ? strnlen(text, LOBBY_TEXT_MAX) : 0);
}

LobbySnapshot lobbySnapshot() {
  std::lock_guard<std::mutex> lock(gLobbyMutex);
  return gTable;
}

LobbyTableLock::LobbyTableLock() { gLobbyMutex.lock(); }
LobbyTableLock::~LobbyTableLock() { gLobbyMutex.unlock(); }
const LobbySnapshot& LobbyTableLock::table() const { return gTable; }

void setLobbySnapshotForTests(const LobbySnapshot& table) {
  std::lock_guard<std::mutex> lock(gLobbyMutex);
  gTable = table;
}

std::vector<LobbyEvent> takeLobbyEvents() {
  std::lock_guard<std::mutex> lock(gLobbyMutex);
  std::vector<LobbyEvent> events(gEvents.begin(), gEvents.end());
  gEvents.clear();
  return events;
}

int lobbyMapPlayerLimit(const char* levelName) {
  if (!levelName || !*levelName) return 0;
  int limit = 0;
  for (const MpMapEntry& e : gMpMaps)
    if (caseEqual(e.name, levelName)) limit = e.maxPlayers;
  return limit;
}

bool lobbyMapListed(const char* levelName) {
  if (!levelName || !*levelName) return false;
  for (const MpMapEntry& e : gMpMaps)
    if (caseEqual(e.name, levelName)) return true;
  return false;
}

std::string lobbyParameterLevel(const char* parameters) {
  std::string text = parameters ? parameters : "";
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    if (text.compare(at, 6, "level:") == 0) return text.substr(at + 6, end - at - 6);
    at = end + 1;
  }
  return "";
}

bool lobbyCanStart(const LobbyEntry players[LOBBY_SLOTS], const char* levelName) {
  int present = 0;
  for (int e = 0; e < LOBBY_SLOTS; ++e) {
    if (players[e].ready == LOBBY_READY_EMPTY) continue;
    if (players[e].ready == 0) return false;
    ++present;
  }
  return present >= 2 && present <= lobbyMapPlayerLimit(levelName);
}

PendingLobbyOutput pendingLobbyOutput() {
  std::lock_guard<std::mutex> lock(gPendingMutex);
  PendingLobbyOutput out;
  out.helloName = gPendingHello.name;
  out.side = gPendingHello.side;
  out.ready = gPendingHello.ready;
  out.chat = gPendingChat;
  out.parameters = gGameParameters;
  return out;
}

void clearPendingLobbyOutput() {
  std::lock_guard<std::mutex> lock(gPendingMutex);
  gPendingHello = PendingHello{};
  gPendingChat.clear();
}
