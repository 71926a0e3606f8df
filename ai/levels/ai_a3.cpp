// Side A, level 3: four guards hold the four shield posts; the other robots gather in threes and then
// shell the human player's base for good.
#include <utility>

#include "ai/computer_player.h"
#include "ai/level_ops.h"
#include "ai/levels/level_hooks.h"
#include "ai/levels/script_kit.h"
#include "logic/booster.h"
#include "battlefield/main_bases.h"
#include "battlefield/level_data.h"
#include "logic/logic_rand.h"
#include "robots/legs.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"

namespace {
// Shared with countGuardHead because the queue callback gets no context pointer; cleared at the
// start of each think call.
int gA3QueueCount = 0;

void countGuardHead(Robot* r, void*) {
  if (headDesc(r) == 110) ++gA3QueueCount;
}

// The posts by first phase 10, 20, 30, 40.
const int kPosts[4][2] = {{7, 7}, {17, 6}, {20, 6}, {7, 14}};

// Robots that have no ai_data are never scripted.
bool mine(const Robot* r, int player) { return r->owner == player && !r->to_be_removed && r->ai_data; }

// A new guard takes the lowest free post; if all four are taken, its phase stays -1, which the
// check below rejects, so it tries again on a later call.
void guard(Robot* r, bool (&taken)[4]) {
  int phase = r->ai_data->phase;
  if (phase == -1) {
    for (int post = 0; post < 4; ++post)
      if (!taken[post]) {
        taken[post] = true;
        phase = (post + 1) * 10;
        aiSetPhase(r, phase);
        break;
      }
  }
  // Only the walking phases 10, 20, 30 and 40 go on; after arrival the phase is x1 and the guard
  // just defends.
  if (phase % 10 != 0 || phase < 10 || phase > 40) return;
  const int* cell = kPosts[phase / 10 - 1];
  if (walkStep(r, cell[0], cell[1], cell[0], cell[1])) {
    aiSetPhase(r, phase + 1);
    aiDefend(r);
  }
}
}  // namespace

void setupA3() {
  setShopMasks("+++-----", "+--+----");
  setPlayerFunds(0, 1600);
  setPlayerFunds(1, 3000);
  // These are the four guard posts of kPosts, each given booster kind 2.
  for (const auto& cell : {std::pair{7, 7}, {20, 6}, {17, 6}, {7, 14}}) setBoosterKindAt(cell.first, cell.second, 2);
  for (const auto& cell : {std::pair{35, 2}, {33, 28}, {27, 28}, {33, 22}}) setBoosterKindAt(cell.first, cell.second, 3);
  setLevelAdjustable(&computer_prod_time, 600);
  setLevelAdjustable(&global_prod_time, 450);
  setBoosterKindAt(27, 22, 3);
}

void thinkA3(int player) {
  gA3QueueCount = 0;
  if (!humanBaseStands()) {
    for (Robot* r = gRobots; r; r = r->next)
      if (mine(r, player)) huntStep(r);
    return;
  }
  for (Robot* r = gRobots; r; r = r->next)
    if (r->owner == player && !r->to_be_removed && headDesc(r) == 110) ++gA3QueueCount;
  forEachQueuedRobot(player, countGuardHead, nullptr);
  // Live plus queued guards decide the request: below four, another guard is requested.
  if (gA3QueueCount < 4) {
    requestRobot(player, 10, 8, -1);
  } else {
    const int head = 8 + static_cast<int>(LogicRand() % 2);
    // Gives -1 or 0, matching the booster values used for guards and the other robots.
    const int booster = static_cast<int>(LogicRand() % 2) - 1;
    requestRobot(player, head, 8, booster);
  }

  bool taken[4] = {};
  int waiting = 0;
  for (Robot* r = gRobots; r; r = r->next) {
    if (!mine(r, player)) continue;
    const int phase = r->ai_data->phase;
    if (headDesc(r) == 110) {
      if (phase >= 10 && phase <= 49) taken[phase / 10 - 1] = true;
    } else if (phase == 0) {
      ++waiting;
    }
  }

  for (Robot* r = gRobots; r; r = r->next) {
    if (!mine(r, player)) continue;
    if (headDesc(r) == 110) {
      guard(r, taken);
      continue;
    }
    const int phase = r->ai_data->phase;
    if (phase == -1) {
      aiSetPhase(r, 0);
    } else if (phase == 0) {
      // Once three or more wait, every robot at phase 0 leaves together in the same call.
      if (waiting >= 3) aiSetPhase(r, 1);
    } else if (phase == 1) {
      // The shelling order is given again whenever the route has ended or the robot has stopped
      // shooting the ground.
      if (r->legs->cur_route < 0 || !isShootingGround(r)) {
        const int h = human_player_nr;
        aiOrderShootGround(r, gMainBases[h].cellX, gMainBases[h].cellY);
      }
    }
  }
}
