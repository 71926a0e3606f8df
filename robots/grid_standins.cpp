// Minimal stand-ins for the robot services the battlefield grid calls (see docs/standins.md).
#include "robots/grid_services.h"
#include "battlefield/grid.h"
#include "core/log.h"

float GetGroundHeight(float, float) { return 0.0f; }
void drawPulseRings(float, float, float, float) {}

// Until robots exist, a robot's own cell is the first layer-0 cell (in row order) that holds it.
void getRobotLegsCell(const Robot* robot, int32_t* x, int32_t* y) {
  *x = -1;
  *y = -1;
  for (int cy = 0; cy < MAX_MAP_SIZE; ++cy) {
    for (int cx = 0; cx < MAX_MAP_SIZE; ++cx) {
      if (RobotMap[0][cy][cx] == robot) {
        *x = cx;
        *y = cy;
        return;
      }
    }
  }
}

void robotSetPointedRobot(Robot*, Robot*) {}
// No robot list yet: no robot to mark.
void showRobotsOnGrid() {}
// No robot state yet: the damage is only logged.
void robotTakeDamage(Robot*, Robot*, float damage) { debugLog("Robot takes %.0f damage\n", static_cast<double>(damage)); }

#include "robots/base_services.h"
// No players, no campaign record: player 0 is local, nothing bought, delayed sounds are dropped.
int32_t base_damage = 100;
int32_t human_player_nr = 0;
void addDelayedSound(int, int) {}
int campaignItemFlag(int) { return 0; }
