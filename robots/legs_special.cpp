// The leg kinds that move in ways of their own: the rolling cube, the jumping kangaroo, the teleport, the
// flying propeller, antigravity and jet-pack legs, and the hovercraft.
#include "robots/legs_special.h"

#include <cmath>
#include <cstdlib>

#include "battlefield/grid.h"
#include "battlefield/height_grids.h"
#include "battlefield/path_finder.h"
#include "battlefield/soul_dust.h"
#include "core/console.h"
#include "core/sound/sound.h"
#include "core/sound/sound_internal.h"
#include "core/tables.h"
#include "core/log.h"
#include "engine3d/animat.h"
#include "engine3d/materials.h"
#include "robots/robot.h"
#include "robots/robot_index.h"

namespace {
// Occupying a cell always sets both flags together, and releasing clears both, so the robot bit
// and the block bit never drift apart for a cell this code holds.
constexpr uint32_t CELL_ROBOT_BLOCK = CELL_ROBOT | CELL_BLOCKED;
// The stop_counter value of a fully closed cube, the only state in which it rolls. Zero is fully
// open, where it can stop and shoot. Each Update moves the counter one step between the two, so
// unfolding takes 30 calls.
constexpr int CUBE_CLOSED = 30;
// Calls per one-cell roll: frame wraps modulo this, and the interpolation below divides by 30 to
// match.
constexpr int CUBE_ROLL_FRAMES = 30;
// At this phase the teleporting robot jumps to its destination. The segment may end only at
// TELEPORT_END_PHASE, so the jump falls halfway through.
constexpr int TELEPORT_MOVE_PHASE = 90;
constexpr int TELEPORT_END_PHASE = 180;
// Vertical change per update for the flyers and the hovercraft. Flyers also use it as the
// tolerance within which they count as at flying height.
constexpr float CLIMB_STEP = 5.0f;

// Clamps into 0..HEIGHT_GRID_SIZE-1, so positions off the map read the edge samples instead of
// indexing outside the height grids.
int clampIndex(int v) { return v < 0 ? 0 : (v >= HEIGHT_GRID_SIZE ? HEIGHT_GRID_SIZE - 1 : v); }
// Height samples are 50 units apart, four per 200-unit cell, in row-major order. For example,
// (250, 130) gives row 2, column 5, so the index is 2*HEIGHT_GRID_SIZE+5.
int subCellIndex(float x, float y) {
  return clampIndex(static_cast<int>(std::floor(y / 50.0f))) * HEIGHT_GRID_SIZE +
         clampIndex(static_cast<int>(std::floor(x / 50.0f)));
}
// Picks the sample at the cell centre. For cell 3 the centre is 700, and 700/50 = 14 = 4*3+2.
int subCellOfCell(int cx, int cy) { return clampIndex(4 * cy + 2) * HEIGHT_GRID_SIZE + clampIndex(4 * cx + 2); }
float cellCentre(int c) { return static_cast<float>(200 * c + 100); }
// Returns null outside the map, and only layer 0 of Battlefield is ever touched here.
uint32_t* flagsAt(int x, int y) { return isCellInMap(x, y) ? &Battlefield[0][y][x].flags : nullptr; }

// Takes a neighbour cell while it is free, and gives back only what this robot holds.
void occupyCell(Robot* r, int x, int y) {
  uint32_t* f = flagsAt(x, y);
  // A cell held by another robot, or off the map, is left alone. One already held by this robot is
  // simply set again.
  if (!f || (RobotMap[0][y][x] && RobotMap[0][y][x] != r)) return;
  *f |= CELL_ROBOT_BLOCK;
  RobotMap[0][y][x] = r;
}
void releaseCell(Robot* r, int x, int y) {
  uint32_t* f = flagsAt(x, y);
  // A neighbour taken by another robot since the claim keeps its flags and owner.
  if (!f || RobotMap[0][y][x] != r) return;
  *f &= ~CELL_ROBOT_BLOCK;
  // Clearing the mask also removed CELL_BLOCKED, so permanent obstacles get their block back here.
  if (*f & CELL_PERMANENT) *f |= CELL_BLOCKED;
  RobotMap[0][y][x] = nullptr;
}

// The four edge neighbours only, with no diagonals. Cube cells are claimed and checked through
// these.
const int kStraight[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};

SoundHandle legsSound(int sample, const float* pos, uint8_t loop) {
  return playSampleAt(sample, 0, pos, loop, legs_sound_attenuation, legs_sound_start_volume, legs_sound_stop_volume,
                      legs_sound_max_dist, legs_sound_zscale);
}
}  // namespace

// ---- rolling cube ----

Legs_Cube::Legs_Cube(LegsDefinition* d, const char* n) : RobotLegs(d, n) { walk_mask = 0x1938001; }

// Moves stop_counter one step per call toward 30 while a route is followed, and back toward 0
// otherwise.
void Legs_Cube::Update() {
  const int wanted = FollowsRoute() ? CUBE_CLOSED : 0;
  const int state = robot->stop_counter;
  if (state == wanted) return;
  // Opening starts from the closed state only if all four side cells can be entered; otherwise the
  // cube stays closed and retries on the next call. Mid-segment this check is skipped.
  if (state == CUBE_CLOSED && !segment_walking)
    for (const auto& s : kStraight)
      if (!CanEnterCell(cell.x + s[0], cell.y + s[1])) return;
  // Hide and Show both read stop_counter, so the change must sit between them. For example, going
  // 30→29, Hide frees nothing and Show then claims the four sides.
  Hide();
  robot->stop_counter = static_cast<uint8_t>(state < wanted ? state + 1 : state - 1);
  Show();
}

void Legs_Cube::ContinueWalk(bool) {
  // Rolls only when closed and on a segment. After each completed roll, roll_pause holds the cube
  // still for initial_cubek_timeout calls.
  if (robot->stop_counter != CUBE_CLOSED || !segment_walking) return;
  if (roll_pause > 0) {
    --roll_pause;
    return;
  }
  frame = (frame + 1) % CUBE_ROLL_FRAMES;
  // Frame 0 ends a roll: the position snaps to the centre of roll_to, which removes any rounding
  // from the interpolation.
  if (frame == 0) {
    robot->pos[0] = cellCentre(roll_to.x);
    robot->pos[1] = cellCentre(roll_to.y);
    robotIndexMoved(robot);
    createDust(robot->pos[0], robot->pos[1], robot->pos[2], robot->heading, 1.0f);
    roll_pause = initial_cubek_timeout;
  } else {
    // The distance in world units rolled so far. For example, at frame 15 with roll_to one cell
    // along +x, x = 200*from.x+100+100, which is halfway.
    const float k = static_cast<float>(frame) * (1.0f / 30.0f) * 200.0f;
    robot->pos[0] = static_cast<float>(200 * roll_from.x + 100) + static_cast<float>(roll_to.x - roll_from.x) * k;
    robot->pos[1] = static_cast<float>(200 * roll_from.y + 100) + static_cast<float>(roll_to.y - roll_from.y) * k;
    robotIndexMoved(robot);
  }
}

// Only a fully open cube shoots or stops, so stopping has to wait until Update has unfolded it
// back to 0.
bool Legs_Cube::AllowsShooting() { return robot->stop_counter == 0; }
bool Legs_Cube::CanStopWalking() { return robot->stop_counter == 0; }

int Legs_Cube::FindPath(RoutePoint target, int mode) {
  // If the mask cannot be prepared, the mode comes back unchanged and no search runs.
  if (!PrepareSearchMask(mode)) return mode;
  // Through robots the cube keeps its whole mask, blocked cells included.
  if (mode == MOVE_THROUGH_ROBOTS) gWalkMask = walk_mask;
  // Writes at most LEGS_ROUTE_SIZE points into route and sets route_length.
  return findPathCube(cell.x, cell.y, target.x, target.y, route, &route_length, LEGS_ROUTE_SIZE);
}

void Legs_Cube::SetSegment(const RoutePoint* from, const RoutePoint* to) {
  RobotLegs::SetSegment(from, to);
  const int dx = to->x - from->x, dy = to->y - from->y;
  // Headings run 256 to a turn: 0 is -y, 64 is +x, 128 is +y and 192 is -x. Any other step,
  // including a diagonal or a zero step, gets 33.
  if (dx == 0 && dy < 0) robot->heading = 0;
  else if (dx == 0 && dy > 0) robot->heading = 128;
  else if (dy == 0 && dx > 0) robot->heading = 64;
  else if (dy == 0 && dx < 0) robot->heading = 192;
  else robot->heading = 33;
  roll_from = *from;
  roll_to = *to;
}

float Legs_Cube::GetDrawOffsetX() {
  // The same fraction as the rolled position, measured from the current cell. At frame 15 with
  // roll_to.x = cell.x+1 it gives 100, and at frame 0 it gives nothing.
  return frame == 0 ? 0.0f : static_cast<float>(roll_to.x - cell.x) * static_cast<float>(frame) * (1.0f / 30.0f) * 200.0f;
}
float Legs_Cube::GetDrawOffsetY() {
  return frame == 0 ? 0.0f : static_cast<float>(roll_to.y - cell.y) * static_cast<float>(frame) * (1.0f / 30.0f) * 200.0f;
}

void Legs_Cube::Show() {
  RobotLegs::Show();
  // A closed cube fills only its own cell. Every other state, including the unfolding ones, also
  // holds the four sides.
  if (robot->stop_counter == CUBE_CLOSED) return;
  for (const auto& s : kStraight) occupyCell(robot, cell.x + s[0], cell.y + s[1]);
}

// Legs deleted while still on the grid: the open cube's four side cells would keep the freed robot's
// address if only the base Hide ran (a destructor's call reaches no kind's override).
Legs_Cube::~Legs_Cube() {
  // Only legs still on the grid need freeing; calling Hide again for hidden legs would run the
  // base Hide a second time.
  if (shown == 1) Hide();
}

void Legs_Cube::Hide() {
  // Must test the same state Show used, which is why Update hides before it changes the counter.
  if (robot->stop_counter != CUBE_CLOSED)
    for (const auto& s : kStraight) releaseCell(robot, cell.x + s[0], cell.y + s[1]);
  RobotLegs::Hide();
}

// ---- kangaroo ----

Legs_Kangaroo::Legs_Kangaroo(LegsDefinition* d, const char* n) : RobotLegs(d, n) { walk_mask = 0x1930021; }

// In mid-jump the landing cell (and a marked take-off cell) are this kind's: only its own Hide frees them.
Legs_Kangaroo::~Legs_Kangaroo() {
  if (shown == 1) Hide();
}

void Legs_Kangaroo::ContinueWalk(bool standStill) {
  float speed = 0.0f;
  int steps = 0;
  GetCellSpeed(&speed, &steps);
  // Each step first spends jump_delay. Then it advances the jump frame, playing the sound and
  // raising the dust, which is set ahead of the robot along its heading, at their own frames.
  for (int i = 0; i < steps; ++i) {
    if (jump_delay > 0) {
      --jump_delay;
      continue;
    }
    ++frame;
    if (frame == kangaroo_sound_start_frame && !disable_legs_sounds) legsSound(70, robot->pos, 0);
    if (frame == kangaroo_dust_start_frame)
      createDust(robot->pos[0] + kangaroo_center_disp * gCosTable[robot->heading],
                 robot->pos[1] + kangaroo_center_disp * gSinTable[robot->heading], robot->pos[2], robot->heading,
                 kangaroo_dust_scale);
    // The end of a jump discards any remaining steps of this call.
    if (frame >= kangaroo_frame_count) {
      frame = 0;
      return;
    }
    // Moving jump_speed on each frame of the window covers exactly the distance SetSegment
    // measured.
    if (frame >= kangaroo_start && frame < kangaroo_end) StepAlongHeading(jump_speed, standStill);
  }
}

void Legs_Kangaroo::SetSegment(const RoutePoint* from, const RoutePoint* to) {
  // A move to a neighbour cell goes through the base segment. A longer one is only recorded as a
  // jump, so the base segment state is left as it was.
  if (std::abs(to->x - from->x) <= 1 && std::abs(to->y - from->y) <= 1) {
    RobotLegs::SetSegment(from, to);
    long_jump = 0;
  } else {
    long_jump = 1;
    jump_to_x = to->x;
    jump_to_y = to->y;
  }
  // The jump length is measured from the current position, not from the start cell. For example,
  // 400 units over a 10-frame window gives 40 per frame.
  const float dx = cellCentre(to->x) - robot->pos[0], dy = cellCentre(to->y) - robot->pos[1];
  // An empty jump window gives no finite speed, but then no frame of the jump moves the robot either.
  jump_speed = std::sqrt(dx * dx + dy * dy) / static_cast<float>(kangaroo_end - kangaroo_start);
}

// Scans only the cells strictly between the two ends, so (2,5)→(5,5) checks x = 3 and 4. When the
// rows differ, only column x1 is scanned, and cells off the map are skipped.
bool Legs_Kangaroo::TunnelFreeBetween(int x1, int y1, int x2, int y2) {
  if (y1 == y2) {
    for (int x = std::min(x1, x2) + 1; x < std::max(x1, x2); ++x)
      if (const uint32_t* f = flagsAt(x, y1); f && (*f & CELL_TUNNEL)) return false;
  } else {
    for (int y = std::min(y1, y2) + 1; y < std::max(y1, y2); ++y)
      if (const uint32_t* f = flagsAt(x1, y); f && (*f & CELL_TUNNEL)) return false;
  }
  return true;
}

bool Legs_Kangaroo::CanStep(int l, int x1, int y1, int x2, int y2) {
  if (std::abs(x2 - x1) <= 1 && std::abs(y2 - y1) <= 1) return RobotLegs::CanStep(l, x1, y1, x2, y2);
  // Cells jumped over are tested for tunnels only, so other blocks between the ends don't stop a
  // jump.
  return TunnelFreeBetween(x1, y1, x2, y2) && CanEnterCell(x2, y2);
}

bool Legs_Kangaroo::CanStepIgnoringRobots(int l, int x1, int y1, int x2, int y2) {
  if (std::abs(x2 - x1) <= 1 && std::abs(y2 - y1) <= 1) return RobotLegs::CanStepIgnoringRobots(l, x1, y1, x2, y2);
  return TunnelFreeBetween(x1, y1, x2, y2) && CanEnterIgnoringRobot(x2, y2);
}

void Legs_Kangaroo::Show() {
  // Before take-off the start cell is only marked blocked, without a RobotMap owner. After
  // take-off nothing marks it.
  if (!long_jump) return RobotLegs::Show();
  if (frame < kangaroo_start) {
    take_off_x = worldToCell(robot->pos[0]);
    take_off_y = worldToCell(robot->pos[1]);
    if (uint32_t* f = flagsAt(take_off_x, take_off_y)) *f |= CELL_BLOCKED;
    take_off_marked = 1;
  } else {
    take_off_marked = 0;
  }
  occupyCell(robot, jump_to_x, jump_to_y);
  // Set here because the base Show isn't called for a jump.
  shown = 1;
}

void Legs_Kangaroo::Hide() {
  if (!long_jump) return RobotLegs::Hide();
  if (take_off_marked) {
    uint32_t* f = flagsAt(take_off_x, take_off_y);
    // The take-off cell may hold another robot by now: its block stays.
    if (f && !(*f & CELL_PERMANENT) && !(*f & CELL_ROBOT)) *f &= ~CELL_BLOCKED;
    take_off_marked = 0;
  }
  // Frees the landing cell only if this robot still holds it.
  releaseCell(robot, jump_to_x, jump_to_y);
  shown = 0;
}

int Legs_Kangaroo::FindPath(RoutePoint target, int mode) {
  if (!PrepareSearchMask(mode)) return mode;
  return findPathKangaroo(cell.x, cell.y, target.x, target.y, route, &route_length, LEGS_ROUTE_SIZE);
}

void Legs_Kangaroo::UpdateHeight() {
  RobotLegs::UpdateHeight();
  const int x = worldToCell(robot->pos[0]), y = worldToCell(robot->pos[1]);
  // Over water or acid the base height is replaced by a fixed z.
  if (isCellInMap(x, y) && (isWater(x, y) || isAcid(x, y))) robot->pos[2] = -3.0f;
}

// ---- teleport ----

Legs_Teleport::Legs_Teleport(LegsDefinition* d, const char* n) : RobotLegs(d, n), teleport_timeout(::teleport_timeout) {
  // The global teleport_timeout is picked by the :: qualifier, past the member of the same name.
  walk_mask = 0x1938001;
}

void Legs_Teleport::SetSegment(const RoutePoint* from, const RoutePoint* to) {
  // Saved before the base call. After it, corner and end are both set to the target, so the
  // segment is a single jump.
  destination = *to;
  RobotLegs::SetSegment(from, to);
  segment_corner = *to;
  segment_to = *to;
  // Restarts the 180-phase sequence that CanEndSegment waits for.
  phase = 0;
  consolePrintf("teleport locked\n");
}

void Legs_Teleport::ContinueWalk(bool) {
  float speed = 0.0f;
  int steps = 0;
  GetCellSpeed(&speed, &steps);
  // Two steps a frame (a fast booster) must still stop on the last phase, or the segment never ends.
  for (int i = 0; i < steps && phase < TELEPORT_END_PHASE; ++i) {
    ++phase;
    if (phase == teleport_disapear_time)
      playSampleAt(68, 0, robot->pos, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
    if (phase == TELEPORT_MOVE_PHASE) {
      robot->pos[0] = cellCentre(destination.x);
      robot->pos[1] = cellCentre(destination.y);
      robotIndexMoved(robot);
    }
    if (phase == teleport_apear_time)
      playSampleAt(69, 0, robot->pos, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
    // Negative before the jump and positive after it. For example, phase 30 gives -60 and phase
    // 180 gives 90. Phase 90 becomes 1, so teleport_phase is 0 only after StopWalk.
    const int8_t p = static_cast<int8_t>(phase - TELEPORT_MOVE_PHASE);
    robot->teleport_phase = p == 0 ? 1 : p;
  }
}

// The loop bound keeps the phase from passing 180, so this equality is reached.
bool Legs_Teleport::CanEndSegment() { return phase == TELEPORT_END_PHASE; }
void Legs_Teleport::EndSegment() { consolePrintf("teleport unlocked\n"); }
void Legs_Teleport::StopWalk() { robot->teleport_phase = 0; }

int Legs_Teleport::FindPath(RoutePoint target, int mode) {
  if (!PrepareSearchMask(mode)) return mode;
  return findPathTeleport(cell.x, cell.y, target.x, target.y, route, &route_length, LEGS_ROUTE_SIZE);
}

// ---- flying legs ----

void FlyingLegs::ClimbTowardsFlyZ() {
  float& z = robot->pos[2];
  // Stops once within 5 of fly_z, so it never overshoots back and forth. For example, z=-20 toward
  // -32 goes to -25, then -30, and stays there.
  if (std::fabs(z - fly_z) > CLIMB_STEP) z += z < fly_z ? CLIMB_STEP : -CLIMB_STEP;
}

void FlyingLegs::EngineSound(int idleSample, int routeSample) {
  // Zero counts as positive, so only real sign changes matter. A product below 1 means the sign
  // changed since the last call.
  const int32_t r = cur_route == 0 ? 1 : cur_route;
  if (r * prev_route_sign < 1) {
    if (sound_channel) stopChannel(sound_channel);
    sound_channel = 0;
    // Restarts a looping channel, with the idle sample for a negative route value and the route
    // sample otherwise.
    if (!disable_legs_sounds) sound_channel = legsSound(r < 1 ? idleSample : routeSample, robot->pos, 1);
  } else if (sound_channel) {
    moveChannel(sound_channel, robot->pos);
  }
  prev_route_sign = r;
}

void FlyingLegs::ContinueWalk(bool standStill) {
  float speed = 0.0f;
  int steps = 0;
  GetCellSpeed(&speed, &steps);
  // Horizontal movement waits until the climb is within CLIMB_STEP, so height changes finish
  // before the flyer travels.
  if (std::fabs(robot->pos[2] - fly_z) <= CLIMB_STEP) StepAlongHeading(static_cast<float>(steps) * speed, standStill);
}

Legs_Propeller::Legs_Propeller(LegsDefinition* d, const char* n) : FlyingLegs(d, n) { walk_mask = 0x2400000; }

void Legs_Propeller::UpdateHeight() {
  // A silent engine keeps any existing channel following the robot and tracks the route sign, but
  // never starts a sample.
  if (silent_engine == 0) {
    EngineSound(73, 74);
  } else {
    if (sound_channel) moveChannel(sound_channel, robot->pos);
    prev_route_sign = cur_route == 0 ? 1 : cur_route;
  }
  // While idle and off a segment, the target height follows the smaller of the top and ground
  // samples under the robot, less propeller_height.
  if (cur_route < 0 && !segment_walking) {
    const int i = subCellIndex(robot->pos[0], robot->pos[1]);
    fly_z = std::min(gHeightTop[i], gHeightGround[i]) - propeller_height;
  }
  ClimbTowardsFlyZ();
  ++frame;
}

void Legs_Propeller::SetSegment(const RoutePoint* from, const RoutePoint* to) {
  const int c = subCellOfCell(to->x, to->y), here = subCellIndex(robot->pos[0], robot->pos[1]);
  // Takes the smallest of the destination centre samples, the top under the robot and
  // propeller_fly_height, so both ends of the segment are taken into account.
  const float lowest = std::min(std::min(gHeightTop[c], gHeightGround[c]), std::min(gHeightTop[here], propeller_fly_height));
  fly_z = lowest - propeller_height;
  RobotLegs::SetSegment(from, to);
}

Legs_Antigrav::Legs_Antigrav(LegsDefinition* d, const char* n) : Legs_Propeller(d, n) {
  // A silent engine makes UpdateHeight skip EngineSound.
  silent_engine = 1;
  walk_sample = 71;
}

namespace {
// The jet pack's reference height: the obstacle top over permanently blocked cells, else the ground.
float jetpackGround(int index, int cx, int cy) {
  const uint32_t* f = flagsAt(cx, cy);
  const bool permanent = f && (*f & CELL_PERMANENT);
  // The top is used only when it lies below the ground value and the cell is permanent. Cells off
  // the map use the ground.
  return gHeightTop[index] < gHeightGround[index] && permanent ? gHeightTop[index] : gHeightGround[index];
}
}  // namespace

Legs_JetPack::Legs_JetPack(LegsDefinition* d, const char* n) : FlyingLegs(d, n) { walk_mask = 0xb538000; }

void Legs_JetPack::UpdateHeight() {
  EngineSound(81, 80);
  // While idle and off a segment, the target height is re-derived from jetpackGround under the
  // robot.
  if (cur_route < 0 && !segment_walking)
    fly_z = jetpackGround(subCellIndex(robot->pos[0], robot->pos[1]), worldToCell(robot->pos[0]),
                          worldToCell(robot->pos[1])) -
            jetpack_height;
  ClimbTowardsFlyZ();
  ++frame;
  // The flame's animation counter lives here, not in the drawing, which only reads it.
  if (robot->pos[2] < jetpack_min_flame_level) frame %= 60;
}

void Legs_JetPack::SetSegment(const RoutePoint* from, const RoutePoint* to) {
  const int here = subCellIndex(robot->pos[0], robot->pos[1]);
  // As for the propeller, except the destination sample comes from jetpackGround.
  float v = jetpackGround(subCellOfCell(to->x, to->y), to->x, to->y);
  v = std::min(v, std::min(gHeightTop[here], jetpack_fly_height));
  fly_z = v - jetpack_height;
  RobotLegs::SetSegment(from, to);
}

bool Legs_JetPack::CanEnterCell(int x, int y) {
  // The cell's central top sample may not exceed the limit. Tops are never above 0.0 (heights grow upwards
  // into negative numbers), so a limit of 0 or more lets every cell pass.
  return RobotLegs::CanEnterCell(x, y) && max_jetpack_obstacle_height >= gHeightTop[subCellOfCell(x, y)];
}

namespace {
// The cached model counts as loaded only while the registry still holds this pointer at its index,
// so a cleared registry triggers a reload.
Animat* gJetflameModel = nullptr;
int gJetflameIndex = -1;
// Set when the last load gave no model (only where a fatal error returns, as in tests): the flame is then
// skipped, not looked for again each frame.
bool gJetflameMissing = false;

bool jetflameLoaded() {
  return gJetflameModel && gJetflameIndex >= 0 && gJetflameIndex < MAX_ANIMATED_OBJECTS &&
         gAnimatRegistry[gJetflameIndex] == gJetflameModel;
}
}  // namespace

bool loadJetflameModel() {
  if (jetflameLoaded()) return true;
  gJetflameModel = nullptr;
  gJetflameIndex = -1;
  // Set before loading, so a null result leaves the flame marked missing. Only success clears it.
  gJetflameMissing = true;
  // A missing file ends the program through the loaders.
  loadMaterials("effect\\jetflame.txt", 0);
  gJetflameModel = createAnimat("effect\\jetflame.msh", "effect\\jetflame.msa", 1.0f);
  gLoadScale = 1.0f;
  if (!gJetflameModel) return false;
  gJetflameMissing = false;
  // A flame is seen from every side.
  gJetflameModel->ResetNormals();
  gJetflameIndex = gJetflameModel->registryIndex;
  return true;
}

// Programs that draw without the interface's graphics start-up (tools, tests) load it with the first flame.
Animat* jetflameModel() {
  if (jetflameLoaded()) return gJetflameModel;
  // After a failed load, later calls here return null without retrying. loadJetflameModel itself
  // still retries.
  if (gJetflameMissing) return nullptr;
  return loadJetflameModel() ? gJetflameModel : nullptr;
}

float jetFlameHeight(const Animat* legsModel, int anim, int frame, float z) {
  const std::optional<AnimatFrameBounds> b = legsModel ? legsModel->Bounds(anim, frame) : std::nullopt;
  // With no legs model, or no bounds for that frame, the lowest point counts as 0.
  return z + (b ? b->lowZ : 0.0f) + jetpack_flame_level;
}

void Legs_JetPack::DrawEffects() {
  if (!(robot->pos[2] < jetpack_min_flame_level)) return;
  Animat* flame = jetflameModel();
  if (!flame) return;
  // A quarter turn from the heading, wrapping as a byte, so the flame sits jetfire_displacement to
  // the robot's side.
  const uint8_t side = static_cast<uint8_t>(robot->heading + 64);
  // The flame's frame is logic state, wrapped by UpdateHeight; drawing only reads it.
  drawJetFlame(flame, robot->pos[0] + jetfire_displacement * gCosTable[side],
               robot->pos[1] + jetfire_displacement * gSinTable[side],
               jetFlameHeight(model, animation, frame, robot->pos[2]),
               (robot->heading - 128) & 255, frame % 60);
}

// ---- hovercraft ----

Legs_Hovercraft::Legs_Hovercraft(LegsDefinition* d, const char* n) : RobotLegs(d, n) {
  walk_mask = 0x900001;
  consolePrintf("setting walk mask to %d\n", static_cast<int>(walk_mask));
}

void Legs_Hovercraft::ContinueWalk(bool standStill) {
  float speed = 0.0f;
  int steps = 0;
  GetCellSpeed(&speed, &steps);
  // Unlike flyers, there is no height gate: the hovercraft moves at once.
  StepAlongHeading(static_cast<float>(steps) * speed, standStill);
}

void Legs_Hovercraft::UpdateHeight() {
  const int x = worldToCell(robot->pos[0]), y = worldToCell(robot->pos[1]);
  float& z = robot->pos[2];
  // Over water z moves 5 per call and settles in [t, t+5). For example, with t=-20, z=-3 goes to
  // -8, -13, -18 and stays there. Elsewhere it snaps straight to 10 off the ground height.
  if (isCellInMap(x, y) && isWater(x, y)) {
    const float t = -hovercraft_height;
    if (z >= t + CLIMB_STEP) z -= CLIMB_STEP;
    else if (z < t) z += CLIMB_STEP;
  } else {
    z = GetGroundHeight(robot->pos[0], robot->pos[1]) - 10.0f;
  }
}
