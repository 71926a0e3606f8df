// Side A, level 1: the opponents build nothing; all of a player's robots fall on the first enemy any of
// them sees.
#include <cstdio>

#include "ai/computer_player.h"
#include "ai/levels/level_hooks.h"
#include "battlefield/level_data.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"

void setupA1() {
  std::snprintf(gHeadsMask, sizeof gHeadsMask, "%s", "++------");
  std::snprintf(gLegsMask, sizeof gLegsMask, "%s", "+-------");
  for (int p = 0; p < 2; ++p)
    if (Player* player = playerAt(p)) player->funds = 1600;
  setLevelAdjustable(&computer_prod_time, 600);
  setLevelAdjustable(&global_prod_time, 450);
}

void thinkA1(int player) {
  cancelRequest(player);
  Robot* target = nullptr;
  for (Robot* r = gRobots; r && !target; r = r->next)
    if (r->owner == player && !r->to_be_removed) target = r->FindNearestVisibleEnemy();
  if (!target) return;
  for (Robot* r = gRobots; r; r = r->next)
    if (r->owner == player && !r->to_be_removed && r->behavior != BEH_SEEK_AND_DESTROY) aiOrderAttack(r, target);
}
