// Temporary definitions of what the level start calls in the main bases, animated obstacles, weather,
// robots, logic and interface until their own code joins (see docs/standins.md).
#include <cstring>

#include "battlefield/animated_obstacles.h"
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "battlefield/weather.h"

MainBase gMainBases[MAIN_BASE_COUNT] = {};
MainBaseHitState gMainBaseHits[MAIN_BASE_COUNT] = {};
int32_t initial_base_energy = 0;

void placeMainBase(int player, int cellX, int cellY, int energy, int falling) {
  if (player < 0 || player >= MAIN_BASE_COUNT) return;
  MainBase& b = gMainBases[player];
  b.state = falling ? 1 : 3;
  b.cellX = cellX;
  b.cellY = cellY;
  b.position[0] = 200.0f * static_cast<float>(cellX) + 100.0f;
  b.position[1] = 200.0f * static_cast<float>(cellY) + 100.0f;
  b.position[2] = falling ? -4000.0f : 0.0f;
  b.scale = 3.0f;
  b.energy = energy;
  b.lives = 3;
}

int32_t enable_rain = 0;
int32_t enable_snow = 0;

void optimizeObstacleSounds() {}
int animatedObstacleKind(Obstacle*) { return 0; }
void setAnimatedObstacleState(Obstacle*, int) {}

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
void loadRobotPlacement(const char*) {}
void callLevelSetup() {}

int32_t human_player_nr = 0;
int32_t camera_view_angle = 0;
float camera_z = 0.0f;
