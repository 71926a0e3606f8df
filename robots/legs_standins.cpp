// Minimal stand-ins for what the legs ask of the robot's targeting and head (see docs/standins.md).
#include <cmath>

#include "battlefield/grid.h"
#include "robots/legs.h"
#include "robots/robot.h"

bool legsStuckInOil(const Robot* robot) {
  const int x = robot->legs->cell.x, y = robot->legs->cell.y;
  if (!hasOil(x, y)) return false;
  return robot->owner < 0 || robot->owner >= 8 || !(OilSlickBits[y][x] & (1u << robot->owner));
}

void legsTargetArea(Robot* robot, RoutePoint* out, RoutePoint target) {
  const long r = std::lrint(std::sqrt(robot->head->GetShootRange()));
  const RoutePoint& c = robot->legs->cell;
  const int32_t from = static_cast<int32_t>(static_cast<uint16_t>(c.x)) | (static_cast<int32_t>(c.y) << 16);
  findApproachCell(target.x, target.y, static_cast<int32_t>(r / 200 - 3), from, 0, out, robot->legs->Def()->MaxWaterLevel);
}
