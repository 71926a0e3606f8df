// One robot with its models standing in the middle of the loaded level's view, its drawing state that of
// a robot the frame before did not show (it has just scrolled into view, or was just placed): the game
// frame tests look at what the frame's passes read of it.
#pragma once
#include <cmath>

#include "battlefield/grid.h"
#include "engine3d/camera.h"
#include "engine3d/mesh_types.h"
#include "logic/logic_loop.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/robot.h"

namespace kvtest {
// Player 0's robot on the open cell whose centre the camera (already set up) shows nearest the middle of
// the screen; null when no open cell lies in front of the camera. endRobotInView ends it.
inline Robot* placeRobotInView() {
  gLoadPartModels = true;
  InitPartDefinitions();
  InitPlayers();
  int bestX = -1, bestY = -1;
  float best = 1e30f;
  for (int y = 1; y < map_size_y - 1; ++y)
    for (int x = 1; x < map_size_x - 1; ++x) {
      if (Battlefield[0][y][x].flags & CELL_BLOCKED) continue;
      Vertex v{};
      v.x = x * 200.0f + 100.0f, v.y = y * 200.0f + 100.0f;
      if (cameraDepth(v.x, v.y, 0.0f) <= 1.0f) continue;
      projectVertex(v);
      const float d = std::fabs(v.sx - 320.0f) + std::fabs(v.sy - 240.0f);
      if (d < best) best = d, bestX = x, bestY = y;
    }
  if (bestX < 0) return nullptr;
  Robot* r = placeRobot(0, bestX, bestY, 0, 0, -1);
  if (!r) return nullptr;
  r->draw.visible = 0;
  r->draw.firstFrame = 1;
  return r;
}

// Ends the game, the players and the catalogue the robot was made from.
inline void endRobotInView() {
  abortGame();
  deleteAllPlayers();
  freePartDefinitions();
}
}  // namespace kvtest
