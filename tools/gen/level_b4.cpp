// Side B's fourth level: the opponent's base inside a rock-walled yard in the north-west whose only
// ways out are a gateway on its east side and a narrow gap on its west side; a muster ground of dirt
// beyond the gateway, a sand track down the western edge for the flankers, the human base in the south.
#include "tools/gen/campaign_level.h"

LevelDesc levelB4() {
  LevelDesc d;
  d.name = "lev_b4";
  d.sx = 37;
  d.sy = 33;
  d.ground = [](int x, int y, kv_formats::BfCell& c) {
    const bool yard = x >= 8 && x <= 17 && y >= 6 && y <= 10;
    const bool muster = x >= 20 && x <= 25 && y >= 9 && y <= 15;
    const bool track = x >= 1 && x <= 4 && y >= 12;
    c.tile = static_cast<int16_t>(yard ? 4 + ((x + y) & 1) : muster ? 2 : track ? 3 : (x * 3 + y) % 7 == 0 ? 1 : 0);
  };
  // The yard's wall of rocks: one cell wide, open at the gateway (18, 8) and the west gap (7, 9).
  for (int x = 7; x <= 18; ++x) {
    d.obstacles.push_back({"rock", x, 5, (x * 3) & 3, 0});
    d.obstacles.push_back({"rock", x, 11, (x * 5) & 3, 0});
  }
  for (int y = 6; y <= 10; ++y) {
    if (y != 9) d.obstacles.push_back({"rock", 7, y, y & 3, 0});
    if (y != 8) d.obstacles.push_back({"rock", 18, y, (y + 1) & 3, 0});
  }
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{28, 6}, {31, 12}, {12, 20}, {26, 20}, {8, 25}, {30, 26}})
    d.obstacles.push_back({"boulder", x, y, 0, 0});
  d.obstacles.push_back({"house", 29, 2, 0, 0});
  // A gate worked from a plate on either side of it.
  d.obstacles.push_back({"gateani", 28, 24, 0, 0});
  d.triggers = {{27, 26, 28, 24, 0, "gateani"}, {29, 22, 28, 24, 0, "gateani"}};
  d.bases = {{12, 8}, {20, 27}};
  d.boosters = {{22, 20, 'S'}, {5, 22, 'W'}};
  d.robots = {{18, 26, 1, 1, 0, -1}, {22, 26, 1, 0, 3, -1}, {20, 24, 1, 3, 0, 2}};
  d.lamps = {{2500, 1700, -800, 1.0f, 0.7f, 0.4f, 1.1f, 1800, 1}};
  d.ini.lightX = 7000;
  d.ini.lightY = -15000;
  d.ini.lightZ = -22000;
  d.ini.shadowLevel = 24;
  d.ini.battlefieldAmbient = 98;
  d.ini.obstacleAmbient = 76;
  d.ini.fogScale = 0.0025f;
  d.ini.fogColor = 0x504030;
  return d;
}
