// The lobby server: one thread on the hosting machine that keeps a slot per connected client, relays
// chat lines and sends the player list after each change; on the host's start request it sends the final
// list under RUN! and stops.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "core/log.h"
#include "net/lobby.h"
#include "platform/net_socket.h"

std::atomic<int> gReplierPort{23000};
std::atomic<int> gLobbyPort{23001};
std::atomic<uint32_t> gLanBindIp{0};
std::atomic<int> gLobbyMaxPlayers{0};
std::atomic<int> gServerRunning{0};
std::atomic<int> gLobbyServerState{0};
std::atomic<int> gServerStopRequest{0};
std::atomic<int> gIsLobbyHost{0};

namespace {

std::mutex gTimingsMutex;
LobbyTimings gTimings;

// A connection's bytes are kept until a whole message is there; no message is longer than this.
constexpr size_t INPUT_MAX = 1024;
// Unknown tags are skipped, but a connection that sends nothing else this many times in a row is not a
// client of ours: it is closed.
constexpr int UNKNOWN_RUN_MAX = 64;

struct Slot {
  std::unique_ptr<StreamConnection> connection;
  uint32_t ip = 0;
  char name[LOBBY_NAME_MAX + 1] = {};
  uint8_t side = 0;
  uint8_t ready = LOBBY_READY_EMPTY;
  std::vector<uint8_t> input;
  bool announced = false;
  uint32_t partialSince = 0;  // when the unfinished bytes in input began to wait
  int unknownRun = 0;         // unknown messages since the last known one
};

// Lines that a remote address causes (its connections accepted, refused and dropped; the messages it
// sends) are bounded per address, not per connection: a stranger that connects, sends garbage or nothing
// and closes, again and again, gains no lines by it. The table holds the first addresses seen while the
// server runs; every further address shares its last entry.
struct AddressLines {
  bool used = false;
  uint32_t ip = 0;
  char connectionsName[64] = {};  // "connection lines from 127.0.0.9"
  char messagesName[64] = {};     // "messages from 127.0.0.9"
  LogQuota connections{16, 10000};
  LogQuota messages{16, 10000};
};
constexpr int ADDRESS_LINES_MAX = 16;

// The slots are the server thread's; the mutex lets tests look at them between passes.
std::mutex gServerMutex;
Slot gSlots[LOBBY_SLOTS];
char gParameters[LOBBY_TEXT_MAX + 1] = {};
StreamListener gListener;
PlatThread gServerThread;
std::atomic<bool> gServerQuit{false};
// The list is logged as it is sent; clients that change their entries without end do not fill the log.
LogQuota gSendingLines{32, 10000};
AddressLines gAddressLines[ADDRESS_LINES_MAX + 1];

AddressLines& linesOf(uint32_t ip) {
  for (int i = 0; i < ADDRESS_LINES_MAX; ++i) {
    AddressLines& a = gAddressLines[i];
    if (a.used && a.ip == ip) return a;
    if (a.used) continue;
    a.used = true;
    a.ip = ip;
    char text[16];
    formatIpv4(ip, text, sizeof text);
    std::snprintf(a.connectionsName, sizeof a.connectionsName, "connection lines from %s", text);
    std::snprintf(a.messagesName, sizeof a.messagesName, "messages from %s", text);
    return a;
  }
  AddressLines& others = gAddressLines[ADDRESS_LINES_MAX];
  if (!others.used) {
    others.used = true;
    std::snprintf(others.connectionsName, sizeof others.connectionsName, "connection lines from other addresses");
    std::snprintf(others.messagesName, sizeof others.messagesName, "messages from other addresses");
  }
  return others;
}

// Whether a line about a connection from ip, or about a message from it, may be written now.
bool connectionLineAllowed(uint32_t ip) {
  AddressLines& a = linesOf(ip);
  return a.connections.Allow(netRealTicks(), a.connectionsName);
}
bool messageLineAllowed(uint32_t ip) {
  AddressLines& a = linesOf(ip);
  return a.messages.Allow(netRealTicks(), a.messagesName);
}

// Every count not yet written, when the server stops; the table starts empty for the next one.
void flushAddressLines() {
  for (AddressLines& a : gAddressLines) {
    a.connections.Flush(a.connectionsName);
    a.messages.Flush(a.messagesName);
    a = AddressLines{};
  }
}

// The host's own client connects from this address and takes slot 0 (settled when the server starts).
std::atomic<uint32_t> gHostPeerIp{IPV4_LOOPBACK};
uint32_t hostPeerIp() { return gHostPeerIp; }

bool sleepUnlessQuit(int ms) {
  const uint32_t end = netRealTicks() + static_cast<uint32_t>(ms);
  while (static_cast<int32_t>(netRealTicks() - end) < 0) {
    if (gServerQuit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return !gServerQuit;
}

void dropSlot(int k, const char* why) {
  Slot& s = gSlots[k];
  s.unknownRun = 0;
  if (why && connectionLineAllowed(s.ip)) debugLog("Lobby: slot %d dropped: %s\n", k, why);
  // The count of this address's messages not logged is written while its lines allow one more (else
  // when its window ends, or when the server stops).
  AddressLines& a = linesOf(s.ip);
  if (a.messages.Skipped() != 0 && connectionLineAllowed(s.ip)) a.messages.Report(a.messagesName);
  s.connection.reset();
  s.input.clear();
  s.announced = false;
  s.partialSince = 0;
  std::snprintf(s.name, sizeof s.name, "%s", "Inactive");
}

// Slot 0 (the host) stays listed after its connection closed; the others only while connected. A slot
// whose client never said hello has no ready state a list can carry: it is not listed.
bool listed(int k) {
  const Slot& s = gSlots[k];
  return s.name[0] != 0 && s.ready != LOBBY_READY_EMPTY && (k == 0 || s.connection);
}

LobbyList buildList(int entryOfSlot[LOBBY_SLOTS]) {
  LobbyList list;
  std::snprintf(list.parameters, sizeof list.parameters, "%s", gParameters);
  list.count = gLobbyMaxPlayers;
  int e = 0;
  for (int k = 0; k < list.count; ++k) {
    entryOfSlot[k] = -1;
    if (!listed(k)) continue;
    LobbyEntry& entry = list.entries[e];
    std::memcpy(entry.name, gSlots[k].name, sizeof entry.name);
    entry.side = gSlots[k].side;
    entry.ready = gSlots[k].ready;
    entry.ip = gSlots[k].ip;
    entryOfSlot[k] = e++;
  }
  return list;
}

// Without sockets (a fuzzing run) what the server would send is kept here instead.
std::vector<uint8_t>* gOfflineSent = nullptr;
std::vector<uint8_t> gOfflineBytes;

// A client dropped while the server sent to it: the others still list it, so the next pass sends them
// a list without it.
bool gListOwed = false;

// Each field with its own send; false when one did not go out whole in time.
bool sendFields(StreamConnection* c, const LobbyFields& message, int timeoutMs) {
  size_t start = 0;
  for (const size_t end : message.ends) {
    if (!c->SendAll(reinterpret_cast<const char*>(message.bytes.data()) + start, end - start, timeoutMs)) return false;
    start = end;
  }
  return true;
}

// To every slot with an open connection, in slot order; beforeEach (when given) runs before each
// recipient's message.
void sendToAll(const LobbyFields& message, const std::function<void()>& beforeEach = {}) {
  if (gOfflineSent) {
    if (beforeEach) beforeEach();
    gOfflineSent->insert(gOfflineSent->end(), message.bytes.begin(), message.bytes.end());
    return;
  }
  const int timeout = lobbyTimings().sendTimeoutMs;
  for (int k = 0; k < gLobbyMaxPlayers; ++k) {
    Slot& s = gSlots[k];
    if (!s.connection) continue;
    if (beforeEach) beforeEach();
    // A client that takes nothing for this long is gone.
    if (!sendFields(s.connection.get(), message, timeout)) {
      dropSlot(k, "send failed");
      gListOwed = true;
    }
  }
}

struct PassResult {
  int change = 0;  // 1 LIST, 2 RUN!
  std::vector<std::pair<int, std::string>> chats;  // sender slot, line
};

void handleMessage(int k, const LobbyClientMessage& m, PassResult* pass) {
  Slot& s = gSlots[k];
  const bool host = k == 0;
  switch (m.tag) {
    case LOBBY_TAG_HELO:
      std::memcpy(s.name, m.name, sizeof s.name);
      s.side = m.side;
      s.ready = m.ready;
      if (pass->change == 0) pass->change = 1;
      break;
    case LOBBY_TAG_PARM: {
      if (!host) {
        if (messageLineAllowed(s.ip)) debugLog("Lobby: game parameters from slot %d ignored (only the host sets them)\n", k);
        break;
      }
      const std::string level = lobbyParameterLevel(m.text);
      if (m.text[0] && !lobbyMapListed(level.c_str())) {
        if (messageLineAllowed(s.ip))
          debugLog("Lobby: game parameters refused: level \"%.40s\" is not in mpmaps.dat\n", level.c_str());
        break;
      }
      std::memcpy(gParameters, m.text, sizeof gParameters);
      if (pass->change == 0) pass->change = 1;
      break;
    }
    case LOBBY_TAG_CHAT:
      if (m.text[0]) pass->chats.emplace_back(k, m.text);
      break;
    case LOBBY_TAG_SRUN:
      if (!host) {
        if (messageLineAllowed(s.ip)) debugLog("Lobby: start request from slot %d ignored\n", k);
        break;
      }
      pass->change = 2;
      gServerStopRequest = 1;
      break;
    case LOBBY_TAG_BYE:
      if (!host) {
        if (messageLineAllowed(s.ip)) debugLog("Lobby: end request from slot %d ignored\n", k);
        break;
      }
      gServerStopRequest = 1;
      break;
    default:
      break;
  }
}

// Handles every complete message that slot k's input holds; false when the slot was dropped.
bool takeInput(int k, PassResult* pass) {
  Slot& s = gSlots[k];
  size_t at = 0;
  uint32_t announced = 0;
  LobbyFieldReads announcement;
  if (!s.announced && readLobbyAnnouncement(s.input.data(), s.input.size(), &announced, &at, &announcement) == LOBBY_PARSE_DONE) {
    if (messageLineAllowed(s.ip)) logLobbyFieldReads(announcement, 0, announcement.count);
    // Every player is listed at the address its machine announced: the one that machine looks for to
    // find its own entry, whatever address its connection happens to come from. A machine that has no
    // address (announces 0) is listed at its connection's address, so the others can still reach it.
    if (announced != 0) s.ip = announced;
    s.announced = true;
  }
  while (s.announced && at < s.input.size()) {
    LobbyClientMessage m;
    size_t used = 0;
    LobbyFieldReads reads;
    const LobbyParse r = readLobbyClientMessage(s.input.data() + at, s.input.size() - at, &m, &used, &reads);
    if (r == LOBBY_PARSE_MORE) break;
    // What a client sends is logged field by field under the quota of its address.
    const bool logged = messageLineAllowed(s.ip);
    if (r == LOBBY_PARSE_BAD) {
      if (logged) logLobbyFieldReads(reads, 0, reads.count);
      dropSlot(k, "message breaks the lobby protocol");
      pass->change = pass->change == 2 ? 2 : 1;
      return false;
    }
    if (m.tag == LOBBY_TAG_UNKNOWN && ++s.unknownRun > UNKNOWN_RUN_MAX) {
      dropSlot(k, "nothing but unknown messages: it breaks the lobby protocol");
      pass->change = pass->change == 2 ? 2 : 1;
      return false;
    }
    if (m.tag != LOBBY_TAG_UNKNOWN) s.unknownRun = 0;
    if (logged) {
      char tag[5] = {};
      std::memcpy(tag, s.input.data() + at, 4);
      for (char& c : tag)
        if (c && (c < 32 || c > 126)) c = '?';
      logLobbyFieldReads(reads, 0, 1);
      debugLog("Server got %s\n", tag);
      logLobbyFieldReads(reads, 1, reads.count);
    }
    at += used;
    handleMessage(k, m, pass);
  }
  s.input.erase(s.input.begin(), s.input.begin() + static_cast<long>(at));
  if (s.input.size() > INPUT_MAX) {
    dropSlot(k, "message too long");
    pass->change = pass->change == 2 ? 2 : 1;
    return false;
  }
  if (s.input.empty() && s.announced) s.partialSince = 0;
  else if (s.partialSince == 0) s.partialSince = netRealTicks() | 1u;
  return true;
}

// Takes what arrived on slot k and handles every complete message; false when the slot was dropped.
bool readSlot(int k, PassResult* pass) {
  Slot& s = gSlots[k];
  uint8_t buffer[512];
  for (;;) {
    const int n = s.connection->Receive(buffer, sizeof buffer);
    if (n == NET_RECEIVE_NONE) break;
    if (n <= 0) {
      if (connectionLineAllowed(s.ip)) debugLog("Abnormal return with %d\n", n);
      dropSlot(k, n == 0 ? "connection closed" : "connection failed");
      pass->change = pass->change == 2 ? 2 : 1;
      return false;
    }
    s.input.insert(s.input.end(), buffer, buffer + n);
    if (s.input.size() > INPUT_MAX * 4) break;
  }
  return takeInput(k, pass);
}

// The slot a new connection from ip takes: 0 for the host's own client, else the first free one; -1
// when the lobby is full.
void occupySlot(int k, std::unique_ptr<StreamConnection> c, uint32_t ip);

int freeSlotFor(uint32_t ip) {
  if (ip == hostPeerIp() && !gSlots[0].connection) return 0;
  for (int i = 1; i < gLobbyMaxPlayers; ++i)
    if (!gSlots[i].connection) return i;
  return -1;
}

// One connection a pass. False when the pass ends here: the accept failed, or no slot was free and the
// new connection was closed at once.
bool acceptConnection() {
  NetAddress peer;
  std::unique_ptr<StreamConnection> c = gListener.Accept(&peer);
  if (!c) return false;
  if (connectionLineAllowed(peer.ip)) debugLog("connection accepted\n");
  const int k = freeSlotFor(peer.ip);
  if (k < 0) {
    if (connectionLineAllowed(peer.ip)) {
      char text[16];
      formatIpv4(peer.ip, text, sizeof text);
      debugLog("Lobby full: connection from %s closed\n", text);
    }
    return false;  // the connection closes as it goes out of scope
  }
  occupySlot(k, std::move(c), peer.ip);
  return true;
}

void occupySlot(int k, std::unique_ptr<StreamConnection> c, uint32_t ip) {
  {
    Slot& s = gSlots[k];
    s.connection = std::move(c);
    s.ip = ip;
    s.name[0] = 0;
    s.ready = LOBBY_READY_EMPTY;
    s.side = 0;
    s.input.clear();
    s.announced = false;
    s.partialSince = netRealTicks() | 1u;
    s.unknownRun = 0;
  }
}

void stopSequence() {
  if (!sleepUnlessQuit(lobbyTimings().closeDelayMs)) return;
  {
    std::lock_guard<std::mutex> lock(gServerMutex);
    for (int k = 0; k < LOBBY_SLOTS; ++k)
      if (gSlots[k].connection) dropSlot(k, nullptr);
  }
  sleepUnlessQuit(lobbyTimings().listenCloseDelayMs);
}

void finishPass(const PassResult& pass);

// The pass's line: an idle server writes it once and counts the passes that repeat it.
RepeatedLine gRunningLine("Server thread running...\n", "\"Server thread running...\" lines");
std::atomic<uint64_t> gServerPasses{0};

void serverPass() {
  int handles[1 + LOBBY_SLOTS];
  bool readable[1 + LOBBY_SLOTS];
  handles[0] = gListener.Handle();
  {
    std::lock_guard<std::mutex> lock(gServerMutex);
    for (int k = 0; k < LOBBY_SLOTS; ++k)
      handles[1 + k] = k < gLobbyMaxPlayers && gSlots[k].connection ? gSlots[k].connection->Handle() : -1;
  }
  const int ready = waitReadableAny(handles, 1 + LOBBY_SLOTS, 10, readable);
  if (ready != 0) gRunningLine.Break();
  std::lock_guard<std::mutex> lock(gServerMutex);
  PassResult pass;
  if (ready > 0 && readable[0] && !acceptConnection()) return;
  const uint32_t now = netRealTicks();
  const uint32_t timeout = static_cast<uint32_t>(lobbyTimings().messageTimeoutMs);
  for (int k = 0; k < gLobbyMaxPlayers; ++k) {
    Slot& s = gSlots[k];
    if (!s.connection) continue;
    if (ready > 0 && readable[1 + k] && !readSlot(k, &pass)) continue;
    // Half a message (or a missing announcement) holds only its own connection, and only this long.
    if (s.partialSince != 0 && static_cast<int32_t>(now - s.partialSince) > static_cast<int32_t>(timeout)) {
      gRunningLine.Break();
      dropSlot(k, "message incomplete for too long");
      if (pass.change == 0) pass.change = 1;
    }
  }
  if (gListOwed && pass.change == 0) pass.change = 1;
  if (pass.change != 0 || !pass.chats.empty()) gRunningLine.Break();
  finishPass(pass);
}

// The list after a pass that changed it, and the chat lines, to every client.
void finishPass(const PassResult& pass) {
  int entryOfSlot[LOBBY_SLOTS] = {-1, -1, -1, -1};
  const LobbyList list = buildList(entryOfSlot);
  const uint32_t now = netRealTicks();
  if (pass.change != 0) {
    gListOwed = false;
    LobbyFields bytes;
    writeLobbyList(&bytes, pass.change == 2 ? LOBBY_TAG_RUN : LOBBY_TAG_LIST, list);
    // Each recipient's list is logged entry by entry as it goes out.
    sendToAll(bytes, [&] {
      for (int k = 0; k < list.count; ++k)
        if (entryOfSlot[k] >= 0 && gSendingLines.Allow(now, "player list lines"))
          debugLog("%d: Server sending %s\n", k, list.entries[entryOfSlot[k]].name);
      // The slots without a player go out as empty entries after the players.
      for (int k = 0; k < list.count; ++k)
        if (entryOfSlot[k] < 0 && gSendingLines.Allow(now, "player list lines"))
          debugLog("%d: Server sending empty string.\n", k);
    });
  }
  for (const auto& chat : pass.chats) {
    // The sender goes out as its entry number in the list, the number every client names players by.
    const int sender = entryOfSlot[chat.first];
    if (sender < 0) {
      // A slot not in the list (its client has not said hello) has no number the clients know it by.
      if (messageLineAllowed(gSlots[chat.first].ip))
        debugLog("Lobby: chat line from slot %d, which is not in the list, not relayed\n", chat.first);
      continue;
    }
    LobbyFields bytes;
    writeLobbyChat(&bytes, sender, chat.second.c_str());
    sendToAll(bytes);
  }
}

void ServerThread() {
  debugLog("Server listening...\n");
  while (!gServerQuit) {
    gRunningLine.Write();
    if (gServerStopRequest) {
      gRunningLine.Break();
      stopSequence();
      break;
    }
    serverPass();
    ++gServerPasses;
  }
  gRunningLine.Break();
  std::lock_guard<std::mutex> lock(gServerMutex);
  for (int k = 0; k < LOBBY_SLOTS; ++k)
    if (gSlots[k].connection) dropSlot(k, nullptr);
  gSendingLines.Flush("player list lines");
  flushAddressLines();
  gServerRunning = 0;
  gListener.Close();
  gLobbyMaxPlayers = 0;
}

}  // namespace

void setLobbyTimings(const LobbyTimings& t) {
  std::lock_guard<std::mutex> lock(gTimingsMutex);
  gTimings = t;
}

LobbyTimings lobbyTimings() {
  std::lock_guard<std::mutex> lock(gTimingsMutex);
  return gTimings;
}

bool startServerThreadOnly(int maxPlayers) {
  stopServer();
  // The slot table has four slots: a larger limit (a talk-script value, say) is cut to it.
  const int limit = maxPlayers < 1 ? 1 : maxPlayers > LOBBY_SLOTS ? LOBBY_SLOTS : maxPlayers;
  gLobbyMaxPlayers = limit;
  gServerStopRequest = 0;
  gLobbyServerState = 0;
  gServerQuit = false;
  gHostPeerIp = gLanBindIp ? gLanBindIp.load() : IPV4_LOOPBACK;
  {
    std::lock_guard<std::mutex> lock(gServerMutex);
    // Names, addresses and sides stay from the run before; every slot starts free and not ready.
    for (Slot& s : gSlots) {
      Slot fresh;
      std::memcpy(fresh.name, s.name, sizeof fresh.name);
      fresh.ip = s.ip;
      fresh.side = s.side;
      s = std::move(fresh);
    }
    gParameters[0] = 0;
    gListOwed = false;
    gSendingLines = LogQuota{32, 10000};
    for (AddressLines& a : gAddressLines) a = AddressLines{};
  }
  debugLog("Server initializing...\n");
  debugLog("Server binding...\n");
  if (!gListener.Listen(gLanBindIp, static_cast<uint16_t>(gLobbyPort.load()), 5)) {
    // No lobby without its socket: the host is told the connection failed, and the game goes on.
    if (gListener.noSocket) debugLog("Unable to create server socket\n");
    else debugLog("Lobby server: port %d cannot be bound: %s\n", gLobbyPort.load(), netErrorText(gListener.lastError));
    return false;
  }
  gServerRunning = 1;
  if (!gServerThread.Start(ServerThread)) {
    debugLog("Unable to create server thread\n");
    gServerRunning = 0;
    gLobbyMaxPlayers = 0;
    gListener.Close();
    return false;
  }
  return true;
}

bool startServer(int maxPlayers) {
  gLobbyRequest = 0;
  gIsLobbyHost = 1;
  // The host's client starts once the server listens, so its connection cannot come too early.
  if (!startServerThreadOnly(maxPlayers)) {
    gConnectState = CONNECT_FAILED;
    return false;
  }
  if (startClient(hostPeerIp(), true)) return true;
  stopServer();
  return false;
}

void stopServer() { stopWorker(gServerThread, gServerQuit); }

uint64_t lobbyServerPasses() { return gServerPasses.load(); }

void lobbyServerSlots(LobbyEntry out[LOBBY_SLOTS], bool open[LOBBY_SLOTS]) {
  std::lock_guard<std::mutex> lock(gServerMutex);
  for (int k = 0; k < LOBBY_SLOTS; ++k) {
    std::memcpy(out[k].name, gSlots[k].name, sizeof out[k].name);
    out[k].side = gSlots[k].side;
    out[k].ready = gSlots[k].ready;
    out[k].ip = gSlots[k].ip;
    open[k] = gSlots[k].connection != nullptr;
  }
}

std::string lobbyServerParameters() {
  std::lock_guard<std::mutex> lock(gServerMutex);
  return gParameters;
}

void lobbyServerOfflineStart(int maxPlayers, uint32_t hostIp) {
  stopServer();
  std::lock_guard<std::mutex> lock(gServerMutex);
  for (Slot& s : gSlots) s = Slot{};
  gParameters[0] = 0;
  gListOwed = false;
  gSendingLines = LogQuota{32, 10000};
  for (AddressLines& a : gAddressLines) a = AddressLines{};
  gHostPeerIp = hostIp;
  gLobbyMaxPlayers = maxPlayers < 1 ? 1 : maxPlayers > LOBBY_SLOTS ? LOBBY_SLOTS : maxPlayers;
  gServerStopRequest = 0;
  gOfflineBytes.clear();
  gOfflineSent = &gOfflineBytes;
}

int lobbyServerOfflineConnect(uint32_t ip) {
  std::lock_guard<std::mutex> lock(gServerMutex);
  const int k = freeSlotFor(ip);
  // An unconnected connection stands for the client: the slot is taken, nothing is ever sent on it.
  if (k >= 0) occupySlot(k, std::make_unique<StreamConnection>(), ip);
  return k;
}

void lobbyServerOfflineReceive(int slot, const uint8_t* data, size_t size) {
  std::lock_guard<std::mutex> lock(gServerMutex);
  if (slot < 0 || slot >= gLobbyMaxPlayers || !gSlots[slot].connection) return;
  PassResult pass;
  Slot& s = gSlots[slot];
  s.input.insert(s.input.end(), data, data + size);
  takeInput(slot, &pass);
  finishPass(pass);
}

void lobbyServerOfflineClose(int slot) {
  std::lock_guard<std::mutex> lock(gServerMutex);
  if (slot < 0 || slot >= gLobbyMaxPlayers || !gSlots[slot].connection) return;
  dropSlot(slot, "connection closed");
  PassResult pass;
  pass.change = 1;
  finishPass(pass);
}

std::vector<uint8_t> lobbyServerOfflineTakeSent() {
  std::lock_guard<std::mutex> lock(gServerMutex);
  std::vector<uint8_t> out;
  out.swap(gOfflineBytes);
  return out;
}

void lobbyServerOfflineStop() {
  std::lock_guard<std::mutex> lock(gServerMutex);
  for (Slot& s : gSlots) s = Slot{};
  flushAddressLines();
  gOfflineSent = nullptr;
  gOfflineBytes.clear();
  gLobbyMaxPlayers = 0;
  gServerStopRequest = 0;
}
