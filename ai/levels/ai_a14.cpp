// Side A, level 14: the opponent keeps a home guard in its rows (four patrols and two sentries that fall
// on any enemy one of them sees at home); all its other robots gather in one of two siege camps and, four
// at a time, shell our base. Snow falls.
#include "ai/computer_player.h"
#include "ai/level_ops.h"
#include "ai/levels/level_hooks.h"
#include "ai/levels/script_kit.h"
#include "battlefield/weather.h"
#include "logic/logic_rand.h"
#include "robots/legs.h"
#include "robots/robot.h"

namespace {
constexpr int kPatrolHead = 109, kSentryHead = 110;
// The home guard attacks only while it stands in these rows or further south.
constexpr int kHomeRow = 41;
constexpr int kSiegers = 14;
constexpr int kSiegeHeads[3] = {8, 11, 13};

struct Camp {
  int phase, x1, y1, x2, y2;
};
constexpr Camp kCamps[2] = {{100, 42, 42, 46, 46}, {200, 2, 42, 6, 46}};

// What one think call counts; cleared at every call and at the level's start.
struct Counts {
  int patrols, sentries, robots;
  int inCamp[2];
  bool patrolSlot[5], sentrySlot[5];
  Robot* patrolSpotted;
  Robot* sentrySpotted;
};
Counts gCounts = {};

bool isPatrol(const Robot* r) { return headDesc(r) == kPatrolHead; }
bool isSentry(const Robot* r) { return headDesc(r) == kSentryHead; }

// Patrol slot of a phase (1-10 slot 1 ... 31-40 slot 4), 0 for none.
int slotOf(int phase) { return phase >= 1 && phase <= 40 ? (phase - 1) / 10 + 1 : 0; }

void actPatrol(Robot* r) {
  switch (r->ai_data->phase) {
    case -1:
      for (int slot = 1; slot <= 4; ++slot)
        if (!gCounts.patrolSlot[slot]) {
          gCounts.patrolSlot[slot] = true;
          aiSetPhase(r, 1 + 10 * (slot - 1));
          break;
        }
      break;
    case 1: walkOn(r, 39, 45); break;
    case 2: walkOn(r, 6, 45); break;
    case 3: aiSetPhase(r, 1); break;
    case 11: walkOn(r, 6, 47); break;
    case 12: walkOn(r, 39, 47); break;
    case 13: aiSetPhase(r, 11); break;
    case 21: walkOn(r, 26, 48); break;
    case 22: walkOn(r, 40, 48); break;
    case 23:
      aiSetPhase(r, 24);
      aiDefend(r);
      break;
    case 31: walkOn(r, 20, 46); break;
    case 32: walkOn(r, 5, 46); break;
    case 33:
      aiSetPhase(r, 34);
      aiDefend(r);
      break;
    default: break;
  }
}

void actSentry(Robot* r) {
  switch (r->ai_data->phase) {
    case -1:
      for (int slot = 3; slot <= 4; ++slot)
        if (!gCounts.sentrySlot[slot]) {
          gCounts.sentrySlot[slot] = true;
          aiSetPhase(r, slot == 3 ? 21 : 31);
          break;
        }
      break;
    case 21: walkOn(r, 22, 44); break;
    case 22:
      aiDefend(r);
      aiSetPhase(r, 23);
      break;
    case 31: walkOn(r, 27, 44); break;
    case 32:
      aiDefend(r);
      aiSetPhase(r, 33);
      break;
    default: break;
  }
}

void actSieger(Robot* r) {
  const int phase = r->ai_data->phase;
  if (phase == -1) {
    aiSetPhase(r, LogicRand() % 2 == 0 ? 200 : 100);
    return;
  }
  for (int i = 0; i < 2; ++i) {
    const Camp& c = kCamps[i];
    if (phase == c.phase) {
      if (r->legs->cur_route >= 0) return;
      if (isRobotInRect(r, c.x1, c.y1, c.x2, c.y2)) aiSetPhase(r, phase + 1);
      else sendRobotToRandomCell(r, c.x1, c.y1, c.x2, c.y2);
    } else if (phase == c.phase + 1) {
      if (gCounts.inCamp[i] > 3) aiSetPhase(r, phase + 1);
    } else if (phase == c.phase + 2) {
      shellBaseStep(r);
    }
  }
}
}  // namespace

void setupA14() {
  setShopMasks("++++++++", "++++++++");
  setPlayerFunds(0, 3000);
  setPlayerFunds(1, 15000);
  setPlayerFunds(2, 3000);
  setPlayerFunds(3, 3000);
  markBoosterCell(15, 10, 1);
  markBoosterCell(34, 10, 1);
  setLevelAdjustable(&enable_snow, 1);
  markBoosterCell(15, 13, 1);
  markBoosterCell(34, 13, 1);
}

void thinkA14(int player) {
  if (player != 0 && player != 1) return;
  gCounts = Counts{};
  gCounts.patrols = countQueuedRobots(player, isPatrol) + countLiveRobots(player, isPatrol);
  gCounts.sentries = countQueuedRobots(player, isSentry) + countLiveRobots(player, isSentry);
  gCounts.robots = countQueuedRobots(player, nullptr) + countLiveRobots(player, nullptr);
  // The home guard's requests leave the booster as the player's previous request had it.
  if (!gProductionRequest.pending[player]) {
    const int keptBooster = gProductionRequest.booster[player];
    if (gCounts.patrols < 4) {
      requestRobot(player, 9, 0, keptBooster);
    } else if (gCounts.sentries < 2) {
      requestRobot(player, 10, 0, keptBooster);
    } else if (gCounts.robots < kSiegers) {
      const int head = kSiegeHeads[LogicRand() % 3];
      requestRobot(player, head, 11, LogicRand() % 4);
    }
  }
  for (int i = 0; i < 2; ++i)
    gCounts.inCamp[i] = countRobotsInRect(player, kCamps[i].x1, kCamps[i].y1, kCamps[i].x2, kCamps[i].y2);
  for (Robot* r = gRobots; r; r = r->next) {
    if (!isScriptRobot(r, player)) continue;
    const bool patrol = isPatrol(r), sentry = isSentry(r);
    if (!patrol && !sentry) continue;
    const int slot = slotOf(r->ai_data->phase);
    if (patrol) gCounts.patrolSlot[slot] = true;
    else if (slot >= 3) gCounts.sentrySlot[slot] = true;
    Robot*& spotted = patrol ? gCounts.patrolSpotted : gCounts.sentrySpotted;
    if (!spotted) spotted = r->FindNearestVisibleEnemy();
  }
  for (Robot* r = gRobots; r; r = r->next) {
    if (!isScriptRobot(r, player)) continue;
    const bool patrol = isPatrol(r), sentry = isSentry(r);
    if (patrol || sentry) {
      Robot* spotted = patrol ? gCounts.patrolSpotted : gCounts.sentrySpotted;
      if (spotted && r->behavior != BEH_SEEK_AND_DESTROY && r->legs->cell.y >= kHomeRow) aiOrderAttack(r, spotted);
      else if (patrol) actPatrol(r);
      else actSentry(r);
    } else {
      actSieger(r);
    }
  }
}
