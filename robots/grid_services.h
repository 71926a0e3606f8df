// Services of the robots that the battlefield grid and its searches call.
#pragma once
#include <cstdint>

class Robot;

// Terrain height (z, down positive) at a world point.
float GetGroundHeight(float x, float y);
// Three pulsing square rings lying on the ground around the point.
void drawPulseRings(float x, float y, float z, float fourth);
// The cell the robot's legs stand on (its own cell).
void getRobotLegsCell(const Robot* robot, int32_t* x, int32_t* y);
// Marks every robot of the robot list on the grid again (its legs' Show), after the grid was rebuilt.
void showRobotsOnGrid();
// Sets the robot's secondary target; null clears it.
void robotSetPointedRobot(Robot* robot, Robot* target);

// One entry of a robot's enemy list.
struct EnemyListEntry {
  Robot* robot;
  uint32_t untouched;
  float distance;
  uint8_t flags;  // bit 0 reachable or visible, bit 1 not yet found by the last scan
};
// Deals damage to a robot; attacker null for no attacker (a closing gate, a base explosion).
void robotTakeDamage(Robot* robot, Robot* attacker, float damage);
