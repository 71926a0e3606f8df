// The logic's 16-bit random generator: the only randomness of the game state, every draw traced.
#pragma once
#include <cstdint>

// The generator's state (0..65535); 0 at program start, set to 0 by the network game start.
extern uint32_t gLogicRandState;
// Advances the state (state x 12641 + 1063 modulo 65536) and returns it, after writing the trace line
// "<module>:<line> Calling LogicRand():" to the network debug log.
int logicRandFrom(const char* sourceFile, int line);
// The source module of a file path: its name without directories and extension ("logic").
const char* sourceModuleName(const char* path, char* buffer, int size);

#define LogicRand() logicRandFrom(__FILE__, __LINE__)
