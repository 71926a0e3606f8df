// Steps the side B level scripts share on top of the common script operations.
#include "ai/levels/side_b_steps.h"

#include <cstdio>
#include <cstdlib>

#include "ai/computer_player.h"
#include "ai/level_ops.h"
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "core/log.h"
#include "robots/legs.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"

namespace {
// A cell counts as on the map only inside both the level's size and MAX_MAP_SIZE, so the layer-0
// arrays are never indexed past their end even when map_size_x or map_size_y is larger.
bool onMap(int x, int y) {
  return x >= 0 && y >= 0 && x < map_size_x && y < map_size_y && x < MAX_MAP_SIZE && y < MAX_MAP_SIZE;
}
}  // namespace

// A human player number outside 0 to MAIN_BASE_COUNT-1 counts as gone before gMainBases is read;
// otherwise a base state of 0 counts as gone.
bool humanBaseGone() {
  const int h = human_player_nr;
  return h < 0 || h >= MAIN_BASE_COUNT || gMainBases[h].state == 0;
}

void setCellBooster(int x, int y, unsigned bits) {
  if (!onMap(x, y)) return;
  uint32_t& flags = Battlefield[0][y][x].flags;
  // Only the CELL_BOOSTER bits change: the other flag bits are kept, and bits of the argument
  // outside that mask are dropped.
  flags = (flags & ~CELL_BOOSTER) | (bits & CELL_BOOSTER);
}

bool isCellOpen(int x, int y) { return onMap(x, y) && (Battlefield[0][y][x].flags & 1u) == 0; }

int phaseOf(const Robot* r) { return r->ai_data ? r->ai_data->phase : -1; }

bool hasRoute(const Robot* r) { return r->legs->cur_route >= 0; }

void walkPhaseStep(Robot* r, int x1, int y1, int x2, int y2) {
  // The new phase is the current one plus 1; for a robot without AI data phaseOf gives -1, so 0 is
  // passed.
  if (walkStep(r, x1, y1, x2, y2)) aiSetPhase(r, phaseOf(r) + 1);
}

bool guardArrives(Robot* r, int x1, int y1, int x2, int y2) {
  if (Robot* t = r->ChooseTarget()) {
    // A target found ends the step with false, even inside the rectangle; the order is skipped
    // when the robot already seeks that same robot, so a running attack is not ordered again each
    // step.
    if (!(r->behavior == BEH_SEEK_AND_DESTROY && r->Target() == t)) aiOrderAttack(r, t);
    return false;
  }
  return walkStep(r, x1, y1, x2, y2);
}

void guardStep(Robot* r, int x1, int y1, int x2, int y2) {
  if (guardArrives(r, x1, y1, x2, y2)) aiSetPhase(r, phaseOf(r) + 1);
}

int robotTotal(int player) {
  int live = 0;
  for (const Robot* r = gRobots; r; r = r->next)
    if (r->owner == player && !r->to_be_removed) ++live;
  // Robots flagged to_be_removed are not counted; queued robots come from getQueueLength.
  return getQueueLength(player) + live;
}

void shellHumanBase(Robot* r) {
  const int h = human_player_nr;
  if (h < 0 || h >= MAIN_BASE_COUNT) return;
  aiOrderShootGround(r, gMainBases[h].cellX, gMainBases[h].cellY);
}

void huntWithAll(int player) {
  for (Robot* r = gRobots; r; r = r->next)
    if (r->owner == player && !r->to_be_removed) huntStep(r);
}

void setShopMasks(const char* heads, const char* legs) {
  std::snprintf(gHeadsMask, sizeof gHeadsMask, "%s", heads);
  std::snprintf(gLegsMask, sizeof gLegsMask, "%s", legs);
}

void setFunds(const int (&funds)[4]) {
  for (int p = 0; p < 4; ++p)
    if (Player* player = playerAt(p)) player->funds = funds[p];
}

Robot* placeRobotOnFreeCell(int player, int x, int y, int head, int legs, int booster) {
  // Only on-map cells holding a robot count as taken, so an off-map start cell goes to placeRobot
  // unchanged.
  auto taken = [](int cx, int cy) { return onMap(cx, cy) && RobotMap[0][cy][cx] != nullptr; };
  if (taken(x, y)) {
    bool found = false;
    for (int ring = 1; ring < MAX_MAP_SIZE && !found; ++ring)
      for (int cy = y - ring; cy <= y + ring && !found; ++cy)
        for (int cx = x - ring; cx <= x + ring && !found; ++cx) {
          // Cells inside the ring were visited on earlier rings; for a start of (5,5), ring 1
          // visits (4,4), (5,4), (6,4), (4,5), (6,5), (4,6), (5,6), (6,6) in that order.
          if (std::abs(cx - x) != ring && std::abs(cy - y) != ring) continue;
          // A candidate must be open and must not lie on the outermost rows or columns.
          if (!isCellOpen(cx, cy) || cx == 0 || cy == 0 || cx >= map_size_x - 1 || cy >= map_size_y - 1) continue;
          debugLog("placeRobot: cell %d,%d is taken, placed on %d,%d\n", x, y, cx, cy);
          x = cx;
          y = cy;
          found = true;
        }
  }
  // When no ring yields a cell, x and y are unchanged and placeRobot gets the taken start cell.
  return placeRobot(player, x, y, head, legs, booster);
}
