// Registers the logic's console commands (also run at start-up by a static registration).
#pragma once
#include <cstdint>

// Set to 1 by the console's restartGame; nothing reads it, so the command has no effect.
extern uint8_t gRestartGameRequest;
void registerLogicConsoleCommands();
