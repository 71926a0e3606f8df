// Minimal stand-ins for the game logic until its own code exists (see docs/standins.md).
#include "logic/ground_effects.h"

#include "logic/base_services.h"
// Hit flashes do nothing until the effects exist.
void spawnHitFlash(float, float, float) {}

