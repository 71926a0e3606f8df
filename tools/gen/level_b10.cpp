// Side B's tenth level, under snow: the opponent's fort in the north, its posts round a patrol square
// and its base; a corridor of open ground crosses the middle, watched from both ends; the human base
// lies in the south. Attack routes leave the fort northwards and swing round either flank.
#include "tools/gen/campaign_level.h"

LevelDesc levelB10() {
  LevelDesc d;
  d.name = "lev_b10";
  d.sx = 38;
  d.sy = 40;
  d.ground = [](int x, int y, kv_formats::BfCell& c) {
    const bool fort = x >= 11 && x <= 25 && y >= 7 && y <= 19;
    const bool corridor = y >= 20 && y <= 27 && x >= 4 && x <= 33;
    c.tile = static_cast<int16_t>(fort ? 4 + ((x + y) & 1) : corridor ? 2 : (x * 3 + y * 5) % 4 == 0 ? 0 : 8);
  };
  d.obstacles = {{"boulder", 11, 8, 0, 0},  {"boulder", 25, 8, 0, 0},  {"boulder", 11, 18, 0, 0}, {"boulder", 25, 18, 0, 0},
                 {"rock", 9, 13, 1, 0},     {"rock", 27, 13, 2, 0},    {"house", 28, 32, 0, 0},   {"house", 5, 3, 1, 0},
                 {"rock", 12, 28, 0, 0},    {"rock", 26, 29, 3, 0},    {"boulder", 30, 16, 0, 0}, {"boulder", 6, 17, 0, 0}};
  // A gate worked from a plate on either side of it.
  d.obstacles.push_back({"gateani", 31, 36, 0, 0});
  d.triggers = {{30, 38, 31, 36, 0, "gateani"}, {32, 34, 31, 36, 0, "gateani"}};
  d.bases = {{18, 13}, {18, 35}};
  d.boosters = {{18, 24, 'S'}, {8, 33, 'D'}};
  // The two watchers on their posts, the three bombarding robots on their cells and two post holders;
  // the human player's start before its base.
  d.robots = {{33, 23, 0, 1, 0, -1}, {4, 23, 0, 1, 0, -1}, {18, 17, 0, 4, 0, 0}, {14, 13, 0, 4, 0, 0},
              {22, 13, 0, 4, 0, 0},  {20, 9, 0, 6, 0, 0},  {16, 9, 0, 6, 0, 0},  {16, 33, 1, 1, 0, -1},
              {20, 33, 1, 2, 3, -1}, {18, 32, 1, 5, 1, 2}, {14, 34, 1, 0, 0, -1}};
  d.lamps = {{3700, 2700, -900, 0.8f, 0.9f, 1.0f, 1.0f, 2000, 1}, {3700, 7100, -700, 1.0f, 0.8f, 0.6f, 1.0f, 1600, 0}};
  d.ini.lightX = 2000;
  d.ini.lightY = -28000;
  d.ini.lightZ = -24000;
  d.ini.shadowLevel = 18;
  d.ini.battlefieldAmbient = 106;
  d.ini.obstacleAmbient = 84;
  d.ini.fogScale = 0.003f;
  d.ini.fogColor = 0x8090a0;
  return d;
}
