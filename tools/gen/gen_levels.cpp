// The campaign and multiplayer level sets: the lists, the test level's remaining files and our own levels.
#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "tools/formats/level_files.h"
#include "tools/formats/level_set.h"
#include "tools/gen/campaign_level.h"
#include "tools/gen/gen.h"

using namespace kv_formats;

namespace {
const std::vector<std::string> kDct = {"GRASS1", "GRASS2", "DIRT1", "SAND1", "ROCK1", "ROCK2", "WATER1", "ACID", "ICE"};
// Player colours of the base records (red, blue, yellow, green).
const float kColours[4][3] = {{220, 40, 30}, {40, 80, 220}, {230, 200, 40}, {40, 180, 60}};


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
  d.ini.battlefieldAmbient = 44;
  d.ini.obstacleAmbient = 36;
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
  d.ini.battlefieldAmbient = 48;
  d.ini.obstacleAmbient = 42;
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
  d.ini.battlefieldAmbient = 36;
  d.ini.obstacleAmbient = 40;
  d.ini.fogScale = 0.5f;
  d.ini.fogColor = 0x405060;
  return d;
}

// Side B's second level: a rock plateau one level up in the middle, reached by two platforms; a gate
// bars the way up from the west platform, worked from a plate beside it.
LevelDesc levelB2() {
  LevelDesc d;
  d.name = "lev_b2";
  d.sx = d.sy = 18;
  d.ground = [](int x, int y, BfCell& c) {
    const bool plateau = x >= 6 && x <= 11 && y >= 6 && y <= 11;
    c.tile = static_cast<int16_t>(plateau ? 4 + ((x + y) & 1) : (x * y) % 5 == 0 ? 3 : 1);
    if (plateau) {
      c.level = 1;
      c.dispX = c.dispY = 7;
    }
  };
  d.obstacles = {{"platform", 3, 8, 0, 0}, {"platform", 13, 8, 2, 0}, {"house", 1, 1, 0, 0},
                 {"house", 14, 14, 2, 0}, {"rock", 8, 2, 0, 0}, {"gateani", 5, 7, 1, 0}};
  d.triggers = {{9, 4, 8, 2, 0, "rock"}, {2, 8, 5, 7, 0, "gateani"}};
  d.bases = {{8, 15}, {8, 0}, {1, 15}, {15, 2}};
  d.boosters = {{8, 8, 'S'}, {2, 5, 'D'}, {15, 12, 'W'}};
  d.robots = {{7, 13, 0, 0, 0, -1}, {9, 13, 0, 8, 3, -1}, {7, 3, 1, 1, 1, -1}, {9, 3, 1, 0, 4, -1},
              {3, 14, 2, 2, 5, -1}, {14, 4, 3, 9, 11, -1}};
  d.lamps = {{1700, 1700, -900, 1.0f, 0.8f, 0.5f, 1.2f, 2200, 1}, {300, 300, -500, 0.5f, 0.6f, 1.0f, 0.7f, 900, 0}};
  d.ini.lightX = 3000;
  d.ini.lightY = -30000;
  d.ini.lightZ = -25000;
  d.ini.shadowLevel = 26;
  d.ini.battlefieldAmbient = 40;
  d.ini.obstacleAmbient = 38;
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

// The campaign: one row per level built so far, at its side (0 A, 1 B) and place (0-based) in the lists.
// Each side lists 16 places (15 levels and the alien level, the last place); a place without a row is a
// blank line, which the game refuses to start. The second level of each side is a sample level until
// its own row replaces it.
struct CampaignRow {
  int side, index;
  LevelDesc (*make)();
  bool extrasOnly;  // ground, obstacles and lights written by other steps
  bool listDirectoryOnly;
};
const CampaignRow kCampaign[] = {
    {0, 0, levelA1, true, true},
    {0, 1, levelA2, false, false},
    {1, 0, levelB1, false, true},
    {1, 1, levelB2, false, false},
    {0, 8, levelA9, false, false},
    {0, 9, levelA10, false, false},
    {0, 10, levelA11, false, false},
    {0, 11, levelA12, false, false},
    {0, 13, levelA14, false, false},
    {0, 14, levelA15, false, false},
    {0, 4, levelA5, false, false},
    {1, 4, levelB5, false, false},
    {1, 8, levelB9, false, false},
    {0, 12, levelA13, false, false},
    {1, 5, levelB6, false, false},
    {1, 11, levelB12, false, false},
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
  for (const LevelDesc& d : {levelDm1(), levelMenu()}) writeLevel(ctx, d);
  ctx.writeLoose("maps\\levels.txt", writeLevelsTxt(lists[0], lists[1]));
  ctx.writeLoose("mpmaps.dat", writeMpMaps({{"dm1", "Four Corners", 0, 0, 4}}));
}
}  // namespace

GEN_STEP(levels, 47, writeLevels);
