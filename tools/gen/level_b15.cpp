// Side B's fifteenth level: the opponent's stronghold in the north-west, ringed by nine posts; the human
// base in the far south-east behind a belt of rocks. Two assembly grounds lie east of the stronghold and
// a long sand track runs down the west edge and along the south, so the attacks come from three sides.
#include "tools/gen/campaign_level.h"

LevelDesc levelB15() {
  LevelDesc d;
  d.name = "lev_b15";
  d.sx = 50;
  d.sy = 49;
  d.ground = [](int x, int y, kv_formats::BfCell& c) {
    const bool stronghold = x >= 2 && x <= 15 && y >= 3 && y <= 17;
    const bool track = (x >= 3 && x <= 6 && y >= 12 && y <= 37) || (y >= 36 && y <= 39 && x >= 4 && x <= 28);
    const bool assembly = (x >= 22 && x <= 26 && y >= 3 && y <= 7) || (x >= 29 && x <= 34 && y >= 12 && y <= 15);
    c.tile = static_cast<int16_t>(stronghold ? 4 + ((x + y) & 1) : assembly ? 2 : track ? 3 : (x + y * 3) % 7 == 0 ? 1 : 0);
    if (x >= 18 && x <= 22 && y >= 20 && y <= 26) {
      c.liquid = 6;
      c.level = 2;
      c.dispX = c.dispY = 7;
    }
  };
  d.obstacles = {{"boulder", 38, 33, 0, 0}, {"boulder", 40, 36, 0, 0}, {"rock", 46, 35, 1, 0}, {"rock", 38, 40, 2, 0},
                 {"boulder", 44, 46, 0, 0}, {"house", 9, 9, 0, 0},     {"rock", 27, 10, 3, 0}, {"rock", 12, 30, 0, 0},
                 {"boulder", 30, 22, 0, 0}, {"house", 40, 6, 1, 0},    {"rock", 46, 12, 0, 0}, {"boulder", 26, 30, 0, 0}};
  // A gate worked from a plate on either side of it.
  d.obstacles.push_back({"gateani", 30, 45, 0, 0});
  d.triggers = {{29, 47, 30, 45, 0, "gateani"}, {31, 43, 30, 45, 0, "gateani"}};
  d.bases = {{8, 5}, {42, 42}};
  d.boosters = {{24, 14, 'S'}, {44, 24, 'D'}};
  d.robots = {{41, 39, 1, 1, 3, -1}, {44, 40, 1, 2, 1, 1}, {39, 43, 1, 3, 4, -1}, {43, 44, 1, 4, 0, 2},
              {45, 42, 1, 0, 5, -1}};
  d.lamps = {{8400, 8400, -900, 1.0f, 0.9f, 0.7f, 1.2f, 2400, 1}, {1800, 1800, -800, 1.0f, 0.5f, 0.3f, 1.0f, 2000, 0}};
  d.ini.lightX = -6000;
  d.ini.lightY = -22000;
  d.ini.lightZ = -20000;
  d.ini.shadowLevel = 24;
  d.ini.battlefieldAmbient = 96;
  d.ini.obstacleAmbient = 74;
  d.ini.fogScale = 0.002f;
  d.ini.fogColor = 0x403838;
  return d;
}
