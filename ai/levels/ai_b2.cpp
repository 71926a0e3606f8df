// Side B, level 2: a stream of light robots. Home robots gather in the north-west corner and go down the
// west side to shell the human base from the south-west; lane robots walk one of two lanes, relaying
// through two waiting cells each, to a firing line from which they shell the human base.
#include <cstdio>

#include "ai/computer_player.h"
#include "ai/level_ops.h"
#include "ai/levels/level_hooks.h"
#include "ai/levels/script_kit.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "logic/logic_rand.h"
#include "robots/legs.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"

namespace {
struct Lane {
  int waitX, firstY, secondY;  // waiting cells (waitX, firstY) and (waitX, secondY)
  int relayX;                  // the column x, rows 26-32, whose foot (relayX, 32) starts the firing line
  int lineX1, lineX2;          // the firing line on row 32
};
const Lane kLanes[2] = {{11, 16, 25, 10, 10, 18}, {27, 16, 25, 28, 20, 27}};

// What the survey found before the robots act. Every order of the lane rules ends the call, so the
// survey never needs to follow the orders given in it.
struct Survey {
  bool routeTo[2][2];  // [lane][first/second waiting cell]
  bool blocked[2][2];
};

bool routeLeadsTo(const Robot* r, int x, int y) {
  return hasRoute(r) && r->legs->route[0].x == x && r->legs->route[0].y == y;
}


void homeRules(Robot* r, int homeCount) {
  if (isRobotInRect(r, 5, 1, 40, 6)) sendRobotToRandomCell(r, 1, 1, 4, 4);
  else if (isRobotInRect(r, 1, 1, 4, 4)) {
    if (homeCount < 3) aiDefend(r);
    else sendRobotToRandomCell(r, 1, 35, 4, 38);
  } else if (isRobotInRect(r, 1, 5, 4, 34)) sendRobotToRandomCell(r, 1, 35, 4, 38);
  else if (isRobotInRect(r, 1, 35, 10, 38)) sendRobotToRandomCell(r, 11, 35, 13, 38);
  else if (!isShootingGround(r)) sendRobotToRandomCell(r, 11, 35, 13, 38);
}

// A lane robot's rules; true when a rule fitted, which ends the think call (the robots after it in the
// list wait for the next call).
bool laneRules(Robot* r, int lane, const Survey& s) {
  const Lane& l = kLanes[lane];
  const int x = r->legs->cell.x, y = r->legs->cell.y;
  const bool onFirst = x == l.waitX && y == l.firstY, onSecond = x == l.waitX && y == l.secondY;
  if (isRobotInRect(r, 1, 1, 40, 15) && !s.routeTo[lane][0] && !s.blocked[lane][0] && !onFirst && !onSecond &&
      !isShootingGround(r)) {
    sendRobotToRandomCell(r, l.waitX, l.firstY, l.waitX, l.firstY);
    return true;
  }
  if (s.blocked[lane][0] && !s.blocked[lane][1] && !s.routeTo[lane][1] && !onFirst && !onSecond) {
    sendRobotToRandomCell(r, l.waitX, l.secondY, l.waitX, l.secondY);
    return true;
  }
  if (onFirst && s.blocked[lane][1]) {
    sendRobotToRandomCell(r, l.relayX, 32, l.relayX, 32);
    return true;
  }
  if (isRobotInRect(r, l.relayX, 26, l.relayX, 32)) {
    sendRobotToRandomCell(r, l.lineX1, 32, l.lineX2, 32);
    return true;
  }
  if (isRobotInRect(r, l.lineX1, 32, l.lineX2, 32)) {
    if (!isShootingGround(r)) shellHumanBase(r);
    return true;
  }
  return false;
}
}  // namespace

void setupB2() {
  setShopMasks("++------", "+-------");
  setLevelAdjustable(&initial_funds, 1600);
  if (Player* p = playerAt(0)) p->funds = 5000;
  if (Player* p = playerAt(1)) p->funds = 3000;
  setLevelAdjustable(&computer_prod_time, 600);
  setLevelAdjustable(&global_prod_time, 450);
}

void thinkB2(int player) {
  if (player == 2) return;
  if (!gProductionRequest.pending[player] && robotTotal(player) < 8) {
    const int head = LogicRand() % 2 == 0 ? 2 : 0;
    requestRobot(player, head, 0, LogicRand() % 4);
  }
  if (!humanBaseStands()) {
    huntWithAll(player);
    return;
  }
  const int homeCount = countRobotsInRect(player, 1, 1, 4, 4);
  Survey s = {};
  for (int lane = 0; lane < 2; ++lane) {
    const Lane& l = kLanes[lane];
    s.blocked[lane][0] = !cellOpen(l.waitX, l.firstY);
    s.blocked[lane][1] = !cellOpen(l.waitX, l.secondY);
  }
  for (const Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || r->to_be_removed || headDesc(r) != 102) continue;
    for (int lane = 0; lane < 2; ++lane) {
      s.routeTo[lane][0] = s.routeTo[lane][0] || routeLeadsTo(r, kLanes[lane].waitX, kLanes[lane].firstY);
      s.routeTo[lane][1] = s.routeTo[lane][1] || routeLeadsTo(r, kLanes[lane].waitX, kLanes[lane].secondY);
    }
  }
  // A lane rule that fits ends the call: a robot shelling from a firing line holds up the robots after
  // it in the list, every call.
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || r->to_be_removed) continue;
    if (!hasRoute(r)) {
      if (headDesc(r) == 100) homeRules(r, homeCount);
      else if (laneRules(r, r->legs->cell.x < 19 ? 0 : 1, s)) return;
    }
    if (isRobotInRect(r, 11, 35, 13, 38) && !isShootingGround(r)) shellHumanBase(r);
  }
}
