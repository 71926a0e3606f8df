// The cells a placed obstacle's meshes cover, worked out from their vertices (for the placement tests).
#pragma once
#include <cmath>

#include "battlefield/obstacle_defs.h"
#include "battlefield/obstacles.h"
#include "engine3d/mesh_object.h"

struct CellRect {
  int x0, y0, x1, y1;
  bool contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
  int cells() const { return (x1 - x0 + 1) * (y1 - y0 + 1); }
};

inline CellRect meshCells(const Obstacle& o) {
  float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
  for (int k = 0; o.parts && k < o.def->partCount; ++k) {
    const MeshObject* m = o.parts[k];
    for (int v = 0; m && v < m->vertexCount; ++v) {
      lo[0] = std::fmin(lo[0], m->vertices[v].x), hi[0] = std::fmax(hi[0], m->vertices[v].x);
      lo[1] = std::fmin(lo[1], m->vertices[v].y), hi[1] = std::fmax(hi[1], m->vertices[v].y);
    }
  }
  // A vertex on a cell's far edge belongs to the cell before it.
  auto cell = [](float v) { return static_cast<int>(std::floor(v / 200.0f)); };
  return {cell(lo[0] + 1.0f), cell(lo[1] + 1.0f), cell(hi[0] - 1.0f), cell(hi[1] - 1.0f)};
}
