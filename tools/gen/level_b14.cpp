// Side B's fourteenth level: the human base on a northern rise, the opponent's fortress in the south
// with its defenders and a boosted guard in the south-east corner; patrols walk beats across the open
// middle, a dirt road crosses it from west to east and a stream of ice runs down the west side.
#include "tools/gen/campaign_level.h"

LevelDesc levelB14() {
  LevelDesc d;
  d.name = "lev_b14";
  d.sx = d.sy = 49;
  d.ground = [](int x, int y, kv_formats::BfCell& c) {
    const bool road = y >= 15 && y <= 16;
    const bool ice = x >= 8 && x <= 9 && y >= 26;
    const bool fortress = x >= 16 && x <= 34 && y >= 38;
    c.tile = static_cast<int16_t>(road ? 2 : ice ? 8 : fortress ? 4 + ((x + y) & 1) : y <= 9 ? 3 : (x * 3 + y * 7) % 8 == 0 ? 1 : 0);
  };
  d.obstacles = {{"rock", 8, 8, 0, 0},      {"rock", 40, 8, 1, 0},    {"boulder", 30, 25, 0, 0}, {"boulder", 10, 40, 0, 0},
                 {"rock", 44, 38, 2, 0},    {"boulder", 20, 26, 0, 0}, {"house", 34, 4, 0, 0},   {"house", 12, 3, 1, 0},
                 {"rock", 33, 36, 3, 0},    {"rock", 17, 36, 0, 0},   {"boulder", 3, 14, 0, 0},  {"boulder", 44, 27, 0, 0}};
  // A gate worked from a plate on either side of it.
  d.obstacles.push_back({"gateani", 6, 6, 0, 0});
  d.triggers = {{5, 8, 6, 6, 0, "gateani"}, {7, 4, 6, 6, 0, "gateani"}};
  d.bases = {{25, 44}, {24, 5}};
  d.boosters = {{24, 20, 'S'}, {40, 30, 'W'}};
  // The boosted guard of the south-east corner (the set-up boosts, shields and speeds what stands there),
  // and the human player's start.
  d.robots = {{40, 45, 0, 3, 0, -1}, {42, 45, 0, 3, 3, -1}, {41, 46, 0, 4, 0, -1}, {22, 7, 1, 1, 0, -1},
              {26, 7, 1, 2, 2, -1}, {24, 8, 1, 0, 3, -1}};
  d.lamps = {{5000, 8800, -900, 1.0f, 0.6f, 0.4f, 1.2f, 2400, 1}, {4800, 1000, -800, 0.7f, 0.9f, 1.0f, 1.0f, 2000, 0}};
  d.ini.lightX = 2000;
  d.ini.lightY = 20000;
  d.ini.lightZ = -22000;
  d.ini.shadowLevel = 22;
  d.ini.battlefieldAmbient = 98;
  d.ini.obstacleAmbient = 76;
  return d;
}
