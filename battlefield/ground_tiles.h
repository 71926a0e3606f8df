// The ground tile catalogue and the obstacle switches that the grid reads.
#pragma once
#include <cstdint>
#include "battlefield/grid_types.h"

constexpr int MAX_GROUND_TILES = 256;
extern TILE_DATA gTileCatalogue[MAX_GROUND_TILES];
extern int32_t gTileCount;
// Fills the catalogue from the text file and sets gWaterTile, gAcidTile, gIceTile.
void loadGroundTextureBank(const char* path);
// Non-zero hides the booster pick-ups.
extern int32_t disable_boosters;
