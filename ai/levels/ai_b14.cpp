// Side B, level 14: once the human player has left the shop and its production queue has emptied, its
// main base blows up and the level goes on with the robots built. The opponent builds nothing: eight of
// its eighteen placed robots walk patrol beats and ten defend their cells (the second one asked for on
// (30, 46) goes to the nearest free cell).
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

uint8_t gB14ShopLeft = 0;

namespace {
struct Cell {
  int x, y;
};
struct Beat {
  int phase, count;
  Cell cells[8];
};
const Beat kBeats[] = {
    {10, 4, {{14, 32}, {14, 22}, {5, 22}, {14, 22}}},
    {20, 4, {{5, 23}, {13, 23}, {13, 32}, {13, 23}}},
    {30, 8, {{17, 13}, {10, 15}, {11, 19}, {18, 20}, {20, 15}, {18, 20}, {11, 19}, {10, 15}}},
    {40, 8, {{26, 15}, {31, 19}, {37, 19}, {37, 15}, {45, 15}, {45, 19}, {37, 23}, {26, 15}}},
    {50, 5, {{46, 23}, {37, 24}, {36, 31}, {41, 33}, {47, 30}}},
    {60, 2, {{27, 34}, {27, 31}}},
    {70, 2, {{21, 31}, {21, 34}}},
    {80, 2, {{24, 38}, {25, 38}}},
};

struct Placement {
  int x, y, head, phase;
  bool defend;
};
// The second defender asked for on (30, 46) is placed on the nearest free cell.
const Placement kPlacements[] = {
    {2, 29, 1, 9999, true},  {6, 35, 2, 9999, true},  {14, 32, 2, 10, false}, {5, 23, 2, 20, false},
    {17, 13, 2, 30, false},  {26, 15, 2, 40, false},  {46, 23, 2, 50, false}, {27, 34, 1, 60, false},
    {21, 31, 1, 70, false},  {24, 38, 1, 80, false},  {22, 41, 1, 9999, true}, {19, 43, 1, 9999, true},
    {18, 46, 1, 9999, true}, {28, 40, 1, 9999, true}, {30, 43, 1, 9999, true}, {30, 46, 1, 9999, true},
    {32, 28, 1, 9999, true}, {30, 46, 1, 9999, true},
};

void blowUpHumanBase() {
  const int h = human_player_nr;
  if (h < 0 || h >= MAIN_BASE_COUNT) return;
  MainBase& base = gMainBases[h];
  base.state = 0;
  const int cells[5][2] = {{0, 0}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}};
  for (const auto& c : cells) {
    const int x = base.cellX + c[0], y = base.cellY + c[1];
    if (x >= 0 && y >= 0 && x < map_size_x && y < map_size_y && x < MAX_MAP_SIZE && y < MAX_MAP_SIZE)
      Battlefield[0][y][x].flags &= ~(0x1u | 0x2u | 0x800000u);
  }
  explodeMainBase(h);
}
}  // namespace

void noteShopLeft() {
  if (!gNetworkGame && gdata.side == 1 && gdata.level == 13) gB14ShopLeft = 1;
}

void setupB14() {
  setShopMasks("++++++-+", "+-++++--");
  setFunds({5000, 1550, 3000, 3000});
  for (const Placement& p : kPlacements) {
    Robot* r = placeRobot(0, p.x, p.y, p.head, 0, 0);
    if (!r) continue;
    aiSetPhase(r, p.phase);
    if (p.defend) aiDefend(r);
  }
  gB14ShopLeft = 0;
  for (int y = 44; y <= 47; ++y)
    for (int x = 39; x <= 43; ++x) {
      if (x >= map_size_x || y >= map_size_y) continue;
      if (Robot* r = RobotMap[0][y][x]) {
        r->boostered = 1;
        r->shield = 1;
        r->speed_boosted = 1;
      }
    }
}

void thinkB14(int player) {
  if (player >= 2) return;
  if (gB14ShopLeft == 1 && getQueueLength(human_player_nr) == 0) {
    blowUpHumanBase();
    gB14ShopLeft = 0;
  }
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || r->to_be_removed) continue;
    const int phase = phaseOf(r);
    for (const Beat& b : kBeats) {
      if (phase < b.phase || phase > b.phase + b.count) continue;
      if (phase == b.phase + b.count) aiSetPhase(r, b.phase);
      else guardStep(r, b.cells[phase - b.phase].x, b.cells[phase - b.phase].y, b.cells[phase - b.phase].x,
                     b.cells[phase - b.phase].y);
      break;
    }
  }
}
