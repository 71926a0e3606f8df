// Registers the logic's console commands (also run at start-up by a static registration).
#pragma once
#include <cstdint>

// Set by the console's restartGame: the game frame restarts the running game and clears it.
extern uint8_t gRestartGameRequest;
void registerLogicConsoleCommands();
