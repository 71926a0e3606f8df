// The geometry records the whole engine shares: Vector3D, Point3D, Vertex and Face.
#pragma once
#include <cstdint>

struct Vector3D {
  float x, y, z, w;
};
struct Point3D {
  float x, y, z, w;
};

// 64 bytes; from sx on the record reads as a GrVertex. Where the layout holds a pointer (the common
// vertex) we keep a 32-bit handle so the record stays 64 bytes on 64-bit machines: 0 is none, n is the
// vertex that stands for common-vertex entry n - 1 (see commonVertexOf in engine3d/mesh_object.h).
struct Vertex {
  uint32_t stamp;
  float sx, sy;
  int32_t common;  // handle of the common vertex standing for this one (0: itself); GrVertex z
  float r, g, b;
  uint8_t cr, cg, cb, dir;  // static colour and dominant normal direction; GrVertex ooz
  int32_t commonIndex;      // GrVertex a
  float oow;
  float u, v;
  float x, y, z;
  int16_t tu, tv;
};
static_assert(sizeof(Vertex) == 64, "Vertex is 64 bytes");

struct Face {
  int32_t a, b, c;
  float nx, ny, nz;
  uint16_t texture;
  uint8_t flags;
  uint8_t spare;  // 1 in the engine's quad templates (shadow and light spot); nothing reads it
  int32_t commonA;
};
static_assert(sizeof(Face) == 32, "Face is 32 bytes");
