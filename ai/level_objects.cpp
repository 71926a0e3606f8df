// What the scripts of the machine levels share: named animated obstacles, robots moved by wind, glow
// steps and the level objects' trace lines.
#include "ai/level_objects.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/computer_player.h"
#include "battlefield/animated_obstacles.h"
#include "battlefield/grid.h"
#include "battlefield/level_io.h"
#include "battlefield/obstacle_defs.h"
#include "battlefield/obstacles.h"
#include "core/log.h"
#include "robots/legs.h"
#include "robots/parts.h"
#include "robots/free_object.h"
#include "robots/robot.h"
#include "robots/robot_index.h"

int findNamedObstacle(const char* name, int cellX, int cellY, const char* withoutIt) {
  int best = -1, bestDistance = 0;
  // Every slot: a deleted obstacle leaves its slot empty, so the used ones need not come first.
  for (int slot = 0; slot < MAX_OBSTACLES; ++slot) {
    Obstacle* o = gObstacles[slot];
    // Only an animated obstacle can be a machine's fan or gate: a still one of that name is passed over.
    if (!o || !o->def || !o->IsAnimated() || std::strcmp(o->def->name, name) != 0) continue;
    const int d = std::abs(o->cellX - cellX) + std::abs(o->cellY - cellY);
    if (best < 0 || d < bestDistance) best = slot, bestDistance = d;
  }
  if (best < 0) debugLog("Level %s is broken: no obstacle %s near %d,%d; %s\n", gLevelPath, name, cellX,
                         cellY, withoutIt);
  return best;
}

AnimatedObstacle* animatedObstacleInSlot(int slot) {
  if (slot < 0 || slot >= MAX_OBSTACLES) return nullptr;
  Obstacle* o = gObstacles[slot];
  return o && o->IsAnimated() ? static_cast<AnimatedObstacle*>(o) : nullptr;
}

bool pushRobot(Robot* r, float dx, float dy, const PushRules& rules) {
  RobotLegs* legs = r->legs;
  if (rules.stopLegs) legs->AbortMove();
  legs->Hide();
  const float nx = r->pos[0] + dx, ny = r->pos[1] + dy;
  const int cx = worldToCell(nx), cy = worldToCell(ny);
  // Cells are found by truncation, so the first cell also takes a little of what lies before the map.
  bool free = nx >= 0.0f && ny >= 0.0f && isCellInMap(cx, cy) && cx < MAX_MAP_SIZE && cy < MAX_MAP_SIZE &&
              (Battlefield[0][cy][cx].flags & CELL_BLOCKED) == 0 && RobotMap[0][cy][cx] == nullptr;
  // The distance itself is compared, not its square: a negative minimum then keeps no robot away.
  for (int y = std::max(0, cy - 1); free && y <= std::min(cy + 1, map_size_y - 1); ++y)
    for (int x = std::max(0, cx - 1); free && x <= std::min(cx + 1, map_size_x - 1); ++x) {
      const Robot* other = RobotMap[0][y][x];
      if (!other || other == r) continue;
      const float ox = other->pos[0] - nx, oy = other->pos[1] - ny;
      if (std::sqrt(ox * ox + oy * oy) < rules.minDistance) free = false;
    }
  if (free) {
    r->pos[0] = nx;
    r->pos[1] = ny;
    robotIndexMoved(r);
    if (rules.continueWalk) legs->ContinueWalk(true);
    if (rules.fireTriggers) r->CheckCellTriggers();
  }
  legs->Show();
  return free;
}

Robot* placeScriptRobot(int player, int cellX, int cellY, int head, int legs, int booster) {
  const bool parts = head >= 0 && head < MAX_PART_DEFS && gHeadDefs[head] && legs >= 0 && legs < MAX_PART_DEFS &&
                     gLegsDefs[legs];
  if (!parts || !isCellInMap(cellX, cellY) || cellX >= MAX_MAP_SIZE || cellY >= MAX_MAP_SIZE) {
    debugLog("Level %s: no robot with head %d and legs %d at %d,%d\n", gLevelPath, head, legs, cellX, cellY);
    return nullptr;
  }
  return placeRobot(player, cellX, cellY, head, legs, booster);
}

int gateStep(int level, int wanted, int32_t* openDelay, int32_t* closeDelay) {
  if (level < wanted) {
    if (*openDelay > 0) --*openDelay;
    else return level + 1;
  } else if (level > wanted) {
    if (*closeDelay > 0) --*closeDelay;
    else return level - 1;
  }
  return level;
}

FreeObject* liveFreeObject(uint32_t id) {
  FreeObject* o = id != 0 ? findFreeObject(id) : nullptr;
  return o && o->deleteCountdown <= 0 ? o : nullptr;
}

int glowStep(int phase, bool up, int speed) {
  const int step = std::clamp(speed, 0, GLOW_STEP_BOUND);
  return up ? std::min(phase + step, GLOW_FULL) : std::max(phase - step, 0);
}

void levelTrace(const char* format, ...) {
  if (!gAiTrace) return;
  char line[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  gAiTrace(line);
}
