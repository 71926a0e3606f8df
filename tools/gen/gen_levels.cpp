// The campaign and multiplayer level sets: the lists, the test level's remaining files and our own levels.
#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "tools/formats/level_files.h"
#include "tools/formats/level_set.h"
#include "tools/gen/campaign_level.h"
#include "tools/gen/gen.h"

using namespace kv_formats;

namespace {
const std::vector<std::string> kDct = {"GRASS1", "GRASS2", "DIRT1", "SAND1", "ROCK1", "ROCK2", "WATER1", "ACID", "ICE", "BED"};
const int16_t LAKE_BED_TILE = 9;  // "BED" in kDct
// Player colours of the base records (red, blue, yellow, green): the fills of tessel.ini's [Players].
const float kColours[4][3] = {{230, 40, 30}, {50, 110, 240}, {230, 200, 20}, {40, 210, 40}};


void writeGround(GenContext& ctx, const std::string& base, const LevelDesc& d) {
  std::vector<BfCell> cells(static_cast<size_t>(d.sx * d.sy));
  std::vector<std::pair<int, int>> flips;
  for (int y = 0; y < d.sy; ++y)
    for (int x = 0; x < d.sx; ++x) {
      BfCell& c = cells[static_cast<size_t>(y * d.sx + x)];
      c.rotation = static_cast<uint8_t>((x * 3 + y) & 3);
      d.ground(x, y, c);
      if ((x * 5 + y * 3) % 7 == 0) flips.push_back({x, y});
    }
  layLakeBeds(d.sx, d.sy, cells, LAKE_BED_TILE);
  ctx.writeLoose(base + ".dct", writeDct(kDct));
  ctx.writeLoose(base + ".bf", writeBf(d.sx, d.sy, cells));
  ctx.writeLoose(base + ".flp", writeFlp(flips));
  ctx.writeLoose(base + ".map", writeMap(d.obstacles));
  ctx.writeLoose(base + ".lts", writeLts(d.lamps));
}

// The files of a set that are not ground, obstacles or lights.
void writeLevelExtras(GenContext& ctx, const std::string& base, const LevelDesc& d) {
  ctx.writeLoose(base + ".ini", writeLevelIni(d.ini));
  // The game saves trigger links cell by cell, row by row: that order makes the file save back unchanged.
  std::vector<TriggerLine> triggers = d.triggers;
  std::stable_sort(triggers.begin(), triggers.end(),
                   [](const TriggerLine& a, const TriggerLine& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  ctx.writeLoose(base + ".trg", writeTrg(triggers));
  std::vector<BaseDesc> bases;
  for (size_t p = 0; p < d.bases.size(); ++p)
    bases.push_back({static_cast<int>(p), d.bases[p].first, d.bases[p].second, 0.0f,
                     {kColours[p][0], kColours[p][1], kColours[p][2]}});
  ctx.writeLoose(base + ".lgd", writeLgd(bases));
  ctx.writeLoose(base + ".bst", writeBst(d.boosters));
  ctx.writeLoose(base + ".ir", writeIr(d.robots));
}

void writeLevel(GenContext& ctx, const LevelDesc& d) {
  const std::string base = "maps\\" + d.name + "\\" + d.name;
  writeGround(ctx, base, d);
  writeLevelExtras(ctx, base, d);
}

// Side A's first level, the test level: its ground, obstacles and lights come from their own steps; these
// are the rest of its set. Its script needs no particular cell: four bases, two guards beside each (the
// opponents never build, so their robots all come from here), the human player's at base 0.
LevelDesc levelA1() {
  LevelDesc d;
  d.name = "lev_01";
  d.ini.lightX = 8000;
  d.ini.lightY = -32000;
  d.ini.lightZ = -20000;
  d.ini.shadowLevel = 24;
  d.ini.battlefieldAmbient = 104;
  d.ini.obstacleAmbient = 76;
  // The pressure plate in front of the wall works it; the one by the rock is a latch for both.
  d.triggers = {{3, 4, 2, 2, 0, "wall"}, {11, 5, 10, 2, 1, "rock"}, {11, 5, 21, 3, 1, "rock"}, {7, 6, 9, 4, 0, "gateani"}};
  d.bases = {{1, 18}, {22, 18}, {1, 9}, {22, 7}};
  d.boosters = {{12, 14, 'S'}, {6, 3, 'd'}, {18, 12, 'W'}};
  // Two guards beside each base.
  d.robots = {{3, 16, 0, 0, 0, -1}, {4, 17, 0, 8, 3, -1}, {20, 16, 1, 1, 1, -1}, {19, 17, 1, 0, 4, 0},
              {3, 8, 2, 9, 11, -1}, {3, 10, 2, 0, 8, -1}, {20, 6, 3, 2, 5, -1}, {20, 8, 3, 0, 0, 5}};
  return d;
}

// Side A's second level: a sand crossroads walled off in the north, with a wall plate on each side and a
// gate where the road meets the wall line, worked from a plate on either side of it. A taran rail line
// of three straight pieces runs along the east-west road.
LevelDesc levelA2() {
  LevelDesc d;
  d.name = "lev_a2";
  d.sx = d.sy = 16;
  d.ground = [](int x, int y, BfCell& c) { c.tile = static_cast<int16_t>((x == 7 || x == 8 || y == 8) ? 3 : (x + y) % 3 == 0 ? 1 : 0); };
  d.obstacles = {{"wall", 1, 5, 0, 0}, {"wall", 11, 5, 0, 0}, {"rock", 5, 5, 0, 0}, {"rock", 10, 5, 0, 0},
                 {"house", 2, 11, 0, 0}, {"platform", 12, 11, 0, 0}, {"gateani", 6, 5, 0, 0}, {"rock", 9, 5, 0, 0},
                 {"tr_tor", 1, 7, 0, 0}, {"tr_tor", 5, 7, 0, 0}, {"tr_tor", 9, 7, 0, 0}};
  d.triggers = {{4, 7, 1, 5, 0, "wall"}, {12, 7, 11, 5, 0, "wall"}, {6, 7, 6, 5, 0, "gateani"}, {9, 3, 6, 5, 0, "gateani"}};
  d.bases = {{7, 14}, {7, 1}, {1, 1}, {14, 14}};
  d.boosters = {{8, 8, 's'}, {3, 9, 'w'}};
  d.robots = {{6, 12, 0, 0, 0, -1}, {9, 12, 0, 8, 3, -1}, {6, 3, 1, 1, 1, -1}, {9, 3, 1, 0, 4, -1},
              {3, 3, 2, 9, 8, -1}, {12, 12, 3, 2, 5, -1}};
  d.lamps = {{1700, 1700, -600, 1.0f, 0.9f, 0.6f, 1.0f, 1500, 1}, {3200, 2600, -500, 0.6f, 0.8f, 1.0f, 0.8f, 1200, 0}};
  d.ini.lightX = -4000;
  d.ini.lightY = -24000;
  d.ini.lightZ = -18000;
  d.ini.shadowLevel = 18;
  d.ini.battlefieldAmbient = 108;
  d.ini.obstacleAmbient = 82;
  return d;
}

// Side B's first level (its script puts a weapon boost on cell 9,2 and sends the guards back to where they
// start; the human player is player 1): dirt cut by a river of water running north to south, with one dry crossing
// whose east bank is barred by a gate (a rock beside it), worked from a plate on each bank.
LevelDesc levelB1() {
  LevelDesc d;
  d.name = "lev_b1";
  d.sx = 20;
  d.sy = 14;
  d.ground = [](int x, int y, BfCell& c) {
    c.tile = static_cast<int16_t>((x + 2 * y) % 4 == 0 ? 0 : 2);
    if (x >= 9 && x <= 10 && y != 6) {
      c.liquid = 6;
      c.level = 2;
      c.dispX = c.dispY = 7;
    }
  };
  d.obstacles = {{"tunnel", 14, 2, 0, 0}, {"rock", 4, 3, 1, 0}, {"rock", 15, 10, 2, 0}, {"wall", 2, 9, 0, 0},
                 {"boulder", 6, 11, 0, 0}, {"gateani", 11, 4, 1, 0}, {"rock", 11, 7, 0, 0}};
  d.triggers = {{5, 9, 2, 9, 1, "wall"}, {7, 5, 11, 4, 0, "gateani"}, {12, 8, 11, 4, 0, "gateani"}};
  d.bases = {{2, 2}, {17, 11}, {2, 12}, {17, 1}};
  d.boosters = {{6, 6, 'D'}, {13, 7, 'S'}};
  d.robots = {{4, 4, 0, 0, 0, -1}, {5, 3, 0, 1, 3, -1}, {15, 10, 1, 8, 1, -1}, {14, 12, 1, 0, 8, -1},
              {4, 11, 2, 2, 4, -1}, {15, 2, 3, 9, 11, -1}};
  d.lamps = {{2000, 1300, -700, 0.8f, 0.8f, 1.0f, 1.0f, 1800, 1}};
  d.ini.lightX = 6000;
  d.ini.lightY = 2000;
  d.ini.lightZ = -22000;
  d.ini.shadowLevel = 22;
  d.ini.battlefieldAmbient = 96;
  d.ini.obstacleAmbient = 80;
  d.ini.fogScale = 0.003f;
  d.ini.fogColor = 0x405060;
  return d;
}

// The multiplayer arena: four corners, a walled centre with a plate that works both walls, and a gate
// on each open side of the centre (turned half a turn from each other), each worked from a plate outside.
LevelDesc levelDm1() {
  LevelDesc d;
  d.name = "dm1";
  d.sx = d.sy = 20;
  d.ground = [](int x, int y, BfCell& c) {
    const int dx = x < 10 ? x : 19 - x, dy = y < 10 ? y : 19 - y;
    c.tile = static_cast<int16_t>(dx + dy < 6 ? 2 : (dx == dy ? 3 : 0));
  };
  d.obstacles = {{"wall", 8, 7, 0, 0}, {"wall", 9, 12, 0, 0}, {"rock", 5, 10, 0, 0}, {"rock", 14, 9, 0, 0},
                 {"boulder", 10, 3, 0, 0}, {"boulder", 9, 16, 0, 0}, {"gateani", 7, 8, 1, 0}, {"gateani", 12, 11, 3, 0}};
  d.triggers = {{10, 10, 8, 7, 1, "wall"}, {10, 10, 9, 12, 1, "wall"}, {6, 11, 7, 8, 0, "gateani"},
                {13, 8, 12, 11, 0, "gateani"}};
  d.bases = {{2, 2}, {17, 17}, {17, 2}, {2, 17}};
  d.boosters = {{10, 9, 'S'}, {4, 15, 'D'}, {15, 4, 'D'}, {9, 10, 'W'}};
  d.lamps = {{2000, 2000, -800, 1.0f, 1.0f, 0.9f, 1.0f, 2400, 1}};
  d.ini.shadowLevel = 20;
  return d;
}

// A two-player duel across a river: the bases face each other at the ends, three fords cross the water,
// rocks give cover on both banks, a weapon booster sits in the middle ford, and a gate on the north bank
// is worked from a plate beside it.
LevelDesc levelDm2() {
  LevelDesc d;
  d.name = "dm2";
  d.sx = 16;
  d.sy = 24;
  d.ground = [](int x, int y, BfCell& c) {
    c.tile = static_cast<int16_t>(y == 11 || y == 12 ? 3 : ((x + y) % 5 == 0 ? 1 : 0));
    const bool ford = x == 3 || x == 12 || (x >= 7 && x <= 8);
    if ((y == 11 || y == 12) && !ford) {
      c.liquid = 6;
      c.level = 2;
      c.dispX = c.dispY = 7;
    }
  };
  d.obstacles = {{"rock", 5, 8, 0, 0},  {"rock", 10, 8, 0, 0},  {"rock", 5, 15, 0, 0},
                 {"rock", 10, 15, 0, 0}, {"boulder", 2, 6, 0, 0}, {"boulder", 13, 17, 0, 0},
                 {"gateani", 12, 5, 1, 0}};
  d.triggers = {{11, 8, 12, 5, 0, "gateani"}};
  d.bases = {{8, 2}, {7, 21}, {2, 2}, {13, 21}};
  d.boosters = {{7, 11, 'W'}, {3, 5, 'S'}, {12, 18, 'S'}};
  d.lamps = {{1600, 2400, -900, 0.9f, 0.95f, 1.0f, 1.1f, 2600, 1}};
  d.ini.shadowLevel = 22;
  return d;
}

// The menu's backdrop: a small square of grass with a house, a rock and a gate with its plate.
LevelDesc levelMenu() {
  LevelDesc d;
  d.name = "menumap";
  d.sx = d.sy = 12;
  d.ground = [](int x, int y, BfCell& c) { c.tile = static_cast<int16_t>((x ^ y) & 1); };
  d.obstacles = {{"house", 4, 4, 0, 0}, {"rock", 8, 8, 0, 0}, {"gateani", 7, 2, 0, 0}};
  d.triggers = {{6, 7, 8, 8, 0, "rock"}, {8, 4, 7, 2, 0, "gateani"}};
  d.bases = {{1, 1}, {10, 10}};
  d.lamps = {{1200, 1200, -600, 1.0f, 0.9f, 0.8f, 1.0f, 1400, 1}};
  return d;
}

// The credits scene's ground: a dark square of sand and dirt where the robots walk their corners; no
// obstacle stands in the way of the letters, and the bases lie outside the camera's view.
LevelDesc levelCredits() {
  LevelDesc d;
  d.name = "credits";
  d.sx = d.sy = 12;
  d.ground = [](int x, int y, BfCell& c) { c.tile = static_cast<int16_t>((x + y) % 3 == 0 ? 2 : 3); };
  d.bases = {{10, 11}, {11, 10}};
  d.lamps = {{1000, 1000, -900, 0.7f, 0.7f, 0.8f, 1.0f, 1600, 1}};
  return d;
}

// One rock on each of the cells.
void addRocks(LevelDesc& d, std::initializer_list<std::pair<int, int>> cells, const char* kind = "rock") {
  for (const auto& [x, y] : cells) d.obstacles.push_back({kind, x, y, 0, 0});
}

// A pool of water over the rectangle (lowered ground under it).
void pool(int x, int y, int x1, int y1, int x2, int y2, BfCell& c) {
  if (x < x1 || x > x2 || y < y1 || y > y2) return;
  c.liquid = 6;
  c.level = 2;
  c.dispX = c.dispY = 7;
}

// Side A's second level, the long roads: the opponent's base in the north, the human player's in the
// south. Dirt roads run round the map's edges and down both sides; two guards hold the crossroads in the
// middle, between a wooded west and a walled east.
LevelDesc levelA2Roads() {
  LevelDesc d;
  d.name = "lev_02";
  d.sx = 44;
  d.sy = 43;
  d.ground = [](int x, int y, BfCell& c) {
    const bool road = x == 2 || x == 5 || x == 36 || x == 42 || y == 2 || y == 5 || y == 32 || y == 39 ||
                      (x >= 19 && x <= 24 && y >= 20 && y <= 24);
    c.tile = static_cast<int16_t>(road ? 2 : (x * 7 + y * 3) % 11 == 0 ? 1 : 0);
    pool(x, y, 26, 12, 31, 16, c);
    pool(x, y, 9, 28, 13, 30, c);
  };
  addRocks(d, {{10, 12}, {12, 13}, {11, 15}, {14, 11}, {15, 16}, {9, 18}, {13, 19}, {16, 14}, {28, 35}, {33, 35}});
  addRocks(d, {{12, 22}, {29, 22}, {31, 28}}, "boulder");
  d.obstacles.push_back({"wall", 26, 19, 0, 0});
  d.obstacles.push_back({"wall", 26, 25, 0, 0});
  d.obstacles.push_back({"house", 30, 6, 0, 0});
  d.obstacles.push_back({"house", 9, 34, 0, 0});
  // The yard north of the crossroads: a wall line with a gate, worked from a plate on either side.
  for (const int x : {18, 21, 27}) d.obstacles.push_back({"wall", x, 10, 0, 0});
  d.obstacles.push_back({"gateani", 24, 10, 0, 0});
  d.triggers = {{23, 12, 24, 10, 0, "gateani"}, {25, 8, 24, 10, 0, "gateani"}};
  d.bases = {{21, 38}, {22, 4}};
  d.boosters = {{21, 20, 'S'}, {40, 20, 'd'}, {4, 20, 'd'}};
  // The human side starts with what its shop sells (heads 0 to 2 on bipeds): a laser on tracks held the
  // base against every raider and the hunt that follows its fall, so an idle player could never lose.
  d.robots = {{19, 36, 0, 0, 0, -1}, {23, 36, 0, 1, 0, -1}, {20, 6, 1, 8, 12, -1}, {24, 6, 1, 8, 12, -1}};
  d.lamps = {{4400, 4400, -900, 1.0f, 0.9f, 0.7f, 1.0f, 2400, 1}, {4300, 7500, -800, 1.0f, 0.95f, 0.8f, 1.0f, 2400, 0}};
  d.ini.lightX = 6000;
  d.ini.lightY = -26000;
  d.ini.lightZ = -20000;
  d.ini.shadowLevel = 22;
  d.ini.battlefieldAmbient = 104;
  d.ini.obstacleAmbient = 80;
  return d;
}

// Side A's third level, the shield posts: the opponent's base in the north-west ringed by four posts,
// each holding a shield pick-up; a stream with two fords cuts it off from the human player's base in
// the south-east, which stands in a square of weapon pick-ups.
LevelDesc levelA3Posts() {
  LevelDesc d;
  d.name = "lev_03";
  d.sx = 37;
  d.sy = 30;
  d.ground = [](int x, int y, BfCell& c) {
    c.tile = static_cast<int16_t>(x + y < 24 ? 4 + ((x ^ y) & 1) : (x + 2 * y) % 5 == 0 ? 3 : 0);
    if ((y == 16 || y == 17) && !(x >= 9 && x <= 11) && !(x >= 24 && x <= 26)) pool(x, y, 0, 16, 36, 17, c);
  };
  addRocks(d, {{4, 10}, {11, 9}, {14, 3}, {22, 9}, {3, 3}, {30, 8}, {31, 12}, {18, 22}, {20, 25}, {6, 22}});
  d.obstacles.push_back({"house", 25, 2, 0, 0});
  d.obstacles.push_back({"wall", 13, 11, 0, 0});
  d.obstacles.push_back({"gateani", 16, 11, 0, 0});
  d.triggers = {{17, 13, 16, 11, 0, "gateani"}, {17, 9, 16, 11, 0, "gateani"}};
  d.obstacles.push_back({"platform", 14, 23, 0, 0});
  d.bases = {{30, 25}, {12, 4}};
  d.boosters = {{10, 20, 'D'}};
  d.robots = {{28, 24, 0, 0, 0, -1}, {32, 24, 0, 8, 3, -1}, {29, 27, 0, 0, 4, -1}, {11, 6, 1, 10, 8, -1},
              {14, 6, 1, 10, 8, -1}};
  d.lamps = {{6000, 5000, -800, 0.9f, 0.9f, 1.0f, 1.0f, 2000, 1}};
  d.ini.lightX = 5000;
  d.ini.lightY = -28000;
  d.ini.lightZ = -22000;
  d.ini.shadowLevel = 24;
  d.ini.battlefieldAmbient = 102;
  d.ini.obstacleAmbient = 80;
  return d;
}

// Side A's fourth level, the convoy: the magneton and its escort set out from the opponent's base in the
// south-east, go west along the southern edge, up and back east past a lake and north to the tunnel
// mouth on the northern edge. Every stage of the road and every side post is open ground.
LevelDesc levelA4Convoy() {
  LevelDesc d;
  d.name = "lev_04";
  d.sx = 48;
  d.sy = 49;
  d.ground = [](int x, int y, BfCell& c) {
    const bool canyon = x < 8 || y > 40 || x > 38;
    c.tile = static_cast<int16_t>(canyon ? 2 + ((x + y) % 3 == 0 ? 1 : 0) : (x * y) % 7 == 0 ? 1 : 0);
    if (y < 4 && x >= 27 && x <= 33) c.tile = 4;
    pool(x, y, 24, 26, 34, 32, c);
  };
  // The tunnel mouth: walls either side of the way out on row 1.
  d.obstacles = {{"wall", 25, 2, 0, 0}, {"wall", 33, 2, 0, 0}, {"house", 12, 8, 0, 0}, {"house", 36, 10, 0, 0}};
  addRocks(d, {{14, 16}, {18, 12}, {8, 26}, {22, 40}, {33, 40}, {38, 20}, {12, 42}, {5, 28}, {30, 36}});
  addRocks(d, {{20, 6}, {40, 6}, {15, 30}}, "boulder");
  // A gated pass in the east wall, off the convoy's road.
  d.obstacles.push_back({"gateani", 41, 16, 0, 0});
  d.obstacles.push_back({"wall", 44, 16, 0, 0});
  d.triggers = {{42, 18, 41, 16, 0, "gateani"}};
  d.bases = {{14, 22}, {44, 45}};
  d.boosters = {{16, 26, 'S'}, {9, 20, 'W'}};
  // The magneton at (33, 43), on the fastest legs (it wins the last dash to the tunnel); four escorts with the ninth head beside and ahead of it, three with the
  // eighth head behind them. No one stands below the magneton's row or more than two columns west of
  // it, so every formation point of the road stays on the map, and no escort's point of a stage is a
  // side post that a robot with the eighth head holds meanwhile.
  d.robots = {{33, 43, 1, 5, 12, -1},  {31, 43, 1, 9, 8, -1},  {35, 43, 1, 9, 8, -1},  {31, 41, 1, 9, 8, -1},
              {34, 41, 1, 9, 8, -1},  {31, 39, 1, 8, 12, -1}, {33, 39, 1, 8, 12, -1}, {35, 39, 1, 8, 12, -1},
              {13, 20, 0, 0, 0, -1},  {16, 20, 0, 8, 3, -1},  {14, 25, 0, 0, 4, -1}};
  d.lamps = {{5000, 8000, -900, 1.0f, 0.8f, 0.6f, 1.0f, 2600, 1}, {2900, 4500, -800, 0.9f, 0.9f, 1.0f, 1.0f, 2400, 0}};
  d.ini.lightX = 3000;
  d.ini.lightY = -30000;
  d.ini.lightZ = -20000;
  d.ini.shadowLevel = 22;
  d.ini.battlefieldAmbient = 100;
  d.ini.obstacleAmbient = 78;
  return d;
}

// Side A's sixth level, the bombardment: the human player's base on a rise in the west; its robots are
// built at the north base. The opponent's robots wait in the east behind a lake, then shell the base.
LevelDesc levelA6Siege() {
  LevelDesc d;
  d.name = "lev_06";
  d.sx = 44;
  d.sy = 32;
  d.ground = [](int x, int y, BfCell& c) {
    c.tile = static_cast<int16_t>(x < 14 ? 3 : (x + y) % 4 == 0 ? 2 : 0);
    pool(x, y, 24, 18, 29, 27, c);
  };
  addRocks(d, {{20, 8}, {21, 20}, {14, 27}, {27, 4}, {38, 14}, {39, 6}, {6, 12}, {16, 22}});
  d.obstacles.push_back({"house", 30, 22, 0, 0});
  d.obstacles.push_back({"wall", 12, 4, 0, 0});
  d.obstacles.push_back({"gateani", 15, 4, 0, 0});
  d.triggers = {{16, 6, 15, 4, 0, "gateani"}};
  d.bases = {{9, 18}, {22, 5}};
  d.boosters = {{4, 28, 'D'}};
  d.robots = {{8, 16, 0, 0, 0, -1},  {11, 16, 0, 8, 3, -1}, {37, 20, 1, 8, 12, -1}, {39, 22, 1, 9, 8, -1},
              {37, 24, 1, 8, 8, -1}, {39, 26, 1, 11, 12, -1}, {36, 28, 1, 8, 11, -1}, {40, 18, 1, 9, 12, -1}};
  d.lamps = {{1800, 3600, -800, 1.0f, 0.9f, 0.7f, 1.0f, 2000, 1}};
  d.ini.lightX = 7000;
  d.ini.lightY = -25000;
  d.ini.lightZ = -20000;
  d.ini.shadowLevel = 20;
  d.ini.battlefieldAmbient = 100;
  d.ini.obstacleAmbient = 80;
  return d;
}

// Side A's seventh level, the fortress: the opponent's fortress base in the north-east with speed
// pick-ups beside it; its shielded army waits in the south-east pen, whose only way out is a gate, and
// the human player's base lies in the south-west. Base 1 is an outpost.
LevelDesc levelA7Fortress() {
  LevelDesc d;
  d.name = "lev_07";
  d.sx = 44;
  d.sy = 43;
  d.ground = [](int x, int y, BfCell& c) {
    const bool pen = x >= 29 && y >= 36;
    c.tile = static_cast<int16_t>(pen ? 2 : y < 21 && x > 22 ? 4 + ((x + y) & 1) : (x * 3 + y) % 9 == 0 ? 1 : 0);
    pool(x, y, 14, 18, 20, 24, c);
  };
  // The pen: rocks down its west side, walls along its north side, and its gate, whose opening (28, 40)
  // is the army's only way out, worked from a plate outside.
  addRocks(d, {{28, 33}, {28, 34}, {28, 35}, {28, 36}, {28, 37}, {28, 41}});
  d.obstacles.push_back({"gateani", 28, 38, 1, 0});
  d.triggers = {{25, 38, 28, 38, 0, "gateani"}};
  for (int x = 29; x < 42; x += 3) d.obstacles.push_back({"wall", x, 33, 0, 0});
  addRocks(d, {{8, 10}, {20, 30}, {24, 14}, {40, 26}, {6, 24}, {22, 36}});
  d.obstacles.push_back({"house", 8, 4, 0, 0});
  d.obstacles.push_back({"wall", 30, 24, 0, 0});
  d.bases = {{6, 35}, {12, 8}, {37, 12}};
  d.boosters = {{16, 30, 'S'}};
  d.robots = {{5, 33, 0, 0, 0, -1},   {8, 33, 0, 8, 3, -1},   {7, 37, 0, 0, 4, -1},  {36, 8, 1, 8, 8, -1},
              {34, 13, 1, 9, 8, -1},  {33, 9, 1, 8, 12, -1},  {34, 15, 1, 9, 12, -1}, {31, 12, 1, 8, 8, -1},
              {30, 14, 1, 8, 8, -1},  {32, 39, 1, 8, 12, -1}, {35, 39, 1, 9, 8, -1}, {38, 39, 1, 11, 12, -1},
              {40, 40, 1, 8, 11, -1}};
  d.lamps = {{7400, 2400, -900, 0.8f, 0.8f, 1.0f, 1.0f, 2400, 1}, {1300, 7000, -800, 1.0f, 0.9f, 0.8f, 1.0f, 2400, 0}};
  d.ini.lightX = 5000;
  d.ini.lightY = -27000;
  d.ini.lightZ = -21000;
  d.ini.shadowLevel = 24;
  d.ini.battlefieldAmbient = 98;
  d.ini.obstacleAmbient = 80;
  return d;
}

// Side A's eighth level, the ring: the human player's base in the middle of an open plain, weapon
// pick-ups north and south of it; the set-up raises the opponent's eight groups in the blocks along the
// edges, which stay clear of obstacles.
LevelDesc levelA8Ring() {
  LevelDesc d;
  d.name = "lev_08";
  d.sx = 40;
  d.sy = 40;
  d.ground = [](int x, int y, BfCell& c) {
    const int dx = x - 20, dy = y - 20;
    c.tile = static_cast<int16_t>(dx * dx + dy * dy < 30 ? 3 : (x + y) % 5 == 0 ? 1 : 0);
    pool(x, y, 11, 11, 14, 14, c);
    pool(x, y, 26, 25, 29, 28, c);
  };
  addRocks(d, {{17, 17}, {23, 17}, {17, 23}, {23, 23}, {10, 28}, {29, 11}, {5, 20}, {34, 20}});
  d.obstacles.push_back({"house", 18, 5, 0, 0});
  d.obstacles.push_back({"house", 18, 33, 0, 0});
  d.obstacles.push_back({"wall", 21, 30, 0, 0});
  d.obstacles.push_back({"gateani", 24, 30, 0, 0});
  d.triggers = {{25, 32, 24, 30, 0, "gateani"}};
  d.bases = {{20, 20}, {37, 20}};
  d.robots = {{18, 20, 0, 0, 0, -1}, {22, 20, 0, 8, 3, -1}, {20, 18, 0, 0, 4, -1}};
  d.lamps = {{4000, 4000, -900, 1.0f, 1.0f, 0.8f, 1.2f, 2600, 1}};
  d.ini.lightX = 2000;
  d.ini.lightY = -30000;
  d.ini.lightZ = -24000;
  d.ini.shadowLevel = 26;
  d.ini.battlefieldAmbient = 102;
  d.ini.obstacleAmbient = 80;
  return d;
}

// The campaign: one row per level built so far, at its side (0 A, 1 B) and place (0-based) in the lists.
// Each side lists 16 places (15 levels and the alien level, the last place); a place without a row is a
// blank line, which the game refuses to start. Side A's second level is a sample level until its own
// row replaces it.
struct CampaignRow {
  int side, index;
  LevelDesc (*make)();
  bool extrasOnly;  // ground, obstacles and lights written by other steps
  bool listDirectoryOnly;
};
const CampaignRow kCampaign[] = {
    {0, 0, levelA1, true, true},
    {1, 0, levelB1, false, true},
    {1, 1, levelB2, false, false},
    {0, 1, levelA2Roads, false, false},
    {0, 2, levelA3Posts, false, false},
    {0, 3, levelA4Convoy, false, false},
    {0, 5, levelA6Siege, false, false},
    {0, 6, levelA7Fortress, false, false},
    {0, 7, levelA8Ring, false, false},
    {0, 8, levelA9, false, false},
    {0, 9, levelA10, false, false},
    {0, 10, levelA11, false, false},
    {0, 11, levelA12, false, false},
    {0, 13, levelA14, false, false},
    {0, 14, levelA15, false, false},
    {1, 2, levelB3, false, false},
    {1, 3, levelB4, false, false},
    {1, 6, levelB7, false, false},
    {1, 7, levelB8, false, false},
    {1, 9, levelB10, false, false},
    {1, 10, levelB11, false, false},
    {1, 12, levelB13, false, false},
    {1, 13, levelB14, false, false},
    {1, 14, levelB15, false, false},
    {0, 4, levelA5, false, false},
    {1, 4, levelB5, false, false},
    {1, 8, levelB9, false, false},
    {0, 12, levelA13, false, false},
    {1, 5, levelB6, false, false},
    {1, 11, levelB12, false, false},
    {0, 15, levelAlienA, false, false},
    {1, 15, levelAlienB, false, false},
};
constexpr int kCampaignPlaces = 16;

void writeLevels(GenContext& ctx) {
  std::vector<LevelListEntry> lists[2] = {std::vector<LevelListEntry>(kCampaignPlaces),
                                          std::vector<LevelListEntry>(kCampaignPlaces)};
  for (const CampaignRow& row : kCampaign) {
    const LevelDesc d = row.make();
    if (row.extrasOnly) writeLevelExtras(ctx, "maps\\" + d.name + "\\" + d.name, d);
    else writeLevel(ctx, d);
    lists[row.side][static_cast<size_t>(row.index)] = {d.name, row.listDirectoryOnly ? "" : d.name};
  }
  // The sample second level of side A stays for the tests and tools that load it by name.
  for (const LevelDesc& d : {levelA2(), levelDm1(), levelDm2(), levelMenu(), levelCredits()}) writeLevel(ctx, d);
  ctx.writeLoose("maps\\levels.txt", writeLevelsTxt(lists[0], lists[1]));
  ctx.writeLoose("mpmaps.dat", writeMpMaps({{"dm1", "Four Corners", 0, 0, 4}, {"dm2", "River Duel", 0, 0, 2}}));
}
}  // namespace

GEN_STEP(levels, 47, writeLevels);
