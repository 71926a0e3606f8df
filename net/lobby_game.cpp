// From the lobby to the game: settings, the players' table and names, the network session's start.
#include "net/lobby_game.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "battlefield/level_data.h"
#include "core/console.h"
#include "core/log.h"
#include "logic/world_hooks.h"
#include "net/lobby.h"
#include "net/mp_window.h"
#include "net/lockstep.h"
#include "net/net.h"

uint32_t gLevelStartTick = 0;

namespace {
char gPlayerNames[LOBBY_SLOTS][LOBBY_NAME_MAX + 1] = {};
int gSessionSides[LOBBY_SLOTS] = {};
std::mutex gRefusalMutex;
std::string gRefusal;
}  // namespace

void refuseNetworkStart(const char* reason) {
  std::lock_guard<std::mutex> lock(gRefusalMutex);
  if (gRefusal.empty() && reason) gRefusal = reason;
}

std::string takeNetworkStartRefusal() {
  std::lock_guard<std::mutex> lock(gRefusalMutex);
  std::string reason;
  reason.swap(gRefusal);
  return reason;
}

void takeOverLobbySettings() {
  gIsLobbyServer = gIsLobbyHost ? 1 : 0;
  if (!gIsLobbyHost) return;
  std::snprintf(gMpLevelName, sizeof gMpLevelName, "%s", gMultiplayerMapName);
  gMpSpeed = gLobbySpeed;
  gMpBoosters = gMultiplayerBoosters;
  gMpFunds = gMultiplayerFunds;
  gMpUnits = gMultiplayerUnits;
}

void showLobbySettingsInWindow() {
  if (gIsLobbyHost) return;
  std::snprintf(gMultiplayerMapName, sizeof gMultiplayerMapName, "%s", gMpLevelName);
  gMultiplayerBoosters = gMpBoosters;
  gMultiplayerFunds = gMpFunds;
  gMultiplayerUnits = gMpUnits;
}

bool startLobbyNetworkSession(int32_t* ourPlayer, int32_t* playerCount) {
  // The names below are read by the frame thread: the last game's thread is gone before they change.
  endNetworkSession();
  // The lobby's addresses first; the tables are reset and filled from them, then the pings measured.
  const LobbySnapshot lobby = lobbySnapshot();
  uint32_t addresses[LOBBY_SLOTS] = {};
  int count = 0;
  int local = -1, first = -1;
  const uint32_t self = gLocalIp.load();
  // The RUN! table lists the players in order without gaps; its entries are the game's player numbers.
  for (int i = 0; i < LOBBY_SLOTS; ++i) {
    const LobbyEntry& e = lobby.players[i];
    if (e.ready == LOBBY_READY_EMPTY) break;
    addresses[count] = e.ip;
    std::snprintf(gPlayerNames[count], sizeof gPlayerNames[count], "%s", e.name);
    gSessionSides[count] = e.side == 1 ? 1 : 0;
    if (self != 0 && e.ip == self) {
      if (first < 0) first = count;
      local = count;
    }
    ++count;
  }
  // The four records' names as the lobby holds them, an empty slot's (and an empty name) included.
  for (int i = count; i < LOBBY_SLOTS; ++i)
    std::snprintf(gPlayerNames[i], sizeof gPlayerNames[i], "%s", lobby.players[i].name);
  if (first != local) {
    // Two games on one machine without addresses of their own: neither can tell which player it is,
    // and each would take the later one.
    char dotted[16];
    formatIpv4(self, dotted, sizeof dotted);
    debugLog("This machine's address %s is listed for players %d and %d: no network game\n", dotted, first, local);
    refuseNetworkStart("Two players have this machine's address.\nEach game needs an address of its own.");
    *ourPlayer = -1;
    *playerCount = count;
    return false;
  }
  loadNetworkPlayers(addresses, count, local);
  *ourPlayer = gOurPlayer;
  *playerCount = count;
  if (gOurPlayer < 0) {
    debugLog("This machine's address is not among the lobby's players: no network game\n");
    refuseNetworkStart("This machine's address is not among\nthe lobby's players.");
    return false;
  }
  measurePings(addresses, count);
  consolePrintf("gOurPlayer = %d\n", gOurPlayer);
  if (openNetworkSession()) return true;
  refuseNetworkStart("The game's network port cannot be opened.");
  return false;
}

int sessionPlayerSide(int player) { return player >= 0 && player < LOBBY_SLOTS ? gSessionSides[player] : 0; }

void setSessionPlayerSideForTests(int player, int side) { gSessionSides[player & 3] = side == 1 ? 1 : 0; }

// Read by the frame thread's countdown as well as the main thread: nothing here is written after the
// game's start. The name stands as the lobby had it (empty before any network game).
const char* sessionPlayerName(int player) { return gPlayerNames[player & 3]; }

void setSessionPlayerNameForTests(int player, const char* name) {
  std::snprintf(gPlayerNames[player & 3], sizeof gPlayerNames[0], "%s", name ? name : "");
}
