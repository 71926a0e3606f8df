// Side B's eleventh level: the opponent's base in the north behind a line of defenders, its patrols
// walking the grass in the middle; two guards stand before the human base's yard in the south, between
// rock outcrops.
#include "tools/gen/campaign_level.h"

LevelDesc levelB11() {
  LevelDesc d;
  d.name = "lev_b11";
  d.sx = 37;
  d.sy = 40;
  d.ground = [](int x, int y, kv_formats::BfCell& c) {
    const bool yard = x >= 14 && x <= 22 && y >= 33;
    const bool middle = y >= 19 && y <= 26;
    c.tile = static_cast<int16_t>(yard ? 3 : middle ? ((x + y) % 3 == 0 ? 1 : 0) : y <= 16 ? 4 + ((x * y) & 1) : 2);
  };
  d.obstacles = {{"rock", 13, 32, 0, 0},   {"rock", 23, 32, 1, 0},   {"boulder", 6, 30, 0, 0}, {"boulder", 30, 30, 0, 0},
                 {"rock", 4, 10, 2, 0},    {"rock", 32, 10, 3, 0},   {"house", 5, 35, 0, 0},   {"house", 28, 4, 1, 0},
                 {"boulder", 18, 28, 0, 0}, {"rock", 2, 20, 0, 0}};
  // A gate worked from a plate on either side of it.
  d.obstacles.push_back({"gateani", 28, 35, 0, 0});
  d.triggers = {{27, 37, 28, 35, 0, "gateani"}, {29, 33, 28, 35, 0, "gateani"}};
  d.bases = {{18, 11}, {18, 36}};
  d.boosters = {{18, 24, 'S'}, {33, 22, 'W'}};
  d.robots = {{16, 35, 1, 1, 0, -1}, {20, 35, 1, 2, 3, -1}, {18, 34, 1, 3, 1, 2}, {15, 37, 1, 0, 0, -1},
              {21, 37, 1, 5, 0, -1}};
  d.lamps = {{3700, 2300, -800, 1.0f, 0.5f, 0.4f, 1.1f, 1800, 1}, {3700, 7300, -700, 0.6f, 0.8f, 1.0f, 1.0f, 1600, 0}};
  d.ini.lightX = -4000;
  d.ini.lightY = 18000;
  d.ini.lightZ = -22000;
  d.ini.shadowLevel = 22;
  d.ini.battlefieldAmbient = 100;
  d.ini.obstacleAmbient = 78;
  return d;
}
