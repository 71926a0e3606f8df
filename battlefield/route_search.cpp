// Cell floods, the straight-line fallback route, quarter-cell sight lines and the search stamp.
#include "battlefield/route_search.h"

#include <cmath>
#include <cstdlib>

#include "battlefield/grid.h"
#include "core/adjust.h"
#include "core/log.h"
#include "core/startup.h"
#include "robots/grid_services.h"

// Starts at 1 so the stamp 0 that a wrap writes into every cell never equals the running stamp.
uint32_t gSearchStamp = 1;
RoutePoint gRouteQueue[ROUTE_QUEUE_SIZE];
uint32_t gRouteQueueIn = 0;
uint32_t gRouteQueueOut = 0;
// Raised once by each newPathSearch call, so it counts finished floods and searches.
int32_t fpps = 0;
// Raised once per quarter-cell point that trace tests.
int32_t csps = 0;

int32_t show_paths;
int32_t show_path_tile_nr;
int32_t show_path_tile_nr2;
int32_t can_see_ground_skip;

static IntAdjustable adj_show_paths("show_paths", &show_paths);
static IntAdjustable adj_show_path_tile_nr("show_path_tile_nr", &show_path_tile_nr);
static IntAdjustable adj_show_path_tile_nr2("show_path_tile_nr2", &show_path_tile_nr2);
static IntAdjustable adj_can_see_ground_skip("can_see_ground_skip", &can_see_ground_skip);

namespace {

// Integer Bresenham stepping: the error starts at 2*minor - major; a negative error steps the major
// axis alone, otherwise both axes step.
struct LineStepper {
  int32_t x, y;
  int32_t sx, sy;
  int32_t major, minor;
  bool xMajor;
  int32_t err;

  LineStepper(int32_t x1, int32_t y1, int32_t x2, int32_t y2) : x(x1), y(y1) {
    const int32_t dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    sx = x2 >= x1 ? 1 : -1;
    sy = y2 >= y1 ? 1 : -1;
    xMajor = dx >= dy;
    major = xMajor ? dx : dy;
    minor = xMajor ? dy : dx;
    err = 2 * minor - major;
  }
  int32_t points() const { return major + 1; }
  void step() {
    if (err < 0) {
      err += 2 * minor;
      if (xMajor) x += sx; else y += sy;
    } else {
      err += 2 * (minor - major);
      x += sx;
      y += sy;
    }
  }
};

inline BattlefieldCell& cell0(int32_t x, int32_t y) { return Battlefield[0][y][x]; }

inline bool inArrays(int32_t x, int32_t y) {
  return x >= 0 && y >= 0 && x < MAX_MAP_SIZE && y < MAX_MAP_SIZE;
}

inline bool queuePush(int32_t x, int32_t y, int32_t steps) {
  // A flood pushes each cell once, so a grid-sized ring never fills; the test guards the invariant.
  if (gRouteQueueIn - gRouteQueueOut >= ROUTE_QUEUE_SIZE) return false;
  RoutePoint& p = gRouteQueue[gRouteQueueIn & ROUTE_QUEUE_MASK];
  p.x = static_cast<int16_t>(x);
  p.y = static_cast<int16_t>(y);
  p.steps = steps;
  ++gRouteQueueIn;
  return true;
}

inline RoutePoint queuePop() { return gRouteQueue[gRouteQueueOut++ & ROUTE_QUEUE_MASK]; }

void floodStart(int32_t x, int32_t y) {
  // Setting out to in empties the ring, dropping anything an earlier flood left queued.
  gRouteQueueOut = gRouteQueueIn;
  queuePush(x, y, 0);
  BattlefieldCell& c = cell0(x, y);
  c.routeValue = 0;
  c.searchStamp = gSearchStamp;
  c.flags |= SEARCH_VISITED;
}

// Drops what a failed flood left queued so the ring is empty for the next one.
void floodAbandon() {
  debugLog("Flood queue full\n");
  gRouteQueueOut = gRouteQueueIn;
}

}  // namespace

void newPathSearch() {
  ++fpps;
  ++gSearchStamp;
  // Cells are compared with the stamp for equality, so before a value can repeat, every cell on
  // both layers loses its stamp and search bits, and counting restarts at 1.
  if (gSearchStamp >= SEARCH_STAMP_LIMIT) {
    for (auto& layer : Battlefield) {
      for (auto& row : layer) {
        for (BattlefieldCell& c : row) {
          c.searchStamp = 0;
          c.flags &= ~SEARCH_BITS;
        }
      }
    }
    gSearchStamp = 1;
  }
}

void resetRouteSearch() {
  gSearchStamp = 1;
  gRouteQueueIn = 0;
  gRouteQueueOut = 0;
  fpps = 0;
  csps = 0;
}

bool canWalkStraight(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Coordinates are in quarter cells: cell x covers 4x..4x+3. Every line ends at the centre of
  // (x2, y2) and starts at one of the four corners or the centre of (x1, y1).
  const int32_t tx = 4 * x2 + 2, ty = 4 * y2 + 2;
  const int32_t starts[5][2] = {
      {4 * x1, 4 * y1}, {4 * x1 + 3, 4 * y1 + 3}, {4 * x1 + 3, 4 * y1}, {4 * x1, 4 * y1 + 3}, {4 * x1 + 2, 4 * y1 + 2}};
  for (const auto& s : starts) {
    LineStepper line(s[0], s[1], tx, ty);
    // Only the first 16 quarter points of each line are walked, about four cells from (x1, y1).
    // Each of their cells must already carry SEARCH_VISITED.
    const int32_t n = line.points() < 16 ? line.points() : 16;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t cx = line.x >> 2, cy = line.y >> 2;
      if (line.x < 0 || line.y < 0 || !inArrays(cx, cy)) return false;
      if (!(cell0(cx, cy).flags & SEARCH_VISITED)) return false;
      line.step();
    }
  }
  return true;
}

void markVisibleCells(int32_t x, int32_t y, int32_t layer, int32_t range) {
  if (!isCellInMap(x, y) || layer < 0 || layer > 1) {
    debugLog("markVisibleCells: cell (%d,%d) layer %d outside the map\n", x, y, layer);
    return;
  }
  floodStart(x, y);
  while (gRouteQueueOut != gRouteQueueIn) {
    const RoutePoint p = queuePop();
    // A popped cell beyond range is not expanded, but its neighbours were marked when it was
    // pushed. With range 0, the start's neighbours are marked at step 1 and go no further.
    if (p.steps > range) continue;
    for (const auto& d : gNeighbourSteps) {
      const int32_t nx = p.x + d[0], ny = p.y + d[1];
      // Border cells are blocked on a marked map; the test keeps an unmarked one inside the grid.
      if (!isCellInMap(nx, ny)) continue;
      BattlefieldCell& n = cell0(nx, ny);
      if (n.searchStamp == gSearchStamp) continue;
      // A cell is skipped only when it is blocked both on layer 0 and on the requested layer.
      if ((n.flags & CELL_BLOCKED) && (Battlefield[layer][ny][nx].flags & CELL_BLOCKED)) continue;
      // The cell is marked before the sight test because the test needs the cell's own
      // SEARCH_VISITED bit. A cell that fails loses that bit but keeps the stamp, so it is never
      // tested again in this flood.
      n.searchStamp = gSearchStamp;
      n.flags |= SEARCH_VISITED;
      if (!canWalkStraight(nx, ny, x, y)) {
        n.flags &= ~SEARCH_VISITED;
      } else if (!queuePush(nx, ny, p.steps + 1)) {
        floodAbandon();
        break;
      }
    }
  }
  newPathSearch();
}

float findApproachCell(int32_t goalX, int32_t goalY, int32_t range, int32_t from, int32_t, RoutePoint* out,
                       int32_t liquidLimit) {
  // Both halves are sign-extended. For example, from = 0x0005FFFE gives fromX = -2 and fromY = 5.
  const int32_t fromX = static_cast<int16_t>(from & 0xffff);
  const int32_t fromY = static_cast<int16_t>((static_cast<uint32_t>(from) >> 16) & 0xffff);
  // The goal itself is the first candidate, scored by its Manhattan distance to the unit.
  int32_t best = std::abs(goalX - fromX) + std::abs(goalY - fromY);
  out->x = static_cast<int16_t>(goalX);
  out->y = static_cast<int16_t>(goalY);
  if (!isCellInMap(goalX, goalY)) {
    debugLog("findApproachCell: goal (%d,%d) outside the map\n", goalX, goalY);
    return static_cast<float>(best) * 40000.0f;
  }
  floodStart(goalX, goalY);
  while (gRouteQueueOut != gRouteQueueIn) {
    const RoutePoint p = queuePop();
    if (p.steps > range) continue;
    // Each step away from the goal earns 3 points. For a unit 10 cells east, a cell 2 steps east
    // scores 8 - 6 = 2, which beats the goal's 10. Only a strictly lower score replaces the
    // choice, so the earliest cell popped wins a tie.
    const int32_t score = std::abs(p.x - fromX) + std::abs(p.y - fromY) - 3 * p.steps;
    if (score < best) {
      *out = p;
      best = score;
    }
    for (const auto& d : gNeighbourSteps) {
      const int32_t nx = p.x + d[0], ny = p.y + d[1];
      if (!isCellInMap(nx, ny)) continue;
      BattlefieldCell& n = cell0(nx, ny);
      if (n.searchStamp == gSearchStamp) continue;
      // Cells whose liquid value is above liquidLimit are never entered.
      if ((n.flags & CELL_BLOCKED) || LiquidTriangleMap[ny][nx] > liquidLimit) continue;
      n.searchStamp = gSearchStamp;
      n.flags |= SEARCH_VISITED;
      if (!canWalkStraight(nx, ny, goalX, goalY)) {
        n.flags &= ~SEARCH_VISITED;
      } else if (!queuePush(nx, ny, p.steps + 1)) {
        floodAbandon();
        break;
      }
    }
  }
  newPathSearch();
  // The Manhattan-based score is scaled to a float. The off-map return does the same with the out
  // point left at the goal.
  return static_cast<float>(best) * 40000.0f;
}

int markReachableTargets(Robot* robot, int32_t, int32_t x, int32_t y, int32_t range, EnemyListEntry* entries,
                         int32_t count) {
  // Every entry starts as not reached: bit 1 cleared, bit 2 set.
  for (int32_t i = 0; i < count; ++i) entries[i].flags = static_cast<uint8_t>((entries[i].flags & ~1u) | 2u);
  if (!isCellInMap(x, y)) {
    debugLog("markReachableTargets: cell (%d,%d) outside the map\n", x, y);
    // No flood, but the scan is over all the same: the robot drops its pointed target as after one.
    if (robot) robotSetPointedRobot(robot, nullptr);
    return 0;
  }
  floodStart(x, y);
  while (gRouteQueueOut != gRouteQueueIn) {
    const RoutePoint p = queuePop();
    // A robot counts only on the cell that holds its legs. This test runs before the range check,
    // so cells popped one step beyond range still mark their robots.
    Robot* standing = RobotMap[0][p.y][p.x];
    if (standing) {
      int32_t lx, ly;
      getRobotLegsCell(standing, &lx, &ly);
      if (lx == p.x && ly == p.y) {
        for (int32_t i = 0; i < count; ++i) {
          if (entries[i].robot != standing) continue;
          entries[i].flags = static_cast<uint8_t>((entries[i].flags | 1u) & ~2u);
          entries[i].distance = static_cast<float>(p.steps / 200);
        }
      }
    }
    if (p.steps > range) continue;
    for (const auto& d : gNeighbourSteps) {
      const int32_t nx = p.x + d[0], ny = p.y + d[1];
      if (!isCellInMap(nx, ny)) continue;
      BattlefieldCell& n = cell0(nx, ny);
      if (n.searchStamp == gSearchStamp) continue;
      n.searchStamp = gSearchStamp;
      // Blocked cells are entered only when a robot stands on them, so robots inside blocked cells
      // can be reached and the flood continues through them.
      if (!(n.flags & CELL_BLOCKED) || RobotMap[0][ny][nx]) {
        if (!queuePush(nx, ny, p.steps + 1)) {
          floodAbandon();
          break;
        }
      }
    }
  }
  if (robot) robotSetPointedRobot(robot, nullptr);
  newPathSearch();
  return 0;
}

void findApproximateWay(int32_t x1, int32_t y1, int32_t x2, int32_t y2, RoutePoint* route, int32_t* count,
                        int32_t capacity) {
  debugLog("Finding approximate way.\n");
  debugLog("Approx.\n");
  *count = 0;
  if (!isCellInMap(x1, y1) || !isCellInMap(x2, y2) || capacity <= 0) return;
  LineStepper line(x1, y1, x2, y2);
  int32_t n = 0;
  for (int32_t i = 0; i < line.points(); ++i) {
    // The count stops at the first blocked cell. A blocked start gives an empty route.
    if (cell0(line.x, line.y).flags & CELL_BLOCKED) break;
    ++n;
    line.step();
  }
  // The caller's buffer is the limit: keep the part of the line nearest the start.
  if (n > capacity) n = capacity;
  *count = n;
  debugLog("Approx2.\n");
  LineStepper again(x1, y1, x2, y2);
  for (int32_t i = 0; i < n; ++i) {
    // The points are written backwards so the goal end comes first. With n = 3, the start lands in
    // route[2].
    RoutePoint& p = route[n - 1 - i];
    p.x = static_cast<int16_t>(again.x);
    p.y = static_cast<int16_t>(again.y);
    p.steps = 0;
    again.step();
  }
}

namespace {

enum class TraceKind { Strict, See, ForceField, Ground };

bool traceBlocks(TraceKind kind, int32_t layer, int32_t cx, int32_t cy) {
  const uint32_t flags = Battlefield[layer][cy][cx].flags;
  // Under every kind, an unblocked cell never stops the line.
  if (!(flags & CELL_BLOCKED)) return false;
  if (kind == TraceKind::Strict) return true;
  // Except under Strict, a blocked cell holding a robot lets the line through. ForceField also
  // passes main-base and lowered cells.
  if (RobotMap[layer][cy][cx]) return false;
  if (kind == TraceKind::ForceField && (flags & (CELL_MAIN_BASE | CELL_LOWERED))) return false;
  return true;
}

bool checkTraceEnd(int32_t cx, int32_t cy) {
  // Both ends must lie at least one cell inside the map border.
  if (cx >= 1 && cy >= 1 && cx <= map_size_x - 2 && cy <= map_size_y - 2 && inArrays(cx, cy)) return true;
  // The message names the module by its short name, the same wherever the program was built from.
  quitOnError("RoutePoint assertion failed (%s: %d) (%d,%d)\n", "npath", __LINE__, cx, cy);
  return false;  // only while an exit is already under way
}

// The world value is scaled by 4, rounded, then divided by 200 with truncation. For example, 250
// gives 1000 / 200 = 5, which falls in cell 5 >> 2 = 1.
inline int32_t quarter(float v) { return static_cast<int32_t>(lrintf(v * 4.0f) / 200); }

bool trace(TraceKind kind, float x1, float y1, float x2, float y2) {
  const int32_t sx = worldToCell(x1), sy = worldToCell(y1);
  const int32_t ex = worldToCell(x2), ey = worldToCell(y2);
  if (!checkTraceEnd(sx, sy) || !checkTraceEnd(ex, ey)) return false;
  // The end cells never block: their blocked bits are lifted for the trace and put back after it.
  uint32_t saved[2][2];
  for (int l = 0; l < 2; ++l) {
    saved[l][0] = Battlefield[l][sy][sx].flags;
    saved[l][1] = Battlefield[l][ey][ex].flags;
  }
  for (int l = 0; l < 2; ++l) {
    Battlefield[l][sy][sx].flags &= ~CELL_BLOCKED;
    Battlefield[l][ey][ex].flags &= ~CELL_BLOCKED;
  }
  LineStepper line(quarter(x1), quarter(y1), quarter(x2), quarter(y2));
  int32_t n = line.points();
  // Ground stops can_see_ground_skip points short of the end and tests only layer 0. A count of
  // zero or less leaves the line clear.
  if (kind == TraceKind::Ground) n -= can_see_ground_skip;
  bool clear = true;
  for (int32_t i = 0; i < n && clear; ++i) {
    ++csps;
    const int32_t cx = line.x >> 2, cy = line.y >> 2;
    if (line.x < 0 || line.y < 0 || !inArrays(cx, cy)) {
      clear = false;
      break;
    }
    if (traceBlocks(kind, 0, cx, cy)) clear = false;
    else if (kind != TraceKind::Ground && traceBlocks(kind, 1, cx, cy)) clear = false;
    line.step();
  }
  for (int l = 0; l < 2; ++l) {
    Battlefield[l][sy][sx].flags = saved[l][0];
    Battlefield[l][ey][ex].flags = saved[l][1];
  }
  return clear;
}

}  // namespace

bool lineOfSightStrict(float x1, float y1, float x2, float y2) { return trace(TraceKind::Strict, x1, y1, x2, y2); }
bool canSee(float x1, float y1, float x2, float y2) { return trace(TraceKind::See, x1, y1, x2, y2); }
bool canSeeForceField(float x1, float y1, float x2, float y2) {
  return trace(TraceKind::ForceField, x1, y1, x2, y2);
}
bool canSeeGround(float x1, float y1, float x2, float y2) { return trace(TraceKind::Ground, x1, y1, x2, y2); }

bool canStepTo(int32_t layer, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (layer < 0 || layer > 1 || !inArrays(x1, y1) || !inArrays(x2, y2)) return false;
  const auto blocked = [layer](int32_t x, int32_t y) { return (Battlefield[layer][y][x].flags & CELL_BLOCKED) != 0; };
  // A straight step needs only a free target. A diagonal step also needs both cells it passes, so
  // (0,0) to (1,1) checks (1,1), (0,1) and (1,0).
  if (x1 == x2 || y1 == y2) return !blocked(x2, y2);
  return !blocked(x2, y2) && !blocked(x1, y2) && !blocked(x2, y1);
}
