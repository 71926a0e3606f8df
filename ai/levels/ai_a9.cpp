// Side A, level 9: after a delay the opponent builds random robots without pause; each is sped up and
// shielded, the first (and each replacement) guards the opponent's own base, the rest shell ours, fight
// back against a few enemies and run from many.
#include "ai/computer_player.h"
#include "ai/level_ops.h"
#include "ai/levels/level_hooks.h"
#include "ai/levels/script_kit.h"
#include "battlefield/main_bases.h"
#include "logic/logic_rand.h"
#include "robots/legs.h"
#include "robots/robot.h"

namespace {
// Think calls left before the opponents act (players 1 and 3 both count them down).
int gStartDelay = 0;

constexpr int kHeads[4] = {8, 9, 10, 11};
constexpr int kLegs[4] = {8, 11, 12, 13};

bool isGuard(const Robot* r) { return r->ai_data && r->ai_data->phase >= 100 && r->ai_data->phase <= 199; }

// The guard's wander: a cell within three of its own base's centre, never within one of it on both axes.
void wander(Robot* r, int player) {
  int dx = LogicRand() % 7 - 3;
  int dy = LogicRand() % 7 - 3;
  if (dx > -2 && dx < 2 && dy > -2 && dy < 2) {
    static constexpr int kCorners[4][2] = {{-3, -3}, {3, -3}, {3, 3}, {-3, 3}};
    const int corner = LogicRand() % 4;
    dx = kCorners[corner][0];
    dy = kCorners[corner][1];
  }
  const int base = player >= 0 && player < MAIN_BASE_COUNT ? player : 0;
  int x = gMainBases[base].cellX + dx, y = gMainBases[base].cellY + dy;
  // A base near the edge would send its guard onto the border or off the map.
  clampToInnerCells(&x, &y);
  aiOrderMove(r, x, y);
}

void act(Robot* r, int player, int* guards) {
  const int enemies = r->enemy_count;
  switch (r->ai_data->phase) {
    case -1:
      r->speed_boosted = 1;
      r->shield = 10;
      if (*guards == 0) {
        r->boostered = 1;
        *guards = 1;
        aiSetPhase(r, 100);
      } else {
        aiSetPhase(r, 0);
      }
      break;
    case 0:
      siegeStep(r);
      if (enemies >= 1 && enemies <= 3) aiSetPhase(r, 1);
      else if (enemies >= 4) aiSetPhase(r, 2);
      break;
    case 1: {
      Robot* t = r->ChooseTarget();
      if (!t) aiSetPhase(r, 0);
      else if (t != r->Target()) aiOrderAttack(r, t);
      if (enemies == 0) aiSetPhase(r, 0);
      else if (enemies > 3) aiSetPhase(r, 2);
      break;
    }
    case 2:
      aiEscape(r);
      if (enemies == 0) aiSetPhase(r, 0);
      break;
    case 4:
      huntStep(r);
      break;
    case 100:
      if (r->legs->cur_route < 0) wander(r, player);
      if (Robot* e = r->FindNearestVisibleEnemy()) {
        aiOrderAttack(r, e);
        aiSetPhase(r, 101);
      }
      break;
    case 101: {
      Robot* t = r->ChooseTarget();
      if (!t) aiSetPhase(r, 100);
      else if (t != r->Target()) aiOrderAttack(r, t);
      break;
    }
    default:
      break;
  }
}
}  // namespace

void setupA9() {
  setShopMasks("++++++--", "++-+----");
  setPlayerFunds(0, 5000);
  setPlayerFunds(1, 1600);
  markBoosterCell(37, 31, 3);
  markBoosterCell(21, 1, 3);
  markBoosterCell(22, 10, 2);
  gStartDelay = 80;
  markBoosterCell(6, 23, 1);
}

void thinkA9(int player) {
  if (player == 2) return;
  if (gStartDelay > 0) {
    --gStartDelay;
    return;
  }
  if (!gProductionRequest.pending[player]) {
    const int head = kHeads[LogicRand() % 4];
    const int legs = kLegs[LogicRand() % 4];
    requestRobot(player, head, legs, -1);
  }
  int guards = 0;
  for (const Robot* r = gRobots; r; r = r->next)
    if (isScriptRobot(r, player) && isGuard(r)) ++guards;
  const bool baseGone = !humanBaseStands();
  for (Robot* r = gRobots; r; r = r->next) {
    if (!isScriptRobot(r, player)) continue;
    if (baseGone) aiSetPhase(r, 4);
    act(r, player, &guards);
  }
}
