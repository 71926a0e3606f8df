// The shared cosmetic generator.
#include "core/cosmetic_rand.h"

namespace {
uint32_t gCosmeticState = 0;
}

int cosmeticRand() {
  // Unsigned arithmetic wraps modulo 2^32. From a seed of 0 the state becomes 2531011, and 2531011
  // >> 16 gives 38.
  gCosmeticState = gCosmeticState * 214013u + 2531011u;
  // The mask keeps 15 bits, so the results run from 0 to 32767.
  return static_cast<int>((gCosmeticState >> 16) & 0x7FFFu);
}

void seedCosmeticRand(uint32_t seed) { gCosmeticState = seed; }
uint32_t cosmeticRandState() { return gCosmeticState; }
