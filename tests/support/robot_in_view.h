// One robot with its models standing in the middle of the loaded level's view, its drawing state that of
// a robot the frame before did not show (it has just scrolled into view, or was just placed): the game
// frame tests look at what the frame's passes read of it.
#pragma once
#include "battlefield/grid.h"
#include "logic/logic_loop.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "robots/robot_draw.h"
#include "tests/support/view_cells.h"

namespace kvtest {
// Player 0's robot on the open cell whose centre the camera (already set up) shows nearest the middle of
// the screen; null when no open cell lies in front of the camera. endRobotInView ends it.
inline Robot* placeRobotInView() {
  gLoadPartModels = true;
  InitPartDefinitions();
  InitPlayers();
  int y = 0, x = 0;
  auto open = [](int r, int c) {
    return r > 0 && c > 0 && r < map_size_y - 1 && c < map_size_x - 1 && !(Battlefield[0][r][c].flags & CELL_BLOCKED);
  };
  if (!cellNearestTheMiddle(open, &y, &x)) return nullptr;
  Robot* r = placeRobot(0, x, y, 0, 0, -1);
  if (!r) return nullptr;
  r->draw.visible = 0;
  markRobotLongBuilt(r);
  return r;
}

// Ends the game, the players and the catalogue the robot was made from.
inline void endRobotInView() {
  abortGame();
  deleteAllPlayers();
  freePartDefinitions();
}
}  // namespace kvtest
