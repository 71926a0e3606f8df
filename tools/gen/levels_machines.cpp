// The campaign levels whose scripts drive machines: fans, rams on rails, gates and force fields.
#include <string>
#include <vector>

#include "tools/gen/campaign_level.h"

using namespace kv_formats;

namespace {
// The sun's direction and the ambient light of a level's .ini.
void light(LevelDesc& d, float x, float y, float z, int shadow, int ambient, int obstacleAmbient) {
  d.ini.lightX = x;
  d.ini.lightY = y;
  d.ini.lightZ = z;
  d.ini.shadowLevel = shadow;
  d.ini.battlefieldAmbient = ambient;
  d.ini.obstacleAmbient = obstacleAmbient;
}
}  // namespace

// Side A, level 5: a grass plain cut east to west by a line of walls with four gaps, one per fan lane.
// The fans stand south of the walls at the script's cells; each blows north along a sand lane through
// its gap (twenty rows) and south along a shorter one. The floor lever that runs them lies in the south
// lane of the third fan, so the robot that holds it is slowly blown off it. The human player starts in
// the south-east, the opponent's base lies in the north behind six boosted robots the script places.
LevelDesc levelA5() {
  LevelDesc d;
  d.name = "lev_a5";
  d.sx = 44;
  d.sy = 42;
  static const int kFans[4][2] = {{5, 29}, {13, 29}, {22, 27}, {36, 27}};
  d.ground = [](int x, int y, BfCell& c) {
    c.tile = static_cast<int16_t>((x * 3 + y * 5) % 11 == 0 ? 1 : 0);
    for (const auto& f : kFans) {
      if (x < f[0] || x > f[0] + 1) continue;
      if (y >= f[1] - 20 && y <= f[1] + 11) c.tile = static_cast<int16_t>(y >= f[1] && y <= f[1] + 2 ? 2 : 3);
    }
  };
  for (const auto& f : kFans) d.obstacles.push_back({"19ani", f[0], f[1], 0, 0});
  for (int x : {1, 8, 16, 25, 28, 31, 39}) d.obstacles.push_back({"wall", x, 20, 0, 0});
  for (const auto& r : {std::pair{42, 20}, {10, 6}, {30, 5}, {17, 34}, {40, 33}, {3, 36}, {27, 14}})
    d.obstacles.push_back({"rock", r.first, r.second, 0, 0});
  d.bases = {{29, 37}, {21, 4}};
  d.boosters = {{33, 24, 'S'}, {9, 25, 'D'}};
  d.robots = {{26, 35, 0, 0, 0, -1}, {27, 33, 0, 1, 0, -1}, {32, 34, 0, 0, 3, -1}};
  d.lamps = {{4400, 6800, -700, 1.0f, 0.9f, 0.7f, 1.0f, 1800, 1}};
  light(d, 5000, -26000, -21000, 20, 100, 78);
  return d;
}

// Side B, level 5: a wind-swept valley. Player 0 holds the north-west with its base behind a gate of
// three guards; player 2's base in the south-east sends patrols (which pass to player 0) along the
// valley. Three wind zones (sand) blow across the crossing in the middle: north along rows 23-24, east
// over columns 13-14, west over columns 8-9. The human player (1) starts in the south-west.
LevelDesc levelB5() {
  LevelDesc d;
  d.name = "lev_b5";
  d.sx = d.sy = 38;
  d.ground = [](int x, int y, BfCell& c) {
    const bool wind = (x >= 14 && x <= 19 && y >= 23 && y <= 24) || (x >= 13 && x <= 14 && y >= 18 && y <= 23) ||
                      (x >= 8 && x <= 9 && y >= 18 && y <= 23);
    c.tile = static_cast<int16_t>(wind ? 3 : (x * 7 + y * 3) % 13 == 0 ? 4 : (x + y) % 5 == 0 ? 1 : 2);
  };
  d.obstacles = {{"wall", 24, 10, 0, 0}, {"wall", 27, 10, 0, 0}, {"wall", 14, 28, 0, 0}, {"rock", 28, 27, 0, 0},
                 {"rock", 10, 11, 0, 0}, {"rock", 16, 8, 0, 0}, {"rock", 30, 8, 0, 0}, {"rock", 3, 20, 0, 0},
                 {"boulder", 26, 31, 0, 0}, {"house", 30, 13, 0, 0}, {"gateani", 26, 16, 1, 0}};
  // A gate across the eastern pass (its cell 26,18), opened from a plate on either side.
  d.triggers = {{24, 18, 26, 16, 0, "gateani"}, {28, 18, 26, 16, 0, "gateani"}};
  d.bases = {{9, 2}, {6, 31}, {30, 30}};
  d.boosters = {{17, 12, 'S'}, {4, 12, 'D'}};
  d.robots = {{4, 28, 1, 0, 0, -1}, {8, 28, 1, 1, 1, -1}, {9, 33, 1, 0, 3, -1},
              {20, 5, 0, 1, 1, -1}, {23, 6, 0, 1, 1, -1}, {2, 4, 0, 5, 1, 3}};
  d.lamps = {{3800, 4200, -800, 0.9f, 0.9f, 1.0f, 1.0f, 2000, 1}};
  light(d, -6000, -22000, -20000, 22, 102, 80);
  return d;
}

// Side B, level 9: a railway cuts the map east to west along row 10, from the west edge to column 23.
// A ram runs on it (slowly) and turns back whenever a robot steps onto the switch beside the rails or
// off it. The opponent's base and most of its posts lie north of the rails, the human player's base in
// the south-east, where the opponent gathers before it shells it.
LevelDesc levelB9() {
  LevelDesc d;
  d.name = "lev_b9";
  d.sx = 32;
  d.sy = 27;
  d.ground = [](int x, int y, BfCell& c) {
    c.tile = static_cast<int16_t>(y >= 9 && y <= 11 && x <= 23 ? 2 : (x * 5 + y * 3) % 9 == 0 ? 5 : (x + 2 * y) % 7 == 0 ? 1 : 0);
  };
  for (int x = 0; x <= 20; x += 4) d.obstacles.push_back({"tr_tor", x, 9, 0, 0});
  d.obstacles.insert(d.obstacles.end(), {{"rock", 26, 10, 0, 0}, {"rock", 27, 10, 0, 0}, {"wall", 4, 13, 0, 0},
                                         {"wall", 18, 14, 0, 0}, {"house", 24, 3, 0, 0}, {"boulder", 9, 21, 0, 0},
                                         {"rock", 3, 6, 0, 0}, {"rock", 19, 24, 0, 0}});
  d.bases = {{10, 5}, {26, 22}};
  d.boosters = {{6, 18, 'S'}};
  d.robots = {{24, 20, 1, 0, 0, -1}, {28, 19, 1, 1, 1, -1}, {22, 22, 1, 0, 3, -1},
              {16, 3, 0, 1, 0, -1}, {6, 2, 0, 0, 1, -1}};
  d.lamps = {{2000, 2000, -700, 1.0f, 0.8f, 0.6f, 1.0f, 1600, 1}};
  light(d, 7000, -25000, -19000, 24, 100, 80);
  return d;
}

// Side A, level 13: four short railways frame a square plaza in the middle of the map, one on each side
// (west and east run north to south, north and south run east to west), each with a ram; the four
// floor switches stand inside the square, one before each railway. The opponent's base is in the north,
// the human player's in the south, reached by the raiders' routes round the plaza.
LevelDesc levelA13() {
  LevelDesc d;
  d.name = "lev_a13";
  d.sx = 38;
  d.sy = 48;
  d.ground = [](int x, int y, BfCell& c) {
    const bool plaza = x >= 18 && x <= 34 && y >= 11 && y <= 27;
    c.tile = static_cast<int16_t>(plaza ? ((x + y) % 2 == 0 ? 4 : 5) : (x * 3 + y * 7) % 10 == 0 ? 2 : (x + y) % 4 == 0 ? 1 : 0);
  };
  // West and east lines: columns 17 and 35, rows 16-23; north and south lines: rows 10 and 28, columns 22-29.
  for (int y : {16, 20}) {
    d.obstacles.push_back({"tr_tor", 16, y, 1, 0});
    d.obstacles.push_back({"tr_tor", 34, y, 1, 0});
  }
  for (int x : {22, 26}) {
    d.obstacles.push_back({"tr_tor", x, 9, 0, 0});
    d.obstacles.push_back({"tr_tor", x, 27, 0, 0});
  }
  d.obstacles.insert(d.obstacles.end(), {{"wall", 5, 30, 0, 0}, {"wall", 12, 34, 0, 0}, {"rock", 29, 35, 0, 0},
                                         {"rock", 8, 20, 0, 0}, {"boulder", 14, 8, 0, 0}, {"house", 31, 4, 0, 0},
                                         {"rock", 3, 12, 0, 0}, {"boulder", 33, 40, 0, 0}});
  d.bases = {{18, 43}, {26, 3}};
  d.boosters = {{26, 19, 'S'}, {4, 40, 'D'}};
  // The opponent starts with half its standing force (two patrols, two switch holders): building all
  // eight would take its 5000 down to 350, short of any raider, and the base would never be shelled.
  d.robots = {{16, 41, 0, 0, 0, -1}, {20, 41, 0, 1, 1, -1}, {18, 40, 0, 0, 3, -1},
              {24, 5, 1, 13, 8, 0}, {28, 5, 1, 10, 11, 3}, {22, 5, 1, 13, 8, 0}, {29, 7, 1, 10, 11, 3}};
  d.lamps = {{5300, 3900, -800, 1.0f, 0.9f, 0.7f, 1.1f, 2200, 1}};
  light(d, 3000, -28000, -22000, 22, 118, 90);
  return d;
}

// Side B, level 6: the opponent's fort in the north-west behind four guard posts, the human player's
// base in the south-east. Three railways with a ram each: north to south west of the fort's approach,
// east to west in the far south and in the far north-east. Four robots lie in ambush south of the fort;
// the cell that springs them lies on the northern road.
LevelDesc levelB6() {
  LevelDesc d;
  d.name = "lev_b6";
  d.sx = d.sy = 46;
  d.ground = [](int x, int y, BfCell& c) {
    const bool road = y == 10 && x >= 10 && x <= 30;
    c.tile = static_cast<int16_t>(road ? 3 : (x * 5 + y * 2) % 13 == 0 ? 4 : (x + y) % 3 == 0 ? 2 : 0);
  };
  for (int y : {7, 11}) d.obstacles.push_back({"tr_tor", 5, y, 1, 0});
  for (int x : {24, 28}) d.obstacles.push_back({"tr_tor", x, 36, 0, 0});
  for (int x : {34, 38}) d.obstacles.push_back({"tr_tor", x, 1, 0, 0});
  d.obstacles.insert(d.obstacles.end(), {{"wall", 12, 16, 0, 0}, {"wall", 24, 20, 0, 0}, {"rock", 30, 14, 0, 0},
                                         {"rock", 10, 33, 0, 0}, {"boulder", 25, 27, 0, 0}, {"house", 14, 5, 0, 0},
                                         {"rock", 41, 16, 0, 0}, {"gateani", 22, 24, 0, 0}});
  d.triggers = {{23, 26, 22, 24, 0, "gateani"}, {25, 23, 22, 24, 0, "gateani"}};
  d.bases = {{9, 3}, {41, 33}};
  // The human side's three robots stand in a row north of its base, each within rocket reach of the
  // patrol that circles (36,23)-(40,26): the script never hunts, and a robot out of every patrol's
  // reach would outlive the shelled base and keep the level going.
  d.robots = {{37, 30, 1, 0, 0, -1}, {39, 30, 1, 1, 0, -1}, {42, 30, 1, 0, 0, -1}};
  d.lamps = {{4000, 2400, -800, 1.0f, 0.85f, 0.7f, 1.0f, 2000, 1}};
  light(d, -5000, -27000, -21000, 22, 110, 84);
  return d;
}
