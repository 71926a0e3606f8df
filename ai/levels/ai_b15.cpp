// Side B, level 15: the opponent holds nine posts with the robots its set-up places and refills them
// with new robots; every further robot attacks, either through two assembly areas and then along one of
// three routes drawn at random, or round the west by a third assembly point. Every route ends shelling
// the human base; once that is gone, everything hunts.
#include <cstdio>

#include "ai/computer_player.h"
#include "ai/level_ops.h"
#include "ai/levels/level_hooks.h"
#include "ai/levels/script_kit.h"
#include "battlefield/level_data.h"
#include "logic/logic_rand.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"

namespace {
// A cell rectangle given by its corners (x1, y1) and (x2, y2); the single-cell posts repeat one
// corner.
struct Rect {
  int x1, y1, x2, y2;
};
struct Step {
  int phase;
  Rect rect;
};
// Post beats (guard steps; the phase after the last returns to the first) and single-cell posts.
const Step kPostSteps[] = {
    {10, {8, 12, 8, 12}},   {11, {11, 12, 11, 12}}, {20, {11, 6, 11, 6}},   {21, {8, 6, 8, 6}},
    {30, {4, 15, 4, 15}},   {31, {2, 23, 2, 23}},   {32, {10, 20, 10, 20}}, {40, {14, 9, 14, 9}},
    {50, {14, 4, 14, 4}},   {60, {13, 15, 13, 15}}, {70, {12, 15, 12, 15}}, {80, {7, 16, 7, 16}},
    {90, {6, 12, 6, 12}},
};
// The attack routes' guard steps.
const Step kRouteSteps[] = {
    {1010, {15, 6, 15, 6}},   {1011, {22, 6, 22, 6}},   {1020, {15, 7, 15, 7}},   {1021, {22, 7, 22, 7}},
    {1100, {23, 4, 25, 6}},   {1300, {30, 13, 33, 14}}, {1500, {43, 17, 45, 19}}, {1501, {46, 28, 48, 30}},
    {1502, {43, 36, 45, 38}}, {1600, {39, 25, 41, 27}}, {1601, {35, 34, 37, 36}}, {1700, {32, 28, 34, 30}},
    {1701, {32, 39, 34, 41}}, {2000, {3, 12, 4, 14}},   {2002, {4, 34, 6, 36}},   {2003, {25, 37, 27, 39}},
    {2004, {35, 45, 37, 47}},
};

// Runs guardStep on the rectangle of the first step with this phase; false when the table holds no
// such phase, so the caller can try another table or its own rules.
bool guardStepFor(Robot* r, int phase, const Step* steps, int count) {
  for (int i = 0; i < count; ++i)
    if (steps[i].phase == phase) {
      guardStep(r, steps[i].rect.x1, steps[i].rect.y1, steps[i].rect.x2, steps[i].rect.y2);
      return true;
    }
  return false;
}

// Gives a new robot the first post nobody holds, as phase 10 * (post + 1): with post 0 held and
// post 1 empty it gets phase 20. The count is raised at once so that a second new robot in the
// same call takes the next free post.
void firstPhase(Robot* r, int (&posts)[9]) {
  for (int p = 0; p < 9; ++p)
    if (posts[p] == 0) {
      ++posts[p];
      aiSetPhase(r, 10 * (p + 1));
      return;
    }
  // With all nine posts held the robot attacks: always boostered, and by an even or odd draw
  // either speed boosted or shielded.
  r->boostered = 1;
  if (LogicRand() % 2 == 0) r->speed_boosted = 1;
  else r->shield = 1;
  aiSetPhase(r, 1000);
}
}  // namespace

void setupB15() {
  setShopMasks("++++++++", "++++++++");
  setFunds({15000, 4200, 3000, 3000});
  for (int y : {40, 42, 44}) markBoosterCell(3, y, 3);
  struct Placement {
    int x, y, head, legs, phase;
  };
  // Each robot starts on its post's own cell, already defending: phases 10, 20 and 30 begin the
  // three beats, 40 to 90 are the single-cell posts.
  const Placement placements[] = {{14, 9, 3, 3, 40}, {14, 4, 1, 3, 50}, {13, 15, 1, 3, 60},
                                  {12, 15, 1, 3, 70}, {7, 16, 2, 3, 80}, {6, 12, 2, 3, 90},
                                  {8, 12, 3, 0, 10},  {11, 6, 2, 0, 20}, {4, 15, 1, 3, 30}};
  for (const Placement& p : placements) {
    Robot* r = placeRobot(0, p.x, p.y, p.head, p.legs, -1);
    if (!r) continue;
    aiDefend(r);
    aiSetPhase(r, p.phase);
  }
}

void thinkB15(int player) {
  // Once the human base is gone nothing else runs, production included.
  if (!humanBaseStands()) {
    huntWithAll(player);
    return;
  }
  // Taken before any robot acts, so the orders given later in this call do not change these
  // counts.
  int posts[9] = {}, gathered = 0;
  for (const Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || r->to_be_removed) continue;
    const int phase = phaseOf(r);
    // Phases 10-99 map to posts 0-8 by tens: phase 33 counts for post 2.
    if (phase >= 10 && phase <= 99) ++posts[phase / 10 - 1];
    if (phase == 2001) ++gathered;
  }
  if (robotTotal(player) < 20 && !gProductionRequest.pending[player]) {
    static const int kHeads[6] = {0, 1, 2, 3, 4, 7};
    static const int kLegs[5] = {0, 1, 3, 4, 5};
    // Separate statements fix the order of the draws (head, booster, legs), which the evaluation
    // order of a call's arguments would not.
    const int head = kHeads[LogicRand() % 6];
    const int booster = LogicRand() % 4;
    const int legs = kLegs[LogicRand() % 5];
    requestRobot(player, head, legs, booster);
  }
  const int a1 = countRobotsInRect(player, 23, 4, 25, 6);
  const int a2 = countRobotsInRect(player, 30, 13, 33, 14);
  // Drawn once per call, so every robot leaving the second assembly area in the same call takes
  // the same route: 1500, 1600 or 1700.
  const int wave = 1500 + 100 * (LogicRand() % 3);
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || r->to_be_removed) continue;
    const int phase = phaseOf(r);
    if (phase == -1) {
      firstPhase(r, posts);
      continue;
    }
    // Beats end at 12, 22 and 33 and go back to their first step; a single-cell post reached (41
    // to 91) starts defending and moves on to a phase no table holds, where it stays.
    if (phase >= 10 && phase <= 92) {
      if (phase == 12 || phase == 22 || phase == 33) aiSetPhase(r, phase - phase % 10);
      else if (phase >= 41 && phase % 10 == 1) {
        aiDefend(r);
        aiSetPhase(r, phase + 1);
      } else {
        guardStepFor(r, phase, kPostSteps, sizeof kPostSteps / sizeof kPostSteps[0]);
      }
      continue;
    }
    if (guardStepFor(r, phase, kRouteSteps, sizeof kRouteSteps / sizeof kRouteSteps[0])) continue;
    switch (phase) {
      case 1000: {
        const int d = LogicRand() % 3;
        aiSetPhase(r, d == 0 ? 1010 : d == 1 ? 1020 : 2000);
        break;
      }
      case 1012:
      case 1022: aiSetPhase(r, 1100); break;
      case 1101:
        // At least three robots must stand in the first area; a1 was counted before the loop, so
        // all the waiting robots leave in the same call.
        if (a1 > 2) aiSetPhase(r, 1200);
        break;
      case 1200: aiSetPhase(r, 1300); break;
      case 1301:
        if (a2 > 2) aiSetPhase(r, wave);
        break;
      case 2001:
        if (gathered > 2) aiSetPhase(r, 2002);
        break;
      case 1503:
      case 1602:
      case 1702:
      case 2005: siegeStep(r); break;
      default: break;
    }
  }
}
