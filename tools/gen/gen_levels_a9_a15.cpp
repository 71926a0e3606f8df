// Side A's levels 9 to 12, 14 and 15: ground, obstacles, bases and start robots laid out for their scripts'
// cells (posts, routes, camps, pick-ups). Tiles index the common .dct: 0, 1 grass, 2 dirt, 3 sand,
// 4, 5 rock, 8 ice.
#include <cstdlib>

#include "tools/gen/campaign_level.h"
#include "tools/gen/value_noise.h"

using kv_formats::BfCell;

namespace {
// Patchy ground: the noise picks one of three tiles, so a map reads as fields rather than a chessboard.
int patches(int x, int y, double scale, int a, int b, int c) {
  const double v = gen_noise::smoothNoise(x * scale, y * scale);
  return v < 0.38 ? a : v < 0.7 ? b : c;
}

// A road: the cells within half a width of a straight line between two cells.
bool nearSegment(int x, int y, int x1, int y1, int x2, int y2, double halfWidth) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((x - x1) * dx + (y - y1) * dy) / length2 : 0;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  const double px = x1 + t * dx - x, py = y1 + t * dy - y;
  return px * px + py * py <= halfWidth * halfWidth;
}
}  // namespace

// Level 9: our base in the south-west, the opponent's on a rise of rock in the north-east behind a broken
// ridge of rocks; the pick-ups the script marks lie in the open (west field, the ridge's gap, the far
// corners). The opponent starts with nothing: every robot of its comes from its base.
LevelDesc levelA9() {
  LevelDesc d;
  d.name = "lev_09";
  d.sx = 40;
  d.sy = 34;
  d.ground = [](int x, int y, BfCell& c) {
    c.tile = static_cast<int16_t>(patches(x, y, 0.22, 0, 1, 2));
    if (nearSegment(x, y, 7, 27, 31, 8, 1.1)) c.tile = 3;  // the road between the bases
    if (x >= 27 && y <= 12 && !nearSegment(x, y, 7, 27, 31, 8, 1.1)) c.tile = static_cast<int16_t>(4 + ((x + y) & 1));
  };
  // The ridge runs from the north-west to the south-east with three gaps: by the road, and near each end.
  d.obstacles = {{"rock", 10, 6, 0, 0},   {"rock", 11, 7, 0, 0},   {"boulder", 13, 9, 0, 0}, {"rock", 14, 10, 0, 0},
                 {"rock", 15, 11, 0, 0},  {"boulder", 16, 12, 0, 0}, {"rock", 21, 17, 0, 0}, {"rock", 22, 18, 0, 0},
                 {"boulder", 23, 19, 0, 0}, {"rock", 24, 20, 0, 0}, {"rock", 27, 23, 0, 0},  {"boulder", 28, 24, 0, 0},
                 {"house", 3, 30, 0, 0},  {"house", 33, 2, 0, 0},  {"wall", 25, 13, 1, 0},  {"platform", 10, 19, 0, 0},
                 {"boulder", 36, 27, 0, 0}, {"rock", 18, 4, 0, 0}, {"gateani", 28, 14, 0, 0}};
  // A gate south of the rise, worked from a plate in front of it.
  d.triggers = {{30, 16, 28, 14, 0, "gateani"}};
  d.bases = {{7, 27}, {31, 8}};
  d.robots = {{9, 26, 0, 8, 0, -1}, {9, 28, 0, 1, 3, -1}, {10, 27, 0, 0, 1, -1}};
  d.lamps = {{6200, 1700, -900, 1.0f, 0.8f, 0.6f, 1.0f, 2200, 1}};
  d.ini.lightX = -6000;
  d.ini.lightY = -26000;
  d.ini.lightZ = -21000;
  d.ini.shadowLevel = 22;
  d.ini.battlefieldAmbient = 102;
  d.ini.obstacleAmbient = 78;
  return d;
}

// Level 10: the opponent's base in the middle, its posts in a half ring south and north-east of it, a
// ring road round the field that its patrol drives; our base in the north, past the ring. Houses and
// rocks inside the ring give cover on the way in.
LevelDesc levelA10() {
  LevelDesc d;
  d.name = "lev_10";
  d.sx = d.sy = 40;
  d.ground = [](int x, int y, BfCell& c) {
    c.tile = static_cast<int16_t>(patches(x, y, 0.18, 1, 0, 3));
    const bool ring = ((x == 6 || x == 37) && y >= 12 && y <= 36) || ((y == 12 || y == 36) && x >= 6 && x <= 37);
    if (ring) c.tile = 2;
    if (std::abs(x - 21) <= 2 && std::abs(y - 24) <= 2) c.tile = 4;
  };
  d.obstacles = {{"house", 11, 16, 0, 0}, {"house", 28, 30, 2, 0},  {"rock", 14, 20, 0, 0},  {"rock", 30, 18, 0, 0},
                 {"boulder", 12, 29, 0, 0}, {"boulder", 31, 25, 0, 0}, {"wall", 17, 31, 0, 0}, {"wall", 25, 16, 0, 0},
                 {"platform", 8, 4, 0, 0}, {"rock", 28, 6, 0, 0},   {"boulder", 3, 25, 0, 0}, {"rock", 34, 8, 0, 0},
                 {"gateani", 20, 31, 0, 0}};
  // A gate beside the southern wall, worked from a plate south of it.
  d.triggers = {{22, 33, 20, 31, 0, "gateani"}};
  d.bases = {{20, 4}, {21, 24}};
  d.robots = {{18, 6, 0, 8, 0, -1}, {22, 6, 0, 1, 3, -1}, {20, 7, 0, 6, 1, -1}};
  d.lamps = {{4200, 4800, -900, 0.9f, 0.9f, 1.0f, 1.0f, 2000, 1}};
  d.ini.lightX = 5000;
  d.ini.lightY = -24000;
  d.ini.lightZ = -22000;
  d.ini.shadowLevel = 24;
  d.ini.battlefieldAmbient = 100;
  d.ini.obstacleAmbient = 80;
  return d;
}

// Level 11: three opponents in the north (two in the west, one in the east) behind a ridge with two passes
// (x 8-10 and 28-30, on the waypoints of their routes) and a gate between them; our base in the south, the firing positions on the
// open ground in front of it. The opponents' cubes break off no walk before they have opened, so they fire only from where they
// stand open with the base's centre in range and seen between the arms of its footprint: at row 38 that is two of the six
// firing positions, (23,33) and (22,35). A cube sent on from the others rolls up to the base, where it cannot open.
LevelDesc levelA11() {
  LevelDesc d;
  d.name = "lev_11";
  d.sx = 34;
  d.sy = 42;
  d.ground = [](int x, int y, BfCell& c) {
    c.tile = static_cast<int16_t>(y < 14 ? patches(x, y, 0.25, 2, 3, 5) : patches(x, y, 0.2, 0, 1, 2));
    if ((x >= 8 && x <= 10 && y >= 10 && y <= 18) || (x >= 28 && x <= 30 && y >= 10 && y <= 18)) c.tile = 3;
  };
  d.obstacles = {{"wall", 1, 14, 0, 0},  {"wall", 4, 14, 0, 0},  {"rock", 7, 14, 0, 0},  {"rock", 11, 14, 0, 0},
                 {"wall", 12, 14, 0, 0}, {"wall", 15, 14, 0, 0}, {"gateani", 18, 14, 0, 0}, {"wall", 21, 14, 0, 0},
                 {"wall", 24, 14, 0, 0}, {"rock", 27, 14, 0, 0}, {"rock", 31, 14, 0, 0}, {"rock", 32, 14, 0, 0},
                 {"house", 14, 22, 0, 0}, {"boulder", 25, 24, 0, 0}, {"boulder", 6, 27, 0, 0}, {"rock", 28, 36, 0, 0},
                 {"rock", 11, 38, 0, 0}};
  // A gate in the ridge (opening at 20,14): a third way through, which only our side's plate opens.
  d.triggers = {{20, 16, 18, 14, 0, "gateani"}};
  d.bases = {{20, 38}, {4, 4}, {4, 10}, {29, 5}};
  d.robots = {{18, 40, 0, 8, 0, -1}, {22, 40, 0, 1, 3, -1}, {20, 40, 0, 9, 1, -1}};
  d.lamps = {{4000, 7600, -800, 1.0f, 0.85f, 0.7f, 1.0f, 1800, 1}};
  d.ini.lightX = 7000;
  d.ini.lightY = -20000;
  d.ini.lightZ = -20000;
  d.ini.shadowLevel = 20;
  d.ini.battlefieldAmbient = 104;
  d.ini.obstacleAmbient = 80;
  return d;
}

// Level 12: a long valley; the opponent's robots start spread over its north half among houses and rocks
// and run from ours. Its base at the north end does not build, but must fall too.
LevelDesc levelA12() {
  LevelDesc d;
  d.name = "lev_12";
  d.sx = 24;
  d.sy = 32;
  d.ground = [](int x, int y, BfCell& c) {
    const int edge = x < 12 ? x : 23 - x;
    c.tile = static_cast<int16_t>(edge < 3 ? 4 + ((x * y) & 1) : patches(x, y, 0.3, 1, 0, 2));
  };
  d.obstacles = {{"house", 4, 6, 0, 0},   {"house", 16, 11, 1, 0}, {"rock", 9, 9, 0, 0},   {"rock", 14, 5, 0, 0},
                 {"boulder", 6, 14, 0, 0}, {"boulder", 18, 17, 0, 0}, {"gateani", 8, 18, 0, 0}, {"platform", 14, 21, 0, 0},
                 {"rock", 4, 22, 0, 0},   {"tunnel", 19, 3, 0, 0}};
  d.triggers = {{10, 20, 8, 18, 0, "gateani"}};
  d.bases = {{12, 28}, {12, 2}};
  d.robots = {{10, 26, 0, 8, 0, -1}, {14, 26, 0, 1, 3, -1}, {12, 25, 0, 2, 8, -1},
              {5, 4, 1, 0, 4, -1},   {18, 6, 1, 0, 4, -1},  {10, 12, 1, 9, 4, -1},
              {15, 15, 1, 1, 12, -1}, {6, 17, 1, 0, 12, -1}, {20, 14, 1, 4, 4, -1}};
  d.lamps = {{2400, 1200, -900, 1.0f, 0.7f, 0.5f, 1.2f, 1800, 1}};
  d.ini.lightX = 2000;
  d.ini.lightY = -30000;
  d.ini.lightZ = -16000;
  d.ini.shadowLevel = 26;
  d.ini.battlefieldAmbient = 98;
  d.ini.obstacleAmbient = 76;
  return d;
}

// Level 14, in snow: our base in the north with the pick-ups in front of it; the opponent's home rows in
// the south (patrol lanes 45-48, sentries beside its base) with a siege camp in each southern corner. A
// wall line with gaps and a gate, and a scatter of rocks, lies between.
LevelDesc levelA14() {
  LevelDesc d;
  d.name = "lev_14";
  d.sx = 48;
  d.sy = 50;
  d.ground = [](int x, int y, BfCell& c) {
    c.tile = static_cast<int16_t>(patches(x, y, 0.2, 8, 3, 1));
    if (y >= 41) c.tile = static_cast<int16_t>((x + y) % 5 == 0 ? 2 : 3);
  };
  d.obstacles = {{"wall", 2, 26, 0, 0},  {"wall", 5, 26, 0, 0},  {"rock", 8, 26, 0, 0},  {"wall", 12, 26, 0, 0},
                 {"wall", 15, 26, 0, 0}, {"wall", 18, 26, 0, 0}, {"rock", 21, 26, 0, 0}, {"wall", 26, 26, 0, 0},
                 {"gateani", 29, 26, 0, 0}, {"wall", 32, 26, 0, 0}, {"rock", 35, 26, 0, 0}, {"wall", 39, 26, 0, 0},
                 {"wall", 42, 26, 0, 0}, {"rock", 45, 26, 0, 0}, {"house", 6, 6, 0, 0},  {"house", 38, 6, 0, 0},
                 {"boulder", 12, 34, 0, 0}, {"boulder", 34, 34, 0, 0}, {"rock", 24, 31, 0, 0}, {"platform", 17, 37, 0, 0},
                 {"platform", 30, 37, 0, 0}};
  // A gate in the wall line (opening at 31,26), worked from our side only.
  d.triggers = {{31, 24, 29, 26, 0, "gateani"}};
  d.bases = {{24, 5}, {24, 42}};
  d.robots = {{21, 7, 0, 8, 0, -1}, {27, 7, 0, 1, 3, -1}, {24, 8, 0, 2, 1, -1}, {23, 9, 0, 9, 11, -1}};
  d.lamps = {{4800, 1200, -1000, 0.8f, 0.9f, 1.0f, 1.0f, 2400, 1}};
  d.ini.lightX = -3000;
  d.ini.lightY = -22000;
  d.ini.lightZ = -24000;
  d.ini.shadowLevel = 18;
  d.ini.battlefieldAmbient = 110;
  d.ini.obstacleAmbient = 86;
  d.ini.fogScale = 0.0025f;
  d.ini.fogColor = 0xb0b8c8;
  return d;
}

// Level 15, the last: the opponent's base in the north-west with its guard posts, a walled yard in the
// north-east reached along the north edge, with a gate (opening at 42,18) in its south wall and a plate
// on each side of it; the pick-ups it guards lie in the yard's corner. Our base in the south-east, the
// contested cell west of it.
LevelDesc levelA15() {
  LevelDesc d;
  d.name = "lev_15";
  d.sx = 50;
  d.sy = 40;
  d.ground = [](int x, int y, BfCell& c) {
    c.tile = static_cast<int16_t>(patches(x, y, 0.17, 2, 0, 1));
    if (x >= 36 && y <= 17) c.tile = static_cast<int16_t>(4 + ((x + 2 * y) % 3 == 0));
    if (std::abs(x - 28) <= 1 && std::abs(y - 34) <= 1) c.tile = 3;
  };
  d.obstacles = {{"wall", 36, 18, 0, 0}, {"rock", 39, 18, 0, 0}, {"gateani", 40, 18, 0, 0}, {"wall", 43, 18, 0, 0},
                 {"wall", 46, 18, 0, 0}, {"rock", 35, 7, 0, 0},  {"rock", 35, 8, 0, 0},    {"rock", 35, 9, 0, 0},
                 {"rock", 35, 10, 0, 0}, {"rock", 35, 11, 0, 0}, {"rock", 35, 12, 0, 0},   {"rock", 35, 13, 0, 0},
                 {"rock", 35, 14, 0, 0}, {"rock", 35, 15, 0, 0}, {"rock", 35, 16, 0, 0},   {"rock", 35, 17, 0, 0},
                 {"rock", 35, 18, 0, 0}, {"house", 15, 12, 0, 0}, {"house", 22, 24, 1, 0}, {"boulder", 12, 28, 0, 0},
                 {"platform", 31, 27, 0, 0}, {"rock", 20, 5, 0, 0}, {"boulder", 26, 16, 0, 0}};
  d.triggers = {{42, 21, 40, 18, 0, "gateani"}, {38, 16, 40, 18, 0, "gateani"}};
  d.bases = {{42, 32}, {9, 9}};
  d.robots = {{40, 30, 0, 8, 0, -1}, {44, 30, 0, 1, 3, -1}, {42, 29, 0, 2, 1, -1}, {39, 33, 0, 9, 11, -1}};
  d.lamps = {{8400, 2400, -900, 1.0f, 0.6f, 0.4f, 1.2f, 2000, 1}, {8400, 6400, -700, 0.6f, 0.7f, 1.0f, 0.9f, 1500, 0}};
  d.ini.lightX = 9000;
  d.ini.lightY = -18000;
  d.ini.lightZ = -19000;
  d.ini.shadowLevel = 28;
  d.ini.battlefieldAmbient = 94;
  d.ini.obstacleAmbient = 76;
  return d;
}
