// Side B, level 3: no base and no production; the opponent's robots stand in blocks of ten by ten cells
// near the corners and edges and are launched block by block at the human base, a new wave a while after
// the last one has been beaten down to at most one attacker.
#include <cstdio>

#include "ai/computer_player.h"
#include "ai/level_ops.h"
#include "ai/levels/level_hooks.h"
#include "ai/levels/script_kit.h"
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"

int gB3WaveTimer = 10;
int gB3Wave = 0;

namespace {
struct Block {
  int x, y;
};
struct Wave {
  int count;
  Block blocks[2];
};
const Wave kWaves[] = {
    {1, {{20, 0}}}, {1, {{20, 40}}}, {1, {{40, 20}}}, {1, {{0, 20}}}, {2, {{40, 0}, {0, 40}}}, {2, {{0, 0}, {40, 40}}},
};
// Past the last wave launches find nothing; the counter goes on growing.
constexpr int kWaveCount = sizeof kWaves / sizeof kWaves[0];

}  // namespace

void launchB3Wave() {
  if (gB3Wave >= 0 && gB3Wave < kWaveCount) {
    const Wave& w = kWaves[gB3Wave];
    for (int b = 0; b < w.count; ++b)
      for (int y = w.blocks[b].y; y < w.blocks[b].y + 10; ++y)
        for (int x = w.blocks[b].x; x < w.blocks[b].x + 10; ++x) {
          if (x >= map_size_x || y >= map_size_y || x >= MAX_MAP_SIZE || y >= MAX_MAP_SIZE) continue;
          // Whoever stands in the block goes, a human robot too (it is then sent at its own base). A
          // robot that died this frame still holds its cell until it is removed: it takes no order.
          Robot* r = RobotMap[0][y][x];
          if (!r || r->to_be_removed || isShootingGround(r)) continue;
          aiSetPhase(r, 1);
          shellHumanBase(r);
        }
  }
  ++gB3Wave;
}

void setupB3() {
  setShopMasks("+++-----", "+--+----");
  gMainBases[2].state = 0;
  gMainBases[0].state = 0;
  gMainBases[1].state = 3;
  if (Player* p = playerAt(0)) p->funds = 1600;
  if (Player* p = playerAt(1)) p->funds = 2200;
  setLevelAdjustable(&computer_prod_time, 600);
  setLevelAdjustable(&global_prod_time, 450);
  boostRobotsInRect(0, 0, 10, 10);
  boostRobotsInRect(40, 40, 10, 10);
  gB3WaveTimer = 10;
  gB3Wave = 0;
}

void thinkB3(int player) {
  if (player >= 2) return;
  int attackers = 0;
  for (const Robot* r = gRobots; r; r = r->next)
    if (r->owner == player && !r->to_be_removed && phaseOf(r) != -1) ++attackers;
  if (attackers < 2) {
    if (gB3WaveTimer < 0) gB3WaveTimer = 30;
    --gB3WaveTimer;
    if (gB3WaveTimer < 0) launchB3Wave();
  }
  const bool baseGone = !humanBaseStands();
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || r->to_be_removed) continue;
    if (baseGone) huntStep(r);
    else if (phaseOf(r) == 1 && !isShootingGround(r)) shellHumanBase(r);
  }
}
