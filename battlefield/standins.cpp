// Minimal stand-ins for the battlefield until its own code exists (see docs/standins.md).
#include "battlefield/level.h"
#include "battlefield/grid.h"
#include "battlefield/ground_tiles.h"
#include "core/modes.h"

void LoadLevelInfo() {}
int RunLoadLevel() { return GUI_MODE_GAMEPLAY; }
int RunReloadLevel() { return GUI_MODE_GAMEPLAY; }
int StartNetworkGame() { return GUI_MODE_MENU; }
void removeObstacleDefs() {}
void removeAnimatedObstacleDefs() {}

TILE_DATA gTileCatalogue[MAX_GROUND_TILES];
int32_t gTileCount = 0;
int32_t disable_boosters = 0;

// No catalogue yet: no tiles, and no water, acid or ice tile.
void loadGroundTextureBank(const char*) {
  gWaterTile = -1;
  gAcidTile = -1;
  gIceTile = -1;
  gTileCount = 0;
}
