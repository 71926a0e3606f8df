// Side A, level 7: player 1 holds base 2 (player 2 only builds for it). Four guards stand round the base,
// two robots fetch the speed boosters north of it, and once player 1 has left the strip in front of the
// base everything goes for the human player.
#include <utility>

#include "ai/computer_player.h"
#include "ai/level_ops.h"
#include "ai/levels/level_hooks.h"
#include "ai/levels/script_kit.h"
#include "logic/booster.h"
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "robots/legs.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"

namespace {
int gAllOut = 0;

// Guard posts by first phase 41, 43, 45, 47: offsets from base 2's cell.
const int kGuardOffsets[4][2] = {{-2, -2}, {-4, -4}, {-4, 4}, {-2, 2}};

// Fetch the booster at (x, y) while it lies there and the robot has none; next: phase on arrival,
// skip: phase when there is nothing to fetch.
void fetch(Robot* r, int x, int y, int next, int skip) {
  if (r->boostered || boosterKindAt(x, y) == 0) {
    aiSetPhase(r, skip);
    return;
  }
  fightStep(r);
  if (r->behavior != BEH_SEEK_AND_DESTROY && walkStep(r, x, y, x, y)) aiSetPhase(r, next);
}

void assign(Robot* r, int& guards, int& fetchers) {
  if (r->legs->cell.y >= 21) {
    aiSetPhase(r, 100);
  } else if (guards < 4) {
    ++guards;
    aiSetPhase(r, 40);
  } else if (fetchers < 2) {
    ++fetchers;
    aiSetPhase(r, 10);
  } else {
    aiSetPhase(r, 300);
  }
}

void attack(Robot* r) {
  if (!humanBaseStands()) {
    huntStep(r);
    return;
  }
  if (r->behavior == BEH_SEEK_AND_DESTROY) return;
  if (Robot* e = r->FindNearestVisibleEnemy()) {
    aiOrderAttack(r, e);
  } else if (!isShootingGround(r)) {
    const int h = human_player_nr;
    aiOrderShootGround(r, gMainBases[h].cellX, gMainBases[h].cellY);
  }
}
}  // namespace

void setupA7() {
  setShopMasks("++++-+--", "++-++---");
  setPlayerFunds(0, 1600);
  setPlayerFunds(1, 1600);
  setPlayerFunds(2, 2000);
  for (const auto& cell : {std::pair{25, 5}, {24, 9}, {33, 5}, {32, 9}}) setBoosterKindAt(cell.first, cell.second, 1);
  boostRobotsInRect(30, 37, 40, 44);
  shieldRobotsInRect(30, 37, 40, 44);
  gAllOut = 0;
}

void thinkA7(int player) {
  if (player == 2 || player == 3) {
    if (!gProductionRequest.pending[player]) requestRobot(player, 8, 8, 0);
    return;
  }
  int postCount[4] = {}, fetchers = 0, guards = 0;
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || r->to_be_removed || !r->ai_data) continue;
    const int phase = r->ai_data->phase;
    if (phase >= 41 && phase <= 48) ++postCount[(phase - 41) / 2];
    if (phase >= 10 && phase <= 19) ++fetchers;
    if (phase >= 40 && phase <= 49) ++guards;
  }
  if (countRobotsInRect(player, 29, 38, 42, 40) == 0) gAllOut = 1;

  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || r->to_be_removed || !r->ai_data) continue;
    // All out: the robot's own step still runs this call on the phase it had, so an assignment or a
    // post taken now is left to the next call's reset.
    const int phase = r->ai_data->phase;
    if (gAllOut && phase < 200) aiSetPhase(r, 200);
    switch (phase) {
      case -1: assign(r, guards, fetchers); break;
      case 10: fetch(r, 33, 5, 11, 12); break;
      case 11: case 13: case 14: aiSetPhase(r, 20); break;
      case 12: fetch(r, 32, 9, 13, 14); break;
      case 20:
        fightStep(r);
        if (r->behavior != BEH_SEEK_AND_DESTROY && walkStep(r, 11, 40, 11, 40)) aiSetPhase(r, 21);
        break;
      case 40:
        for (int post = 0; post < 4; ++post)
          if (postCount[post] == 0) {
            postCount[post] = 1;
            aiSetPhase(r, 41 + post * 2);
            break;
          }
        break;
      case 41: case 43: case 45: case 47: {
        // The posts stay where base 2 stood, destroyed or not (the walk keeps them on the map).
        const int* offset = kGuardOffsets[(phase - 41) / 2];
        const int x = gMainBases[2].cellX + offset[0], y = gMainBases[2].cellY + offset[1];
        if (walkStep(r, x, y, x, y)) aiSetPhase(r, phase + 1);
        break;
      }
      case 42: case 44: case 46: case 48: aiDefend(r); break;
      case 100:
        if (r->legs->cur_route < 0 && cellOpen(28, 40)) sendRobotToRandomCell(r, 12, 39, 27, 41);
        if (isRobotInRect(r, 12, 39, 27, 41)) aiSetPhase(r, 101);
        break;
      case 101: aiSetPhase(r, 200); break;
      case 200: attack(r); break;
      default: break;
    }
  }
}
