// The logic grid's cell record and the ground tile record.
#pragma once
#include <cstdint>

// Four 32-bit words, no pointers: its bytes enter the battlefield checksum.
struct BattlefieldCell {
  int32_t routeValue;
  uint32_t searchStamp;
  uint32_t flags;
  uint32_t savedFlags;
};
static_assert(sizeof(BattlefieldCell) == 16, "BattlefieldCell is 16 bytes");

struct TILE_DATA {
  int32_t firstSlot;
  int32_t frameCount;
  char name[8];  // not terminated when 8 long
  uint8_t liquid;
  uint8_t unused[15];
};
static_assert(sizeof(TILE_DATA) == 32, "TILE_DATA is 32 bytes");

constexpr int MAX_MAP_SIZE = 128;
extern BattlefieldCell Battlefield[2][MAX_MAP_SIZE][MAX_MAP_SIZE];
