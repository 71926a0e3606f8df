// The legs base: construction, occupancy (Show/Hide), cell and step tests, speed, height, the walking
// sound, stepping back to a post, queued orders, and the ground height under a world point.
#include "robots/legs.h"

#include <cmath>

#include "battlefield/grid.h"
#include "core/adjust.h"
#include "core/log.h"
#include "core/startup.h"
#include "robots/robot.h"

// Each of these is bound by name to one of the adjustables registered in the unnamed namespace
// below, and the legs code reads it from there.
float legs_sound_attenuation = 0.0f;
int32_t legs_sound_stop_volume = 0;
int32_t legs_sound_start_volume = 0;
int32_t disable_legs_sounds = 0;
float legs_sound_max_dist = 0.0f;
float legs_sound_zscale = 0.0f;
int32_t route_avoid_length = 0;
int32_t log_continuesegment = 0;
int32_t assume_better_route_param = 0;
int32_t seek_if_occupied_range = 0;
int32_t show_best_position = 0;
int32_t moveto_slowdown = 0;
int32_t angry_when_see_moving = 0;
int32_t do_return = 0;
int32_t initial_return_timeout = 0;
int32_t try_return_below = 0;
float turn_tollerancy = 0.0f;
float max_amphibian_level = 0.0f;
float amphibian_amplitude = 0.0f;
int32_t snail_walk_start = 0;
int32_t snail_walk_end = 0;
int32_t snail_frame_count = 0;
float snail_speed = 0.0f;

// Read by the jumping, rolling, teleporting, flying and hovering leg kinds.
float kangaroo_dust_scale = 0.0f, kangaroo_center_disp = 0.0f;
int32_t kangaroo_dust_start_frame = 0, kangaroo_start = 0, kangaroo_end = 0, kangaroo_sound_start_frame = 0;
int32_t kangaroo_frame_count = 0;
float propeller_height = 0.0f, propeller_fly_height = 0.0f, jetpack_height = 0.0f;
float jetpack_fly_height = 0.0f, hovercraft_height = 0.0f;
int32_t teleport_timeout = 0, teleport_disapear_time = 0, teleport_apear_time = 0;
float jetpack_min_flame_level = 0.0f, jetpack_flame_level = 0.0f, jetfire_displacement = 0.0f;
int32_t initial_cubek_timeout = 0;

namespace {
// Registered but read by nobody.
int32_t ftw_around_distance = 0, target_dist_tollerancy = 0, angry_when_around_failed = 0;
float blow_scale = 0.0f, depths_slowdown = 0.0f, cubek_xspeed = 0.0f, ground_height = 0.0f;

// In their fixed registration order; adjust.ini lists them the other way round, as it is written at exit.
FloatAdjustable a01("legs_sound_attenuation", &legs_sound_attenuation);
IntAdjustable a02("legs_sound_stop_volume", &legs_sound_stop_volume);
IntAdjustable a03("legs_sound_start_volume", &legs_sound_start_volume);
IntAdjustable a04("disable_legs_sounds", &disable_legs_sounds);
FloatAdjustable a05("legs_sound_max_dist", &legs_sound_max_dist);
FloatAdjustable a06("legs_sound_zscale", &legs_sound_zscale);
IntAdjustable a07("ftw_around_distance", &ftw_around_distance);
IntAdjustable a08("target_dist_tollerancy", &target_dist_tollerancy);
IntAdjustable a09("angry_when_around_failed", &angry_when_around_failed);
IntAdjustable a10("route_avoid_length", &route_avoid_length);
IntAdjustable a11("log_continuesegment", &log_continuesegment);
IntAdjustable a12("assume_better_route_param", &assume_better_route_param);
IntAdjustable a13("seek_if_occupied_range", &seek_if_occupied_range);
IntAdjustable a14("show_best_position", &show_best_position);
IntAdjustable a15("moveto_slowdown", &moveto_slowdown);
IntAdjustable a16("angry_when_see_moving", &angry_when_see_moving);
IntAdjustable a17("do_return", &do_return);
IntAdjustable a18("initial_return_timeout", &initial_return_timeout);
IntAdjustable a19("try_return_below", &try_return_below);
FloatAdjustable a20("turn_tollerancy", &turn_tollerancy);
FloatAdjustable a21("blow_scale", &blow_scale);
FloatAdjustable a22("depths_slowdown", &depths_slowdown);
FloatAdjustable a23("kangaroo_dust_scale", &kangaroo_dust_scale);
FloatAdjustable a24("kangaroo_center_disp", &kangaroo_center_disp);
IntAdjustable a25("kangaroo_dust_start_frame", &kangaroo_dust_start_frame);
IntAdjustable a26("kangaroo_start", &kangaroo_start);
IntAdjustable a27("kangaroo_end", &kangaroo_end);
IntAdjustable a28("kangaroo_sound_start_frame", &kangaroo_sound_start_frame);
IntAdjustable a29("kangaroo_frame_count", &kangaroo_frame_count);
FloatAdjustable a30("ground_height", &ground_height);
FloatAdjustable a31("propeller_height", &propeller_height);
FloatAdjustable a32("propeller_fly_height", &propeller_fly_height);
FloatAdjustable a33("jetpack_height", &jetpack_height);
FloatAdjustable a34("jetpack_fly_height", &jetpack_fly_height);
FloatAdjustable a35("hovercraft_height", &hovercraft_height);
IntAdjustable a36("teleport_timeout", &teleport_timeout);
IntAdjustable a37("teleport_disapear_time", &teleport_disapear_time);
IntAdjustable a38("teleport_apear_time", &teleport_apear_time);
FloatAdjustable a39("jetpack_min_flame_level", &jetpack_min_flame_level);
FloatAdjustable a40("jetpack_flame_level", &jetpack_flame_level);
FloatAdjustable a41("jetfire_displacement", &jetfire_displacement);
FloatAdjustable a42("max_amphibian_level", &max_amphibian_level);
FloatAdjustable a43("amphibian_amplitude", &amphibian_amplitude);
FloatAdjustable a44("cubek_xspeed", &cubek_xspeed);
IntAdjustable a45("initial_cubek_timeout", &initial_cubek_timeout);
IntAdjustable a46("snail_walk_start", &snail_walk_start);
IntAdjustable a47("snail_walk_end", &snail_walk_end);
IntAdjustable a48("snail_frame_count", &snail_frame_count);
FloatAdjustable a49("snail_speed", &snail_speed);

// The cell under a world point.
RoutePoint cellUnder(const float* pos) {
  // The steps field comes back as 0; Show copies the old cell's steps back in after calling this.
  return RoutePoint{static_cast<int16_t>(worldToCell(pos[0])), static_cast<int16_t>(worldToCell(pos[1])), 0};
}
// Only x and y are compared, so two points with different steps still count as the same cell.
bool sameCell(const RoutePoint& a, const RoutePoint& b) { return a.x == b.x && a.y == b.y; }
}  // namespace

RobotLegs::RobotLegs(LegsDefinition* def, const char* name) : RobotPart(def) { className = name; }

RobotLegs::~RobotLegs() {
  // A walking sound that is still playing is stopped along with the legs.
  if (sound_channel) stopChannel(sound_channel);
  // A robot deleted while still on the grid must not leave its address in the robot map. Kinds with a
  // Hide of their own take themselves off in their own destructors first (here only the base's runs).
  if (shown == 1) RobotLegs::Hide();
}

// The base class has no walk of its own: any kind that reaches one of these three reports it
// through quitOnError.
void RobotLegs::StartWalk() { quitOnError("No StartWalk\n"); }
void RobotLegs::ContinueWalk(bool) { quitOnError("No ContinueWalk\n"); }
void RobotLegs::StopWalk() { quitOnError("No StopWalk\n"); }

bool RobotLegs::CanEnterCell(int x, int y) {
  if (!isCellInMap(x, y)) return false;
  // Any bit that is set in both walk_mask and the cell's flags blocks the cell. Which terrain a
  // kind avoids therefore depends only on the mask it was built with.
  return (walk_mask & Battlefield[layer][y][x].flags) == 0;
}

bool RobotLegs::CanPassCorner(int x, int y) {
  // A corner cell flagged for diagonal passing, or lowered, can be cut across even where entering
  // it would be refused. Any other corner must be enterable itself.
  if (isCellInMap(x, y) && (Battlefield[layer][y][x].flags & (CELL_DIAGONAL_PASS | CELL_LOWERED))) return true;
  return CanEnterCell(x, y);
}

bool RobotLegs::CanEnterIgnoringRobot(int x, int y) {
  if (!isCellInMap(x, y)) return false;
  Robot* standing = RobotMap[layer][y][x];
  RobotLegs* other = standing ? standing->legs : nullptr;
  // The standing robot's legs are hidden so that its robot bits leave the cell, then shown again
  // after the test. That Show rebuilds its cell from its position, as every Show does.
  if (other) other->Hide();
  const bool ok = CanEnterCell(x, y);
  if (other) other->Show();
  return ok;
}

bool RobotLegs::CanStep(int, int x1, int y1, int x2, int y2) {
  // The layer argument is ignored and the member layer is used. A straight step needs only the
  // target cell. A diagonal also needs both corners: from (3,3) to (4,4) it checks (3,4) and
  // (4,3).
  if (x1 == x2 || y1 == y2) return CanEnterCell(x2, y2);
  return CanEnterCell(x2, y2) && CanPassCorner(x1, y2) && CanPassCorner(x2, y1);
}

bool RobotLegs::CanStepIgnoringRobots(int, int x1, int y1, int x2, int y2) {
  // Only the target cell is tested with its robot ignored. The two corners still go through
  // CanPassCorner, where a robot standing on them blocks.
  if (x1 == x2 || y1 == y2) return CanEnterIgnoringRobot(x2, y2);
  return CanEnterIgnoringRobot(x2, y2) && CanPassCorner(x1, y2) && CanPassCorner(x2, y1);
}

void RobotLegs::Occupy(const RoutePoint& c) {
  // Cells off the map are silently skipped, so a robot near the edge simply holds fewer cells.
  if (!isCellInMap(c.x, c.y)) return;
  Robot*& entry = RobotMap[layer][c.y][c.x];
  // A cell another robot holds stays its own: taking it over would let that robot's Hide free ours.
  if (entry && entry != robot) return;
  // The robot map entry and the robot and blocked flags are set together; Release clears them
  // together.
  entry = robot;
  Battlefield[layer][c.y][c.x].flags |= CELL_ROBOT | CELL_BLOCKED;
}

void RobotLegs::Release(const RoutePoint& c) {
  // Legs without a robot (restored from an archive on their own) hold no cell: an empty one stays as it is.
  if (!robot || !isCellInMap(c.x, c.y)) return;
  Robot*& entry = RobotMap[layer][c.y][c.x];
  // A cell held by another robot is left alone, so a Hide never frees a neighbour's cell.
  if (entry != robot) return;
  entry = nullptr;
  uint32_t& f = Battlefield[layer][c.y][c.x].flags;
  f &= ~CELL_ROBOT;
  // A cell marked permanent keeps its blocked bit once the robot leaves.
  if (!(f & CELL_PERMANENT)) f &= ~CELL_BLOCKED;
}

void RobotLegs::Show() {
  // Show and Hide must alternate strictly: a second Show without a Hide in between ends the
  // program.
  if (shown != 0) quitOnError("shown != 0 (%d)!\n", shown);
  shown = 1;
  RoutePoint c = cellUnder(robot->pos);
  // During a segment, a position that has drifted into a cell other than the three segment cells
  // is booked on the corner cell instead.
  if (segment_walking && !sameCell(c, segment_from) && !sameCell(c, segment_corner) && !sameCell(c, segment_to))
    c = segment_corner;
  c.steps = cell.steps;
  cell = c;
  // During a segment the robot holds up to three cells: its own cell, the corner and the target.
  // Any of these that another robot already holds is skipped by Occupy.
  shown_count = 0;
  Occupy(cell);
  if (segment_walking) {
    Occupy(segment_corner);
    Occupy(segment_to);
  }
}

void RobotLegs::Hide() {
  if (shown != 1) quitOnError("shown != 1 (%d)!\n", shown);
  shown = 0;
  // Hide releases the same cells that Show took, which holds only while segment_walking and the
  // segment cells are unchanged in between. Every caller therefore changes them between a Hide and
  // the next Show.
  Release(cell);
  if (segment_walking) {
    Release(segment_corner);
    Release(segment_to);
  }
}

void RobotLegs::Reshow() {
  // The occupancy was wiped elsewhere, so shown is forced to 0 without a Release, and Show then
  // books the cells afresh.
  shown = 0;
  Show();
}

void RobotLegs::SetSegment(const RoutePoint* from, const RoutePoint* to) {
  segment_from = *from;
  segment_to = *to;
  // The corner is (to.x, from.y). From (2,5) to (3,6) it is (3,5). For straight steps it equals
  // one of the ends: (2,5) to (3,5) gives (3,5), and (2,5) to (2,6) gives (2,5).
  segment_corner = RoutePoint{to->x, from->y, from->steps};
  // When the corner cell allows diagonal passing, the corner is set to the target, so the segment
  // holds only the start and the target.
  if (isCellInMap(segment_corner.x, segment_corner.y) &&
      (Battlefield[layer][segment_corner.y][segment_corner.x].flags & CELL_DIAGONAL_PASS))
    segment_corner = *to;
}

void RobotLegs::GetCellSpeed(float* speed, int* steps) {
  const float walk = Def()->WalkSpeed;
  // With a WalkSpeed of 10: in oil the robot moves 0.1 per step for 3 steps, in water 5 for 1
  // step, and elsewhere 10 for 1 step.
  if (robot->IsStuckInOil()) {
    *speed = walk * 0.01f;
    *steps = 3;
  } else if (isCellInMap(cell.x, cell.y) && GroundMap[cell.y][cell.x].liquidFlag) {
    // Only a lowered cell holding liquid slows the walk: a shore cell (ground level, a lowered corner)
    // keeps the full pace.
    *speed = isWater(cell.x, cell.y) ? walk * 0.5f : walk;
    *steps = 1;
  } else {
    *speed = walk;
    *steps = 1;
  }
  // Booster values 0 and 8 double the step count, not the speed. A normal cell with booster 0
  // gives 2 steps of 10, and oil gives 6 steps of 0.1.
  if (robot->booster == 0 || robot->booster == 8) *steps *= 2;
}

// Since z grows downwards, subtracting 10 places the robot 10 units above the ground.
void RobotLegs::UpdateHeight() { robot->pos[2] = GetGroundHeight(robot->pos[0], robot->pos[1]) - 10.0f; }

void RobotLegs::Update() {
  // Silent kinds, whose walk sample is 0 or less, never open a channel, so there is nothing here
  // for them to stop or move.
  if (walk_sample <= 0) return;
  // Any negative cur_route stops the sound: none, ROUTE_NONE and ROUTE_ON_GOAL alike.
  if (cur_route < 0 && sound_channel) {
    stopChannel(sound_channel);
    sound_channel = 0;
  }
  // disable_legs_sounds only prevents a new start. A channel that is already playing carries on
  // until the route ends.
  if (cur_route >= 0 && !sound_channel && !disable_legs_sounds)
    sound_channel = playSampleAt(walk_sample, 0, robot->pos, 1, legs_sound_attenuation, legs_sound_start_volume,
                                 legs_sound_stop_volume, legs_sound_max_dist, legs_sound_zscale);
  if (sound_channel) moveChannel(sound_channel, robot->pos);
}

void RobotLegs::AbortMove() {
  // Calling this while hidden is only logged. The Hide below would then end the program, though,
  // if a segment is under way.
  if (shown != 1) debugLog("shown != 1 (%d) in AbortMove!\n", shown);
  if (segment_walking) {
    // Hide runs while segment_walking is still set, so the corner and target cells are released.
    // The Show afterwards books only the cell under the robot's position.
    Hide();
    EndSegment();
    segment_walking = 0;
    Show();
  }
  stopped = 1;
  cur_route = -1;
}

void RobotLegs::StartQueuedMove() {
  // queued_mode -1 means that nothing is queued. The order waits for as long as the legs refuse
  // moves, and only the latest order is kept.
  if (queued_mode < 0 || !CanAcceptMove()) return;
  MoveTo(RoutePoint{static_cast<int16_t>(queued_x), static_cast<int16_t>(queued_y), 0}, queued_mode);
  queued_mode = -1;
}

void RobotLegs::ReturnToPost() {
  // This does nothing while a route is being followed, and nothing once return_timeout is
  // negative.
  if (cur_route >= 0 || return_timeout < 0) return;
  --return_timeout;
  // With a start of 30 and try_return_below 10, the first try comes on the 21st call. A failing
  // try is repeated each call until return_timeout reaches -1, which makes 11 tries in all.
  if (return_timeout >= try_return_below) return;
  // The post must be the same cell or one of the eight cells around the robot.
  if (std::abs(cell.x - return_cell.x) > 1 || std::abs(cell.y - return_cell.y) > 1) return;
  if (!CanStep(layer, cell.x, cell.y, return_cell.x, return_cell.y)) return;
  // The route and behaviour change between a Hide and a Show. The one-point route makes route[0]
  // both the next and the final point, and seg_start 1 makes ContinueSegment turn first and test
  // the step.
  Hide();
  route[0] = return_cell;
  route_length = 1;
  cur_route = 0;
  seg_start = 1;
  robot->behavior = BEH_WALK;
  Show();
  StartWalk();
  stopped = 0;
  // A successful return disarms any further tries.
  return_timeout = -1;
}

float GetGroundHeight(float x, float y) {
  int32_t cx = worldToCell(x), cy = worldToCell(y);
  if (cx < 0) cx = 0;
  if (cy < 0) cy = 0;
  // The cell is clamped to 0 through map_size - 2, so that cx + 1 and cy + 1 always name corner
  // rows that exist.
  if (cx >= map_size_x - 1) cx = map_size_x - 2;
  if (cy >= map_size_y - 1) cy = map_size_y - 2;
  // A map too small for one cell of corners has nothing to interpolate.
  if (cx < 0 || cy < 0 || cx + 1 >= MAX_MAP_SIZE || cy + 1 >= MAX_MAP_SIZE) return 0.0f;
  // The cell's origin is taken as 200 * cx. A point outside the map, once clamped, yields u or v
  // outside 0..1, and the surface is extended past its edge.
  const float fx = x - 200.0f * static_cast<float>(cx);
  const float fy = y - 200.0f * static_cast<float>(cy);
  const float h00 = LevelHeightTable[GroundMap[cy][cx].level % 10];
  const float h10 = LevelHeightTable[GroundMap[cy][cx + 1].level % 10];
  const float h01 = LevelHeightTable[GroundMap[cy + 1][cx].level % 10];
  const float h11 = LevelHeightTable[GroundMap[cy + 1][cx + 1].level % 10];
  const float u = fx * 0.005f, v = fy * 0.005f;
  // This is a bilinear blend of the four corner heights, with u and v as fractions of a 200-unit
  // cell. At fx 50 and fy 150, u is 0.25 and v is 0.75, giving h00 + 0.25(h10-h00) + 0.75(h01-h00)
  // + 0.1875(h11-h10-h01+h00).
  const float h = h00 + (h10 - h00) * u + (h01 - h00) * v + (h11 - h10 - h01 + h00) * u * v;
  // Ice returns 0 whatever the corners give, and the blended height is thrown away.
  if (isIce(cx, cy)) return 0.0f;
  return h;
}
