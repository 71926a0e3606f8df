// Side B's eighth level, in the rain: the opponent's base in the west inside a ring of posts, a firing
// column of five cells on its eastern edge facing the human base across a muddy strip; a pond and a
// few rocks break up the ground between them.
#include "tools/gen/campaign_level.h"

LevelDesc levelB8() {
  LevelDesc d;
  d.name = "lev_b8";
  d.sx = 44;
  d.sy = 18;
  d.ground = [](int x, int y, kv_formats::BfCell& c) {
    const bool column = x == 28 && y >= 8 && y <= 14;
    const bool mud = x >= 29 && x <= 34;
    c.tile = static_cast<int16_t>(column ? 3 : mud ? 2 : (x * 5 + y) % 6 == 0 ? 1 : 0);
    if (x >= 31 && x <= 33 && y >= 2 && y <= 4) {
      c.liquid = 6;
      c.level = 2;
      c.dispX = c.dispY = 7;
    }
  };
  d.obstacles = {{"rock", 12, 8, 0, 0},    {"rock", 24, 12, 1, 0},   {"boulder", 10, 14, 0, 0}, {"boulder", 35, 12, 0, 0},
                 {"rock", 36, 6, 2, 0},    {"house", 3, 2, 0, 0},    {"boulder", 24, 3, 0, 0},  {"rock", 40, 15, 3, 0}};
  // A gate worked from a plate on either side of it.
  d.obstacles.push_back({"gateani", 6, 4, 0, 0});
  d.triggers = {{5, 6, 6, 4, 0, "gateani"}, {7, 2, 6, 4, 0, "gateani"}};
  d.bases = {{14, 10}, {38, 10}};
  d.boosters = {{33, 9, 'S'}};
  d.robots = {{36, 8, 1, 2, 3, -1}, {36, 12, 1, 3, 4, -1}, {39, 13, 1, 5, 3, -1}};
  d.lamps = {{7600, 2000, -800, 0.7f, 0.8f, 1.0f, 1.0f, 1800, 1}};
  d.ini.lightX = -2000;
  d.ini.lightY = -24000;
  d.ini.lightZ = -18000;
  d.ini.shadowLevel = 16;
  d.ini.battlefieldAmbient = 104;
  d.ini.obstacleAmbient = 80;
  d.ini.fogScale = 0.0025f;
  d.ini.fogColor = 0x38404a;
  return d;
}
