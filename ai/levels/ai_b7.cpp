// Side B, level 7: random robots built as fast as funds allow gather in an assembly area; whenever three
// or more wait there, all of them leave together along one of four approaches, drawn at random, to a
// jump-off area from which they shell the human base.
#include <cstdio>

#include "ai/computer_player.h"
#include "ai/level_ops.h"
#include "ai/levels/level_hooks.h"
#include "ai/levels/script_kit.h"
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "logic/logic_rand.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"

namespace {
struct Approach {
  int phase, x1, y1, x2, y2;
};
const Approach kApproaches[] = {{10, 6, 34, 7, 37}, {20, 41, 1, 42, 2}, {30, 2, 40, 3, 41}, {40, 36, 6, 37, 7}};


void siege(Robot* r) {
  if (r->behavior == BEH_SEEK_AND_DESTROY) {
    if (!r->ChooseTarget()) shellHumanBase(r);
  } else if (isShootingGround(r)) {
    if (Robot* e = r->FindNearestVisibleEnemy()) aiOrderAttack(r, e);
  } else {
    shellHumanBase(r);
  }
}
}  // namespace

void setupB7() {
  setShopMasks("++-+++--", "++-++---");
  setFunds({5000, 3000, 3000, 3000});
  const int boosts[4][2] = {{2, 2}, {42, 1}, {16, 27}, {24, 27}};
  for (const auto& b : boosts) markBoosterCell(b[0], b[1], 3);
  const int blocked[2][2] = {{21, 21}, {22, 23}};
  for (const auto& c : blocked)
    if (c[0] < map_size_x && c[1] < map_size_y) Battlefield[0][c[1]][c[0]].flags |= 0x800001u;
}

void thinkB7(int player) {
  if (player >= 2) return;
  if (!gProductionRequest.pending[player]) {
    static const int kHeads[3] = {1, 2, 3};
    const int head = kHeads[LogicRand() % 3];
    const int legs = LogicRand() % 4;
    int booster = LogicRand() % 8;
    if (booster == 6) booster = 0;
    requestRobot(player, head, legs, booster);
  }
  if (!humanBaseStands()) {
    huntWithAll(player);
    return;
  }
  int waiting = 0;
  for (const Robot* r = gRobots; r; r = r->next)
    if (r->owner == player && !r->to_be_removed && phaseOf(r) == 1) ++waiting;
  const int approach = 10 * (LogicRand() % 4) + 10;
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || r->to_be_removed) continue;
    const int phase = phaseOf(r);
    switch (phase) {
      case -1: aiSetPhase(r, 0); break;
      case 0: walkOn(r, 30, 38, 38, 41); break;
      case 1:
        if (waiting > 2) aiSetPhase(r, approach);
        break;
      case 100: siege(r); break;
      default:
        for (const Approach& a : kApproaches)
          if (phase == a.phase && guardArrives(r, a.x1, a.y1, a.x2, a.y2)) aiSetPhase(r, 100);
        break;
    }
  }
}
