// Side B, level 12: the opponent's fortress of switches, gates, blowers and rams.
#include <utility>

#include "tools/gen/campaign_level.h"

using namespace kv_formats;

// A barrier runs east to west along rows 37-40 and cuts the human player's corner in the south-west off
// from the fortress: walls, the row of eleven gates over row 41 (a corridor that switch 16 at its west
// end opens gate by gate from the west, switch 17 at its east end from the east), and the chamber of
// the gate guards (28-38 x 28-39) with its gates west, east and south. The east corridor leads north
// through gate 4 to the east wall, whose gates open into the courtyard before the keep; switch 0 in the
// courtyard starts the ram on row 17, whose railway runs over the opponent's base. Blowers push robots
// north over rows 32-33 and east over columns 8-9; a second ram runs on column 2.
LevelDesc levelB12() {
  LevelDesc d;
  d.name = "lev_b12";
  d.sx = 48;
  d.sy = 44;
  d.ground = [](int x, int y, BfCell& c) {
    const bool fortress = x >= 26 && y <= 39 && !(x >= 39 && y >= 19);
    const bool lanes = (x >= 7 && x <= 14 && y >= 32 && y <= 33) || (x >= 8 && x <= 9 && y >= 14 && y <= 19);
    const bool corridor = y == 41 && x >= 4 && x <= 24;
    const bool rails = (y == 17 && x >= 22 && x <= 37) || (x == 2 && y >= 10 && y <= 25);
    int16_t tile = (x * 5 + y * 3) % 11 == 0 ? 1 : 0;
    if (fortress) tile = (x + y) % 2 == 0 ? 4 : 5;
    if (lanes) tile = 3;
    if (corridor || rails) tile = 2;
    c.tile = tile;
  };
  // The rails first: ram A's line along row 17 (columns 22-37), ram B's along column 2 (rows 10-25).
  for (int x = 22; x <= 34; x += 4) d.obstacles.push_back({"tr_tor", x, 16, 0, 0});
  for (int y = 10; y <= 22; y += 4) d.obstacles.push_back({"tr_tor", 1, y, 1, 0});
  // The keep: walls on columns 31 and 35 with gates 0 and 1 in row 7, closed to the north.
  for (int x : {31, 35}) {
    d.obstacles.push_back({"gateani", x, 5, 1, 0});
    d.obstacles.push_back({"wall", x, 8, 1, 0});
    d.obstacles.push_back({"rock", x, 4, 0, 0});
  }
  d.obstacles.push_back({"wall", 32, 4, 0, 0});
  // The east wall on column 41, gate 3 in row 9 and gate 2 in row 15.
  d.obstacles.insert(d.obstacles.end(), {{"wall", 41, 4, 1, 0}, {"gateani", 41, 7, 1, 0}, {"wall", 41, 10, 1, 0},
                                         {"gateani", 41, 13, 1, 0}, {"wall", 41, 16, 1, 0}});
  // The chamber: gate 6 west, gate 5 east, gate 18 south; the east corridor's gate 4 in row 29.
  d.obstacles.insert(d.obstacles.end(), {{"rock", 28, 28, 0, 0}, {"wall", 29, 28, 0, 0}, {"wall", 32, 28, 0, 0},
                                         {"wall", 35, 28, 0, 0}, {"rock", 38, 28, 0, 0}, {"wall", 28, 29, 1, 0},
                                         {"gateani", 28, 32, 1, 0}, {"wall", 28, 35, 1, 0}, {"rock", 28, 38, 0, 0},
                                         {"wall", 38, 29, 1, 0}, {"gateani", 38, 32, 1, 0}, {"wall", 38, 35, 1, 0},
                                         {"rock", 38, 38, 0, 0}, {"wall", 28, 39, 0, 0}, {"gateani", 31, 39, 0, 0},
                                         {"wall", 34, 39, 0, 0}, {"rock", 37, 39, 0, 0}, {"rock", 38, 39, 0, 0},
                                         {"gateani", 39, 29, 0, 0}, {"wall", 42, 29, 0, 0}, {"rock", 45, 29, 0, 0},
                                         {"rock", 46, 29, 0, 0}});
  // The barrier west of the chamber, the gate row (gates 7-17) and the wall south of its corridor.
  d.obstacles.insert(d.obstacles.end(), {{"wall", 1, 37, 0, 0}, {"wall", 4, 37, 0, 0}, {"wall", 7, 37, 0, 0},
                                         {"wall", 10, 37, 1, 0}, {"wall", 22, 39, 0, 0}, {"wall", 25, 39, 0, 0}});
  for (int x = 11; x <= 21; ++x) d.obstacles.push_back({"gateani", x, 39, 1, 0});
  for (int x = 10; x <= 22; x += 3) d.obstacles.push_back({"wall", x, 42, 0, 0});
  // Blower group A (housings at rows 34-36) and group B (turned, columns 5-7).
  for (int x = 7; x <= 13; x += 2) d.obstacles.push_back({"19ani", x, 34, 0, 0});
  for (int y = 14; y <= 18; y += 2) d.obstacles.push_back({"19ani", 5, y, 1, 0});
  d.obstacles.insert(d.obstacles.end(), {{"house", 12, 9, 0, 0}, {"rock", 19, 26, 0, 0}, {"boulder", 6, 27, 0, 0},
                                         {"rock", 25, 6, 0, 0}, {"boulder", 45, 8, 0, 0}, {"house", 44, 36, 1, 0}});
  d.bases = {{24, 17}, {3, 40}};
  d.boosters = {{44, 24, 'S'}, {8, 41, 'D'}};
  // The opponent's robots stand on the cells that give them their roles; the human player's in the corner.
  d.robots = {{10, 31, 0, 0, 0, -1}, {20, 31, 0, 1, 0, -1}, {30, 7, 0, 1, 1, -1}, {36, 7, 0, 0, 1, -1},
              {36, 31, 0, 2, 0, -1}, {36, 36, 0, 1, 0, -1}, {33, 37, 0, 2, 1, -1}, {21, 22, 0, 3, 0, -1},
              {8, 3, 0, 0, 3, -1},   {10, 3, 0, 0, 3, -1},  {12, 3, 0, 1, 3, -1},  {21, 8, 0, 3, 1, -1},
              {16, 15, 0, 0, 0, -1}, {16, 17, 0, 1, 0, -1}, {16, 19, 0, 0, 0, -1}, {30, 33, 0, 1, 1, -1},
              {30, 35, 0, 0, 1, -1}, {6, 39, 1, 0, 0, -1},  {7, 41, 1, 1, 0, -1},  {5, 42, 1, 0, 3, -1},
              {8, 39, 1, 1, 1, -1}};
  d.lamps = {{6600, 2400, -900, 1.0f, 0.8f, 0.6f, 1.1f, 2400, 1}, {6600, 6800, -800, 0.8f, 0.8f, 1.0f, 1.0f, 2000, 1}};
  d.ini.lightX = -4000;
  d.ini.lightY = -26000;
  d.ini.lightZ = -21000;
  d.ini.shadowLevel = 22;
  d.ini.battlefieldAmbient = 106;
  d.ini.obstacleAmbient = 82;
  return d;
}
