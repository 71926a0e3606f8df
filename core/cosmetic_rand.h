// The cosmetic random generator of drawing, weather and a few scripts (never the game state's LogicRand).
#pragma once
#include <cstdint>

// 15-bit results: state = state * 214013 + 2531011, result = bits 16..30 of the state.
int cosmeticRand();
void seedCosmeticRand(uint32_t seed);
uint32_t cosmeticRandState();
