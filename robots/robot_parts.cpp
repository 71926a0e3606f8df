// Legs: walking one neighbouring cell at a time toward a goal cell.
#include <cmath>

#include "robots/robot.h"
#include "robots/robot_parts.h"
#include "battlefield/grid.h"

RobotLegs::RobotLegs(LegsDefinition* def, const char* name) : RobotPart(def) { className = name; }

RobotLegs::~RobotLegs() { Hide(); }

// Hiding first keeps the robot in one RobotMap cell; an off-map cell leaves it hidden, with cell
// unchanged.
void RobotLegs::Show(int cellX, int cellY) {
  if (shown) Hide();
  if (!isCellInMap(cellX, cellY)) return;
  cell[0] = cellX;
  cell[1] = cellY;
  RobotMap[0][cellY][cellX] = robot;
  Battlefield[0][cellY][cellX].flags |= CELL_ROBOT;
  shown = 1;
}

void RobotLegs::Hide() {
  if (!shown) return;
  shown = 0;
  const int x = cell[0], y = cell[1];
  // The cell is cleared only while this robot still stands there, so another robot filed there
  // since keeps it.
  if (!isCellInMap(x, y) || RobotMap[0][y][x] != robot) return;
  RobotMap[0][y][x] = nullptr;
  Battlefield[0][y][x].flags &= ~CELL_ROBOT;
}

bool RobotLegs::CanEnterCell(int x, int y) const {
  if (!isCellInMap(x, y)) return false;
  if (Battlefield[0][y][x].flags & CELL_BLOCKED) return false;
  const Robot* standing = RobotMap[0][y][x];
  return standing == nullptr || standing == robot;
}

void RobotLegs::MoveTo(RoutePoint g) {
  goal = g;
  cur_route = 0;
  wait_count = 0;
  segments_since_plan = 0;
}

void RobotLegs::Stop() { cur_route = -1; }

float RobotLegs::Speed() const {
  const float s = Def()->WalkSpeed;
  // A booster value of 0 gives 1.5 times WalkSpeed; any other value, or no robot, keeps it.
  return robot && robot->booster == 0 ? s * 1.5f : s;
}

namespace {
int sign(int v) { return (v > 0) - (v < 0); }
constexpr int WAIT_LIMIT = 60;
}  // namespace

bool RobotLegs::FollowRoute() {
  // Mid-segment, each call moves the robot Speed() toward the cell centre, snapping onto it once
  // within one step.
  if (segment_walking) {
    const float dx = segmentTarget[0] - robot->pos[0];
    const float dy = segmentTarget[1] - robot->pos[1];
    const float d = std::sqrt(dx * dx + dy * dy);
    const float s = Speed();
    if (d <= s) {
      robot->pos[0] = segmentTarget[0];
      robot->pos[1] = segmentTarget[1];
      segment_walking = 0;
      ++segments_since_plan;
    } else {
      robot->pos[0] += dx / d * s;
      robot->pos[1] += dy / d * s;
    }
    return true;
  }
  if (cur_route < 0) return false;
  // Standing on the goal cell ends the route.
  if (cell[0] == goal.x && cell[1] == goal.y) {
    cur_route = -1;
    return false;
  }
  const int sx = sign(goal.x - cell[0]), sy = sign(goal.y - cell[1]);
  // The diagonal is tried first, then x alone, then y alone: a goal at +3,-2 gives (1,-1), (1,0),
  // (0,-1).
  const int steps[3][2] = {{sx, sy}, {sx, 0}, {0, sy}};
  for (const auto& st : steps) {
    if (st[0] == 0 && st[1] == 0) continue;
    const int nx = cell[0] + st[0], ny = cell[1] + st[1];
    if (!CanEnterCell(nx, ny)) continue;
    // The cell ahead is taken at the start of the step, so no two robots walk into one cell.
    Show(nx, ny);
    // The target is the cell centre: cell 3 gives 3 * 200 + 100 = 700.
    segmentTarget[0] = static_cast<float>(nx * 200 + 100);
    segmentTarget[1] = static_cast<float>(ny * 200 + 100);
    segment_walking = 1;
    wait_count = 0;
    ++cur_route;
    return true;
  }
  // Blocked: wait a while, then give the walk up.
  if (++wait_count > WAIT_LIMIT) {
    cur_route = -1;
    wait_count = 0;
  }
  return false;
}
