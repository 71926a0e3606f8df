// Obstacles of one box made in memory for tests that pick or light them, and a scope that lists them.
#pragma once
#include <cmath>
#include <vector>

#include "battlefield/obstacle_defs.h"
#include "battlefield/obstacles.h"
#include "engine3d/mesh_object.h"

namespace kvtest {
// A definition of one part, made in memory (the real ones load their element files).
struct OnePartDef : ObstacleDef {
  OnePartDef() { partCount = 1; }
};

// A placed obstacle of one box mesh over world x x0..x1, y y0..y1, from the ground up to z top (< 0).
struct BoxObstacle {
  BoxObstacle(float x0, float y0, float x1, float y1, float top) {
    const float xs[2] = {x0, x1}, ys[2] = {y0, y1}, zs[2] = {top, 0.0f};
    mesh.Allocate(8, 12);
    for (int i = 0; i < 8; ++i) {
      mesh.vertices[i].x = xs[i & 1];
      mesh.vertices[i].y = ys[(i >> 1) & 1];
      mesh.vertices[i].z = zs[i >> 2];
    }
    // Two triangles for each side of the box, corners by the index bits (x, y, z).
    const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (int q = 0; q < 6; ++q) {
      const int tri[2][3] = {{quads[q][0], quads[q][1], quads[q][2]}, {quads[q][0], quads[q][2], quads[q][3]}};
      for (int k = 0; k < 2; ++k) {
        Face& f = mesh.faces[q * 2 + k];
        f = Face{};
        f.a = tri[k][0];
        f.b = tri[k][1];
        f.c = tri[k][2];
        const Vertex &A = mesh.vertices[f.a], &B = mesh.vertices[f.b], &C = mesh.vertices[f.c];
        const float u[3] = {B.x - A.x, B.y - A.y, B.z - A.z}, v[3] = {C.x - A.x, C.y - A.y, C.z - A.z};
        float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        f.nx = n[0] / len;
        f.ny = n[1] / len;
        f.nz = n[2] / len;
      }
    }
    parts[0] = &mesh;
    obstacle.cellX = static_cast<int16_t>(x0 / 200);
    obstacle.cellY = static_cast<int16_t>(y0 / 200);
    obstacle.def = &def;
    obstacle.parts = parts;
  }
  ~BoxObstacle() { obstacle.parts = nullptr; }  // the mesh is ours, not the engine allocator's
  OnePartDef def;
  MeshObject mesh;
  MeshObject* parts[1] = {nullptr};
  Obstacle obstacle;
};

// The obstacle list of a test: linked in the order given, emptied again at the end.
struct ObstacleListScope {
  explicit ObstacleListScope(const std::vector<Obstacle*>& list) : saved(gObstacleList) {
    Obstacle* prev = nullptr;
    for (Obstacle* o : list) {
      // Into a free slot of the table too, as a placed obstacle stands.
      for (int slot = 0; slot < MAX_OBSTACLES; ++slot)
        if (!gObstacles[slot]) {
          gObstacles[slot] = o;
          slots.push_back(slot);
          break;
        }
      o->next = nullptr;
      if (prev) prev->next = o;
      else gObstacleList = o;
      prev = o;
    }
    if (!prev) gObstacleList = nullptr;
  }
  ~ObstacleListScope() {
    for (Obstacle* o = gObstacleList; o;) {
      Obstacle* next = o->next;
      o->next = nullptr;
      o = next;
    }
    gObstacleList = saved;
    for (int slot : slots) gObstacles[slot] = nullptr;
  }
  Obstacle* saved;
  std::vector<int> slots;
};
}  // namespace kvtest
