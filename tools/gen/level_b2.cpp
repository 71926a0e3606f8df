// Side B's second level: the opponent's base in the north, the human base in the south. Two dirt lanes
// run down either side of a boulder field to a sand firing row before the human base; a sand track
// along the west edge leads from the opponent's corner round to the south-west. A pond lies in the east
// and a gate, worked from a plate beside it, closes the human base's eastern yard.
#include "tools/gen/campaign_level.h"

LevelDesc levelB2() {
  LevelDesc d;
  d.name = "lev_b2";
  d.sx = 42;
  d.sy = 40;
  d.ground = [](int x, int y, kv_formats::BfCell& c) {
    const bool lane = (x >= 10 && x <= 11 && y >= 6 && y <= 32) || (x >= 27 && x <= 28 && y >= 6 && y <= 32);
    const bool track = x >= 1 && x <= 4;
    const bool firing = y >= 32 && y <= 33 && x >= 10 && x <= 28;
    c.tile = static_cast<int16_t>(lane ? 2 : (track || firing) ? 3 : (x * 7 + y * 3) % 5 == 0 ? 1 : 0);
    if (x >= 34 && x <= 38 && y >= 18 && y <= 23) {
      c.liquid = 6;
      c.level = 2;
      c.dispX = c.dispY = 7;
    }
  };
  d.obstacles = {{"boulder", 16, 14, 0, 0}, {"boulder", 22, 14, 0, 0}, {"rock", 18, 19, 1, 0}, {"rock", 21, 21, 2, 0},
                 {"boulder", 17, 24, 0, 0}, {"rock", 23, 26, 0, 0}, {"boulder", 19, 28, 0, 0}, {"rock", 6, 12, 3, 0},
                 {"rock", 7, 20, 0, 0}, {"boulder", 6, 28, 0, 0}, {"house", 33, 8, 0, 0}, {"house", 14, 8, 1, 0},
                 {"gateani", 33, 35, 0, 0}, {"rock", 36, 35, 0, 0}};
  d.triggers = {{31, 33, 33, 35, 0, "gateani"}, {34, 37, 33, 35, 0, "gateani"}};
  d.bases = {{20, 3}, {19, 37}};
  d.boosters = {{8, 16, 'S'}, {30, 16, 'D'}, {24, 36, 'W'}};
  // Two lane robots out already; the human player starts with three light robots before its base.
  d.robots = {{18, 6, 0, 2, 0, -1}, {22, 6, 0, 2, 0, 1}, {17, 35, 1, 1, 0, -1}, {21, 35, 1, 0, 0, -1},
              {19, 34, 1, 1, 0, 2}};
  d.lamps = {{4000, 7400, -900, 1.0f, 0.85f, 0.6f, 1.1f, 2400, 1}, {4000, 800, -700, 0.6f, 0.7f, 1.0f, 0.9f, 1800, 0}};
  d.ini.lightX = 3000;
  d.ini.lightY = -30000;
  d.ini.lightZ = -25000;
  d.ini.shadowLevel = 26;
  d.ini.battlefieldAmbient = 100;
  d.ini.obstacleAmbient = 78;
  return d;
}
