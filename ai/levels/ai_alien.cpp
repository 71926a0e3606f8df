// The alien level, the last of both sides: the human player races three alien robots to the goal. Two
// locks stand in the way, each opened by a cross of five floor switches (or at once by a robot with the
// alien head on its centre); the first cross lies inside a square of force fields. Lock A enlarges the
// cut map and opens a column of gates, lock B the gate before the goal. Whoever first stands in the goal
// once lock B is open wins; an alien there makes the human player lose.
#include "ai/levels/ai_alien.h"
#include "logic/beam_graphics.h"

#include <algorithm>
#include <memory>

#include "ai/computer_player.h"
#include "ai/level_objects.h"
#include "ai/level_ops.h"
#include "ai/levels/level_hooks.h"
#include "ai/levels/script_kit.h"
#include "battlefield/animated_obstacles.h"
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "battlefield/switches.h"
#include "core/adjust.h"
#include "logic/effect_models.h"
#include "logic/logic_loop.h"
#include "logic/logic_rand.h"
#include "robots/legs.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "ui/small_map.h"

// Used by frameAlien as the step size of glowStep for every switch.
int32_t alien_switch_glow_raise_speed = 0;
// One offset per position in a cross; switch n uses entry n % 5, so both crosses share the same
// five offsets.
float alien_switch_dx[5] = {}, alien_switch_dy[5] = {};
// The heights of the three pipes each force field draws.
float alien_ff1_level = 0.0f, alien_ff2_level = 0.0f, alien_ff3_level = 0.0f;
static IntAdjustable adj_alien_switch_glow_raise_speed("alien_switch_glow_raise_speed", &alien_switch_glow_raise_speed);
static FloatAdjustable adj_alien_switch_1_dx("alien_switch_1_dx", &alien_switch_dx[0]);
static FloatAdjustable adj_alien_switch_2_dx("alien_switch_2_dx", &alien_switch_dx[1]);
static FloatAdjustable adj_alien_switch_3_dx("alien_switch_3_dx", &alien_switch_dx[2]);
static FloatAdjustable adj_alien_switch_4_dx("alien_switch_4_dx", &alien_switch_dx[3]);
static FloatAdjustable adj_alien_switch_5_dx("alien_switch_5_dx", &alien_switch_dx[4]);
static FloatAdjustable adj_alien_switch_1_dy("alien_switch_1_dy", &alien_switch_dy[0]);
static FloatAdjustable adj_alien_switch_2_dy("alien_switch_2_dy", &alien_switch_dy[1]);
static FloatAdjustable adj_alien_switch_3_dy("alien_switch_3_dy", &alien_switch_dy[2]);
static FloatAdjustable adj_alien_switch_4_dy("alien_switch_4_dy", &alien_switch_dy[3]);
static FloatAdjustable adj_alien_switch_5_dy("alien_switch_5_dy", &alien_switch_dy[4]);
static FloatAdjustable adj_alien_ff1_level("alien_ff1_level", &alien_ff1_level);
static FloatAdjustable adj_alien_ff2_level("alien_ff2_level", &alien_ff2_level);
static FloatAdjustable adj_alien_ff3_level("alien_ff3_level", &alien_ff3_level);

// Switches 0 to 4 form cross A, centred on 49,56; switches 5 to 9 form cross B, centred on 40,74.
// Each cross lists top, left, centre, right, bottom, so first + 2 is always the centre.
const int kAlienSwitchCells[ALIEN_SWITCHES][2] = {{49, 55}, {48, 56}, {49, 56}, {50, 56}, {49, 57},
                                                  {40, 73}, {39, 74}, {40, 74}, {41, 74}, {40, 75}};
// The current glow of each switch, stepped towards gAlienGlowWanted in frameAlien and copied onto
// the switch's phase.
int gAlienGlowNow[ALIEN_SWITCHES] = {};
// Either GLOW_FULL or 0, set by setWanted.
int gAlienGlowWanted[ALIEN_SWITCHES] = {};
// The locks latch to 1 in frameAlien, and the cross flags latch in crossTrigger; only setupAlien
// clears them.
int gAlienLockA = 0, gAlienLockB = 0, gAlienCrossADone = 0, gAlienCrossBDone = 0;

namespace {
struct FieldRow {
  float sx, sy, ex, ey;
  int x1, y1, x2, y2;
};
// Each row gives the pipe's end points in world units and the cell rectangle its UpdatePos
// damages: the four sides of the square 47..51 by 54..58, then two diagonals.
const FieldRow kFields[ALIEN_FORCE_FIELDS] = {
    {9500, 10900, 10300, 10900, 47, 54, 51, 54}, {9500, 11700, 10300, 11700, 47, 58, 51, 58},
    {9500, 10900, 9500, 11700, 47, 54, 47, 58},  {10300, 10900, 10300, 11700, 51, 54, 51, 58},
    {9500, 10900, 10300, 11700, 47, 54, 51, 58}, {9500, 11700, 10300, 10900, 47, 58, 51, 54}};
struct GateRow {
  int x, y;
  const char* name;
};
// Gate 1 is the gate before the goal, opened by lock B; gates 0, 2, 3 and 4 are the column at x
// 40, rows 59 to 62, opened by lock A.
const GateRow kGates[ALIEN_GATES] = {
    {40, 59, "gatxani"}, {37, 84, "algatani"}, {40, 60, "gatxani"}, {40, 61, "gatxani"}, {40, 62, "gatxani"}};
constexpr int kHeadAlien = 116;

// Kept as ids and resolved on each use through alienForceField and alienGate; 0 means no object.
uint32_t gAlienFieldIds[ALIEN_FORCE_FIELDS] = {};
uint32_t gAlienGateIds[ALIEN_GATES] = {};

// Checks both the level's map size and the fixed array size, so every RobotMap and Battlefield
// index below stays in range.
bool onMap(int x, int y) {
  return x >= 0 && y >= 0 && x < map_size_x && y < map_size_y && x < MAX_MAP_SIZE && y < MAX_MAP_SIZE;
}

Robot* robotOn(int x, int y) { return onMap(x, y) ? RobotMap[0][y][x] : nullptr; }

bool alienHeadOn(int x, int y) {
  const Robot* r = robotOn(x, y);
  return r && headDesc(r) == kHeadAlien;
}

LevelSwitch* switchAt(int n) {
  for (LevelSwitch* s : levelSwitches())
    if (s->cellX == kAlienSwitchCells[n][0] && s->cellY == kAlienSwitchCells[n][1]) return s;
  return nullptr;
}

// This sets only the target and plays the switch's sound; the glow itself moves frame by frame in
// frameAlien.
void setWanted(int n, bool on) {
  gAlienGlowWanted[n] = on ? GLOW_FULL : 0;
  if (LevelSwitch* s = switchAt(n)) s->PlaySwitchSound(on ? 1 : 0);
}

// One cross of five switches (first .. first + 4, the centre first + 2): a robot with the alien head on
// the centre lights the whole cross and latches it.
void crossTrigger(int first, int* done, int x, int y, int release) {
  // Once a cross has latched, presses and releases on it no longer change anything.
  if (*done) return;
  for (int n = first; n < first + 5; ++n) {
    if (x != kAlienSwitchCells[n][0] || y != kAlienSwitchCells[n][1]) continue;
    setWanted(n, !release);
    levelTrace("alien: frame %u switch %d %s\n", gLogicFrame, n, release ? "released" : "pressed");
    // For example, an alien-headed robot stepping onto 49,56 turns all of cross A on at once and
    // latches it, so the other four switches need no robots.
    if (!release && n == first + 2 && alienHeadOn(x, y)) {
      for (int k = first; k < first + 5; ++k)
        if (k != n) setWanted(k, true);
      *done = 1;
      levelTrace("alien: frame %u cross %c latched\n", gLogicFrame, first == 0 ? 'A' : 'B');
    }
  }
}

// The check reads the current glow, not the wanted one, so a lock opens only once the glow has
// started to rise. The centre alone is enough while an alien head still stands on it.
bool crossLit(int first) {
  bool all = true;
  for (int n = first; n < first + 5; ++n) all = all && gAlienGlowNow[n] != 0;
  const int c = first + 2;
  return all || (gAlienGlowNow[c] != 0 && alienHeadOn(kAlienSwitchCells[c][0], kAlienSwitchCells[c][1]));
}

// Any nonzero id means the fields are still up.
bool fieldsStand() {
  for (uint32_t id : gAlienFieldIds)
    if (id != 0) return true;
  return false;
}

// A second call returns here, because the first call zeroed every id.
void takeFieldsDown() {
  if (!fieldsStand()) return;
  for (int n = 0; n < ALIEN_FORCE_FIELDS; ++n) {
    // Removal is left to the free-object countdown; zeroing the id makes alienForceField return
    // null from now on.
    if (AlienForceField* f = alienForceField(n)) f->deleteCountdown = 1;
    gAlienFieldIds[n] = 0;
  }
  levelTrace("alien: frame %u force fields down\n", gLogicFrame);
}

void setGateWanted(int n, int level) {
  if (AlienGate* g = alienGate(n)) g->wantedLevel = level;
}

// Level 15, a single-player game, and level scripts switched on; frameAlien does nothing
// otherwise.
bool isCurrentLevel() { return !gNetworkGame && gLevelScriptsOn && gdata.level == 15; }

// The walk steps of the aliens' routes: phase first + k walks to cells[k].
struct Route {
  int first;
  const int (*cells)[2];
  int count;
};
// After a route's last cell the phase becomes first + count, which thinkAlien's switch handles.
// For example, 1000 ends at 1008, which picks route 1010 or 1020; route 1010 ends at 1012, a
// siege; route 1013 ends at 1014, then 1100.
const int kRoute1000[][2] = {{67, 2}, {63, 2}, {63, 5}, {56, 5}, {56, 2}, {32, 2}, {32, 7}, {17, 7}};
const int kRoute1010[][2] = {{17, 3}, {8, 3}};
const int kRoute1013[][2] = {{17, 3}};
const int kRoute1020[][2] = {{17, 13}, {3, 13}, {3, 8}};
const int kRoute1024[][2] = {{3, 13}, {17, 13}};
const int kRoute1100[][2] = {{17, 7}, {32, 7}, {32, 2}, {56, 2}, {56, 5}, {63, 5}, {63, 2}, {67, 2}};
const int kRoute2000[][2] = {{68, 12}, {64, 12}, {64, 38}, {74, 38}, {74, 55}, {57, 55}, {57, 22},
                             {52, 22}, {49, 22}, {49, 32}, {39, 32}, {39, 22}, {28, 24}};
const int kRoute2500[][2] = {{28, 40}, {36, 46}, {32, 47}, {18, 47}, {14, 42}, {8, 42},
                             {5, 50},  {5, 55},  {36, 55}, {44, 55}, {45, 56}};
const int kRoute2512[][2] = {{49, 56}, {40, 56}, {40, 72}, {38, 74}, {40, 76}, {40, 86}, {40, 85}};
const int kRoute2520[][2] = {{40, 87}};
const int kRoute3000[][2] = {{8, 25},  {10, 35}, {16, 35}, {15, 42}, {8, 42}, {10, 49},
                             {10, 52}, {10, 51}, {10, 55}, {20, 55}, {19, 55}};
const int kRoute3012[][2] = {{40, 55}, {40, 74}};
const Route kRoutes[] = {{1000, kRoute1000, 8}, {1010, kRoute1010, 2}, {1013, kRoute1013, 1},
                         {1020, kRoute1020, 3}, {1024, kRoute1024, 2}, {1100, kRoute1100, 8},
                         {2000, kRoute2000, 13}, {2500, kRoute2500, 11}, {2512, kRoute2512, 7},
                         {2520, kRoute2520, 1}, {3000, kRoute3000, 11}, {3012, kRoute3012, 2}};

// Returns true when the phase belongs to a route, so that thinkAlien skips its switch for this
// robot.
bool routeStep(Robot* r, int phase) {
  for (const Route& route : kRoutes)
    if (phase >= route.first && phase < route.first + route.count) {
      const int* c = route.cells[phase - route.first];
      if (walkStep(r, c[0], c[1], c[0], c[1])) aiSetPhase(r, phase + 1);
      return true;
    }
  return false;
}

// Shells the human player's base from where the robot stopped; once the base is gone it moves on.
void siege(Robot* r, int phase) {
  // Waits until the robot has finished its current walk.
  if (r->legs->cur_route >= 0) return;
  if (!humanBaseStands()) aiSetPhase(r, phase + 1);
  else siegeStep(r);
}
}  // namespace

// Both pipe ends lie at height 0.
AlienForceField::AlienForceField(float sx, float sy, float ex, float ey, int ax1, int ay1, int ax2, int ay2)
    : start{sx, sy, 0.0f}, end{ex, ey, 0.0f}, x1(ax1), y1(ay1), x2(ax2), y2(ay2) {}

Animat* alienSwitchModel(int n) {
  // Each cross: the arrows above, left, right and below point at its middle.
  static const EffectModel kinds[5] = {EffectModel::AlienDown, EffectModel::AlienRight, EffectModel::AlienMiddle,
                                       EffectModel::AlienLeft, EffectModel::AlienUp};
  // An index out of range or a missing model falls back to the default switch model.
  Animat* model = n >= 0 && n < ALIEN_SWITCHES ? effectModel(kinds[n % 5]) : nullptr;
  return model ? model : gDefaultSwitchModel;
}

void AlienForceField::Draw() {
  for (float level : {alien_ff1_level, alien_ff2_level, alien_ff3_level}) drawPipe(start, end, level);
}

// Every robot on any cell of the rectangle takes damage on each update, aliens included and dying
// robots too; only live robots are traced.
void AlienForceField::UpdatePos() {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (Robot* r = robotOn(x, y)) {
        if (!r->dying && !r->to_be_removed)
          levelTrace("alien: frame %u force field hits robot %d/%d at %d,%d\n", gLogicFrame, r->owner, r->number, x, y);
        r->TakeDamage(nullptr, ALIEN_FIELD_DAMAGE);
      }
}

AlienGate::AlienGate(const char* name, int x, int y) : cellX(x), cellY(y) {
  obstacleSlot = findNamedObstacle(name, x, y, kGateWithoutObstacle);
  // The animation frame is then set by the gate's level in UpdatePos.
  if (AnimatedObstacle* o = animatedObstacleInSlot(obstacleSlot)) o->state = GATE_FROZEN;
}

void AlienGate::UpdatePos() {
  const int old = level;
  // The level moves towards wantedLevel, 30 or 0. The gate counts as open from 15, half way.
  level = gateStep(level, wantedLevel, &openDelay, &closeDelay);
  const bool open = level >= 15;
  // While closed, the gate crushes the robot on its cell on every update.
  if (!open)
    if (Robot* r = robotOn(cellX, cellY)) r->TakeDamage(nullptr, ALIEN_GATE_CRUSH);
  for (int x = cellX - 1; x <= cellX + 1; ++x) {
    if (!onMap(x, cellY)) continue;
    uint32_t& flags = Battlefield[0][cellY][x].flags;
    // A closed gate blocks its own cell and the one on each side; opening it clears both flags
    // again.
    if (open) flags &= ~(CELL_BLOCKED | CELL_PERMANENT);
    else flags |= CELL_BLOCKED | CELL_PERMANENT;
  }
  if (level != old)
    if (AnimatedObstacle* o = animatedObstacleInSlot(obstacleSlot)) o->animFrame = level;
  // Traced only when the level crosses 15.
  if ((old >= 15) != open)
    levelTrace("alien: frame %u gate at %d,%d %s\n", gLogicFrame, cellX, cellY, open ? "open" : "closed");
}

AlienForceField* alienForceField(int n) {
  // After takeFieldsDown every id is 0, so this returns null.
  if (n < 0 || n >= ALIEN_FORCE_FIELDS || gAlienFieldIds[n] == 0) return nullptr;
  return static_cast<AlienForceField*>(liveFreeObject(gAlienFieldIds[n]));
}

AlienGate* alienGate(int n) {
  if (n < 0 || n >= ALIEN_GATES || gAlienGateIds[n] == 0) return nullptr;
  return static_cast<AlienGate*>(liveFreeObject(gAlienGateIds[n]));
}

void setupAlien() {
  setShopMasks("++++++++", "++++++++");
  setPlayerFunds(0, 5000);
  setPlayerFunds(1, 5000);
  const int opponent = 1 - human_player_nr;
  if (opponent >= 0 && opponent < MAIN_BASE_COUNT) gMainBases[opponent].state = 0;
  // Column 78 becomes a blocked, permanent border in every row.
  for (int row = 0; row < map_size_y && row < MAX_MAP_SIZE; ++row)
    if (onMap(78, row)) Battlefield[0][row][78].flags |= CELL_BORDER | CELL_PERMANENT | CELL_BLOCKED;
  for (int n = 0; n < ALIEN_SWITCHES; ++n)
    addLevelSwitch(std::make_unique<LevelSwitch>(kAlienSwitchCells[n][0], kAlienSwitchCells[n][1],
                                                 alienSwitchModel(n), alien_switch_dx[n % 5],
                                                 alien_switch_dy[n % 5]));
  for (int n = 0; n < ALIEN_FORCE_FIELDS; ++n) {
    const FieldRow& f = kFields[n];
    auto* field = new AlienForceField(f.sx, f.sy, f.ex, f.ey, f.x1, f.y1, f.x2, f.y2);
    addFreeObject(field);
    // Only the id is kept; later lookups go through alienForceField.
    gAlienFieldIds[n] = field->id;
  }
  for (int n = 0; n < ALIEN_SWITCHES; ++n) gAlienGlowNow[n] = gAlienGlowWanted[n] = 0;
  // Three aliens for player 3; producer keeps k. At phase 2013 alien 1 takes route 2500 and the
  // others take route 3000. Alien 0 reaches 2000 by way of routes 1000 and 1100.
  const int starts[ALIEN_ROBOTS][3] = {{66, 3, 1000}, {68, 12, 2000}, {76, 12, 2000}};
  for (int k = 0; k < ALIEN_ROBOTS; ++k)
    if (Robot* r = placeScriptRobot(3, starts[k][0], starts[k][1], 16, 16, 0)) {
      if (r->ai_data) r->ai_data->producer = k;
      aiSetPhase(r, starts[k][2]);
    }
  for (int n = 0; n < ALIEN_GATES; ++n) {
    auto* gate = new AlienGate(kGates[n].name, kGates[n].x, kGates[n].y);
    addFreeObject(gate);
    gAlienGateIds[n] = gate->id;
  }
  gAlienLockA = gAlienLockB = 0;
  // Clears columns 39 to 41, rows 85 to 88 of blocking after the gates are created.
  for (int y = 85; y <= 88; ++y)
    for (int x = 39; x <= 41; ++x)
      if (onMap(x, y)) Battlefield[0][y][x].flags &= ~(CELL_BLOCKED | CELL_PERMANENT);
  gAlienCrossBDone = gAlienCrossADone = 0;
}

void triggerAlien(int x, int y, int release) {
  crossTrigger(0, &gAlienCrossADone, x, y, release);
  crossTrigger(5, &gAlienCrossBDone, x, y, release);
}

void frameAlien() {
  if (!isCurrentLevel()) return;
  for (int n = 0; n < ALIEN_SWITCHES; ++n) {
    if (gAlienGlowNow[n] != gAlienGlowWanted[n])
      gAlienGlowNow[n] = glowStep(gAlienGlowNow[n], gAlienGlowWanted[n] > gAlienGlowNow[n], alien_switch_glow_raise_speed);
    if (LevelSwitch* s = switchAt(n)) s->phase = gAlienGlowNow[n];
  }
  const int wasA = gAlienLockA, wasB = gAlienLockB;
  // Locks latch: a cross that later goes dark does not close its lock again.
  if (crossLit(0)) gAlienLockA = 1;
  if (crossLit(5)) gAlienLockB = 1;
  // The cut map opens once, when lock A opens; lock B leaves the map as it is.
  if (gAlienLockA && !wasA) {
    levelTrace("alien: frame %u lock A opens\n", gLogicFrame);
    openSmallMap();
    levelTrace("alien: frame %u playable rows %d\n", gLogicFrame, gPlayableRows);
  }
  if (gAlienLockB && !wasB) levelTrace("alien: frame %u lock B opens\n", gLogicFrame);
  // Since the locks latch, the gates stay wanted open once their lock opens.
  for (int n : {0, 2, 3, 4}) setGateWanted(n, gAlienLockA ? 30 : 0);
  setGateWanted(1, gAlienLockB ? 30 : 0);
}

void thinkAlien(int player) {
  if (player != 3) return;
  const int h = human_player_nr;
  if (gAlienLockB) {
    // The alien check comes second, so if both sides stand in the goal on the same call the human
    // player loses.
    if (countRobotsInRect(h, ALIEN_GOAL_X1, ALIEN_GOAL_Y1, ALIEN_GOAL_X2, ALIEN_GOAL_Y2) != 0) win_the_game = 1;
    if (countRobotsInRect(3, ALIEN_GOAL_X1, ALIEN_GOAL_Y1, ALIEN_GOAL_X2, ALIEN_GOAL_Y2) != 0) win_the_game = 2;
  }
  bool aliens = false, crossHeld = true;
  for (Robot* r = gRobots; r; r = r->next) aliens = aliens || (r->owner == 3 && !r->to_be_removed);
  // This reads the wanted glow, so the fields drop the moment all five switches of cross A are
  // pressed or latched, not once they glow.
  for (int n = 0; n < 5; ++n) crossHeld = crossHeld && gAlienGlowWanted[n] != 0;
  if (!aliens || crossHeld) takeFieldsDown();
  for (Robot* r = gRobots; r; r = r->next) {
    if (!isScriptRobot(r, 3)) continue;
    const int phase = r->ai_data->phase;
    if (routeStep(r, phase)) continue;
    switch (phase) {
      // Drawn from the logic's generator, so a replay picks the same route.
      case 1008: aiSetPhase(r, LogicRand() % 2 == 0 ? 1020 : 1010); break;
      case 1012:
      case 1023: siege(r, phase); break;
      case 1014:
      case 1026: aiSetPhase(r, 1100); break;
      case 1108: aiSetPhase(r, 2000); break;
      case 2013: aiSetPhase(r, r->ai_data->producer == 1 ? 2500 : 3000); break;
      case 2511:
        // Alien 1 drops the fields on reaching 45,56, beside the square, then walks across cross
        // A.
        takeFieldsDown();
        aiSetPhase(r, 2512);
        break;
      // The alien waits at 40,85 until lock B opens, then steps to 40,87.
      case 2519: if (gAlienLockB) aiSetPhase(r, 2520); break;
      case 3011: if (gAlienLockA) aiSetPhase(r, 3012); break;
      default: break;
    }
  }
}
