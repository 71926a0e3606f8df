// Side B, level 13: a race. The opponent sends one robot at a time along a short route and on into the
// goal rectangle in the north-east; the first to arrive loses the level for the human player.
#include <cstdio>

#include "ai/computer_player.h"
#include "ai/level_ops.h"
#include "ai/levels/level_hooks.h"
#include "ai/levels/script_kit.h"
#include "battlefield/level_data.h"
#include "logic/logic_loop.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"

void setupB13() {
  setShopMasks("++++++-+", "+----++-");
  setFunds({5000, 2500, 3000, 3000});
  markBoosterCell(37, 26, 1);
  markBoosterCell(20, 30, 1);
}

void thinkB13(int player) {
  bool runner = false;
  for (const Robot* r = gRobots; r; r = r->next)
    if (r->owner == player && !r->to_be_removed && phaseOf(r) >= 10 && phaseOf(r) <= 99) runner = true;
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || r->to_be_removed) continue;
    switch (phaseOf(r)) {
      case -1:
        if (!runner) {
          aiSetPhase(r, 10);
          runner = true;
        }
        break;
      case 10: walkOn(r, 9, 6, 9, 6); break;
      case 11: walkOn(r, 11, 6, 11, 6); break;
      case 12: aiSetPhase(r, 100); break;
      case 100: walkOn(r, 45, 1, 48, 3); break;
      case 101: win_the_game = 2; break;
      default: break;
    }
  }
}
