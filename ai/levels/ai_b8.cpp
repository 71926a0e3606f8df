// Side B, level 8: the opponent mans posts round its base with robots of three kinds and feeds a column
// of five cells that moves up one cell at a time; once all five are manned, the front robots shell the
// human base. Rain falls.
#include <cstdio>

#include "ai/computer_player.h"
#include "ai/level_ops.h"
#include "ai/levels/level_hooks.h"
#include "ai/levels/script_kit.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "battlefield/weather.h"
#include "robots/legs.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"

namespace {
enum Kind { SCOUT, GUARD, SNIPER };  // head 102 booster 7, head 100 booster 0, head 103 booster 3
struct Post {
  int phase, last;  // the phase range that holds the post
  Kind kind;
  int x, y;
};
const Post kPosts[] = {
    {100, 199, SCOUT, 1, 12},  {200, 299, SCOUT, 7, 12},  {300, 399, GUARD, 16, 15},  {400, 499, GUARD, 18, 15},
    {500, 599, GUARD, 16, 16}, {600, 649, GUARD, 18, 16}, {650, 699, GUARD, 21, 5},   {700, 799, SCOUT, 20, 8},
    {800, 899, SNIPER, 17, 4}, {900, 999, SNIPER, 26, 7},
};
constexpr int kPostCount = sizeof kPosts / sizeof kPosts[0];
const int kColumnY[5] = {9, 10, 11, 12, 13};
constexpr int kColumnX = 28;

struct QueueCounts {
  int scouts, guards, snipers;
};

bool isKind(const Robot* r, Kind kind) {
  switch (kind) {
    case SCOUT: return headDesc(r) == 102 && r->booster == 7;
    case GUARD: return headDesc(r) == 100 && r->booster == 0;
    case SNIPER: return headDesc(r) == 103 && r->booster == 3;
  }
  return false;
}

void countQueued(Robot* r, void* context) {
  QueueCounts* c = static_cast<QueueCounts*>(context);
  if (headDesc(r) == 102 && r->booster == 7) ++c->scouts;
  if (headDesc(r) == 100) ++c->guards;
  if (headDesc(r) == 103) ++c->snipers;
}


int untaken(const bool (&taken)[kPostCount], Kind kind) {
  int n = 0;
  for (int i = 0; i < kPostCount; ++i)
    if (kPosts[i].kind == kind && !taken[i]) ++n;
  return n;
}

// A new robot takes the first post of its kind that is free, in the order: scout posts 100 and 200, the
// guard posts, the column (a head-102 robot without booster, while there is no entrant), scout post 700,
// the sniper posts.
void assign(Robot* r, bool (&taken)[kPostCount], bool* entrant) {
  auto takeFirst = [&](Kind kind, int from, int to) {
    for (int i = from; i <= to; ++i)
      if (kPosts[i].kind == kind && !taken[i] && isKind(r, kind)) {
        taken[i] = true;
        aiSetPhase(r, kPosts[i].phase);
        return true;
      }
    return false;
  };
  if (takeFirst(SCOUT, 0, 1) || takeFirst(GUARD, 2, 6)) return;
  if (!*entrant && headDesc(r) == 102 && r->booster == 0) {
    r->booster = 7;
    aiSetPhase(r, 1100);
    *entrant = true;
    return;
  }
  if (takeFirst(SCOUT, 7, 7)) return;
  takeFirst(SNIPER, 8, 9);
}

void actOnPhase(Robot* r, int columnCount) {
  const int phase = phaseOf(r);
  for (const Post& p : kPosts)
    if (phase == p.phase) {
      walkOn(r, p.x, p.y, p.x, p.y);
      return;
    }
  if (phase >= 1100 && phase <= 1500 && phase % 100 == 0) {
    const int y = kColumnY[phase / 100 - 11];
    walkOn(r, kColumnX, y, kColumnX, y);
    return;
  }
  switch (phase) {
    case 301:
    case 601:
    case 651:
      aiDefend(r);
      aiSetPhase(r, phase + 1);
      break;
    case 801:
    case 901:
      if (r->behavior != BEH_SEEK_AND_DESTROY && r->head->CanShootNow())
        if (Robot* e = r->FindNearestVisibleEnemy()) aiOrderAttack(r, e);
      break;
    case 1101:
    case 1201:
    case 1301:
      // The column moves up only into a free cell.
      if (cellOpen(kColumnX, kColumnY[phase / 100 - 10])) aiSetPhase(r, phase + 99);
      break;
    case 1401:
      if (columnCount == 5) aiSetPhase(r, 2000);
      if (cellOpen(kColumnX, kColumnY[4])) aiSetPhase(r, 1500);
      break;
    case 1501:
      if (columnCount == 5) aiSetPhase(r, 2000);
      break;
    case 2000: shellHumanBase(r); break;
    default: break;
  }
}
}  // namespace

void setupB8() {
  setShopMasks("--++-+--", "---++---");
  setFunds({9999, 2000, 3000, 3000});
  const int columnPhase[3] = {1300, 1400, 1500};
  for (int i = 0; i < 3; ++i) {
    Robot* r = placeRobot(0, kColumnX, kColumnY[2 + i], 2, 4, 0);
    if (!r) continue;
    r->booster = 7;
    aiSetPhase(r, columnPhase[i]);
  }
  setLevelAdjustable(&enable_rain, 1);
  markBoosterCell(17, 15, 3);
}

void thinkB8(int player) {
  if (player >= 2) return;
  if (!humanBaseStands()) {
    huntWithAll(player);
    return;
  }
  bool taken[kPostCount] = {};
  int unassigned = 0, columnCount = 0;
  bool entrant = false;
  for (const Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || r->to_be_removed) continue;
    const int phase = phaseOf(r);
    for (int i = 0; i < kPostCount; ++i)
      if (phase >= kPosts[i].phase && phase <= kPosts[i].last) taken[i] = true;
    if (phase < 0) ++unassigned;
    if (phase >= 1100 && phase <= 1199) entrant = true;
    if (phase == 1101 || phase == 1201 || phase == 1301 || phase == 1401 || phase == 1501) ++columnCount;
  }
  const int total = robotTotal(player);
  QueueCounts queued = {};
  forEachQueuedRobot(player, countQueued, &queued);
  if (unassigned == 0 && !gProductionRequest.pending[player]) {
    if (untaken(taken, SCOUT) > queued.scouts) requestRobot(player, 2, 4, 7);
    else if (untaken(taken, GUARD) > queued.guards) requestRobot(player, 0, 0, 0);
    else if (untaken(taken, SNIPER) > queued.snipers) requestRobot(player, 3, 3, 3);
    else if (total < 15) requestRobot(player, 2, 4, 0);
  }
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || r->to_be_removed) continue;
    if (phaseOf(r) == -1) assign(r, taken, &entrant);
    else actOnPhase(r, columnCount);
  }
}
