// The wholly visible road of the animated-model renderers: the engine walks the visible faces and
// places their vertices; each renderer library turns the faces into its own drawing.
#pragma once
#include <cstdint>

struct Point3D;
struct Vertex;

// How one draw colours and textures its faces.
enum : unsigned {
  ANIMAT_ROAD_LIT = 1,       // the vertices carry their light sums in r, g, b (0..255)
  ANIMAT_ROAD_TEXTURED = 2,  // every face makes its own texture current (animated ones at gAnimatTextureFrame)
};

// Defined once in each renderer library.
// True when the engine projects each vertex into its screen fields and lets welded (common) vertices
// share their results on this road (the builds that draw triangle by triangle); false when the renderer
// projects every vertex itself from its world position.
bool animatRoadProjects();
// A run: faces whose vertices share one numbering (the whole object in its rest pose, else one part).
void animatRunBegin(unsigned style);
// A visible face, in stored order. Its three vertices are placed (the screen fields when
// animatRoadProjects, else the world position in x, y, z; r, g, b for lit draws) and keep their texture
// coordinates in tu, tv.
void animatRunFace(Vertex* vertices, int32_t a, int32_t b, int32_t c, uint16_t texture);
void animatRunEnd();

// The world positions the last model draw gave the vertices it processed, by vertex index (the
// projecting road writes none into the mesh vertices).
const Point3D* animatPlacedPositions();
