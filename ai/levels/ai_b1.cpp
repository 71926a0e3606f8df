// Side B, level 1: the opponents build nothing; their placed guards strike at enemies in sight (never at
// robots with the tenth head) and otherwise walk back to where they started.
#include <cstdio>

#include "ai/computer_player.h"
#include "ai/levels/level_hooks.h"
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "robots/legs.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"

void setupB1() {
  std::snprintf(gHeadsMask, sizeof gHeadsMask, "%s", "+-+-----");
  std::snprintf(gLegsMask, sizeof gLegsMask, "%s", "+-------");
  if (Player* p = playerAt(0)) p->funds = 1600;
  if (Player* p = playerAt(1)) p->funds = 2350;
  setLevelAdjustable(&computer_prod_time, 600);
  setLevelAdjustable(&global_prod_time, 450);
  // A weapon-boost pick-up on the bank of the river, with no record in the pick-up list.
  if (map_size_x > 9 && map_size_y > 2) {
    uint32_t& flags = Battlefield[0][2][9].flags;
    flags = (flags & ~CELL_BOOSTER) | 0x100u;
  }
}

void thinkB1(int player) {
  cancelRequest(player);
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || r->to_be_removed || r->behavior == BEH_SEEK_AND_DESTROY) continue;
    if (Robot* e = r->FindNearestEnemyExceptHead10()) aiOrderAttack(r, e);
    if (r->behavior == BEH_SEEK_AND_DESTROY || !r->ai_data) continue;
    const int sx = r->ai_data->startX, sy = r->ai_data->startY;
    if (r->legs->cell.x == sx && r->legs->cell.y == sy) continue;
    if (r->behavior == BEH_WALK && r->legs->cur_route >= 0) continue;
    aiOrderMove(r, sx, sy);
  }
}
