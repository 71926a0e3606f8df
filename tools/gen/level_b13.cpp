// Side B's thirteenth level: a race. The opponent's runners wait by their base in the west and make for
// a goal in the north-east corner; a rock ridge with two gaps stands across their way, the human base
// just before it.
#include "tools/gen/campaign_level.h"

LevelDesc levelB13() {
  LevelDesc d;
  d.name = "lev_b13";
  d.sx = 50;
  d.sy = 32;
  d.ground = [](int x, int y, kv_formats::BfCell& c) {
    const bool goal = x >= 45 && x <= 48 && y >= 1 && y <= 3;
    const bool road = (y >= 5 && y <= 6 && x <= 12) || (x >= 11 && x <= 12 && y <= 6);
    c.tile = static_cast<int16_t>(goal ? 3 : road ? 2 : x >= 31 ? ((x + 2 * y) % 5 == 0 ? 4 : 5) : (x ^ y) % 3 == 0 ? 1 : 0);
  };
  // The ridge along x = 31, open at rows 3 and 15.
  for (int y = 1; y <= 24; ++y)
    if (y != 3 && y != 15) d.obstacles.push_back({"rock", 31, y, y & 3, 0});
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{18, 9}, {22, 4}, {24, 14}, {40, 8}, {38, 20}, {15, 22}})
    d.obstacles.push_back({"boulder", x, y, 0, 0});
  d.obstacles.push_back({"house", 6, 20, 0, 0});
  // A gate worked from a plate on either side of it.
  d.obstacles.push_back({"gateani", 40, 27, 0, 0});
  d.triggers = {{39, 29, 40, 27, 0, "gateani"}, {41, 25, 40, 27, 0, "gateani"}};
  d.bases = {{4, 12}, {27, 11}};
  d.boosters = {{26, 20, 'S'}};
  d.robots = {{3, 4, 0, 1, 0, -1}, {4, 6, 0, 2, 0, -1}, {3, 8, 0, 0, 5, -1}, {5, 10, 0, 1, 6, -1},
              {6, 4, 0, 2, 5, -1}, {5, 7, 0, 3, 0, -1}, {28, 9, 1, 1, 0, -1}, {27, 14, 1, 2, 5, -1},
              {25, 12, 1, 0, 0, -1}};
  d.lamps = {{9200, 400, -800, 0.6f, 1.0f, 0.6f, 1.2f, 1600, 1}};
  d.ini.lightX = -3000;
  d.ini.lightY = -26000;
  d.ini.lightZ = -20000;
  d.ini.shadowLevel = 20;
  d.ini.battlefieldAmbient = 114;
  d.ini.obstacleAmbient = 86;
  return d;
}
