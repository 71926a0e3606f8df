// A battlefield generated in code for the scene tool, tests and benchmarks, and the ground passes of a frame.
#pragma once
#include <cstdint>

// Builds a level of size x size cells (8..126): textures in their slots, the tile catalogue, tiles,
// lakes of water, acid and ice, a freezing cell, flipped cells, animated tiles and coloured lights.
// The renderer's display must be open (textures are downloaded).
void buildSceneLevel(int size);
// Places the camera (look-at point, distance, 256-step rotation and tilt) over the full viewport.
void placeSceneCamera(float x, float y, float z, int rotation, int tilt);
// One frame of the ground as the game frame draws it: visible area, lake beds, floor, liquids.
// cameraChanged 0 runs the cheap per-frame pass that moves only the liquid.
void drawSceneGround(int cameraChanged);

// Tile ids of the generated catalogue.
enum SceneTile : uint8_t {
  SCENE_GRASS = 0,
  SCENE_DIRT = 1,
  SCENE_STONE = 2,
  SCENE_ANIMATED = 3,
  SCENE_WATER = 4,
  SCENE_ACID = 5,
  SCENE_ICE = 6,
  SCENE_SAND = 7,
};
