// Side A, level 10: five spider-legged pulse guns hold posts in front of the opponent's base; the other
// robots walk out to attack or to patrol the map, and the attackers shell our base, turning on our
// robots with the force-field head when they are engaged themselves.
#include "ai/computer_player.h"
#include "ai/level_ops.h"
#include "ai/levels/level_hooks.h"
#include "ai/levels/script_kit.h"
#include "logic/logic_rand.h"
#include "robots/robot.h"

namespace {
constexpr int kPostHead = 109, kPostLegs = 211, kQuarryHead = 106;
constexpr int kSlots = 8, kUnusedSlot = 6;
constexpr int kHeads[4] = {8, 9, 10, 11};

bool isPostRobot(const Robot* r) { return headDesc(r) == kPostHead && legsDesc(r) == kPostLegs; }

// The nearest robot of another player with the quarry head, measured between world positions (height
// included: a flying robot is farther than one below it on the ground); ties go to the first in the list.
Robot* nearestQuarry(const Robot* r) {
  Robot* best = nullptr;
  float bestDistance = 1e11f;
  for (Robot* o = gRobots; o; o = o->next) {
    if (o->owner == r->owner || o->to_be_removed || headDesc(o) != kQuarryHead) continue;
    const float dx = r->pos[0] - o->pos[0], dy = r->pos[1] - o->pos[1], dz = r->pos[2] - o->pos[2];
    const float d = dx * dx + dy * dy + dz * dz;
    if (d < bestDistance) {
      bestDistance = d;
      best = o;
    }
  }
  return best;
}

void attack(Robot* r, int* engaged) {
  int bx = 0, by = 0;
  const bool hasBase = humanBaseCell(&bx, &by);
  if (r->behavior == BEH_SEEK_AND_DESTROY) {
    if (r->ChooseTarget()) return;
    const Robot* t = r->Target();
    if (t && headDesc(t) != kQuarryHead && humanBaseStands() && hasBase) aiOrderShootGround(r, bx, by);
  } else if (!isShootingGround(r)) {
    if (!humanBaseStands()) huntStep(r);
    else if (hasBase) aiOrderShootGround(r, bx, by);
  } else {
    Robot* quarry = nullptr;
    if (*engaged < 2) {
      quarry = nearestQuarry(r);
      if (quarry) ++*engaged;
    }
    if (!quarry) quarry = r->FindNearestVisibleEnemy();
    if (quarry) aiOrderAttack(r, quarry);
  }
}

// The phases of the posts, routes and the patrol: where a walk goes and the phase after it.
struct Leg {
  int phase, x, y;
};
constexpr Leg kWalks[] = {{10, 23, 28}, {20, 22, 27}, {21, 21, 27}, {30, 17, 27}, {40, 23, 20}, {50, 26, 21},
                          {60, 18, 24}, {61, 16, 24}, {70, 25, 24}, {71, 27, 24}, {80, 18, 24}, {81, 16, 24},
                          {82, 6, 12},  {83, 37, 12}, {84, 37, 36}, {85, 6, 36}};

void act(Robot* r, bool (&taken)[kSlots], int* engaged) {
  const int phase = r->ai_data->phase;
  for (const Leg& leg : kWalks)
    if (leg.phase == phase) {
      walkOn(r, leg.x, leg.y);
      return;
    }
  switch (phase) {
    case -1: {
      const bool post = legsDesc(r) == kPostLegs;
      const int first = post ? 0 : 5, last = post ? 4 : 7;
      for (int slot = first; slot <= last; ++slot)
        if (!taken[slot]) {
          taken[slot] = true;
          aiSetPhase(r, 10 + 10 * slot);
          break;
        }
      break;
    }
    case 62:
    case 72:
      aiSetPhase(r, 100);
      break;
    case 86:
      aiSetPhase(r, 82);
      break;
    case 100:
      aiSetPhase(r, 200);
      break;
    case 200:
      attack(r, engaged);
      break;
    default:
      break;
  }
}
}  // namespace

void setupA10() {
  setShopMasks("+++++++-", "++-+++--");
  setPlayerFunds(0, 2400);
  setPlayerFunds(1, 5000);
  setPlayerFunds(2, 1600);
  setPlayerFunds(3, 1600);
  markBoosterCell(2, 12, 3);
  markBoosterCell(36, 37, 3);
}

// The acting player's post robots, alive and queued; recounted on every call.
static int gA10QueueCount = 0;

void thinkA10(int player) {
  gA10QueueCount = countLiveRobots(player, isPostRobot) + countQueuedRobots(player, isPostRobot);
  if (gA10QueueCount < 5 && !gProductionRequest.pending[player]) requestRobot(player, 9, 11, 7);
  if (!gProductionRequest.pending[player]) requestRobot(player, kHeads[LogicRand() % 4], 13, 7);
  bool taken[kSlots] = {};
  for (const Robot* r = gRobots; r; r = r->next) {
    if (!isScriptRobot(r, player)) continue;
    const int phase = r->ai_data->phase;
    if (phase >= 10 && phase < 10 + 10 * kSlots) taken[(phase - 10) / 10] = true;
  }
  taken[kUnusedSlot] = true;
  int engaged = 0;
  for (const Robot* r = gRobots; r; r = r->next)
    if (isScriptRobot(r, player) && r->behavior == BEH_SEEK_AND_DESTROY && r->Target() && headDesc(r) == kQuarryHead)
      ++engaged;
  for (Robot* r = gRobots; r; r = r->next)
    if (isScriptRobot(r, player)) act(r, taken, &engaged);
}
