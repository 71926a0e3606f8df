// Minimal stand-ins for the in-game interface until its own code exists (see docs/standins.md).
#include "logic/world_hooks.h"
// No selection groups, nothing prepared for drawing.
void prepareRobotsDraw() {}
void purgeGroups() {}
