// What the legs ask of the robot's targeting and head.
#include "robots/legs.h"
#include "robots/robot.h"
#include "robots/robot_head.h"

// The head's test, height band included: a robot flying over a slick is not slowed by it.
bool legsStuckInOil(const Robot* robot) { return isStuckInOil(robot); }

void legsTargetArea(Robot* robot, RoutePoint* out, RoutePoint target) { robot->head->GetTargetArea(out, target); }
