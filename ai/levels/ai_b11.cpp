// Side B, level 11: the opponent builds nothing; its set-up places three attackers, ten defenders and
// five patrols that walk back and forth between two cells. Its base has a single life.
#include <cstdio>

#include "ai/computer_player.h"
#include "ai/level_ops.h"
#include "ai/levels/level_hooks.h"
#include "ai/levels/script_kit.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"

namespace {
// Patrols: the phase of the first leg; first leg's cell, second leg's cell; phase + 2 returns to the first.
struct Patrol {
  int phase, x1, y1, x2, y2;
};
const Patrol kPatrols[] = {{10, 8, 25, 8, 20}, {20, 10, 25, 10, 20}, {30, 26, 25, 26, 20}, {40, 28, 25, 28, 20},
                           {50, 12, 25, 24, 25}};
}  // namespace

void setupB11() {
  setShopMasks("++++++--", "++-+----");
  setFunds({5000, 5000, 3000, 3000});
  gMainBases[0].lives = 1;
  struct Placement {
    int x, y, head, legs, booster, phase;
    bool defend;
  };
  const Placement placements[] = {
      {18, 15, 3, 3, 0, 100, true},   {17, 14, 3, 3, 0, 100, true},   {19, 14, 3, 3, 0, 100, true},
      {16, 32, 1, 0, -1, 9999, true}, {20, 32, 1, 0, -1, 9999, true}, {8, 25, 1, 0, 0, 10, false},
      {10, 20, 1, 0, 0, 21, false},   {26, 25, 1, 0, 0, 30, false},   {28, 20, 1, 0, 0, 41, false},
      {12, 25, 1, 0, 0, 50, false},   {8, 14, 1, 0, 0, 9999, true},   {10, 14, 1, 0, 0, 9999, true},
      {26, 14, 1, 0, 0, 9999, true},  {28, 14, 1, 0, 0, 9999, true},  {12, 16, 1, 0, 0, 9999, true},
      {24, 16, 1, 0, 0, 9999, true},  {16, 22, 1, 0, 0, 9999, true},  {20, 22, 1, 0, 0, 9999, true},
  };
  for (const Placement& p : placements) {
    Robot* r = placeRobot(0, p.x, p.y, p.head, p.legs, p.booster);
    if (!r) continue;
    aiSetPhase(r, p.phase);
    if (p.defend) aiDefend(r);
  }
}

void thinkB11(int player) {
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || r->to_be_removed) continue;
    const int phase = phaseOf(r);
    if (phase == 100) {
      if (Robot* t = r->ChooseTarget())
        if (!(r->behavior == BEH_SEEK_AND_DESTROY && r->Target() == t)) aiOrderAttack(r, t);
      continue;
    }
    for (const Patrol& p : kPatrols) {
      if (phase == p.phase) guardStep(r, p.x1, p.y1, p.x1, p.y1);
      else if (phase == p.phase + 1) guardStep(r, p.x2, p.y2, p.x2, p.y2);
      else if (phase == p.phase + 2) aiSetPhase(r, p.phase);
    }
  }
}
