// Network start-up entry points used by the core.
#pragma once

void InitNetworking();
void InitNetSync();
void InitReplier();

// Non-zero while a network game runs.
int isNetworkGame();

#include <atomic>
#include <cstdint>
// The frame exchange's turn counter: the turn whose packets it exchanges next. Set to 0 by the reset of
// the exchange and again by the handshake's side when it succeeds.
extern std::atomic<uint32_t> gNetFrame;
// Starts the network side of a game: the players' addresses (host order; slot i is player i) and the
// local player's number; opens the socket and starts the handshake. False, with the reason in
// DEBUG.LOG, when the local player is not among them or the socket cannot be opened.
bool startNetworkSession(const uint32_t* addresses, int count, int localPlayer);
// The same start in its two halves, for the lobby's start, which measures the pings between them: the
// tables reset and the players' addresses loaded (gOurPlayer is -1 when localPlayer names no address);
// then the socket opened and the handshake started.
void loadNetworkPlayers(const uint32_t* addresses, int count, int localPlayer);
bool openNetworkSession();
