// Side B, level 5: player 0 keeps patrols, a forward post, gate guards and home guards; player 2 builds
// robots that pass to player 0 and walk the long patrols, which now and then break off to storm the
// human player's base. Three wind zones push every robot standing in them.
#include "ai/levels/ai_b5.h"

#include <cstdio>

#include "ai/computer_player.h"
#include "ai/level_objects.h"
#include "ai/level_ops.h"
#include "ai/levels/level_hooks.h"
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "core/adjust.h"
#include "core/console.h"
#include "logic/logic_loop.h"
#include "logic/logic_rand.h"
#include "robots/legs.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"

// Scales every wind zone's push; it starts at zero, and the adjustable registered below lets it be
// set by name.
float b5_wind_speed = 0.0f;
static FloatAdjustable adj_b5_wind_speed("b5_wind_speed", &b5_wind_speed);

// Marks each cell of the rectangle, both corners included, that lies on the map with CELL_WIND;
// cells off the map are skipped, not clamped.
WindZone::WindZone(int ax1, int ay1, int ax2, int ay2, float adx, float ady)
    : x1(ax1), y1(ay1), x2(ax2), y2(ay2), dx(adx), dy(ady) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (isCellInMap(x, y) && x < MAX_MAP_SIZE && y < MAX_MAP_SIZE) Battlefield[0][y][x].flags |= CELL_WIND;
}

void WindZone::UpdatePos() {
  // Without wind speed every robot in the zone is still taken off the map and shown again where it stands.
  PushRules rules;
  rules.stopLegs = false;
  rules.fireTriggers = false;
  for (int y = std::max(y1, 0); y <= y2 && y < map_size_y && y < MAX_MAP_SIZE; ++y)
    for (int x = std::max(x1, 0); x <= x2 && x < map_size_x && x < MAX_MAP_SIZE; ++x) {
      Robot* r = RobotMap[0][y][x];
      // Only the cell a robot's legs report counts, so a robot met in RobotMap on another cell is
      // left to be handled from its own.
      if (!r || r->legs->cell.x != x || r->legs->cell.y != y) continue;
      // The push is the zone's direction times b5_wind_speed: with speed 0.5 the zone (14,
      // 23)-(19, 24) pushes by (0, -0.5). Only a push that changes the robot's cell is logged.
      if (pushRobot(r, b5_wind_speed * dx, b5_wind_speed * dy, rules) && (r->legs->cell.x != x || r->legs->cell.y != y))
        levelTrace("b5: frame %u robot %d/%d carried to %d,%d\n", gLogicFrame, r->owner, r->number, r->legs->cell.x,
                   r->legs->cell.y);
    }
}

namespace {
// Robots with heads 105 and 101, set by countFor for the player being thought for; reset on each
// count.
int gB5Count105 = 0, gB5Count101 = 0;

// A post is held by any robot whose phase lies in first..last; only a new robot with this head and
// this producer may take it.
struct Post {
  int first, last, head, producer;
};
enum { P1000, P2000, P3000, P4000, P5000, P7000, P7100, P7200, P10000, P11000, P12000, POSTS };
const Post kPosts[POSTS] = {{1000, 1999, 101, 0}, {2000, 2999, 101, 2}, {3000, 3999, 101, 2}, {4000, 4999, 101, 2},
                            {5000, 5899, 101, 0}, {7000, 7099, 101, 0}, {7100, 7199, 101, 0}, {7200, 7299, 101, 0},
                            {10000, 10999, 105, 0}, {11000, 11999, 105, 0}, {12000, 12999, 105, 0}};
// The order in which a new robot is offered the posts: the three 105 posts first, then the 101
// posts.
const int kPostChoice[] = {P10000, P11000, P12000, P1000, P2000, P3000, P4000, P5000, P7000, P7100, P7200};

// Phase first + i walks to cells[i] and becomes first + i + 1 on arrival; each phase after a
// route's last cell is taken up by kLoops or act's switch.
struct Route {
  int first;
  int count;
  const int (*cells)[2];
};
const int k1000[][2] = {{7, 5}, {19, 4}, {34, 4}, {35, 15}, {34, 4}, {19, 4}};
const int k2000[][2] = {{34, 22}, {33, 34}, {21, 35}, {22, 27}, {21, 21}, {22, 27}, {21, 35}, {33, 34}};
const int k3000[][2] = {{31, 18}, {22, 18}, {19, 16}, {6, 16}};
const int k3005[][2] = {{19, 16}, {22, 18}};
const int k4000[][2] = {{6, 17}, {20, 17}, {20, 20}, {31, 20}};
const int k4005[][2] = {{20, 20}, {20, 17}};
const int k5000[][2] = {{21, 15}, {21, 7}};
const int k5998[][2] = {{19, 16}, {6, 16}, {3, 25}};
const int k6002[][2] = {{12, 25}};
const int k7000[][2] = {{5, 3}};
const int k7100[][2] = {{5, 2}};
const int k7200[][2] = {{5, 1}};
const int k10000[][2] = {{1, 6}, {3, 6}, {1, 6}, {1, 1}};
const int k11000[][2] = {{4, 6}, {6, 6}};
const int k12000[][2] = {{10, 6}, {12, 6}};
const int k20000[][2] = {{13, 17}};
const Route kRoutes[] = {{1000, 6, k1000}, {2000, 8, k2000}, {3000, 4, k3000}, {3005, 2, k3005},
                         {4000, 4, k4000}, {4005, 2, k4005}, {5000, 2, k5000}, {5998, 3, k5998},
                         {6002, 1, k6002}, {7000, 1, k7000}, {7100, 1, k7100}, {7200, 1, k7200},
                         {10000, 4, k10000}, {11000, 2, k11000}, {12000, 2, k12000}, {20000, 1, k20000}};
// Phases that loop back to the start of their route.
const int kLoops[][2] = {{1006, 1000}, {2008, 2000}, {3007, 3000}, {4007, 4000}, {5002, 5000},
                         {10004, 10000}, {11002, 11000}, {12002, 12000}, {20001, 5998}};

// Callback for forEachQueuedRobot, also called directly on live robots; the void pointer is
// unused.
void countQueued(Robot* r, void*) {
  const int d = headDesc(r);
  if (d == 105) ++gB5Count105;
  if (d == 101) ++gB5Count101;
}

// Counts the player's queue and player 0's live robots that the producer built.
void countFor(int player) {
  gB5Count105 = gB5Count101 = 0;
  forEachQueuedRobot(player, countQueued, nullptr);
  for (Robot* r = gRobots; r; r = r->next)
    if (r->owner == 0 && !r->to_be_removed && r->ai_data && r->ai_data->producer == player) countQueued(r, nullptr);
}

// Attack what the robot chooses, or walk to the cell; true on arrival.
bool guardStep(Robot* r, int x, int y) {
  // While a target is found the robot fights and reports no arrival, so its route phase waits; the
  // attack order is not given again while it already seeks and destroys that target.
  if (Robot* t = r->ChooseTarget()) {
    if (!(r->behavior == BEH_SEEK_AND_DESTROY && r->Target() == t)) aiOrderAttack(r, t);
    return false;
  }
  return walkStep(r, x, y, x, y);
}

void act(Robot* r, bool taken[POSTS], int intruders) {
  const int phase = r->ai_data->phase;
  // A robot is marked taken at once so the next new robot in this call looks further; with no
  // fitting post left it keeps phase -1 and is tried again next call.
  if (phase == -1) {
    for (int p : kPostChoice)
      if (!taken[p] && headDesc(r) == kPosts[p].head && r->ai_data->producer == kPosts[p].producer) {
        taken[p] = true;
        aiSetPhase(r, kPosts[p].first);
        return;
      }
    return;
  }
  for (const Route& route : kRoutes)
    if (phase >= route.first && phase < route.first + route.count) {
      // Example: phase 1002 walks to (34, 4) and on arrival becomes 1003.
      const int* c = route.cells[phase - route.first];
      if (guardStep(r, c[0], c[1])) aiSetPhase(r, phase + 1);
      return;
    }
  for (const auto& loop : kLoops)
    if (phase == loop[0]) {
      aiSetPhase(r, loop[1]);
      return;
    }
  switch (phase) {
    // Phases from 5998 on, and 20000, lie outside every post's range, so a robot sent there leaves
    // its post free in the next count.
    case 3004: aiSetPhase(r, LogicRand() % 10 < 5 ? 6000 : 3005); return;
    case 4004: aiSetPhase(r, LogicRand() % 10 < 5 ? 5998 : 4005); return;
    case 6001: aiSetPhase(r, LogicRand() % 2 == 0 ? 6002 : 6003); return;
    case 6003:
      // A robot already seeking and destroying keeps at it and besieges only when it has no
      // target.
      if (r->behavior == BEH_SEEK_AND_DESTROY) {
        if (!r->ChooseTarget()) siegeStep(r);
      } else if (isShootingGround(r)) {
        if (Robot* e = r->FindNearestVisibleEnemy()) aiOrderAttack(r, e);
      } else {
        siegeStep(r);
      }
      return;
    case 7001:
    case 7101:
    case 7201:
      aiDefend(r);
      // With none of player 1's robots in the north strip, or on a draw below 2 of 10, the guard
      // leaves for (13, 17) and the storming route from 5998; otherwise phase + 1 matches no rule
      // and it defends for good.
      if (intruders == 0 || LogicRand() % 10 < 2) aiSetPhase(r, 20000);
      else aiSetPhase(r, phase + 1);
      return;
    default: return;
  }
}
}  // namespace

void setupB5() {
  // snprintf copies each mask, cut to its buffer's size.
  std::snprintf(gHeadsMask, sizeof gHeadsMask, "%s", "++-++---");
  std::snprintf(gLegsMask, sizeof gLegsMask, "%s", "++-+----");
  const int funds[3] = {10000, 2500, 10000};
  for (int p = 0; p < 3; ++p)
    if (Player* player = playerAt(p)) player->funds = funds[p];
  setLevelAdjustable(&computer_prod_time, 600);
  setLevelAdjustable(&global_prod_time, 450);
  addFreeObject(new WindZone(14, 23, 19, 24, 0.0f, -1.0f));
  addFreeObject(new WindZone(13, 18, 14, 23, 1.0f, 0.0f));
  addFreeObject(new WindZone(8, 18, 9, 23, -1.0f, 0.0f));
}

void thinkB5(int player) {
  if (player == 3) return;
  const int h = human_player_nr;
  // With the human player's base in state 0 every robot hunts and nothing is built.
  if (h >= 0 && h < MAIN_BASE_COUNT && gMainBases[h].state == 0) {
    for (Robot* r = gRobots; r; r = r->next)
      if (r->owner == player && !r->to_be_removed) huntStep(r);
    return;
  }
  // Posts held by this player's own robots, counted before any robot acts.
  bool taken[POSTS] = {};
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || r->to_be_removed || !r->ai_data) continue;
    for (int p = 0; p < POSTS; ++p)
      if (r->ai_data->phase >= kPosts[p].first && r->ai_data->phase <= kPosts[p].last) taken[p] = true;
  }
  if (player == 0) {
    countFor(0);
    // Free 101 posts of player 0 (needA) and free 105 posts (needB); a robot is requested only
    // while fewer such robots are queued or alive than posts are free.
    const int needA = !taken[P1000] + !taken[P5000] + !taken[P7000] + !taken[P7100] + !taken[P7200];
    const int needB = !taken[P10000] + !taken[P11000] + !taken[P12000];
    if (needB > gB5Count105 && !gProductionRequest.pending[0]) requestRobot(0, 5, 1, 3);
    consolePrintf("c2 = %d needed_c2 = %d\n", gB5Count101, needA);
    // LogicRand() % 2 - 1 passes -1 or 0 as the last argument.
    if (gB5Count101 < needA && !gProductionRequest.pending[0]) requestRobot(0, 1, 1, LogicRand() % 2 - 1);
  } else if (player == 2) {
    countFor(2);
    // Player 2 fills the three long patrols; its robots already handed to player 0 are still
    // counted through their producer.
    const int need = !taken[P2000] + !taken[P3000] + !taken[P4000];
    if (need > gB5Count101 && !gProductionRequest.pending[2]) requestRobot(2, 1, 1, LogicRand() % 2 - 1);
  }
  // Player 1's robots in the rectangle (0, 0)-(50, 6), counted once for all of this call's gate
  // guards.
  const int intruders = countRobotsInRect(1, 0, 0, 50, 6);
  for (Robot* r = gRobots; r; r = r->next)
    if (r->owner == player && !r->to_be_removed && r->ai_data) act(r, taken, intruders);
}
