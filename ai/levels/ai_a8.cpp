// Side A, level 8: the set-up raises eight groups of robots for player 1 and shuffles the order they go
// in; after a delay each call sends one more robot of the current group to shell the human player's
// base, and the next group goes only once the earlier ones are spent. The level is lost with that base.
#include "ai/computer_player.h"
#include "ai/level_ops.h"
#include "ai/level_objects.h"
#include "ai/levels/level_hooks.h"
#include "ai/levels/script_kit.h"
#include "logic/booster.h"
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "logic/logic_loop.h"
#include "logic/logic_rand.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"

namespace {
int gStartDelay = 0;
int gGroupOrder[8] = {};

struct Block {
  int x1, x2, y1, y2;
};
const Block kGroups[8] = {{1, 2, 5, 8},     {37, 38, 5, 9}, {31, 34, 1, 2}, {36, 37, 30, 33},
                          {29, 32, 37, 38}, {6, 9, 37, 38}, {1, 2, 31, 34}, {6, 9, 1, 2}};
const int kHeads[13] = {11, 10, 11, 10, 11, 10, 11, 10, 11, 10, 11, 10, 9};
const int kLegs[3] = {8, 11, 12};

// A cell no robot may be put on: off the map, blocked, or already holding one.
bool taken(int x, int y) {
  if (x < 0 || y < 0 || x >= map_size_x || y >= map_size_y || x >= MAX_MAP_SIZE || y >= MAX_MAP_SIZE) return true;
  return (Battlefield[0][y][x].flags & CELL_BLOCKED) != 0 || RobotMap[0][y][x] != nullptr;
}

// The army comes from the logic's generator, so a recorded game raises the same one when replayed.
void raiseGroup(int group) {
  const Block& b = kGroups[group];
  int n = 13;
  for (int y = b.y1; y <= b.y2; ++y)
    for (int x = b.x1; x <= b.x2; ++x) {
      const int head = kHeads[LogicRand() % static_cast<uint32_t>(n)];
      if (head == 9) n = 12;
      const int legs = kLegs[LogicRand() % 3];
      if (taken(x, y)) continue;
      // A catalogue without the part (a trimmed data set) leaves the cell empty, logged, rather than
      // building a robot from a missing definition.
      if (Robot* r = placeScriptRobot(1, x, y, head, legs, -1))
        if (r->ai_data) r->ai_data->startX = group;
    }
}
}  // namespace

void setupA8() {
  setShopMasks("++++++--", "++-++---");
  setPlayerFunds(0, 1600);
  setPlayerFunds(1, 1600);
  for (int group = 0; group < 8; ++group) raiseGroup(group);
  setBoosterKindAt(20, 14, 3);
  setBoosterKindAt(19, 25, 3);
  gStartDelay = 80;
  for (int k = 0; k < 8; ++k) gGroupOrder[k] = k;
  for (int k = 0; k < 8; ++k) {
    const int i = static_cast<int>(LogicRand() % 8);
    const int j = static_cast<int>(LogicRand() % 8);
    const int t = gGroupOrder[i];
    gGroupOrder[i] = gGroupOrder[j];
    gGroupOrder[j] = t;
  }
}

void thinkA8(int player) {
  if (player == 2) return;
  if (gStartDelay > 0) {
    --gStartDelay;
    return;
  }
  if (!humanBaseStands()) {
    win_the_game = 2;
    return;
  }
  int members[8] = {};
  for (Robot* r = gRobots; r; r = r->next)
    if (r->owner == player && !r->to_be_removed && r->ai_data && r->ai_data->startX >= 0 && r->ai_data->startX < 8)
      ++members[r->ai_data->startX];
  const int h = human_player_nr;
  for (int k = 0; k < 8; ++k) {
    const int g = gGroupOrder[k];
    if (members[g] == 0) continue;
    for (Robot* r = gRobots; r; r = r->next)
      if (r->owner == player && !r->to_be_removed && r->ai_data && r->ai_data->startX == g && !isShootingGround(r)) {
        aiOrderShootGround(r, gMainBases[h].cellX, gMainBases[h].cellY);
        break;
      }
    if (members[g] > 1) break;
  }
}
