// GrVertex: the vertex record every renderer takes (screen position, colour, 1/w, texture coordinates).
#pragma once

struct GrTmuVertex {
  float sow;  // s / w
  float tow;  // t / w
  float oow;  // 1 / w
};

struct GrVertex {
  float x, y;      // screen position in pixels
  float z;         // depth; the software renderer replaces it during a draw and restores it
  float r, g, b;   // colour, 0 to 255
  float ooz;       // depth over z for hardware renderers
  float a;         // alpha, 0 to 255
  float oow;       // 1 / w
  GrTmuVertex tmuvtx[2];
};
static_assert(sizeof(GrVertex) == 60, "a GrVertex overlays a Vertex from its second field on");
