// A 2 x 2 cell corner of the grid for the ground passes' tests: every corner inside the view at a known
// screen place, dry, lit grey, tile 0 on `slot` and tile 1 on `waterSlot`, the tile corners at their
// texel places (0.5, 0.5) to (63.75, 63.75).
#pragma once

#include <cstring>

#include "battlefield/grid.h"
#include "battlefield/ground_tiles.h"
#include "render/ground_view.h"
#include "render/soft/ground_internal.h"
#include "engine3d/camera.h"
#include "ui/view.h"

namespace groundtest {
inline void setUpGroundCorner(int slot, int waterSlot) {
  std::memset(GroundMap, 0, sizeof(GroundMap));
  std::memset(LiquidTriangleMap, 0, sizeof(LiquidTriangleMap));
  std::memset(LightSpotTable, 0, sizeof(LightSpotTable));
  std::memset(&gTileCatalogue[0], 0, sizeof(TILE_DATA) * 2);
  gTileCatalogue[0].firstSlot = slot;
  gTileCatalogue[1].firstSlot = waterSlot;
  const float base[4][2] = {{0.5f, 0.5f}, {63.75f, 0.5f}, {63.75f, 63.75f}, {0.5f, 63.75f}};
  std::memcpy(TileTexCoords[0], base, sizeof(base));
  VisibleGround = VisibleGroundArea{};
  VisibleGround.firstRow = 0;
  VisibleGround.lastRow = 2;
  for (int r = 0; r < 3; ++r) {
    VisibleGround.rowFirst[r] = 0;
    VisibleGround.rowLast[r] = 2;
    for (int c = 0; c < 3; ++c) {
      GroundMap[r][c].lightR = GroundMap[r][c].lightG = GroundMap[r][c].lightB = 100;
      GroundMap[r][c].liquidTile = -1;
      GroundScreenMap[r][c] = GroundScreenVertex{0.5f, 100.0f + 50.0f * c, 100.0f + 50.0f * r, 0.0f};
    }
  }
}

// A camera above the cells, looking down, so the liquid's own projection has depth.
inline void setUpGroundCamera() {
  gViewSize = 256;
  updateViewport();
  view = ViewParams{};
  view.x = 200.0f;
  view.y = 200.0f;
  view.z = -1500.0f;
  setupCamera();
}
}  // namespace groundtest
