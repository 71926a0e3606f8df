// The alien level, the last place of both sides: the race to the goal through the two locks.
#include <utility>

#include "tools/gen/campaign_level.h"

using namespace kv_formats;

namespace {
constexpr int kSouthFirstRow = 63;         // the rows the cut map hides until lock A opens
constexpr int kValleyWest = 29, kValleyEast = 51;  // the walls of the southern valley

// The open north (rows 1-61) holds the human player's base in its north-west corner, the aliens' start
// in the north-east and the square of force fields round cross A (47-51 x 54-58). A barrier along row 62
// closes it off from the south but for the column of four gates (39-41 x 59-62) that lock A opens.
// South of it a walled valley (columns 30-50) holds cross B (39-41 x 73-75) and, behind a wall along
// row 84 with the gate that lock B opens, the goal (39-41 x 87-88); the ground east and west of the
// valley is catalogue tile 0, which the cut map leaves undrawn.
LevelDesc levelAlien(const char* name, int human) {
  LevelDesc d;
  d.name = name;
  d.sx = 80;
  d.sy = 91;
  d.ground = [](int x, int y, BfCell& c) {
    int16_t tile = (x * 7 + y * 3) % 13 == 0 ? 3 : (x * 5 + y) % 17 == 0 ? 1 : 2;
    if (y >= kSouthFirstRow) {
      const bool valley = x > kValleyWest && x < kValleyEast;
      tile = !valley ? 0 : (x + y) % 2 == 0 ? 4 : 5;
      if (valley && x >= 39 && x <= 41 && y >= 85) tile = 3;
    }
    // The floor of the force-field square and of the gate column.
    if ((x >= 47 && x <= 51 && y >= 54 && y <= 58) || (x >= 39 && x <= 41 && y >= 57 && y <= 62)) tile = 4;
    c.tile = tile;
  };
  // The barrier along row 62, with the gate column's walls on columns 38 and 42.
  d.obstacles.insert(d.obstacles.end(), {{"wall", 1, 62, 1, 0}, {"wall", 2, 62, 1, 0}, {"wall", 38, 59, 1, 0},
                                         {"wall", 42, 59, 1, 0}});
  for (int x = 3; x <= 36; x += 3) d.obstacles.push_back({"wall", x, 62, 0, 0});
  for (int x = 42; x <= 75; x += 3) d.obstacles.push_back({"wall", x, 62, 0, 0});
  // The gates: a leaf over three cells each, anchored at their west cell.
  for (int y = 59; y <= 62; ++y) d.obstacles.push_back({"gatxani", 39, y, 0, 0});
  // The valley's side walls, and the wall before the goal with lock B's gate in it (36-38) beside the
  // open way down the middle (39-41).
  for (int y = kSouthFirstRow; y <= 87; y += 3) {
    d.obstacles.push_back({"wall", kValleyWest, y, 1, 0});
    d.obstacles.push_back({"wall", kValleyEast, y, 1, 0});
  }
  d.obstacles.insert(d.obstacles.end(), {{"wall", 30, 84, 0, 0}, {"wall", 33, 84, 0, 0}, {"algatani", 36, 84, 0, 0},
                                         {"wall", 42, 84, 0, 0}, {"wall", 45, 84, 0, 0}, {"wall", 48, 84, 0, 0}});
  // A few landmarks off the aliens' routes.
  d.obstacles.insert(d.obstacles.end(), {{"rock", 24, 14, 0, 0}, {"boulder", 44, 10, 0, 0}, {"rock", 20, 52, 0, 0},
                                         {"boulder", 60, 46, 0, 0}, {"house", 70, 20, 0, 0}, {"rock", 34, 70, 0, 0},
                                         {"boulder", 46, 78, 0, 0}});
  // Bases in player order: the human player's in the north-west, the campaign opponent's (which the
  // level's set-up removes) in the east.
  d.bases = {{4, 4}, {70, 30}};
  if (human == 1) std::swap(d.bases[0], d.bases[1]);
  d.robots = {{8, 8, human, 0, 0, -1}, {10, 8, human, 1, 0, -1}, {8, 10, human, 0, 3, -1}, {10, 10, human, 1, 1, -1}};
  d.lamps = {{9800, 11200, -900, 0.6f, 1.0f, 0.7f, 1.3f, 2400, 1}, {8000, 16000, -900, 0.7f, 1.0f, 0.8f, 1.2f, 2600, 1}};
  d.ini.lightX = 3000;
  d.ini.lightY = -25000;
  d.ini.lightZ = -22000;
  d.ini.shadowLevel = 24;
  d.ini.battlefieldAmbient = 96;
  d.ini.obstacleAmbient = 78;
  return d;
}
}  // namespace

// The directory names carry the side's place ("A-16", "B-16"): the game cuts the map of a level whose
// path holds one of them and takes that side's texture bank.
LevelDesc levelAlienA() { return levelAlien("lev_a-16", 0); }
LevelDesc levelAlienB() { return levelAlien("lev_b-16", 1); }
