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

// A vertex already projected to the screen (position, 1/w), white, with the given alpha and texture
// coordinates in texels: not divided by the depth, as every quad handed straight to a triangle routine
// takes them.
inline GrVertex screenTexelVertex(float sx, float sy, float oow, float alpha, float s, float t) {
  GrVertex g{};
  g.x = sx;
  g.y = sy;
  g.oow = oow;
  g.ooz = oow;
  g.z = oow > 0.0f ? 1.0f / oow : 0.0f;
  g.r = g.g = g.b = 255.0f;
  g.a = alpha;
  g.tmuvtx[0].oow = oow;
  g.tmuvtx[0].sow = s;
  g.tmuvtx[0].tow = t;
  return g;
}
