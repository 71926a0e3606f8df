// Minimal stand-ins for the game logic until its own code exists (see docs/standins.md).
#include "logic/logic.h"

void setMousePosition(int, int) {}
