// Side B, level 10, in the snow: the opponent keeps eight robots on posts, two watchers that follow the
// human robots along a corridor, three bombarding robots and a patrol, and sends the rest in attack
// waves along routes drawn at random to the human base. It builds robots to keep those roles filled.
#include <cstdio>
#include <cstdlib>

#include "ai/computer_player.h"
#include "ai/level_objects.h"
#include "ai/level_ops.h"
#include "ai/levels/level_hooks.h"
#include "ai/levels/script_kit.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "battlefield/weather.h"
#include "logic/logic_rand.h"
#include "robots/legs.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"

int gB10Head106Count = 0, gB10Head104Count = 0;

namespace {
struct Cell {
  int16_t x, y;
};
const Cell gB10Posts[10] = {{20, 9}, {16, 9}, {13, 9}, {14, 18}, {22, 18}, {23, 9}, {13, 17}, {23, 17}, {33, 23}, {4, 23}};

struct Step {
  int phase, x, y;
};
// Guard steps of the attack routes and the patrol; the phase advances by 1 on arrival.
const Step kGuardSteps[] = {{1000, 18, 8},  {1001, 18, 6},  {1100, 35, 5},  {1101, 36, 9},  {1110, 21, 31},
                            {1120, 31, 38}, {1200, 2, 6},   {1210, 7, 30},  {1220, 1, 38},  {1221, 12, 38},
                            {3000, 16, 11}, {3001, 16, 15}, {3002, 20, 15}, {3003, 20, 11}};
// The bombarding roles: the walk to the firing cell, then the cell bombarded.
struct Bombard {
  int phase, x, y, targetX, targetY;
};
const Bombard kBombards[3] = {{4000, 18, 17, 18, 19}, {4100, 14, 13, 12, 13}, {4200, 22, 13, 24, 13}};

void countQueued(Robot* r, void*) {
  if (headDesc(r) == 106) ++gB10Head106Count;
  if (headDesc(r) == 104) ++gB10Head104Count;
}

int row(const Robot* r) { return r->legs->cell.y; }

void bombard(Robot* r, int x, int y) {
  if (cellOpen(x, y)) {
    if (!isShootingGround(r)) aiOrderShootGround(r, x, y);
  } else {
    // Straight into the field: no timer, no draw and the legs keep going. Traced like the other orders,
    // but only when it changes something, since the step repeats on every call.
    if (r->behavior != BEH_IDLE) levelTrace("ai: robot %d/%d idle\n", r->owner, r->number);
    r->behavior = BEH_IDLE;
  }
}

void coin(Robot* r, int even, int odd) { aiSetPhase(r, LogicRand() % 2 == 0 ? even : odd); }

// The watch row: the row of the human robot in the corridor nearest (by rows) to both watchers.
int watchRow(int player) {
  const Robot *r91 = nullptr, *r101 = nullptr;
  for (const Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || r->to_be_removed) continue;
    if (phaseOf(r) == 91) r91 = r;
    if (phaseOf(r) == 101) r101 = r;
  }
  if (!r91 || !r101) return -1;
  int best = -1, bestDistance = 0;
  for (const Robot* r = gRobots; r; r = r->next) {
    if (r->owner != human_player_nr || r->to_be_removed || !isRobotInRect(r, 5, 20, 32, 27)) continue;
    const int d = std::abs(row(r91) - row(r)) + std::abs(row(r101) - row(r));
    if (best < 0 || d < bestDistance) {
      best = row(r);
      bestDistance = d;
    }
  }
  return best;
}

// A new robot's first phase; true when the think call ends here (a robot found standing on a post cell).
bool firstPhase(Robot* r, int (&posts)[10], int (&roles)[4]) {
  for (int i = 0; i < 10; ++i)
    if (r->legs->cell.x == gB10Posts[i].x && r->legs->cell.y == gB10Posts[i].y) {
      aiSetPhase(r, 10 * i + 10);
      ++posts[i];
      return true;
    }
  for (const Bombard& b : kBombards)
    if (r->legs->cell.x == b.x && r->legs->cell.y == b.y) {
      aiSetPhase(r, b.phase);
      return false;
    }
  const int head = headDesc(r);
  if (head == 106) {
    for (int k = 0; k < 8; ++k)
      if (posts[k] == 0) {
        aiSetPhase(r, 10 * k + 10);
        ++posts[k];
        break;
      }
  } else if (head == 101) {
    if (roles[0] == 0) {
      aiSetPhase(r, 3000);
      ++roles[0];
    } else {
      aiSetPhase(r, 1000);
    }
  } else if (head == 104) {
    for (int k = 1; k < 4; ++k)
      if (roles[k] == 0) {
        aiSetPhase(r, kBombards[k - 1].phase);
        ++roles[k];
        break;
      }
  }
  return false;
}
}  // namespace

void setupB10() {
  setShopMasks("++++++--", "++-+----");
  setFunds({9000, 5000, 3000, 3000});
  setLevelAdjustable(&enable_snow, 1);
}

void thinkB10(int player) {
  if (player >= 2) return;
  gB10Head106Count = gB10Head104Count = 0;
  int total = getQueueLength(player);
  forEachQueuedRobot(player, countQueued, nullptr);
  for (const Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || r->to_be_removed) continue;
    if (row(r) < 20) {
      if (headDesc(r) == 106) ++gB10Head106Count;
      if (headDesc(r) == 104) ++gB10Head104Count;
    }
    ++total;
  }
  if (!gProductionRequest.pending[player] && gB10Head106Count < 8) requestRobot(player, 6, 0, 0);
  if (!gProductionRequest.pending[player] && gB10Head104Count < 3) requestRobot(player, 4, 0, 0);
  if (!gProductionRequest.pending[player] && total < 15) requestRobot(player, 1, 3, 4);
  int posts[10] = {}, roles[4] = {};
  for (const Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || r->to_be_removed) continue;
    const int phase = phaseOf(r);
    for (int k = 0; k < 8; ++k)
      if (phase >= 10 * k + 10 && phase <= 10 * k + 19) ++posts[k];
    if (phase >= 3000 && phase <= 3999) ++roles[0];
    if (phase >= 4000 && phase <= 4099) ++roles[1];
    if (phase >= 4100 && phase <= 4199) ++roles[2];
    if (phase >= 4200 && phase <= 4299) ++roles[3];
  }
  const int watch = watchRow(player);
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || r->to_be_removed) continue;
    const int phase = phaseOf(r);
    if (phase == -1) {
      if (firstPhase(r, posts, roles)) return;
      continue;
    }
    if (phase >= 10 && phase <= 100 && phase % 10 == 0) {
      const Cell& c = gB10Posts[phase / 10 - 1];
      walkOn(r, c.x, c.y, c.x, c.y);
      continue;
    }
    if (phase == 91 || phase == 101) {
      if (watch >= 0 && !hasRoute(r) && row(r) != watch) aiOrderMove(r, r->legs->cell.x, watch);
      continue;
    }
    bool done = false;
    for (const Step& s : kGuardSteps)
      if (phase == s.phase) {
        guardStep(r, s.x, s.y, s.x, s.y);
        done = true;
      }
    for (const Bombard& b : kBombards) {
      if (phase == b.phase) {
        walkOn(r, b.x, b.y, b.x, b.y);
        done = true;
      } else if (phase == b.phase + 1) {
        bombard(r, b.targetX, b.targetY);
        done = true;
      }
    }
    if (done) continue;
    switch (phase) {
      case 1002: coin(r, 1200, 1100); break;
      case 1102: coin(r, 1120, 1110); break;
      case 1201: coin(r, 1220, 1210); break;
      case 1111:
      case 1121:
      case 1211:
      case 1222: aiSetPhase(r, 2000); break;
      case 2000: shellBaseStep(r, true); break;
      case 3004: aiSetPhase(r, 3000); break;
      default: break;
    }
  }
}
