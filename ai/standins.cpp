// Minimal stand-ins for the computer players until their own code exists (see docs/standins.md).
#include "ai/ai.h"

void InitStrategies() {}

int playerOfBase(int base) { return base; }
