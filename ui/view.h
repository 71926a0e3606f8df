// The camera view and the 3D viewport rectangle of the in-game interface.
#pragma once
#include <cstdint>

struct ViewParams {
  uint8_t rotation;  // 256 steps per turn
  int8_t tilt;
  float x, y;        // the point looked at, world units (200 per cell)
  float z;           // distance; negative: the camera stands above and behind the point
  int32_t word = 0;  // kept with the view; a change of it counts as a move of the view
};

extern ViewParams view;
extern int32_t gViewX, gViewY, gViewWidth, gViewHeight;

class MeshObject;
// The level backdrop meshes that the game display loads at start-up (linked through next).
extern MeshObject* gBackgroundMeshes;
