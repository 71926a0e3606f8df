// Side B's seventh level: the opponent's base in the south-east beside its assembly ground; the human
// base in the north-west. Four approaches lead from the assembly ground to jump-off areas on either side
// of the human base, round a rocky middle whose two tors (blocked for good by the level's set-up) split
// the open ground.
#include "tools/gen/campaign_level.h"

LevelDesc levelB7() {
  LevelDesc d;
  d.name = "lev_b7";
  d.sx = 44;
  d.sy = 43;
  d.ground = [](int x, int y, kv_formats::BfCell& c) {
    const bool assembly = x >= 30 && x <= 38 && y >= 38 && y <= 41;
    const int dx = x - 21, dy = y - 22;
    const bool middle = dx * dx + dy * dy <= 30;
    c.tile = static_cast<int16_t>(assembly ? 2 : middle ? 4 + ((x + y) & 1) : (x * y) % 6 == 0 ? 3 : (x + y) % 3 == 0 ? 1 : 0);
  };
  d.obstacles = {{"boulder", 21, 21, 0, 0}, {"boulder", 22, 23, 0, 0}, {"rock", 18, 19, 1, 0}, {"rock", 25, 25, 2, 0},
                 {"rock", 19, 26, 3, 0},    {"rock", 24, 18, 0, 0},    {"house", 8, 22, 0, 0},  {"house", 30, 10, 1, 0},
                 {"boulder", 12, 33, 0, 0}, {"boulder", 33, 16, 0, 0}, {"wall", 26, 33, 0, 0},  {"rock", 15, 7, 0, 0}};
  // A gate worked from a plate on either side of it.
  d.obstacles.push_back({"gateani", 20, 6, 0, 0});
  d.triggers = {{19, 8, 20, 6, 0, "gateani"}, {21, 4, 20, 6, 0, "gateani"}};
  d.bases = {{34, 36}, {12, 12}};
  d.boosters = {{10, 27, 'S'}, {30, 22, 'D'}};
  d.robots = {{10, 14, 1, 1, 0, -1}, {14, 10, 1, 0, 1, -1}, {14, 14, 1, 3, 3, 2}, {11, 10, 1, 4, 0, -1}};
  d.lamps = {{6800, 7400, -900, 1.0f, 0.8f, 0.5f, 1.1f, 2200, 1}, {2400, 2400, -800, 0.6f, 0.8f, 1.0f, 1.0f, 2000, 0}};
  d.ini.lightX = 4000;
  d.ini.lightY = -26000;
  d.ini.lightZ = -21000;
  d.ini.shadowLevel = 24;
  d.ini.battlefieldAmbient = 100;
  d.ini.obstacleAmbient = 78;
  return d;
}
