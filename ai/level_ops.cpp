// The operations the level scripts share, the set-up and trigger dispatch, the level verdict and the
// campaign's per-level rule tweaks.
#include "ai/level_ops.h"
#include "logic/world_hooks.h"

#include <algorithm>
#include <utility>

#include "ai/ai.h"
#include "ai/computer_player.h"
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "core/log.h"
#include "logic/logic_rand.h"
#include "robots/legs.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "robots/robot_head.h"

namespace {
// The credits scene runs on its own level whatever gdata names.
bool isCampaignLevel(int side, int level) {
  // Sides and levels are the zero-based table indices: isCampaignLevel(1, 11) holds on the level
  // whose hooks are thinkB12 and setupB12. It is always false in a network game and while the
  // credits run.
  return !gNetworkGame && !gCreditsRunning && gdata.side == side && gdata.level == level;
}

// Holds a cell both to the loaded map and to the arrays' bound.
bool onMap(int x, int y) {
  return x >= 0 && y >= 0 && x < map_size_x && y < map_size_y && x < MAX_MAP_SIZE && y < MAX_MAP_SIZE;
}

template <typename Apply>
void forRobotsInRect(int x, int y, int width, int height, Apply apply) {
  // Only the ground layer (RobotMap[0]) is searched, and cells off the map are skipped. A robot
  // covering two cells of the rectangle is applied twice, which the flag setters below do not
  // mind.
  for (int row = y; row < y + height; ++row)
    for (int col = x; col < x + width; ++col)
      if (onMap(col, row))
        if (Robot* r = RobotMap[0][row][col]) apply(r);
}
}  // namespace

void boostRobotsInRect(int x, int y, int width, int height) {
  forRobotsInRect(x, y, width, height, [](Robot* r) { r->boostered = 1; });
}

void shieldRobotsInRect(int x, int y, int width, int height) {
  forRobotsInRect(x, y, width, height, [](Robot* r) { r->shield = 1; });
}

void sendRobotToRandomCell(Robot* robot, int x1, int y1, int x2, int y2) {
  if (!robot) return;
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  // The scripts' rectangles are constants written for their own maps: keep them on this one, so a
  // smaller map's file cannot send a robot off it.
  const int maxX = std::max(0, std::min(map_size_x, MAX_MAP_SIZE) - 1);
  const int maxY = std::max(0, std::min(map_size_y, MAX_MAP_SIZE) - 1);
  // Clamping keeps the order the swaps made, so x2 - x1 + 1 is at least 1 and the modulo never
  // divides by zero. For example, x1 = 5 and x2 = 7 give 5 + LogicRand() % 3, a cell from 5 to 7.
  x1 = std::clamp(x1, 0, maxX);
  x2 = std::clamp(x2, 0, maxX);
  y1 = std::clamp(y1, 0, maxY);
  y2 = std::clamp(y2, 0, maxY);
  const int x = x1 + LogicRand() % (x2 - x1 + 1);
  const int y = y1 + LogicRand() % (y2 - y1 + 1);
  aiOrderMove(robot, x, y);
}

// The corners are inclusive and are not swapped here, so x1 <= x2 and y1 <= y2 must hold; the
// robot's legs cell decides.
int isRobotInRect(const Robot* robot, int x1, int y1, int x2, int y2) {
  const int x = robot->legs->cell.x, y = robot->legs->cell.y;
  return x1 <= x && x <= x2 && y1 <= y && y <= y2 ? 1 : 0;
}

int countRobotsInRect(int player, int x1, int y1, int x2, int y2) {
  int count = 0;
  // The corners are inclusive and are not clamped; cells off the map are skipped one by one.
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      if (!onMap(x, y)) continue;
      const Robot* r = RobotMap[0][y][x];
      // A walking robot covers two cells: it counts at its own legs cell only.
      if (r && r->owner == player && r->legs->cell.x == x && r->legs->cell.y == y) ++count;
    }
  return count;
}

// Returns 0 while the level goes on or the scripts are off. It returns 2 once base 1 falls on side
// B's index 2, and 1 once base 0 falls on side B's index 1. It also returns 1 when the current
// level has no think hook.
int checkLevelOutcome() {
  if (!gLevelScriptsOn) return 0;
  if (isCampaignLevel(1, 2) && gMainBases[1].state == 0) return 2;
  if (isCampaignLevel(1, 1) && gMainBases[0].state == 0) return 1;
  if (currentThinkHook()) return 0;
  debugLog("aaaaaa\n");
  return 1;
}

// Returns 1 only when a trigger hook ran; network games never run one.
int callLevelTrigger(int x, int y, int release) {
  if (gNetworkGame) return 0;
  TriggerHook hook = currentTriggerHook();
  if (!hook) return 0;
  hook(x, y, release);
  return 1;
}

void callLevelSetup() {
  // The values the last level's set-up wrote go first: each level starts from the file's values.
  restoreLevelAdjustables();
  if (SetupHook setup = currentSetupHook()) setup();
}

// On side B's index 10 the power is capped, so 25 becomes 10 while 6 stays 6.
int adjustForceFieldPower(int power) {
  if (isCampaignLevel(1, 11)) return b12_force_field_power;
  if (isCampaignLevel(1, 10)) return std::min(power, 10);
  return power;
}

int baseOfPlayer(int player) {
  if (isCampaignLevel(0, 6) && player == 1) return 2;
  return player;
}

// On side A's index 14 every base maps to player 4. The index-6 mapping mirrors baseOfPlayer's, so
// base 2 and player 1 refer to each other there.
int playerOfBase(int base) {
  if (isCampaignLevel(0, 6) && base == 2) return 1;
  if (isCampaignLevel(1, 4) && base == 2) return 0;
  if (isCampaignLevel(0, 14)) return 4;
  return base;
}

int deployBaseOfPlayer(int player) {
  if (isCampaignLevel(0, 5) && player == 0) return 1;
  return player;
}

// Robots of player 2 go to the player that playerOfBase gives base 2 on the same level.
void fixDeployedRobotOwner(Robot* robot) {
  if (!robot || robot->owner != 2) return;
  if (isCampaignLevel(0, 6)) robot->owner = 1;
  else if (isCampaignLevel(1, 4)) robot->owner = 0;
}

bool isShootingGround(const Robot* r) {
  return r->behavior == BEH_FIND_AND_SHOOT_GROUND || r->behavior == BEH_TARGET_GROUND ||
         r->behavior == BEH_SHOOT_GROUND;
}

int headDesc(const Robot* r) { return r->head && r->head->definition ? r->head->definition->Desc : -1; }

void fightStep(Robot* r) {
  Robot* e = r->FindNearestVisibleEnemy();
  if (e && r->behavior != BEH_SEEK_AND_DESTROY) aiOrderAttack(r, e);
  else if (!e && r->behavior == BEH_SEEK_AND_DESTROY) aiSetIdle(r);
}

void huntStep(Robot* r) {
  if (r->behavior == BEH_SEEK_AND_DESTROY) return;
  float value = 0.0f;
  if (Robot* e = r->head->FindNearestEnemy(r, &value)) aiOrderAttack(r, e);
}

void siegeStep(Robot* r) {
  if (isShootingGround(r)) return;
  const int h = human_player_nr;
  if (h < 0 || h >= MAIN_BASE_COUNT) return;
  aiOrderShootGround(r, gMainBases[h].cellX, gMainBases[h].cellY);
}

// A new random cell is chosen only when the legs have no route, so a walking robot keeps its
// destination from call to call.
bool walkStep(Robot* r, int x1, int y1, int x2, int y2) {
  if (r->legs->cur_route < 0) sendRobotToRandomCell(r, x1, y1, x2, y2);
  return isRobotInRect(r, x1, y1, x2, y2) != 0;
}

