// Small pieces the level scripts share.
#include "ai/levels/script_kit.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "ai/computer_player.h"
#include "ai/level_ops.h"
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "core/log.h"
#include "core/console.h"
#include "robots/legs.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"

// A null robot gives false, as does one marked for removal or lacking ai_data, legs or head.
bool isScriptRobot(const Robot* r, int player) {
  return r && r->owner == player && !r->to_be_removed && r->ai_data && r->legs && r->head;
}

// Returns -1 when the robot has no legs or its legs have no definition.
int legsDesc(const Robot* r) { return r->legs && r->legs->definition ? r->legs->definition->Desc : -1; }

// snprintf cuts each mask to its buffer and always ends it with a terminator.
void setShopMasks(const char* heads, const char* legs) {
  std::snprintf(gHeadsMask, sizeof gHeadsMask, "%s", heads);
  std::snprintf(gLegsMask, sizeof gLegsMask, "%s", legs);
}

void setPlayerFunds(int player, int funds) {
  if (Player* p = playerAt(player)) p->funds = funds;
}

namespace {
// Checks both the map size and MAX_MAP_SIZE, so a Battlefield index stays inside the array even if
// the map size exceeds it.
bool onMap(int x, int y) {
  return x >= 0 && y >= 0 && x < map_size_x && y < map_size_y && x < MAX_MAP_SIZE && y < MAX_MAP_SIZE;
}
}  // namespace

void markBoosterCell(int x, int y, int kind) {
  if (!onMap(x, y)) return;
  uint32_t& flags = Battlefield[0][y][x].flags;
  // The booster bits are cleared first, then the kind is shifted to bit 7 and masked, so a kind
  // too large loses its high bits instead of touching other flags.
  flags = (flags & ~CELL_BOOSTER) | ((static_cast<uint32_t>(kind) << 7) & CELL_BOOSTER);
}

// Returns false and leaves x and y untouched when human_player_nr is out of range, such as -1.
bool humanBaseCell(int* x, int* y) {
  const int h = human_player_nr;
  if (h < 0 || h >= MAIN_BASE_COUNT) return false;
  *x = gMainBases[h].cellX;
  *y = gMainBases[h].cellY;
  return true;
}

bool humanBaseStands() {
  const int h = human_player_nr;
  return h >= 0 && h < MAIN_BASE_COUNT && gMainBases[h].state != 0;
}

bool cellOpen(int x, int y) { return onMap(x, y) && (Battlefield[0][y][x].flags & CELL_BLOCKED) == 0; }

// Keeps a one-cell border: a 40-wide map gives 1 to 38. Maps narrower than three cells collapse
// both ends to 1.
void clampToInnerCells(int* x, int* y) {
  const int maxX = std::max(1, std::min(map_size_x, MAX_MAP_SIZE) - 2);
  const int maxY = std::max(1, std::min(map_size_y, MAX_MAP_SIZE) - 2);
  *x = std::clamp(*x, 1, maxX);
  *y = std::clamp(*y, 1, maxY);
}

void walkOn(Robot* r, int x1, int y1, int x2, int y2) {
  if (walkStep(r, x1, y1, x2, y2)) aiSetPhase(r, phaseOf(r) + 1);
}

// A robot already seeking and destroying shells the base only when ChooseTarget finds nothing.
// With onlyWhileTargeted set, it also needs a nonzero target_id. A robot shooting the ground
// switches to a visible enemy. Any other robot shells the base.
void shellBaseStep(Robot* r, bool onlyWhileTargeted) {
  int bx = 0, by = 0;
  const bool hasBase = humanBaseCell(&bx, &by);
  if (r->behavior == BEH_SEEK_AND_DESTROY) {
    if (!r->ChooseTarget() && (!onlyWhileTargeted || r->target_id != 0) && hasBase) aiOrderShootGround(r, bx, by);
  } else if (isShootingGround(r)) {
    if (Robot* e = r->FindNearestVisibleEnemy()) aiOrderAttack(r, e);
  } else if (hasBase) {
    aiOrderShootGround(r, bx, by);
  }
}

void aiEscape(Robot* r) {
  // Traced only when it changes something: scripts repeat it on every call.
  if (gAiTrace && r->behavior != BEH_ESCAPE) {
    char line[64];
    std::snprintf(line, sizeof line, "ai: robot %d/%d escape\n", r->owner, r->number);
    gAiTrace(line);
  }
  r->Escape();
}

namespace {
// Context for forEachQueuedRobot; a null match counts every queued robot.
struct QueueWalk {
  bool (*match)(const Robot*);
  int count;
};
void countOne(Robot* r, void* context) {
  QueueWalk* walk = static_cast<QueueWalk*>(context);
  if (r && (!walk->match || walk->match(r))) ++walk->count;
}
}  // namespace

int countQueuedRobots(int player, bool (*match)(const Robot*)) {
  QueueWalk walk{match, 0};
  forEachQueuedRobot(player, countOne, &walk);
  return walk.count;
}

int countLiveRobots(int player, bool (*match)(const Robot*)) {
  int count = 0;
  for (const Robot* r = gRobots; r; r = r->next)
    if (r->owner == player && !r->to_be_removed && (!match || match(r))) ++count;
  return count;
}

// A robot without ai_data reads as phase -1, the phase the scripts treat as unassigned.
int phaseOf(const Robot* r) { return r->ai_data ? r->ai_data->phase : -1; }

// Assumes legs are present, which isScriptRobot checks.
bool hasRoute(const Robot* r) { return r->legs->cur_route >= 0; }

// When a target turns up, the robot is ordered to attack it, unless it already seeks that same
// target. False is returned, so the caller's phase holds until the area is clear and the walk
// ends.
bool guardArrives(Robot* r, int x1, int y1, int x2, int y2) {
  if (Robot* t = r->ChooseTarget()) {
    if (!(r->behavior == BEH_SEEK_AND_DESTROY && r->Target() == t)) aiOrderAttack(r, t);
    return false;
  }
  return walkStep(r, x1, y1, x2, y2);
}

void guardStep(Robot* r, int x1, int y1, int x2, int y2) {
  if (guardArrives(r, x1, y1, x2, y2)) aiSetPhase(r, phaseOf(r) + 1);
}

// Counts queued robots plus live robots not marked for removal.
int robotTotal(int player) { return getQueueLength(player) + countLiveRobots(player, nullptr); }

void shellHumanBase(Robot* r) {
  int bx = 0, by = 0;
  if (humanBaseCell(&bx, &by)) aiOrderShootGround(r, bx, by);
}

void huntWithAll(int player) {
  for (Robot* r = gRobots; r; r = r->next)
    if (r->owner == player && !r->to_be_removed) huntStep(r);
}

void setFunds(const int (&funds)[4]) {
  for (int p = 0; p < 4; ++p) setPlayerFunds(p, funds[p]);
}


// The note is cut to 159 characters. With the 9-character prefix it needs at most 169 bytes, which
// fits the 176-byte trace buffer.
void scriptNote(const char* format, ...) {
  char line[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  consolePrintf("%s", line);
  if (gAiTrace) {
    char traced[176];
    std::snprintf(traced, sizeof traced, "ai: note %s", line);
    gAiTrace(traced);
  }
}
