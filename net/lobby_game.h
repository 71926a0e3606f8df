// From the lobby to the game: the settings the host chose, the players' table and names, the session.
#pragma once
#include <cstdint>
#include <string>

// The lobby's settings as the game reads them (gMpLevelName, gMpFunds, ...): the host takes its own
// window's values, the others what the host's parameters said (already parsed).
void takeOverLobbySettings();
// After new parameters reached a joining machine: its window shows them.
void showLobbySettingsInWindow();
// Starts the network side of a game from the lobby's last player table: addresses, the local player
// (the entry whose address is this machine's), the turn length proposal, the players' names and sides.
// False (logged, with the player's reason) when this machine is not in the table, when two entries carry
// its address, or when the socket fails.
bool startLobbyNetworkSession(int32_t* ourPlayer, int32_t* playerCount);
// Why the network game the lobby started did not start, in the player's words (lines split by '\n'):
// the first reason given since the last take counts. The menu shows it and takes it (empty: none).
void refuseNetworkStart(const char* reason);
std::string takeNetworkStartRefusal();
// Tests: a player's name as a game started from the lobby would hold it.
void setSessionPlayerNameForTests(int player, const char* name);
// Tests: a player's lobby side as a game started from the lobby would hold it.
void setSessionPlayerSideForTests(int player, int side);
// The lobby side chosen by a player of the game that runs (0 when unknown).
int sessionPlayerSide(int player);
// When the level of the running network game started (the statistics screen's playing time).
extern uint32_t gLevelStartTick;
