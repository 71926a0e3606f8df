// Small ASCII maps loaded into the battlefield grid for the route and sight tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/path_finder.h"
#include "battlefield/route_search.h"
#include "robots/robot.h"

// Legend:
//   .  open ground             S G  start and goal (open ground)
//   #  wall (0x2800011 on the border, 0x800001 inside)
//   ~  water, depth 2          a    acid
//   R  a robot (blocked, CELL_ROBOT, RobotMap)
//   D  closed door (blocked, permanent)         d  open door under its lintel (CELL_TUNNEL only)
//   T  blocked cell under an overhang (CELL_TUNNEL)
//   x  blocked cell that lets a diagonal step pass   L  lowered ground
//   B  main base (0x800003)
struct AsciiMap {
  std::vector<std::string> rows;
  int width() const { return static_cast<int>(rows[0].size()); }
  int height() const { return static_cast<int>(rows.size()); }
  // Position of the first occurrence of c.
  bool find(char c, int* x, int* y) const {
    for (int r = 0; r < height(); ++r)
      for (int col = 0; col < width(); ++col)
        if (rows[r][col] == c) {
          *x = col;
          *y = r;
          return true;
        }
    return false;
  }
};

// Cell flags of one legend character.
inline uint32_t legendFlags(char c, bool border) {
  switch (c) {
    case '#': return border ? CELL_BORDER_MARK : (CELL_PERMANENT | CELL_BLOCKED);
    case '~': return CELL_WATER_DEPTH2;
    case 'a': return CELL_ACID | CELL_WATER_DEPTH1;
    case 'R': return CELL_ROBOT | CELL_BLOCKED;
    case 'D': return CELL_PERMANENT | CELL_BLOCKED;
    case 'd': return CELL_TUNNEL;
    case 'T': return CELL_PERMANENT | CELL_TUNNEL | CELL_BLOCKED;
    case 'x': return CELL_PERMANENT | CELL_DIAGONAL_PASS | CELL_BLOCKED;
    case 'L': return CELL_LOWERED;
    case 'B': return CELL_PERMANENT | CELL_MAIN_BASE | CELL_BLOCKED;
    default: return 0;
  }
}

// Stand-in robots: only their addresses matter to the grid.
// Robots of the fixtures: records with legs only, kept for the whole test process.
inline Robot* fixtureRobot(int i) {
  static LegsDefinition definition(LEGS_INDEX_BASE);
  static Robot* robots[64] = {};
  Robot*& r = robots[i % 64];
  if (!r) {
    r = new Robot(0);
    r->legs = new RobotLegs(&definition, "Legs_2LegsA");
    r->legs->robot = r;
  }
  return r;
}

// Puts a fixture robot on a cell of the robot map, its legs knowing the cell.
inline Robot* putFixtureRobot(int i, int x, int y) {
  Robot* r = fixtureRobot(i);
  r->legs->cell.x = static_cast<int16_t>(x);
  r->legs->cell.y = static_cast<int16_t>(y);
  RobotMap[0][y][x] = r;
  return r;
}

// Clears both layers and the robot map and loads the map into layer 0 (walls and doors also into layer 1).
inline void loadAsciiMap(const AsciiMap& map) {
  clearBattlefieldCells();
  memset(RobotMap, 0, sizeof(RobotMap));  // no robot of an earlier map stays
  memset(LiquidTriangleMap, 0, sizeof(LiquidTriangleMap));
  setMapSize(map.width(), map.height());
  int robots = 0;
  for (int y = 0; y < map.height(); ++y) {
    for (int x = 0; x < map.width(); ++x) {
      const char c = map.rows[y][x];
      const bool border = x == 0 || y == 0 || x == map.width() - 1 || y == map.height() - 1;
      const uint32_t f = legendFlags(c, border);
      Battlefield[0][y][x].flags = f;
      if (c == '#' || c == 'D') Battlefield[1][y][x].flags = f;
      if (c == '~' || c == 'a') LiquidTriangleMap[y][x] = 3;
      if (c == 'R') putFixtureRobot(robots++, x, y);
    }
  }
}

// The legs' default walk mask with other robots blocking (a move order's first attempt).
constexpr uint32_t LEGS_WALK_MASK = 0x1938001u | CELL_ROBOT;
