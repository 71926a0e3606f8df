// What the side A level scripts share: the small set-up writes and console notes.
#pragma once
#include <cstdint>

void setShopMasks(const char* heads, const char* legs);
// Funds of a player slot (ignored for a slot that does not exist).
void setFunds(int player, int32_t funds);
// Whether the human player's main base stands (false for a player number out of range).
bool humanBaseStands();
// Prints a line on the console and, in the battle runner, into its trace.
void scriptNote(const char* format, ...) __attribute__((format(printf, 1, 2)));
