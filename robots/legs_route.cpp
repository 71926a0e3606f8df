// Route planning and following of the legs: MoveTo with its attempts, the ring search for a free goal,
// one segment at a time, waiting behind moving robots, re-planning, and friends stepping aside.
#include <cmath>
#include <cstring>

#include "battlefield/grid.h"
#include "battlefield/path_finder.h"
#include "core/console.h"
#include "core/log.h"
#include "core/startup.h"
#include "core/tables.h"
#include "logic/logic_loop.h"
#include "logic/net_log.h"
#include "platform/platform.h"
#include "robots/legs.h"
#include "robots/robot.h"
#include "robots/robot_index.h"

namespace {
int angularDistance(int a, int b) {
  // Headings use 256 steps and this returns the shorter way round. For 250 and 3, d is 247, so the
  // result is 256 - 247 = 9. Both inputs must be in 0..255.
  const int d = std::abs(a - b);
  return d < 256 - d ? d : 256 - d;
}

bool sameCell(const RoutePoint& a, const RoutePoint& b) { return a.x == b.x && a.y == b.y; }

Robot* robotOn(int layer, int x, int y) { return isCellInMap(x, y) ? RobotMap[layer][y][x] : nullptr; }

// A copy of the route still to walk, kept while a re-plan is tried. Restoring it brings back the points
// and the position on them; the length stays as the last search left it (nothing walks by the length).
struct SavedRoute {
  RoutePoint points[LEGS_ROUTE_SIZE];
  int32_t cur = -1;
  void Save(const RobotLegs& l) {
    cur = l.cur_route;
    // Route points are walked from cur_route down to 0, and route[0] is the last one. Copying cur
    // + 1 entries therefore saves exactly the points still ahead.
    if (cur >= 0) std::memcpy(points, l.route, sizeof(RoutePoint) * static_cast<size_t>(cur + 1));
  }
  void Restore(RobotLegs& l) const {
    if (cur >= 0) std::memcpy(l.route, points, sizeof(RoutePoint) * static_cast<size_t>(cur + 1));
    l.cur_route = cur;
  }
};
// Re-plans never nest (MoveTo and MakeAvailable follow no route), so one copy outside the stack does.
SavedRoute gSavedRoute;
}  // namespace

void RobotLegs::MoveTo(RoutePoint target, int mode) {
  if (!CanAcceptMove()) {
    // Only one order is remembered: a later order overwrites an earlier one that was still queued.
    queued_x = target.x;
    queued_y = target.y;
    queued_mode = mode;
    consolePrintf("enqueueing move (%d,%d,%d)\n", target.x, target.y, mode);
    return;
  }
  // An order for a cell off the map is refused: the robot keeps what it was doing.
  if (!isCellInMap(target.x, target.y)) {
    debugLog("MoveTo (%d,%d) outside the map refused\n", target.x, target.y);
    return;
  }
  // Any walk in progress is aborted first, which releases the segment cells. The check below
  // relies on AbortMove having cleared segment_walking.
  if (stopped == 0 || segment_walking) AbortMove();
  if (segment_walking) quitOnError("MoveTo in segment_walking\n");
  // A new order cancels any pending return to the post.
  return_timeout = -1;
  stopped = 0;
  goal = target;
  // The robot is hidden while it plans, so its own cells do not block its own search. The Show
  // below books the cells again.
  Hide();
  bool retry = true;
  // Modes add up. Mode 301 turns into 101 with no retry, then into 1 after the goal is replaced by
  // the cell to shoot from.
  if (mode >= MOVE_REPLAN) {
    mode -= MOVE_REPLAN;
    retry = false;
  }
  if (mode >= MOVE_SHOOT_FROM) {
    legsTargetArea(robot, &goal, goal);
    if (show_best_position && isCellInMap(goal.x, goal.y))
      GroundMap[goal.y][goal.x].groundTile = static_cast<uint8_t>(show_path_tile_nr);
    mode -= MOVE_SHOOT_FROM;
  }
  gPathSearchPops = 0;
  // An unenterable goal is looked for on rings starting at radius = attempt, so each attempt
  // starts further out. With attempt 3 and seek_if_occupied_range 6 the radii are 3, 4 and 5. Once
  // the range is at or below the attempt number, the goal itself is searched.
  for (int attempt = 1; attempt <= 10; ++attempt) {
    RoutePoint t = goal;
    if (!CanEnterCell(t.x, t.y))
      for (int radius = attempt; radius < seek_if_occupied_range; ++radius) {
        RoutePoint ring = goal;
        if (FindFreeCellOnRing(radius, &ring, &cell)) {
          t = ring;
          break;
        }
      }
    const uint32_t started = moveto_slowdown > 0 ? platTicks() : 0;
    // With moveto_slowdown N the search runs N times in all; the route is that of the last (the same).
    FindPath(t, mode);
    for (int i = 1; i < moveto_slowdown; ++i) FindPath(t, mode);
    if (moveto_slowdown > 0)
      consolePrintf("MoveTo0: %d %d (slowdown %d)\n", static_cast<int>(platTicks() - started), gPathSearchPops,
                    moveto_slowdown);
    // With retry allowed, an avoid-robots search that finds nothing is tried once more through
    // robots.
    if (mode == MOVE_AVOID_ROBOTS && retry && route_length == 0) {
      const uint32_t again = moveto_slowdown > 0 ? platTicks() : 0;
      FindPath(t, MOVE_THROUGH_ROBOTS);
      if (moveto_slowdown > 0) consolePrintf("MoveTo1: %d %d\n", static_cast<int>(platTicks() - again), gPathSearchPops);
    }
    // Planning stops at the first attempt that yields a route. After 10 failures route_length
    // stays 0.
    if (route_length > 0) break;
  }
  if (robot->selected && show_paths) {
    restoreGroundTiles(0, 0, 127, 127);
    for (int i = 0; i < route_length; ++i)
      if (isCellInMap(route[i].x, route[i].y))
        GroundMap[route[i].y][route[i].x].groundTile = static_cast<uint8_t>(show_path_tile_nr);
  }
  // The first point walked is route[route_length - 2]. A length of 0 leaves cur_route at -2, which
  // is ROUTE_NONE, and a length of 1 means the robot already stands on its goal.
  cur_route = route_length - 2;
  seg_start = 1;
  segments_since_plan = 0;
  Show();
  if (route_length == 1) {
    cur_route = ROUTE_ON_GOAL;
    StopWalk();
  } else {
    // StartWalk also runs when no route was found, with cur_route at -2.
    StartWalk();
  }
}

bool RobotLegs::PrepareSearchMask(int mode) {
  // The avoid mode adds the robot bit to the walk mask. The through mode only removes the blocked
  // bit, so any robot bit already in walk_mask stays in place.
  if (mode == MOVE_AVOID_ROBOTS) gWalkMask = walk_mask | CELL_ROBOT;
  else if (mode == MOVE_THROUGH_ROBOTS) gWalkMask = walk_mask & ~CELL_BLOCKED;
  else {
    // No search for other modes; an old route must not pass for the new one.
    route_length = 0;
    return false;
  }
  return true;
}

int RobotLegs::FindPath(RoutePoint target, int mode) {
  // An unsupported mode gets its own value back: mode 5 returns 5, and route_length is set to 0.
  if (!PrepareSearchMask(mode)) return mode;
  // The search runs from the legs' current cell through the shared gWalkMask, which
  // PrepareSearchMask has just set.
  return findPathWalk(cell.x, cell.y, target.x, target.y, route, &route_length, LEGS_ROUTE_SIZE);
}

// The ring is the square border at the given radius around ringGoal. The enterable cell chosen is
// the one nearest to from in Manhattan distance, and 10000 marks that none was found.
bool RobotLegs::FindFreeCellOnRing(int radius, RoutePoint* ringGoal, const RoutePoint* from) {
  int best = 10000, bx = 0, by = 0;
  auto consider = [&](int x, int y, bool laterWins) {
    if (!isCellInMap(x, y) || !CanEnterCell(x, y)) return;
    const int d = std::abs(x - from->x) + std::abs(y - from->y);
    if (d < best || (laterWins && d == best)) {
      best = d;
      bx = x;
      by = y;
    }
  };
  const int gx = ringGoal->x, gy = ringGoal->y;
  // The top and bottom rows are scanned first, and within them a later cell wins a tie. The side
  // columns skip the corners and replace the current best only when strictly nearer. At radius 1
  // around (5,5) this covers 8 cells.
  for (const int y : {gy - radius, gy + radius}) {
    if (y < 0 || y >= map_size_y) continue;
    for (int x = gx - radius; x <= gx + radius; ++x) consider(x, y, true);
  }
  for (const int x : {gx - radius, gx + radius})
    for (int y = gy - radius + 1; y <= gy + radius - 1; ++y) consider(x, y, false);
  if (best > 9999) return false;
  ringGoal->x = static_cast<int16_t>(bx);
  ringGoal->y = static_cast<int16_t>(by);
  return true;
}

void RobotLegs::FollowRoute() {
  // Hide then Show books the robot on the cell under its current position each frame.
  Hide();
  Show();
  if (cur_route < 0) return;
  const Robot* onGoal = robotOn(layer, route[0].x, route[0].y);
  // When another robot that follows no route stands on the final point, the path is planned again
  // to that point, so the ring search can pick a free cell nearby.
  if (onGoal && onGoal != robot && onGoal->legs->cur_route < 0) {
    if (robot->selected) consolePrintf("recalculating new route as the target is occupied\n");
    MoveTo(route[0], MOVE_AVOID_ROBOTS);
    if (cur_route < 0) return;
  }
  const int r = ContinueSegment(&route[cur_route]);
  if (r == 1) {
    // After 6 segments since the last plan, the route is planned again towards the goal. MoveTo
    // resets the counter, so this repeats every 6 segments.
    if (segments_since_plan < 6) {
      --cur_route;
      if (cur_route < 0) {
        AbortMove();
        StopWalk();
      }
    } else {
      SavedRoute& saved = gSavedRoute;
      saved.Save(*this);
      if (robot->selected) consolePrintf("re-calculating path due to timeout\n");
      MoveTo(goal, MOVE_AVOID_ROBOTS);
      // If the new plan yields no route, the old one comes back and advances one point, exactly as
      // the short branch would.
      if (cur_route < 0) {
        saved.Restore(*this);
        cur_route = saved.cur - 1;
        if (cur_route < 0) {
          AbortMove();
          StopWalk();
        }
      }
    }
    // The next segment again starts by turning and testing the step.
    seg_start = 1;
    wait_count = 0;
  } else if (r == -1) {
    Replan();
  }
}

void RobotLegs::Replan() {
  SavedRoute& saved = gSavedRoute;
  saved.Save(*this);
  const int32_t oldCur = cur_route;
  const RoutePoint next = route[oldCur];
  if (robot->selected) consolePrintf("trying to find a better route\n");
  MoveTo(goal, MOVE_REPLAN);
  rerouted = 1;
  // With an old cur_route of 10 and assume_better_route_param 5, a new cur_route of 16 counts as
  // much longer.
  const bool muchLonger = cur_route > oldCur + assume_better_route_param;
  // The new plan is kept when it is not much longer and either gives a route or finds the robot on
  // its goal (ROUTE_ON_GOAL, -100). Otherwise the robot tries to move the blocker.
  if (!muchLonger && (cur_route >= 0 || cur_route < -99)) return;
  Robot* blocker = robotOn(layer, next.x, next.y);
  // An empty next cell, or a blocker that is walking, leaves whatever MoveTo produced, even a much
  // longer route.
  if (!blocker || blocker == robot || blocker->legs->cur_route >= 0) {
    wait_count = 0;
    return;
  }
  if (blocker->owner != robot->owner) return;
  // Keep the friend off the cells we are about to walk, and off our own.
  static RoutePoint marked[LEGS_ROUTE_SIZE + 3];
  static uint32_t markBits[LEGS_ROUTE_SIZE + 3];
  int marks = 0;
  auto mark = [&](int x, int y, uint32_t bit) {
    if (!isCellInMap(x, y)) return;
    if (marks >= LEGS_ROUTE_SIZE + 3) return;
    // Every marked cell loses its mark afterwards, one that carried it before included.
    Battlefield[layer][y][x].flags |= bit;
    marked[marks] = RoutePoint{static_cast<int16_t>(x), static_cast<int16_t>(y), 0};
    markBits[marks++] = bit;
  };
  const int n = oldCur < route_avoid_length ? oldCur : route_avoid_length;
  // Marks go on the first n saved points, counted from the goal end of the route, which is index
  // 0.
  for (int i = 0; i < n; ++i) mark(saved.points[i].x, saved.points[i].y, CELL_LEGS_ROUTE);
  mark(cell.x, cell.y, CELL_LEGS_START);
  const RoutePoint bc = blocker->legs->cell;
  // When the blocker stands diagonally from the robot, both side cells between them are also kept
  // free for the robot.
  if (bc.x != cell.x && bc.y != cell.y) {
    mark(cell.x, bc.y, CELL_LEGS_START);
    mark(bc.x, cell.y, CELL_LEGS_START);
  }
  netLogPrintf("Making available point %d,%d\n", bc.x, bc.y);
  MakeAvailable(blocker, bc);
  netLogPrintf("DONE.\n");
  for (int i = 0; i < marks; ++i) Battlefield[layer][marked[i].y][marked[i].x].flags &= ~markBits[i];
  // If the blocker did not move, a route that is not much longer, or none at all, ends the walk. A
  // much longer new route is kept.
  if (blocker->legs->cur_route < 0) {
    if (!muchLonger) {
      cur_route = -1;
      AbortMove();
      StopWalk();
    }
    return;
  }
  // If the blocker moved away, the old route comes back, and the robot waits for the cell to free
  // up.
  saved.Restore(*this);
  wait_count = 0;
}

void RobotLegs::MakeAvailable(Robot* standing, RoutePoint at) {
  RobotLegs* l = standing->legs;
  // Only a robot that is standing still on exactly this cell is moved. One that is walking, or one
  // that stands elsewhere, is left alone.
  if (l->cur_route >= 0 || !sameCell(l->cell, at)) return;
  l->cur_route = -1;
  l->route_length = 0;
  uint32_t& atFlags = Battlefield[l->layer][at.y][at.x].flags;
  // Marking the cell keeps recursive calls from choosing it as a side cell. Every cell in the
  // current chain carries the mark, which ends the recursion.
  atFlags |= CELL_LEGS_START;
  static const int kSides[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
  auto flagsOf = [&](int x, int y) { return Battlefield[l->layer][y][x].flags; };
  int chosen = -1;
  // The sides are tried in the order up, down, left, right, in three passes. The first pass wants
  // a cell that is free and off the marked route, and where the step is allowed. The second
  // ignores the route marks. The third asks a friend standing on the side cell to step away,
  // recursively.
  for (int pass = 0; pass < 3 && chosen < 0; ++pass)
    for (int i = 0; i < 4 && chosen < 0; ++i) {
      const int nx = at.x + kSides[i][0], ny = at.y + kSides[i][1];
      if (!isCellInMap(nx, ny)) continue;
      const uint32_t f = flagsOf(nx, ny);
      if (f & CELL_LEGS_START) continue;
      if (pass == 0) {
        if (!(f & CELL_LEGS_ROUTE) && l->CanEnterCell(nx, ny) && canStepTo(l->layer, at.x, at.y, nx, ny) &&
            l->CanEnterIgnoringRobot(nx, ny))
          chosen = i;
      } else if (pass == 1) {
        if (l->CanEnterIgnoringRobot(nx, ny) && canStepTo(l->layer, at.x, at.y, nx, ny)) chosen = i;
      } else if (l->CanEnterIgnoringRobot(nx, ny)) {
        Robot* friendly = RobotMap[l->layer][ny][nx];
        if (!friendly || friendly == standing || friendly->owner != standing->owner) continue;
        if (friendly->legs->cur_route < 0)
          MakeAvailable(friendly, RoutePoint{static_cast<int16_t>(nx), static_cast<int16_t>(ny), 0});
        // In the third pass a side is taken only if the friend there has started walking.
        if (friendly->legs->cur_route >= 0) chosen = i;
      }
    }
  if (chosen >= 0) {
    const RoutePoint n{static_cast<int16_t>(at.x + kSides[chosen][0]), static_cast<int16_t>(at.y + kSides[chosen][1]), 0};
    // The robot gets a one-point route to the side cell. return_cell and return_timeout are set so
    // that ReturnToPost later steps it back.
    l->route[0] = n;
    l->cur_route = 0;
    l->seg_start = 1;
    l->StartWalk();
    l->stopped = 0;
    l->goal = n;
    l->Hide();
    standing->behavior = BEH_WALK;
    l->Show();
    l->return_timeout = initial_return_timeout;
    l->return_cell = at;
  }
  atFlags &= ~CELL_LEGS_START;
}

void RobotLegs::TraceSegment(const char* text) {
  if (log_continuesegment) consolePrintf("%s", text);
}

int RobotLegs::TurnTowards(float px, float py, bool* turningAsked) {
  const float dx = px - robot->pos[0], dy = py - robot->pos[1];
  // The angle is rounded to the nearest heading unit. raw may be negative; the wrap below brings
  // it into 0..255, so -64 becomes 192.
  const long raw = std::lrint(std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 128.0 * 0.31831015504887655);
  const int target = static_cast<int>(((raw % 256) + 256) % 256);
  int turns = GetTurnSpeed();
  // When the target is within turn_tollerancy on both axes, no turn is made and turningAsked is
  // false.
  if (std::fabs(dx) < turn_tollerancy && std::fabs(dy) < turn_tollerancy) turns = 0;
  *turningAsked = turns != 0;
  const int before = robot->heading;
  // The heading moves one unit per turn step and stops once it is within one unit of the target.
  // From 10 towards 20 with a turn speed of 4, it ends at 14.
  for (int i = 0; i < turns; ++i) {
    const int h = robot->heading;
    if (angularDistance(h, target) < 2) break;
    const int up = angularDistance((h + 1) & 255, target), down = angularDistance((h + 255) & 255, target);
    robot->heading = static_cast<uint8_t>(up < down ? h + 1 : h - 1);
  }
  // The animation steps at most once per logic frame, however many turns happen in that frame.
  if (robot->heading != before && animationStepFrame != static_cast<int64_t>(gLogicFrame)) {
    animationStepFrame = static_cast<int64_t>(gLogicFrame);
    StepAnimation();
  }
  return target;
}

void RobotLegs::StepAlongHeading(float speed, bool standStill) {
  if (standStill) return;
  robot->pos[0] += speed * gCosTable[robot->heading];
  robot->pos[1] += speed * gSinTable[robot->heading];
  // The spatial index is told about every move.
  robotIndexMoved(robot);
}

// A fast step (a boosted jet covers 26 units a frame) can carry the legs across the arrival circle of the
// target point without ending inside it, and they would circle the point for ever. A straight move this
// frame that passed within the arrival distance stops at its point nearest the target instead.
void RobotLegs::StopAtPassedPoint(float fromX, float fromY, float px, float py, float* d2) {
  const float mx = robot->pos[0] - fromX, my = robot->pos[1] - fromY;
  const float length2 = mx * mx + my * my;
  if (!(length2 > 0.0f)) return;
  // t is where the target projects onto this frame's move. From (0,0) to (26,0) with the target at
  // (13,5), t is 0.5, the nearest point is (13,0) and near2 is 25, so the robot is placed at
  // (13,0).
  const float t = ((px - fromX) * mx + (py - fromY) * my) / length2;
  if (!(t > 0.0f && t < 1.0f)) return;
  const float nx = fromX + t * mx, ny = fromY + t * my;
  const float ex = px - nx, ey = py - ny;
  const float near2 = ex * ex + ey * ey;
  if (!(near2 < 50.0f)) return;
  robot->pos[0] = nx;
  robot->pos[1] = ny;
  robotIndexMoved(robot);
  *d2 = near2;
}

int RobotLegs::ContinueSegment(const RoutePoint* next) {
  if (log_continuesegment) {
    debugLog("Continuing segment from %d,%d to %d,%d %d\n", cell.x, cell.y, next->x, next->y, seg_start);
    if (robot->selected)
      consolePrintf("Continuing segment from %d,%d to %d,%d %d\n", cell.x, cell.y, next->x, next->y, seg_start);
  }
  // Legs with Desc 204 run the segment logic twice per frame.
  const int passes = definition->Desc == 204 ? 2 : 1;
  // The target is the centre of the next cell: cell (3,4) gives (700,900).
  const float px = static_cast<float>(200 * next->x + 100), py = static_cast<float>(200 * next->y + 100);
  for (int pass = 0; pass < passes; ++pass) {
    bool asked = false;
    if (seg_start == 1 && TurnsToWalk()) TurnTowards(px, py, &asked);
    if (seg_start == 1) {
      TraceSegment("seg_start\n");
      bool possible = CanStep(layer, cell.x, cell.y, next->x, next->y);
      // A robot walking a diagonal past next holds two of its side cells: never cut across it.
      static const int kPairs[4][2][2] = {{{0, -1}, {-1, 0}}, {{0, 1}, {-1, 0}}, {{0, -1}, {1, 0}}, {{0, 1}, {1, 0}}};
      // A segment-walking robot that appears on both sides of one of the four corner pairs of next
      // blocks the step.
      for (int i = 0; i < 4 && possible; ++i) {
        const Robot* a = robotOn(layer, next->x + kPairs[i][0][0], next->y + kPairs[i][0][1]);
        const Robot* b = robotOn(layer, next->x + kPairs[i][1][0], next->y + kPairs[i][1][1]);
        if (a && a == b && a->legs->segment_walking) possible = false;
      }
      Robot* there = robotOn(layer, next->x, next->y);
      if (possible) {
        TraceSegment("cango\n");
        Hide();
        segment_walking = 1;
        SetSegment(&cell, next);
        Show();
        seg_start = 0;
        wait_count = 0;
        ++segments_since_plan;
      } else if (!there) {
        consolePrintf("can't go!\n");
        return -1;
      } else if (there->legs->cur_route >= 0) {
        TraceSegment("there's a robot\n");
        float mySpeed = 0.0f, theirSpeed = 0.0f;
        int mySteps = 0, theirSteps = 0;
        GetCellSpeed(&mySpeed, &mySteps);
        there->legs->GetCellSpeed(&theirSpeed, &theirSteps);
        // A robot that moves more slowly, measured as speed times steps, is not waited for.
        // Otherwise, with angry_when_see_moving 3, the robot waits three calls and the fourth
        // returns -1.
        if (theirSpeed * static_cast<float>(theirSteps) < mySpeed * static_cast<float>(mySteps)) return -1;
        ++wait_count;
        if (wait_count <= angry_when_see_moving) {
          TraceSegment("... and it's moving\n");
          return 0;
        }
        return -1;
      } else {
        TraceSegment("there's a robot\n");
        TraceSegment("... and it's standing\n");
        return -1;
      }
      if (log_continuesegment) consolePrintf("seg_start = %d\n", seg_start);
    }
    bool move = true;
    if (TurnsToWalk()) {
      const int target = TurnTowards(px, py, &asked);
      // Turning kinds move only once they are within one unit of the target heading, or when no
      // turn was needed, or while teleport_phase is set.
      move = robot->teleport_phase != 0 || angularDistance(robot->heading, target) <= 1 || !asked;
    }
    // On an oil-soaked cell only owners 0 to 7, and only those whose bit is set in the slick bits,
    // keep moving.
    if (move && isOilSoaked(cell.x, cell.y))
      move = robot->owner >= 0 && robot->owner < 8 && (OilSlickBits[cell.y][cell.x] & (1u << robot->owner));
    const float fromX = robot->pos[0], fromY = robot->pos[1];
    // When the robot does not move, ContinueWalk is skipped, so the walk animation does not
    // advance either.
    if (move) ContinueWalk(false);
    float dx = px - robot->pos[0], dy = py - robot->pos[1];
    float d2 = dx * dx + dy * dy;
    // Arrival means a squared distance under 50, which is within about 7 units of the centre.
    if (!(d2 < 50.0f) && CanEndSegment()) StopAtPassedPoint(fromX, fromY, px, py, &d2);
    const int ux = worldToCell(robot->pos[0]), uy = worldToCell(robot->pos[1]);
    // On a script-marked cell, pushable legs that reach the next cell arrive at once, unless that
    // cell is the route's final point.
    if (isCellInMap(ux, uy) && (Battlefield[0][uy][ux].flags & CELL_SCRIPT_MARK) && IsPushable() &&
        !sameCell(*next, route[0]) && ux == next->x && uy == next->y)
      d2 = 0.0f;
    if (d2 < 50.0f && CanEndSegment()) {
      // Hide runs before segment_walking is cleared, so the corner and target are released. The
      // Show afterwards books only the cell under the robot.
      Hide();
      EndSegment();
      segment_walking = 0;
      Show();
      seg_start = 1;
      return 1;
    }
    // Between frames the robot is booked again on the cell it has moved into.
    Hide();
    Show();
  }
  // When no pass arrives, the segment is still under way.
  return 0;
}
