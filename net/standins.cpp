// Minimal stand-ins for networking until its own code exists (see docs/standins.md).
#include "net/net.h"

void InitNetworking() {}
void InitNetSync() {}
void InitReplier() {}

// No networking yet: never a network game.
int isNetworkGame() { return 0; }
