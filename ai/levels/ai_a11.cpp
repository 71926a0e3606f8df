// Side A, level 11: the three opponents attack from their corners at a steady rate; every robot walks
// two waypoints, takes one of two firing positions in front of our base and shells it. The level is
// lost as soon as our base falls.
#include "ai/computer_player.h"
#include "ai/level_ops.h"
#include "ai/levels/level_hooks.h"
#include "ai/levels/script_kit.h"
#include "core/adjust.h"
#include "logic/logic_loop.h"
#include "logic/logic_rand.h"
#include "robots/robot.h"

int32_t a11_release_timeout = 0;
static IntAdjustable adj_a11_release_timeout("a11_release_timeout", &a11_release_timeout);

namespace {
// Think calls until each player's next production request.
int gReleaseTimer[4] = {};

struct Route {
  int wayX[2], wayY[2];
  int fireX[2], fireY[2];
};
// Players 1, 2 and 3.
constexpr Route kRoutes[3] = {{{9, 9}, {13, 15}, {18, 18}, {31, 35}},
                              {{9, 9}, {13, 15}, {22, 22}, {31, 35}},
                              {{29, 29}, {13, 15}, {23, 17}, {33, 33}}};

void act(Robot* r, const Route& route, int* first, int second) {
  switch (r->ai_data->phase) {
    case -1:
      aiSetPhase(r, 0);
      break;
    case 0:
      walkOn(r, route.wayX[0], route.wayY[0]);
      break;
    case 1:
      walkOn(r, route.wayX[1], route.wayY[1]);
      break;
    case 2:
      // Only the first position's count rises here: several robots may head for the second in one pass.
      if (*first == 0) {
        *first = 1;
        aiSetPhase(r, 3);
      } else if (second == 0) {
        aiSetPhase(r, 6);
      }
      break;
    case 3:
      walkOn(r, route.fireX[0], route.fireY[0]);
      break;
    case 6:
      walkOn(r, route.fireX[1], route.fireY[1]);
      break;
    case 4:
    case 7:
      if (r->stop_counter == 0) aiSetPhase(r, r->ai_data->phase + 1);
      break;
    case 5:
    case 8:
      siegeStep(r);
      break;
    default:
      break;
  }
}
}  // namespace

void setupA11() {
  setShopMasks("+++++++-", "++-+++--");
  setPlayerFunds(0, 2400);
  for (int p = 1; p < 4; ++p) setPlayerFunds(p, 1600);
  for (int& timer : gReleaseTimer) timer = 0;
}

void thinkA11(int player) {
  if (player < 0 || player > 3) return;
  if (!humanBaseStands()) {
    win_the_game = 2;
    return;
  }
  if (!gProductionRequest.pending[player]) {
    if (gReleaseTimer[player] < 1) {
      const int head = LogicRand() % 2 == 0 ? 11 : 9;
      requestRobot(player, head, 15, 3);
      gReleaseTimer[player] = a11_release_timeout;
    } else {
      --gReleaseTimer[player];
    }
  }
  int first = 0, second = 0;
  for (const Robot* r = gRobots; r; r = r->next) {
    if (!isScriptRobot(r, player)) continue;
    const int phase = r->ai_data->phase;
    if (phase >= 3 && phase <= 5) ++first;
    else if (phase >= 6 && phase <= 8) ++second;
  }
  if (player < 1) return;
  for (Robot* r = gRobots; r; r = r->next)
    if (isScriptRobot(r, player)) act(r, kRoutes[player - 1], &first, second);
}
