// Minimal stand-ins for the battlefield until its own code exists (see docs/standins.md).
#include "battlefield/level.h"
#include "battlefield/grid_types.h"
#include "core/modes.h"

BattlefieldCell Battlefield[2][MAX_MAP_SIZE][MAX_MAP_SIZE];

void LoadLevelInfo() {}
void InitBattlefield() {}
int RunLoadLevel() { return GUI_MODE_GAMEPLAY; }
int RunReloadLevel() { return GUI_MODE_GAMEPLAY; }
int StartNetworkGame() { return GUI_MODE_MENU; }
void removeObstacleDefs() {}
void removeAnimatedObstacleDefs() {}
