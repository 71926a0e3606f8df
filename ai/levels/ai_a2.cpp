// Side A, level 2: two guards hold the crossroads while the rest take one of eight long roads round the
// map and shell the human player's base; once that base is down everything hunts.
#include "ai/computer_player.h"
#include "ai/level_ops.h"
#include "ai/levels/level_hooks.h"
#include "ai/levels/script_kit.h"
#include "battlefield/level_data.h"
#include "logic/logic_rand.h"
#include "robots/production.h"
#include "robots/robot.h"

namespace {
int gA2QueueCount = 0;

void countGuardHead(Robot* r, void*) {
  if (headDesc(r) == 109) ++gA2QueueCount;
}

struct Waypoint {
  int x, y;
};
struct Route {
  int count;
  Waypoint points[3];
};
// Route k starts at phase 10k; the phase after its last waypoint shells the base.
const Route kRoutes[8] = {
    {2, {{42, 2}, {42, 41}}},           {2, {{38, 5}, {39, 39}}},           {3, {{39, 5}, {37, 31}, {25, 32}}},
    {3, {{36, 8}, {36, 25}, {22, 27}}}, {3, {{7, 8}, {13, 25}, {21, 28}}},  {3, {{2, 2}, {2, 37}, {10, 39}}},
    {3, {{5, 5}, {5, 32}, {20, 32}}},   {3, {{5, 5}, {5, 32}, {9, 39}}},
};

void followRoute(Robot* r) {
  const int phase = r->ai_data->phase;
  if (phase < 0 || phase >= 80) return;
  const Route& route = kRoutes[phase / 10];
  const int step = phase % 10;
  if (step < route.count) {
    const Waypoint& w = route.points[step];
    if (walkStep(r, w.x, w.y, w.x, w.y)) aiSetPhase(r, phase + 1);
  } else if (step == route.count) {
    siegeStep(r);
  }
}
}  // namespace

void setupA2() {
  setShopMasks("+++-----", "+-------");
  setPlayerFunds(0, 1500);
  setPlayerFunds(1, 2300);
  setLevelAdjustable(&computer_prod_time, 600);
  setLevelAdjustable(&global_prod_time, 450);
}

void thinkA2(int player) {
  if (!humanBaseStands()) {
    for (Robot* r = gRobots; r; r = r->next)
      if (r->owner == player && !r->to_be_removed) huntStep(r);
    return;
  }
  gA2QueueCount = 0;
  for (Robot* r = gRobots; r; r = r->next)
    if (r->owner == player && !r->to_be_removed && headDesc(r) == 109) ++gA2QueueCount;
  forEachQueuedRobot(player, countGuardHead, nullptr);
  if (gA2QueueCount < 2) requestRobot(player, 9, 8, -1);
  else requestRobot(player, 8, 12, 0);

  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || r->to_be_removed || !r->ai_data) continue;
    if (headDesc(r) == 109) {
      if (r->ai_data->phase == -1) {
        sendRobotToRandomCell(r, 21, 22, 22, 22);
        aiSetPhase(r, 0);
      } else if (r->ai_data->phase == 0 && walkStep(r, 21, 22, 22, 22)) {
        aiDefend(r);
        aiSetPhase(r, 1);
      }
      continue;
    }
    if (r->ai_data->phase == -1) aiSetPhase(r, static_cast<int>(LogicRand() % 8) * 10);
    else followRoute(r);
  }
}
