// Side B, level 6: the opponent's placed robots start with their roles: gunners that walk to their posts
// and shell the human player's base, patrols on fixed loops, and four ambushers that hold their ground
// until the human player's oldest robot steps onto a cell in the north, then all fall on it. Up to four
// built guards stand before the opponent's base; three rams run on the map.
#include <cstdio>

#include "ai/computer_player.h"
#include "ai/level_objects.h"
#include "ai/level_ops.h"
#include "ai/levels/level_hooks.h"
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "battlefield/taran.h"
#include "robots/legs.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"

namespace {
// Ambushers in phase 701 wait until the quarry's legs stand exactly on this cell, then all move to
// 702 together.
constexpr int kAmbushX = 20, kAmbushY = 10;

// A patrol loop: phases first to first+count-1 each walk to cells[phase-first], and phase
// first+count wraps back to first. For example, loop 400 has six waypoints, so phase 406 resets it
// to 400.
struct Loop {
  int first, count;
  const int (*cells)[2];
};
// Guard slot k belongs to phase 10*(k+1). Phase 10 walks to (5,1) and phase 40 to (3,4).
const int kGuards[4][2] = {{5, 1}, {5, 3}, {5, 5}, {3, 4}};
// Indexed by phase/100 - 1, so phase 100 walks to (40,39) and phase 300 to (43,38).
const int kGunners[3][2] = {{40, 39}, {38, 42}, {43, 38}};
const int k400[][2] = {{16, 39}, {16, 30}, {20, 30}, {20, 39}, {20, 30}, {16, 30}};
const int k500[][2] = {{36, 23}, {40, 23}, {40, 26}, {36, 26}};
const int k600[][2] = {{1, 27}, {7, 27}, {7, 43}, {1, 43}};
const Loop kLoops[] = {{400, 6, k400}, {500, 4, k500}, {600, 4, k600}};

// Passes the cell as both corners of walkStep's rectangle, so the robot aims at that one cell.
// Callers advance the phase only when it returns true.
bool walkTo(Robot* r, const int c[2]) { return walkStep(r, c[0], c[1], c[0], c[1]); }

// guardTaken is shared by every robot handled in the same think call, so a slot claimed here is
// seen by the robots handled after it; quarry may be null.
void act(Robot* r, bool guardTaken[4], Robot* quarry) {
  const int phase = r->ai_data->phase;
  // An unassigned robot claims the first free guard slot. If slots 0 and 2 are taken, it gets
  // phase 20. With all four taken it stays at -1 and does nothing.
  if (phase == -1) {
    for (int k = 0; k < 4; ++k)
      if (!guardTaken[k]) {
        guardTaken[k] = true;
        aiSetPhase(r, 10 * (k + 1));
        return;
      }
    return;
  }
  // Phase x0 walks to the post and x1 defends once; the resulting x2 matches no branch here, so
  // the guard is left holding its post.
  if (phase >= 10 && phase < 50 && phase % 10 <= 1) {
    if (phase % 10 == 0) {
      if (walkTo(r, kGuards[phase / 10 - 1])) aiSetPhase(r, phase + 1);
    } else {
      aiDefend(r);
      aiSetPhase(r, phase + 1);
    }
    return;
  }
  // Phases 100, 200 and 300 walk to their posts; x01 then calls siegeStep on every think.
  if (phase >= 100 && phase < 400 && phase % 100 <= 1) {
    if (phase % 100 == 0) {
      if (walkTo(r, kGunners[phase / 100 - 1])) aiSetPhase(r, phase + 1);
    } else {
      siegeStep(r);
    }
    return;
  }
  // The robot placed at phase 602 starts at waypoint (7,43), its own cell, so the two loop-600
  // robots run the same route two waypoints apart.
  for (const Loop& loop : kLoops) {
    if (phase >= loop.first && phase < loop.first + loop.count) {
      if (walkTo(r, loop.cells[phase - loop.first])) aiSetPhase(r, phase + 1);
      return;
    }
    if (phase == loop.first + loop.count) {
      aiSetPhase(r, loop.first);
      return;
    }
  }
  if (phase == 700) {
    aiDefend(r);
    aiSetPhase(r, 701);
  } else if (phase == 701) {
    if (quarry && quarry->legs->cell.x == kAmbushX && quarry->legs->cell.y == kAmbushY) aiSetPhase(r, 702);
  } else if (phase == 702) {
    if (quarry && r->behavior != BEH_SEEK_AND_DESTROY) aiOrderAttack(r, quarry);
  }
}
}  // namespace

void setupB6() {
  std::snprintf(gHeadsMask, sizeof gHeadsMask, "%s", "++-+----");
  std::snprintf(gLegsMask, sizeof gLegsMask, "%s", "++-++---");
  if (Player* p = playerAt(0)) p->funds = 5000;
  if (Player* p = playerAt(1)) p->funds = 550;
  setLevelAdjustable(&computer_prod_time, 600);
  setLevelAdjustable(&global_prod_time, 450);
  // The rams run at taran_speed; the script keeps no hold on them (a map without rails has none).
  for (const auto& c : {std::pair{6, 10}, {28, 37}, {37, 2}}) createTaran(c.first, c.second);
  // The third value is written over the cell's booster bits as it stands, unshifted, unlike the
  // kind that markBoosterCell shifts.
  const int boosters[3][3] = {{26, 34, 0x80}, {11, 15, 0x180}, {42, 2, 0x100}};
  for (const auto& b : boosters)
    if (isCellInMap(b[0], b[1])) {
      uint32_t& flags = Battlefield[0][b[1]][b[0]].flags;
      flags = (flags & ~CELL_BOOSTER) | static_cast<uint32_t>(b[2]);
    }
  gMainBases[0].lives = 1;
  gMainBases[1].lives = 1;
  struct Placed {
    int x, y, head, legs, booster, phase;
  };
  // No placed robot starts at -1, so guard slots are filled only by built robots.
  const Placed placed[] = {{34, 39, 1, 0, 0, 100}, {34, 42, 1, 0, 0, 200}, {34, 38, 1, 0, 0, 300},
                           {16, 39, 1, 0, 0, 400}, {36, 23, 1, 0, 0, 500}, {1, 27, 5, 0, 3, 600},
                           {7, 43, 5, 0, 3, 602},  {8, 19, 0, 0, 0, 700},  {5, 19, 0, 0, 0, 700},
                           {5, 24, 0, 0, 0, 700},  {8, 24, 0, 0, 0, 700}};
  for (const Placed& p : placed)
    if (Robot* r = placeScriptRobot(0, p.x, p.y, p.head, p.legs, p.booster))
      aiSetPhase(r, p.phase);
}

void thinkB6(int player) {
  // Only players 0 and 1 are scripted.
  if (player >= 2) return;
  // The quarry is the last human-owned robot in gRobots order, or null when the human has none.
  Robot* quarry = nullptr;
  for (Robot* r = gRobots; r; r = r->next)
    if (r->owner == human_player_nr) quarry = r;
  // guards counts robots still waiting for a slot (phase below 0) plus those holding guard phases
  // 10 to 49. inRange marks which slots are held.
  int guards = 0, inRange[4] = {};
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || !r->ai_data) continue;
    const int phase = r->ai_data->phase;
    if (phase < 0) ++guards;
    if (phase >= 10 && phase < 50) ++inRange[phase / 10 - 1];
  }
  bool guardTaken[4] = {};
  for (int k = 0; k < 4; ++k) {
    guards += inRange[k];
    guardTaken[k] = inRange[k] > 0;
  }
  // With 2 robots queued, 1 unassigned and 1 slot held, the sum is 4 and nothing is requested. A
  // new robot is asked for only below four and with no request pending.
  if (getQueueLength(player) + guards < 4 && !gProductionRequest.pending[player]) requestRobot(player, 1, 0, 0);
  for (Robot* r = gRobots; r; r = r->next)
    if (r->owner == player && !r->to_be_removed && r->ai_data) act(r, guardTaken, quarry);
}
