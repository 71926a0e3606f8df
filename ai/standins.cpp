// Minimal stand-ins for the computer players until their own code exists (see docs/standins.md).
#include "ai/ai.h"

void InitStrategies() {}

int playerOfBase(int base) { return base; }
int baseOfPlayer(int player) { return player; }

#include "logic/world_hooks.h"
#include "robots/player.h"
// No robot groups, strategies or level scripts yet: nothing grouped, no verdict, each player deploys at
// its own base, the computer players place no orders.
void resetGroupCounters() {}
void findRobotGroups() {}
void assignStrategy(Robot*) {}
void clearStrategy(Robot*) {}
int checkLevelOutcome() { return 0; }
int deployBaseOfPlayer(int player) { return player; }
void fixDeployedRobotOwner(Robot*) {}
void frameB12() {}
void frameA13() {}
void frameAlien() {}
void computerPlayerTurn(ComputerPlayer*) {}
