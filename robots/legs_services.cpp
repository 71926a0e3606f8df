// What the legs ask of the robot's targeting and head.
#include "robots/legs.h"
#include "robots/robot.h"
#include "robots/robot_head.h"

void legsTargetArea(Robot* robot, RoutePoint* out, RoutePoint target) { robot->head->GetTargetArea(out, target); }
