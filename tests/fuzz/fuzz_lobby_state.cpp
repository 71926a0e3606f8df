// Arbitrary bytes as the life of a lobby: clients connecting (the first from the host's address), sending
// byte runs, closing, in any order, against the server's slots and rules without sockets. Whatever they
// do, everything the server sends reads back as whole, valid messages, every list has the lobby's size
// and only names without control characters, and slot 0 belongs to the host alone. A joined client's
// table takes what the server sent and keeps to the same rules.
#include <cstdint>
#include <cstring>
#include <vector>

#include "battlefield/level_data.h"
#include "net/lobby.h"
#include "net/lobby_protocol.h"

namespace {
constexpr uint32_t HOST_IP = 0x7F000001u;
constexpr int HANDLES = 6;

void checkName(const char* name) {
  for (const char* c = name; *c; ++c)
    if (static_cast<uint8_t>(*c) < 32 || *c == 127) __builtin_trap();
}

LogQuota gClientLines;

void checkTable(int maxPlayers) {
  const LobbySnapshot t = lobbySnapshot();
  if (t.listsReceived > 0 && t.playerCount != maxPlayers) __builtin_trap();
  for (const LobbyEntry& e : t.players) checkName(e.name);
  if (!t.parameters.empty() && lobbyMapPlayerLimit(lobbyParameterLevel(t.parameters.c_str()).c_str()) <= 0)
    __builtin_trap();
  takeLobbyEvents();
}

void checkSent(int maxPlayers) {
  const std::vector<uint8_t> sent = lobbyServerOfflineTakeSent();
  size_t at = 0;
  while (at < sent.size()) {
    LobbyServerMessage m;
    size_t used = 0;
    if (readLobbyServerMessage(sent.data() + at, sent.size() - at, &m, &used) != LOBBY_PARSE_DONE) __builtin_trap();
    if (m.tag == LOBBY_TAG_LIST || m.tag == LOBBY_TAG_RUN) {
      if (m.list.count != maxPlayers) __builtin_trap();
      for (int e = 0; e < m.list.count; ++e) checkName(m.list.entries[e].name);
    } else if (m.tag != LOBBY_TAG_CHAT) {
      __builtin_trap();
    }
    applyLobbyServerMessage(m, false, &gClientLines);
    checkTable(maxPlayers);
    at += used;
  }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The levels a lobby may choose.
  for (const char* name : {"dm1", "duel"}) {
    MpMapEntry e;
    e.name = name;
    e.maxPlayers = 4;
    gMpMaps.push_back(e);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int maxPlayers = 1 + data[0] % LOBBY_SLOTS;
  lobbyServerOfflineStart(maxPlayers, HOST_IP);
  LobbySnapshot fresh;
  for (LobbyEntry& e : fresh.players) e.ready = LOBBY_READY_EMPTY;
  setLobbySnapshotForTests(fresh);
  int slotOf[HANDLES];
  for (int& s : slotOf) s = -1;
  size_t at = 1;
  while (at < size) {
    const uint8_t op = data[at++];
    const int h = (op / 4) % HANDLES;
    // A slot the server dropped (a broken message) is no longer this handle's.
    LobbyEntry entries[LOBBY_SLOTS];
    bool open[LOBBY_SLOTS];
    lobbyServerSlots(entries, open);
    for (int& s : slotOf)
      if (s >= 0 && !open[s]) s = -1;
    switch (op % 4) {
      case 0:
        if (slotOf[h] < 0) {
          const int k = lobbyServerOfflineConnect(h == 0 ? HOST_IP : HOST_IP + 1 + static_cast<uint32_t>(h));
          if (k >= maxPlayers || (k == 0 && h != 0)) __builtin_trap();
          for (int other = 0; other < HANDLES; ++other)
            if (k >= 0 && slotOf[other] == k) __builtin_trap();
          slotOf[h] = k;
        }
        break;
      case 1:
      case 3: {
        if (at >= size) break;
        const size_t n = data[at] < size - at - 1 ? data[at] : size - at - 1;
        if (slotOf[h] >= 0) lobbyServerOfflineReceive(slotOf[h], data + at + 1, n);
        at += 1 + n;
        break;
      }
      case 2:
        if (slotOf[h] >= 0) lobbyServerOfflineClose(slotOf[h]);
        slotOf[h] = -1;
        break;
    }
    checkSent(maxPlayers);
    lobbyServerSlots(entries, open);
    for (int k = 0; k < LOBBY_SLOTS; ++k) {
      if (k >= maxPlayers && open[k]) __builtin_trap();
      if (open[k]) checkName(entries[k].name);
    }
  }
  lobbyServerOfflineStop();
  return 0;
}
