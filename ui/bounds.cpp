// Battlefield bounds, the obstacle height test and the route-grid reset.
#include "ui/bounds.h"
#include "battlefield/grid.h"
#include "battlefield/grid_types.h"
#include "battlefield/height_grids.h"

#include <algorithm>
#include <cmath>
#include <cstring>

bool isOutsideBattlefield(float x, float y) { return x < 0.0f || y < 0.0f || x > gWorldSizeX || y > gWorldSizeY; }

bool hitsHeightMaps(float x, float y, float z) {
  // Nearest whole world unit (ties to even), then the 50-unit cell, kept on the grid.
  const long cx = std::clamp(std::lrint(x) / 50, 0L, static_cast<long>(HEIGHT_GRID_SIZE - 1));
  const long cy = std::clamp(std::lrint(y) / 50, 0L, static_cast<long>(HEIGHT_GRID_SIZE - 1));
  const size_t i = static_cast<size_t>(cy) * HEIGHT_GRID_SIZE + static_cast<size_t>(cx);
  // The ground is tested first, so any point at or below the ground hits, whatever the obstacle
  // bounds say.
  if (z >= gHeightGround[i]) return true;
  return gHeightTop[i] <= z && z < gHeightBottom[i];
}

void clearRouteGrids() { resetRouteGrids(2); }

void resetRouteGrids(int borderLayers) {
  // Both arrays are emptied in full before the border is laid down.
  std::memset(Battlefield, 0, sizeof Battlefield);
  std::memset(RobotMap, 0, sizeof RobotMap);
  // The border is capped at two layers. Each pass writes one cell on each of the four edges, so
  // the corners are written twice with the same values.
  for (int layer = 0; layer < borderLayers && layer < 2; ++layer)
    for (int i = 0; i < MAX_MAP_SIZE; ++i)
      for (BattlefieldCell* c : {&Battlefield[layer][0][i], &Battlefield[layer][MAX_MAP_SIZE - 1][i],
                                 &Battlefield[layer][i][0], &Battlefield[layer][i][MAX_MAP_SIZE - 1]}) {
        c->routeValue = 0xFFFF;
        c->flags = 17;
      }
}
