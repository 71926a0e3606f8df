// The cell of the loaded level that the camera (already set up) shows nearest the middle of the screen,
// among the cells a test can use.
#pragma once
#include <cmath>

#include "battlefield/grid.h"
#include "engine3d/camera.h"
#include "engine3d/mesh_types.h"

namespace kvtest {
// Among the cells (row, column) of the map that accept takes, the one whose centre lies nearest the
// middle of the screen; false when none of them lies in front of the camera.
template <class Accept>
bool cellNearestTheMiddle(Accept accept, int* row, int* column) {
  float best = 1e30f;
  for (int r = 0; r < map_size_y && r < MAX_MAP_SIZE; ++r)
    for (int c = 0; c < map_size_x && c < MAX_MAP_SIZE; ++c) {
      if (!accept(r, c)) continue;
      Vertex v{};
      v.x = c * 200.0f + 100.0f, v.y = r * 200.0f + 100.0f;
      if (cameraDepth(v.x, v.y, 0.0f) <= 1.0f) continue;
      projectVertex(v);
      const float d = std::fabs(v.sx - 320.0f) + std::fabs(v.sy - 240.0f);
      if (d < best) best = d, *row = r, *column = c;
    }
  return best < 1e30f;
}
}  // namespace kvtest
