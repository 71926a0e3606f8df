// The ground tile catalogue, the level's ground files (.dct, .bf, .flp) and the obstacle switches that the grid reads.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "battlefield/grid_types.h"

constexpr int MAX_GROUND_TILES = 256;
extern TILE_DATA gTileCatalogue[MAX_GROUND_TILES];
extern int32_t gTileCount;
// The texture slot where the catalogue's textures begin (they count down from it).
extern int32_t gFirstTileSlot;
// Fills the catalogue from the text file and sets gWaterTile, gAcidTile, gIceTile.
void loadGroundTextureBank(const char* path);
// Non-zero hides the booster pick-ups.
extern int32_t disable_boosters;

// The size of a .flp file: one bit per cell of the full 128 by 128 array.
constexpr int FLIP_FILE_SIZE = MAX_MAP_SIZE * MAX_MAP_SIZE / 8;

// Reads path + ".dct", ".bf", ".flp" into GroundMap, the map size and OilMap. A missing or refused
// .bf gives the empty 81 by 81 map.
void loadBattlefield(const char* path);
// Writes the three files, each through a temporary file and a rename; false when one could not be written.
bool saveBattlefield(const char* path);
// Empties the map in place (the editor's new map).
void clearBattlefield();

// The three files as bytes (the saver writes these; tests and tools compare them).
std::string battlefieldDctText();
std::vector<uint8_t> battlefieldBfBytes();
std::vector<uint8_t> battlefieldFlpBytes();
// The readers over bytes already in memory (loadBattlefield reads the files and calls these).
// tileIds: the 256-entry table of catalogue tile ids that the .dct words give.
void readDctWords(const char* text, size_t size, int32_t* tileIds);
// False (and the map untouched) when the bytes are refused: a size outside the grid or too few cells.
bool readBfBytes(const uint8_t* data, size_t size, const int32_t* tileIds);
// Sets the flags from the first FLIP_FILE_SIZE bytes (cells past a short file's end unflipped); false, with
// a logged line, when the bytes are not exactly FLIP_FILE_SIZE long.
bool readFlpBytes(const uint8_t* data, size_t size);
