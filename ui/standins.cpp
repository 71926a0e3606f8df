// Minimal stand-ins for the in-game interface until its own code exists (see docs/standins.md).
#include "logic/world_hooks.h"
// Nothing prepared for drawing.
void prepareRobotsDraw() {}
