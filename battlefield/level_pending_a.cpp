// Temporary definitions of what the level start calls in the main bases, animated obstacles, weather,
// robots, logic and interface until their own code joins (see docs/standins.md).
#include <cstring>

#include "battlefield/animated_obstacles.h"
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "battlefield/weather.h"


// Booster pick-ups: the cell's booster bits, while boosters are on.
void addBoosterPickup(int x, int y, char code) {
  if (gMpBoosters == 0 || !isCellInMap(x, y)) return;
  uint32_t& flags = Battlefield[0][y][x].flags;
  flags = (flags & ~CELL_BOOSTER) | (static_cast<uint32_t>(boosterKindOfCode(code)) << 7);
}
void clearBoosterPickups() {
  for (int y = 0; y < MAX_MAP_SIZE; ++y)
    for (int x = 0; x < MAX_MAP_SIZE; ++x) Battlefield[0][y][x].flags &= ~CELL_BOOSTER;
}
void callLevelSetup() {}

