// Minimal stand-ins for networking until its own code exists (see docs/standins.md).
#include "net/net.h"

void InitNetworking() {}
void InitNetSync() {}
void InitReplier() {}

// No networking yet: never a network game.
int isNetworkGame() { return 0; }

#include <cstdio>
#include "logic/world_hooks.h"
#include "core/console.h"
// No session: players are never marked out and are named by their slot.
namespace {
int gPlayerOutFlags[4] = {};
}
int isPlayerOut(int player) { return player >= 0 && player < 4 ? gPlayerOutFlags[player] : 1; }
void setPlayerOut(int player) {
  if (player >= 0 && player < 4) gPlayerOutFlags[player] = 1;
}
const char* sessionPlayerName(int player) {
  static char names[4][16];
  const int p = player & 3;
  std::snprintf(names[p], sizeof names[p], "Player %d", p + 1);
  return names[p];
}
