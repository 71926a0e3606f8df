// Side B, level 4: small robots built without end, up to seven at a time. The main force leaves home
// through a gateway cell, musters beyond it and shells the human base, turning on enemies in sight;
// robots on legs of one kind take a flanking path along the western edge instead.
#include <cstdio>

#include "ai/computer_player.h"
#include "ai/level_ops.h"
#include "ai/levels/level_hooks.h"
#include "ai/levels/script_kit.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "logic/logic_rand.h"
#include "robots/legs.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"

namespace {
constexpr int kFlankerLegs = 202;

void flanker(Robot* r) {
  switch (phaseOf(r)) {
    case -1: aiSetPhase(r, 4); break;
    case 4: guardStep(r, 0, 13, 2, 15); break;
    case 5: guardStep(r, 2, 29, 4, 31); break;
    case 6:
      if (!isShootingGround(r)) shellHumanBase(r);
      break;
    default: break;
  }
}

void mainForce(Robot* r) {
  switch (phaseOf(r)) {
    case -1: aiSetPhase(r, 0); break;
    case 0:
      if (!hasRoute(r) && (!isRobotInRect(r, 8, 6, 17, 10) || cellOpen(18, 8))) sendRobotToRandomCell(r, 22, 12, 22, 12);
      if (isRobotInRect(r, 21, 10, 24, 14)) aiSetPhase(r, 1);
      break;
    case 1:
      if (Robot* e = r->FindNearestVisibleEnemy(); e && r->behavior != BEH_SEEK_AND_DESTROY) {
        aiOrderAttack(r, e);
        aiSetPhase(r, 2);
      } else if (!isShootingGround(r)) {
        shellHumanBase(r);
      }
      break;
    case 2:
      if (Robot* t = r->ChooseTarget()) {
        if (t != r->Target()) aiOrderAttack(r, t);
      } else if (!isShootingGround(r)) {
        shellHumanBase(r);
        aiSetPhase(r, 1);
      }
      break;
    default: break;
  }
}
}  // namespace

void setupB4() {
  setShopMasks("++-+----", "+--+----");
  if (Player* p = playerAt(0)) p->funds = 5000;
  if (Player* p = playerAt(1)) p->funds = 2700;
  markBoosterCell(35, 4, 3);
  setLevelAdjustable(&computer_prod_time, 600);
  markBoosterCell(9, 17, 3);
  setLevelAdjustable(&global_prod_time, 450);
}

void thinkB4(int player) {
  if (player == 2) return;
  if (!gProductionRequest.pending[player] && robotTotal(player) < 7) {
    const int head = 1 + LogicRand() % 2;
    const int booster = LogicRand() % 10 < 8 ? -1 : 0;
    const int legs = LogicRand() % 3;
    requestRobot(player, head, legs, booster);
  }
  const bool baseGone = !humanBaseStands();
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || r->to_be_removed) continue;
    const bool flank = legsDesc(r) == kFlankerLegs;
    if (baseGone) {
      if (r->behavior == BEH_SEEK_AND_DESTROY) continue;
      if (flank) huntStep(r);
      else if (r->behavior != BEH_DEFEND && r->behavior != BEH_DEFEND_SEEK) aiDefend(r);
    } else if (flank) {
      flanker(r);
    } else {
      mainForce(r);
    }
  }
}
