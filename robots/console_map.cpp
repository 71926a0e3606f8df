// The console's map-editing aids that reach robots: the sight test of the selected robots and moveMap,
// which moves ground, tiles, obstacles, bases, placed robots and lights of a rectangle together.
#include "battlefield/grid.h"
#include "battlefield/main_bases.h"
#include "battlefield/obstacle_defs.h"
#include "battlefield/obstacles.h"
#include "battlefield/route_search.h"
#include "core/console.h"
#include "core/log.h"
#include "core/memory.h"
#include "engine3d/level_lights.h"
#include "robots/console_commands.h"
#include "robots/placement.h"
#include "robots/robot.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {
void cmdCalcSight(const char* argument) {
  int range = 0;
  parseConsoleInt(argument, &range);
  if (range == 0) range = 10;
  for (auto& row : Battlefield[0])
    for (BattlefieldCell& c : row) c.flags &= ~SEARCH_VISITED;
  restoreGroundTiles(0, 0, map_size_x, map_size_y);
  for (Robot* r = gRobots; r; r = r->next)
    if (r->selected && r->legs && isCellInMap(r->legs->cell.x, r->legs->cell.y))
      markVisibleCells(r->legs->cell.x, r->legs->cell.y, 0, range);
  if (!show_paths) return;
  for (int y = 0; y < map_size_y; ++y)
    for (int x = 0; x < map_size_x; ++x)
      if (Battlefield[0][y][x].flags & SEARCH_VISITED) GroundMap[y][x].groundTile = static_cast<uint8_t>(show_path_tile_nr);
}

int clampTo(int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

bool inside(int x, int y, int x1, int y1, int x2, int y2) { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }

// Copies the cells of the rectangle from the copies to their moved places. The command's clamps of the
// corners and the offset keep every target on the map, inside the arrays; the bound on the arrays is only
// a last stop, and never skips a cell for a call that went through those clamps.
template <typename Cell>
void moveCells(Cell (*grid)[MAX_MAP_SIZE], const Cell (*copy)[MAX_MAP_SIZE], int x1, int y1, int x2, int y2, int dx,
               int dy) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      int tx = x + dx, ty = y + dy;
      if (tx < 0 || ty < 0 || tx >= MAX_MAP_SIZE || ty >= MAX_MAP_SIZE) continue;
      grid[ty][tx] = copy[y][x];
    }
}

// Every obstacle of the rectangle leaves the list and the slot table first, so the new ones can take
// their slots even in a full table; then each is made again at its moved cell and the old one destroyed.
void moveObstacles(int x1, int y1, int x2, int y2, int dx, int dy) {
  std::vector<Obstacle*> taken;
  for (int s = 0; s < MAX_OBSTACLES; ++s)
    if (gObstacles[s] && inside(gObstacles[s]->cellX, gObstacles[s]->cellY, x1, y1, x2, y2))
      taken.push_back(takeOutObstacle(s));
  for (Obstacle* o : taken) {
    debugLog("Moving obstacle\n");
    o->def->CreateObstacle(o->cellX + dx, o->cellY + dy, o->level, o->rotation, 0);
    destroyTakenOutObstacle(o);
  }
  debugLog("Move done\n");
}

void cmdMoveMap(const char* argument) {
  int x1, y1, x2, y2, dx, dy;
  if (std::sscanf(argument, "%d,%d,%d,%d,%d,%d", &x1, &y1, &x2, &y2, &dx, &dy) != 6) {
    consolePrintf("Usage: moveMap x1,y1, x2,y2, deltaX,deltaY\n");
    return;
  }
  x1 = clampTo(x1, map_size_x);
  x2 = clampTo(x2, map_size_x);
  y1 = clampTo(y1, map_size_y);
  y2 = clampTo(y2, map_size_y);
  if (x1 + dx < 0) dx = -x1;
  if (x2 + dx > map_size_x) dx = map_size_x - x2;
  if (y1 + dy < 0) dy = -y1;
  if (y2 + dy > map_size_y) dy = map_size_y - y2;
  auto* ground = static_cast<GroundCell(*)[MAX_MAP_SIZE]>(allocMemory(sizeof GroundMap, "moveMap", __LINE__));
  auto* tiles = static_cast<TileCell(*)[MAX_MAP_SIZE]>(allocMemory(sizeof TileGrid, "moveMap", __LINE__));
  std::memcpy(ground, GroundMap, sizeof GroundMap);
  std::memcpy(tiles, TileGrid, sizeof TileGrid);
  moveCells(GroundMap, ground, x1, y1, x2, y2, dx, dy);
  moveCells(TileGrid, tiles, x1, y1, x2, y2, dx, dy);
  freeMemory(ground);
  freeMemory(tiles);
  moveObstacles(x1, y1, x2, y2, dx, dy);
  debugLog("Moving bases\n");
  for (int p = 0; p < MAIN_BASE_COUNT; ++p) {
    const MainBase& b = gMainBases[p];
    // A base of no player moves too: the level file keeps all four records, at their cells.
    if (inside(b.cellX, b.cellY, x1, y1, x2, y2)) moveMainBase(p, b.cellX + dx, b.cellY + dy);
  }
  debugLog("Move done\n");
  debugLog("Moving robots\n");
  for (int i = 0; i < gRobotPlacementCount && i < MAX_ROBOT_PLACEMENTS; ++i) {
    RobotPlacement& r = gRobotPlacements[i];
    if (!inside(r.x, r.y, x1, y1, x2, y2)) continue;
    r.x += dx;
    r.y += dy;
  }
  debugLog("Move done\n");
  debugLog("Moving lights\n");
  for (int i = 0; i < gLevelLightCount && i < LEVEL_LIGHT_MAX; ++i) {
    LightSource& l = gLevelLights[i];
    int cx = static_cast<int>(l.x * 0.005f), cy = static_cast<int>(l.y * 0.005f);
    if (!inside(cx, cy, x1, y1, x2, y2)) continue;
    l.x += 200.0f * static_cast<float>(dx);
    l.y += 200.0f * static_cast<float>(dy);
  }
  debugLog("Move done\n");
  calcGroundLights();
}
}  // namespace

void registerMapConsoleCommands() {
  registerConsoleCommand("calcSight", cmdCalcSight);
  registerConsoleCommand("moveMap", cmdMoveMap);
}

static ConsoleRegistration gMapCommands(registerMapConsoleCommands);
