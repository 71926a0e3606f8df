// Side B's third level: the human base in the middle of a wide grass plain ringed by sand, with four
// boulders for cover close by; the opponent has no base and its robots wait in blocks near the corners
// and edges, those of two corners boosted.
#include "tools/gen/campaign_level.h"

LevelDesc levelB3() {
  LevelDesc d;
  d.name = "lev_b3";
  d.sx = d.sy = 50;
  d.ground = [](int x, int y, kv_formats::BfCell& c) {
    const int dx = x - 25, dy = y - 25, r2 = dx * dx + dy * dy;
    c.tile = static_cast<int16_t>(r2 >= 64 && r2 <= 100 ? 3 : r2 > 400 ? ((x + y) % 4 == 0 ? 2 : 1) : 0);
  };
  d.obstacles = {{"boulder", 21, 21, 0, 0}, {"boulder", 29, 21, 0, 0}, {"boulder", 21, 29, 0, 0},
                 {"boulder", 29, 29, 0, 0}, {"rock", 14, 14, 1, 0},    {"rock", 35, 14, 2, 0},
                 {"rock", 14, 35, 3, 0},    {"rock", 35, 35, 0, 0},    {"house", 12, 24, 1, 0},
                 {"house", 36, 24, 1, 0},   {"rock", 23, 13, 1, 0},    {"boulder", 27, 15, 0, 0}};
  // Base 0 is a ruin the level's set-up switches off; the human player's base stands in the middle.
  // A gate worked from a plate on either side of it.
  d.obstacles.push_back({"gateani", 33, 40, 0, 0});
  d.triggers = {{32, 42, 33, 40, 0, "gateani"}, {34, 38, 33, 40, 0, "gateani"}};
  d.bases = {{25, 14}, {25, 25}};
  d.boosters = {{25, 32, 'S'}, {18, 25, 'D'}};
  d.robots = {// wave 0, north
              {23, 4, 0, 0, 0, -1}, {25, 5, 0, 1, 3, -1}, {27, 4, 0, 2, 0, -1},
              // wave 1, south
              {23, 45, 0, 0, 3, -1}, {25, 44, 0, 1, 0, -1}, {27, 45, 0, 2, 0, -1},
              // wave 2, east
              {45, 23, 0, 1, 0, -1}, {44, 25, 0, 2, 3, -1}, {45, 27, 0, 0, 0, -1},
              // wave 3, west
              {4, 23, 0, 2, 0, -1}, {5, 25, 0, 1, 3, -1}, {4, 27, 0, 1, 0, -1},
              // wave 4, north-east and south-west
              {44, 4, 0, 2, 3, -1}, {46, 6, 0, 1, 0, -1}, {4, 44, 0, 2, 0, -1}, {6, 46, 0, 0, 3, -1},
              // wave 5, north-west and south-east (boosted by the set-up)
              {4, 4, 0, 2, 3, -1}, {6, 6, 0, 1, 3, -1}, {44, 44, 0, 2, 3, -1}, {46, 46, 0, 1, 3, -1},
              // the human player's start
              {23, 27, 1, 1, 0, -1}, {27, 27, 1, 2, 3, -1}, {25, 28, 1, 0, 0, -1}};
  d.lamps = {{5000, 5000, -900, 1.0f, 0.95f, 0.8f, 1.0f, 2600, 1}};
  d.ini.lightX = -5000;
  d.ini.lightY = -20000;
  d.ini.lightZ = -24000;
  d.ini.shadowLevel = 22;
  d.ini.battlefieldAmbient = 104;
  d.ini.obstacleAmbient = 80;
  return d;
}
