// Heads: shoot range and reload.
#include <cmath>

#include "robots/robot.h"
#include "robots/robot_parts.h"
#include "battlefield/grid.h"

RobotHead::RobotHead(HeadDefinition* def, const char* name) : RobotPart(def) { className = name; }

float RobotHead::GetShootRange() const {
  float r = Def()->ShootRange;
  // The fire-range and maximum-weapon boosters reach half as far again.
  if (robot && (robot->booster == 3 || robot->booster == 7)) r *= 1.5f;
  return r * r;
}
