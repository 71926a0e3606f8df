// The LAN replier (PING, echo requests, texts), the machine's own address, the server search and the
// ping measurement that chooses the proposed turn length.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/game_console.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/startup.h"
#include "net/lobby.h"
#include "net/lockstep.h"
#include "platform/net_socket.h"

char gLocalHostName[128] = {};
std::atomic<int> gSearchPassMs{1000};
std::atomic<int> gLfsRunning{0};

namespace {

// ---- the replier ----
PlatThread gReplierThread;
std::atomic<bool> gReplierQuit{false};
// The candidates for the address window (several addresses and no setting).
std::vector<uint32_t> gAddressChoices;

void replierBody(const std::shared_ptr<DatagramSocket>& socket) {
  debugLog("Replier thread initializing...\n");
  uint8_t buffer[DISCOVERY_MAX];
  static_assert(DISCOVERY_MAX == 256, "the refusal line names the limit");
  // Every datagram is someone else's doing: its lines are written at a bounded rate.
  LogQuota lines;
  const char* skipped = "replier lines";
  auto note = [&](const char* text) {
    if (lines.Allow(netRealTicks(), skipped)) debugLog("%s", text);
  };
  bool receiving = false;
  while (!gReplierQuit) {
    // One line per receive, not per wake-up of the quit test.
    if (!receiving) note("ReplierThread running...\n");
    receiving = true;
    if (socket->WaitReadable(100) != NET_WAIT_READY) continue;
    NetAddress from;
    bool truncated = false;
    const int n = socket->ReceiveFrom(buffer, sizeof buffer, &from, &truncated);
    receiving = false;
    if (n < 1) continue;
    if (truncated) {
      note("Replier: datagram over 256 bytes ignored\n");
      continue;
    }
    switch (buffer[0]) {
      case DISCOVERY_PING: {
        note("Replier asked for ping\n");
        if (!gServerRunning) break;
        uint8_t pong[SERVER_NAME_MAX + 4];
        const int length = writePong(pong, sizeof pong, static_cast<uint8_t>(gLobbyServerState.load()),
                                     static_cast<uint8_t>(gLobbyMaxPlayers.load()), gLocalHostName);
        if (length > 0) {
          socket->SendTo(pong, length, from);
          note("Pong sent\n");
        }
        break;
      }
      case DISCOVERY_TEXT: {
        char text[DISCOVERY_MAX];
        if (!readDiscoveryText(buffer, static_cast<size_t>(n), text, sizeof text)) {
          note("Replier: text without its end ignored\n");
          break;
        }
        // The game console takes lines from any thread (it keeps the newest five).
        gameConsolePrint(text);
        break;
      }
      case DISCOVERY_ECHO_REQUEST:
        buffer[0] = DISCOVERY_ECHO_REPLY;
        socket->SendTo(buffer, n, from);
        break;
      default:
        note("Unknown replier request received\n");
        break;
    }
  }
  lines.Flush(skipped);
  socket->Close();
}

// ---- the search ----
std::mutex gSearchMutex;
std::vector<uint32_t> gSearchTargets;
std::vector<FoundServer> gFoundServers;
PlatThread gSearchThread;
std::atomic<int> gSearchOutcome{0};
std::atomic<bool> gSearchQuit{false};

void searchBody() {
  std::vector<uint32_t> targets;
  {
    std::lock_guard<std::mutex> lock(gSearchMutex);
    gFoundServers.clear();
    targets = gSearchTargets;
  }
  if (targets.empty()) targets.push_back(0xFFFFFFFFu);
  std::vector<FoundServer> found;
  int error = 0;
  std::unique_ptr<DatagramSocket> socket = openDatagramSocket(&error);
  if (!socket) {
    debugLog("Unable to create network responder socket\n");
  } else {
    debugLog("%s = %d\n", "setsockopt(sockfd, SOL_SOCKET, SO_BROADCAST, (char *)&trueval, sizeof(trueval))",
             socket->EnableBroadcast() ? 0 : -1);
    std::fputs("Binding broadcast socket\n", stdout);
    std::fflush(stdout);
    if (!socket->Bind(gLanBindIp, 0)) {
      // No search without a socket: the player sees that nothing was found.
      debugLog("Unable to bind local address to socket 2\n");
    } else {
      const uint8_t ping = DISCOVERY_PING;
      for (int pass = 0; pass < 3 && !gSearchQuit; ++pass) {
        for (uint32_t t : targets) socket->SendTo(&ping, 1, NetAddress{t, static_cast<uint16_t>(gReplierPort.load())});
        const uint32_t end = netRealTicks() + static_cast<uint32_t>(gSearchPassMs.load());
        while (!gSearchQuit) {
          const int32_t left = static_cast<int32_t>(end - netRealTicks());
          if (left <= 0) break;
          // Short waits, so that the program's exit need not wait for a whole pass.
          const NetWait w = socket->WaitReadable(left < 100 ? left : 100);
          if (w == NET_WAIT_ERROR) break;
          if (w == NET_WAIT_TIMEOUT) continue;
          uint8_t buffer[1000];
          NetAddress from;
          bool truncated = false;
          const int n = socket->ReceiveFrom(buffer, sizeof buffer, &from, &truncated);
          if (n < 1) continue;
          if (buffer[0] != DISCOVERY_PONG) {
            std::fputs("Sent PING but didn't receive PONG\n", stdout);
            std::fflush(stdout);
            continue;
          }
          // A PONG longer than the buffer holds more than any PONG can.
          if (truncated) continue;
          // A PONG that breaks a rule is ignored.
          PongMessage pong;
          if (!readPong(buffer, static_cast<size_t>(n), &pong)) continue;
          bool known = false;
          for (const FoundServer& f : found) known = known || f.ip == from.ip;
          if (known || found.size() >= FOUND_SERVERS_MAX) continue;
          FoundServer f;
          f.ip = from.ip;
          f.port = from.port;
          std::memcpy(f.name, pong.name, sizeof f.name);
          f.state = pong.state;
          f.maxPlayers = pong.maxPlayers;
          found.push_back(f);
        }
      }
    }
    socket->Close();
  }
  {
    std::lock_guard<std::mutex> lock(gSearchMutex);
    gFoundServers = found;
  }
  gSearchOutcome = found.empty() ? 2 : 1;
  gLfsRunning = 0;
}

}  // namespace

uint32_t chooseLocalAddress(const char* override, const std::vector<LocalInterface>& interfaces,
                            std::vector<uint32_t>* choices) {
  choices->clear();
  uint32_t ip = 0;
  if (override && *override) {
    if (parseIpv4(override, &ip)) return ip;
    debugLog("LocalAddress \"%.40s\" is not a dotted address; choosing from the interfaces\n", override);
  }
  std::vector<uint32_t> candidates;
  for (const LocalInterface& i : interfaces) {
    if (i.loopback || i.ip == 0) continue;
    if (i.defaultRoute) return i.ip;
    candidates.push_back(i.ip);
  }
  if (candidates.size() == 1) return candidates[0];
  if (candidates.size() > 1) *choices = candidates;
  return 0;
}

// Several games on one machine (the whole-program tests) each bind an address and ports of their own;
// korvane.ini [network] may name them. Absent keys keep the defaults.
static void readLanTestSettings(IniFile& ini) {
  char text[256] = {};
  uint32_t ip = 0;
  ini.GetString("BindAddress", text, sizeof text, "");
  if (text[0] && parseIpv4(text, &ip)) gLanBindIp = ip;
  const struct {
    const char* key;
    std::atomic<int>* port;
  } ports[] = {{"ReplierPort", &gReplierPort}, {"LobbyPort", &gLobbyPort}};
  for (const auto& p : ports) {
    ini.GetString(p.key, text, sizeof text, "");
    const int v = std::atoi(text);
    if (v >= 1024 && v <= 65000) *p.port = v;
  }
  ini.GetString("GamePortBase", text, sizeof text, "");
  if (const int v = std::atoi(text); v >= 1024 && v <= 65000) net_port_base = v;
  ini.GetString("SearchTargets", text, sizeof text, "");
  if (text[0]) setSearchTargets(text);
}

bool startReplier() {
  stopReplier();
  int error = 0;
  std::unique_ptr<DatagramSocket> socket = openDatagramSocket(&error);
  if (!socket) {
    debugLog("Unable to create network responder socket\n");
    return false;
  }
  logSelectedAddress();
  debugLog("%s = %d\n", "setsockopt(replier_sockfd, SOL_SOCKET, SO_BROADCAST, (char *)&trueval, sizeof(trueval))",
           socket->EnableBroadcast() ? 0 : -1);
  // Every local address by default, so that broadcasts reach it.
  if (!socket->Bind(gLanBindIp, static_cast<uint16_t>(gReplierPort.load()))) {
    debugLog("Replier failed to initialize.\n");
    return false;
  }
  debugLog("Creating replier thread\n");
  gReplierQuit = false;
  const std::shared_ptr<DatagramSocket> shared(std::move(socket));
  if (!gReplierThread.Start([shared] { replierBody(shared); })) {
    // The game goes on without a replier: its lobby is not found by searches, nor its echoes measured.
    debugLog("Unable to create replier thread\n");
    shared->Close();
    return false;
  }
  return true;
}

void stopReplier() { stopWorker(gReplierThread, gReplierQuit); }

bool replierRunning() { return gReplierThread.Joinable(); }

void logSelectedAddress() {
  char dotted[16];
  formatIpv4(gLocalIp, dotted, sizeof dotted);
  debugLog("Selected IP Address %s\n", dotted);
}

void InitReplier() {
  localHostName(gLocalHostName, sizeof gLocalHostName);
  char setting[64] = {};
  {
    IniFile ini("korvane.ini");
    ini.SelectSection("network");
    ini.GetString("LocalAddress", setting, sizeof setting, "");
    readLanTestSettings(ini);
  }
  // The address is settled here, or (several to choose from) once the address window has asked.
  gLocalIp = chooseLocalAddress(setting, listLocalInterfaces(), &gAddressChoices);
  static bool hooked = false;
  if (!hooked) addExitHook(stopLobbyThreads);
  hooked = true;
  startReplier();
}

std::vector<uint32_t> localAddressChoices() { return gAddressChoices; }

void stopLobbyThreads() {
  stopReplier();
  stopServer();
  stopClient();
  stopSearch();
}

void setSearchTargets(const char* list) {
  std::vector<uint32_t> targets;
  std::string text = list ? list : "";
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    uint32_t ip = 0;
    if (parseIpv4(text.substr(at, end - at).c_str(), &ip)) targets.push_back(ip);
    at = end + 1;
  }
  std::lock_guard<std::mutex> lock(gSearchMutex);
  gSearchTargets = targets;
}

void lookForServers() {
  if (gLfsRunning.exchange(1)) return;
  gSearchThread.Join();
  gSearchOutcome = 0;
  if (gSearchThread.Start(searchBody)) return;
  debugLog("Unable to create LFS thread\n");
  gLfsRunning = 0;
  // The player sees "No servers found."; the list stays as the last search left it (emptying it is the
  // thread's first step, which never ran).
  gSearchOutcome = 2;
}

int takeSearchOutcome() { return gSearchOutcome.exchange(0); }

std::vector<FoundServer> foundServers() {
  std::lock_guard<std::mutex> lock(gSearchMutex);
  return gFoundServers;
}

int getFoundServerNames(char (*names)[SERVER_NAME_MAX + 1], int capacity) {
  std::lock_guard<std::mutex> lock(gSearchMutex);
  int i = 0;
  for (; i < capacity && i < static_cast<int>(gFoundServers.size()); ++i)
    std::memcpy(names[i], gFoundServers[static_cast<size_t>(i)].name, SERVER_NAME_MAX + 1);
  return i;
}

void joinSearchThread() { gSearchThread.Join(); }

void stopSearch() { stopWorker(gSearchThread, gSearchQuit); }

int measurePings(const uint32_t* addresses, int count) {
  int proposal = 5;
  int error = 0;
  std::unique_ptr<DatagramSocket> socket = openDatagramSocket(&error);
  gSyncProposal = proposal;
  if (!socket || !socket->Bind(gLanBindIp, 0)) return proposal;
  const int players = count < 0 ? 0 : count > LOBBY_SLOTS ? LOBBY_SLOTS : count;
  uint32_t sent[3][LOBBY_SLOTS] = {};
  bool wasSent[3][LOBBY_SLOTS] = {};
  uint32_t best[LOBBY_SLOTS] = {100000000u, 100000000u, 100000000u, 100000000u};
  const uint16_t port = static_cast<uint16_t>(gReplierPort.load());
  // Replies are taken as they arrive, also between the probes: a reply read only after the last probe's
  // pause would count that pause as travel time.
  const auto collectUntil = [&](uint32_t end) {
    for (;;) {
      const int32_t left = static_cast<int32_t>(end - netRealTicks());
      if (left <= 0) return;
      if (socket->WaitReadable(left < 100 ? left : 100) != NET_WAIT_READY) continue;
      uint8_t buffer[128];
      NetAddress from;
      bool truncated = false;
      const int n = socket->ReceiveFrom(buffer, sizeof buffer, &from, &truncated);
      if (n < 1 || truncated) continue;
      const int probe = readEchoReply(buffer, static_cast<size_t>(n));
      if (probe < 0 || from.port != port) continue;
      int player = -1;
      for (int p = 0; p < players; ++p)
        if (addresses[p] == from.ip) player = p;
      if (player < 0 || !wasSent[probe][player]) continue;
      const uint32_t time = netRealTicks() - sent[probe][player];
      if (time < best[player]) best[player] = time;
    }
  };
  for (int r = 0; r < 3; ++r) {
    for (int p = 0; p < players; ++p) {
      if (addresses[p] == 0) continue;
      uint8_t request[ECHO_SIZE];
      writeEchoRequest(request, r);
      socket->SendTo(request, ECHO_SIZE, NetAddress{addresses[p], port});
      sent[r][p] = netRealTicks();
      wasSent[r][p] = true;
    }
    collectUntil(netRealTicks() + 100u);
  }
  collectUntil(netRealTicks() + 1000u);
  uint32_t slowest = 0;
  for (int p = 0; p < players; ++p)
    if (best[p] < 1000000u && best[p] > slowest) slowest = best[p];
  if (slowest >= 150) proposal = 10;
  socket->Close();
  gSyncProposal = proposal;
  return proposal;
}
