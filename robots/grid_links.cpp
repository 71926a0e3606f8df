// The robot services the battlefield grid calls: a robot's cell, re-marking after a rebuild, damage.
#include <cmath>

#include "robots/grid_services.h"
#include "robots/robot.h"

void getRobotLegsCell(const Robot* robot, int32_t* x, int32_t* y) {
  *x = robot->legs->cell.x;
  *y = robot->legs->cell.y;
}

void showRobotsOnGrid() {
  for (Robot* r = gRobots; r; r = r->next) r->legs->Reshow();
}

void robotSetPointedRobot(Robot* robot, Robot* target) { robot->pointed_id = target ? target->id : 0; }

void robotTakeDamage(Robot* robot, Robot* attacker, float damage) {
  robot->TakeDamage(attacker, static_cast<int>(std::nearbyint(damage)));
}
