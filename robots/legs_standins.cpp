// What the legs ask of the robot's targeting and head (the oil test is a stand-in, see docs/standins.md).
#include "battlefield/grid.h"
#include "robots/legs.h"
#include "robots/robot.h"

bool legsStuckInOil(const Robot* robot) {
  const int x = robot->legs->cell.x, y = robot->legs->cell.y;
  if (!hasOil(x, y)) return false;
  return robot->owner < 0 || robot->owner >= 8 || !(OilSlickBits[y][x] & (1u << robot->owner));
}

void legsTargetArea(Robot* robot, RoutePoint* out, RoutePoint target) { robot->head->GetTargetArea(out, target); }
