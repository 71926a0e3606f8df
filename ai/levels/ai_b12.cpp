// Side B, level 12: a fortress of the opponent full of machinery its robots work themselves. Floor
// switches light, lit switches open gates, start the two rams and run the blowers; the opponent's robots
// hold fixed roles taken from their start cells and wait for the human player's robots to come close.
// The level is won when the opponent's main base is gone, lost when the human player has no robot left.
#include "ai/levels/ai_b12.h"

#include <memory>

#include "ai/computer_player.h"
#include "ai/level_objects.h"
#include "ai/level_ops.h"
#include "ai/levels/ai_b5.h"
#include "ai/levels/level_hooks.h"
#include "ai/levels/script_kit.h"
#include "battlefield/animated_obstacles.h"
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "battlefield/switches.h"
#include "battlefield/taran.h"
#include "core/adjust.h"
#include "core/sound/sound.h"
#include "logic/logic_loop.h"
#include "robots/legs.h"
#include "robots/player.h"
#include "robots/robot.h"

// Each of these tunables starts at zero and is registered under its own name by the adjustables
// below. openGateRow takes its opening delay, per-gate increase and hold time from the plain set
// for switch 16 and from the back set for switch 17; the two ret_timeout_increase values are only
// registered here.
int32_t switch_glow_raise_speed = 0, b12_initial_timeout = 0, b12_timeout_increase = 0, b12_initial_ret_timeout = 0,
        b12_ret_timeout_increase = 0, b12_back_initial_timeout = 0, b12_back_timeout_increase = 0,
        b12_back_initial_ret_timeout = 0, b12_back_ret_timeout_increase = 0;
float b12_blow_speed1 = 0.0f, b12_blow_speed2 = 0.0f;
static IntAdjustable adj_switch_glow_raise_speed("switch_glow_raise_speed", &switch_glow_raise_speed);
static FloatAdjustable adj_b12_blow_speed1("b12_blow_speed1", &b12_blow_speed1);
static FloatAdjustable adj_b12_blow_speed2("b12_blow_speed2", &b12_blow_speed2);
static IntAdjustable adj_b12_initial_timeout("b12_initial_timeout", &b12_initial_timeout);
static IntAdjustable adj_b12_timeout_increase("b12_timeout_increase", &b12_timeout_increase);
static IntAdjustable adj_b12_initial_ret_timeout("b12_initial_ret_timeout", &b12_initial_ret_timeout);
static IntAdjustable adj_b12_ret_timeout_increase("b12_ret_timeout_increase", &b12_ret_timeout_increase);
static IntAdjustable adj_b12_back_initial_timeout("b12_back_initial_timeout", &b12_back_initial_timeout);
static IntAdjustable adj_b12_back_timeout_increase("b12_back_timeout_increase", &b12_back_timeout_increase);
static IntAdjustable adj_b12_back_initial_ret_timeout("b12_back_initial_ret_timeout", &b12_back_initial_ret_timeout);
static IntAdjustable adj_b12_back_ret_timeout_increase("b12_back_ret_timeout_increase", &b12_back_ret_timeout_increase);

// Indexed by switch number: triggerB12 matches a pressed cell against this table, and frameB12
// tests the same numbers through lit(n).
const int kB12SwitchCells[B12_SWITCHES][2] = {{33, 13}, {33, 8},  {33, 6},  {32, 7},  {34, 7},  {41, 2},  {42, 9},
                                              {42, 15}, {41, 28}, {41, 30}, {41, 34}, {41, 21}, {10, 7},  {6, 21},
                                              {5, 33},  {14, 17}, {4, 41},  {24, 41}, {33, 41}};
// Indexed by gate number. Gates 7 to 17 form the run along row 41, from x 11 to x 21, that
// openGateRow walks.
const int kB12GateCells[B12_GATES][2] = {{31, 7},  {35, 7},  {41, 15}, {41, 9},  {41, 29}, {38, 34}, {28, 34},
                                         {11, 41}, {12, 41}, {13, 41}, {14, 41}, {15, 41}, {16, 41}, {17, 41},
                                         {18, 41}, {19, 41}, {20, 41}, {21, 41}, {33, 39}};
// frameB12 moves each Now value towards its Wanted value a little each frame; any nonzero Now
// value counts as lit.
int gB12GlowNow[B12_SWITCHES] = {};
int gB12GlowWanted[B12_SWITCHES] = {};
// Set to 1 by setupB12 and to 0 by switch 15, and nothing shown sets it back.
int gB12BlowerGroupBOn = 0;

namespace {
// Blowers 0 to 3 are group A and blowers 4 to 6 are group B, as runBlowers is called in frameB12.
const int kBlowerCells[B12_BLOWERS][2] = {{7, 34}, {9, 34}, {11, 34}, {13, 34}, {5, 14}, {5, 18}, {5, 16}};
// Ram 0 is started by switch 0 and ram 1 by switch 13.
const int kRamCells[B12_RAMS][2] = {{33, 17}, {2, 17}};
// Gates and rams by identity, blowers by obstacle slot: each is found again when used, so nothing the
// level's end has freed is touched.
uint32_t gB12GateIds[B12_GATES] = {};
uint32_t gB12RamIds[B12_RAMS] = {};
int gB12BlowerSlots[B12_BLOWERS] = {};

// Checks the cell against both the map's size and the grid's fixed size before any Battlefield or
// RobotMap index is used.
bool onMap(int x, int y) {
  return x >= 0 && y >= 0 && x < map_size_x && y < map_size_y && x < MAX_MAP_SIZE && y < MAX_MAP_SIZE;
}

// Searches the switch list on every call and returns null when no switch stands on the cell.
LevelSwitch* switchAt(int n) {
  for (LevelSwitch* s : levelSwitches())
    if (s->cellX == kB12SwitchCells[n][0] && s->cellY == kB12SwitchCells[n][1]) return s;
  return nullptr;
}

bool lit(int n) { return gB12GlowNow[n] != 0; }

void openGate(int n) {
  if (LevelGate* g = b12Gate(n)) g->wantedLevel = B12_GATE_OPEN;
}

// A gate already closing keeps its running delay.
void closeGate(int n, int delay) {
  LevelGate* g = b12Gate(n);
  if (!g || g->wantedLevel == 0) return;
  g->closeDelay = delay;
  g->wantedLevel = 0;
}

void zeroCloseDelay(int n) {
  if (LevelGate* g = b12Gate(n)) g->closeDelay = 0;
}

// The gate row along row 41: each gate in turn opens a little later than the one before it.
void openGateRow(int first, int step, int delay, int increase, int hold) {
  for (int n = first; n >= 7 && n <= 17; n += step) {
    if (LevelGate* g = b12Gate(n)) {
      if (g->openDelay == 0) {
        g->openDelay = delay;
        g->holdTime = hold;
      }
      g->wantedLevel = B12_GATE_OPEN;
    }
    delay += increase;
  }
}

void runBlowers(int first, int last, bool on) {
  for (int i = first; i <= last; ++i)
    if (AnimatedObstacle* fan = animatedObstacleInSlot(gB12BlowerSlots[i])) {
      // On turns the fan's animation and its sound on; off pauses it and turns the volume down to
      // -10000.
      fan->paused = on ? 0 : 1;
      if (fan->soundHandle > 0) setChannelVolume(fan->soundHandle, on ? 0 : -10000);
    }
}

// The robot whose legs stand on the cell is blown by (dx, dy), only into a free cell inside the map.
void blowCell(int x, int y, float dx, float dy) {
  if (!onMap(x, y)) return;
  // The wind flag is set whether or not a robot stands here, and calmCell clears it.
  Battlefield[0][y][x].flags |= CELL_WIND;
  Robot* r = RobotMap[0][y][x];
  // A robot is pushed only from the cell its legs are on, not from any other cell it fills in
  // RobotMap.
  if (!r || r->legs->cell.x != x || r->legs->cell.y != y) return;
  PushRules rules;
  // The robot keeps walking while it is blown, and the push sets off no triggers.
  rules.stopLegs = false;
  rules.fireTriggers = false;
  if (pushRobot(r, dx, dy, rules) && (r->legs->cell.x != x || r->legs->cell.y != y))
    levelTrace("b12: frame %u robot %d/%d blown to %d,%d\n", gLogicFrame, r->owner, r->number, r->legs->cell.x,
               r->legs->cell.y);
}

void calmCell(int x, int y) {
  if (onMap(x, y)) Battlefield[0][y][x].flags &= ~CELL_WIND;
}

// A robot without AI data never counts.
bool countsIn(const Robot* r, int low, int high) {
  return r->ai_data && r->ai_data->phase >= low && r->ai_data->phase <= high;
}

// A cell off the map counts as blocked, so an alarm that needs the cell open stays off.
bool cellBlocked(int x, int y) { return !onMap(x, y) || (Battlefield[0][y][x].flags & CELL_BLOCKED) != 0; }

void weaken(Robot* r) {
  // Integer division, so a maximum of 803 becomes 100; the energy is then refilled to the new
  // maximum.
  r->max_energy /= 8;
  r->energy = r->max_energy;
}

// The tests run in order and a later match overrides an earlier one. At (30, 37) the y test gives
// 7000, then the x == 30 test makes it 6000; at (36, 31) 1000 becomes 3000. A robot that matches
// none stays at -1 and is tried again on the next think.
void firstPhase(Robot* r) {
  const int x = r->legs->cell.x, y = r->legs->cell.y;
  int phase = -1;
  if (y == 31) phase = 1000;
  if ((x == 36 && y == 7) || (x == 30 && y == 7)) phase = 2000;
  if (x == 36 && y != 7) phase = 3000;
  if (y == 37) phase = 7000;
  if (x == 21 && y == 22) {
    weaken(r);
    phase = 4000;
  }
  if (y == 3 && (x == 8 || x == 10 || x == 12)) {
    r->boostered = 1;
    phase = 9985;
  }
  if (x == 21 && y == 8) {
    weaken(r);
    phase = 9985;
  }
  if (x == 16 && (y == 15 || y == 17 || y == 19)) phase = 5000;
  if (x == 30 && y != 7) phase = 6000;
  aiSetPhase(r, phase);
}

void walkOnTo(Robot* r, int x1, int y1, int x2, int y2) {
  // The phase moves on by one only on the call where walkStep returns true.
  if (walkStep(r, x1, y1, x2, y2)) aiSetPhase(r, r->ai_data->phase + 1);
}

// frameB12 runs only in a single-player game with level scripts on, on side 1, level 11.
bool isCurrentLevel() { return !gNetworkGame && gLevelScriptsOn && gdata.side == 1 && gdata.level == 11; }
}  // namespace

LevelGate::LevelGate(int x, int y) : cellX(x), cellY(y) {
  // The gate freezes its animation so that UpdatePos alone sets the frames.
  obstacleSlot = findNamedObstacle("gateani", x, y, kGateWithoutObstacle);
  if (AnimatedObstacle* o = animatedObstacleInSlot(obstacleSlot)) o->state = GATE_FROZEN;
}

void LevelGate::UpdatePos() {
  const int old = level;
  // The hold time counts down only while the gate sits at its wanted level. When it reaches zero
  // the gate is told to close, which is how the row-41 gates shut by themselves.
  if (holdTime > 0 && level == wantedLevel && --holdTime == 0) wantedLevel = 0;
  level = gateStep(level, wantedLevel, &openDelay, &closeDelay);
  if (!onMap(cellX, cellY)) return;
  uint32_t& flags = Battlefield[0][cellY][cellX].flags;
  // At or past B12_GATE_PASSABLE the cell is freed. Below it, any robot on the cell takes crush
  // damage on every frame, but it is traced only while it is neither being removed nor dying.
  if (level >= B12_GATE_PASSABLE) {
    flags &= ~(CELL_BLOCKED | CELL_PERMANENT);
  } else {
    if (Robot* r = RobotMap[0][cellY][cellX]) {
      if (!r->to_be_removed && !r->dying)
        levelTrace("b12: frame %u gate at %d,%d closes on robot %d/%d\n", gLogicFrame, cellX, cellY, r->owner,
                   r->number);
      r->TakeDamage(nullptr, B12_GATE_CRUSH);
    }
    flags |= CELL_BLOCKED | CELL_PERMANENT;
  }
  if (level != old)
    if (AnimatedObstacle* o = animatedObstacleInSlot(obstacleSlot)) o->animFrame = level;
}

LevelGate* b12Gate(int n) {
  // An id of 0 means the gate was never created. Otherwise the id is looked up again, so a freed
  // gate is not used.
  if (n < 0 || n >= B12_GATES || gB12GateIds[n] == 0) return nullptr;
  return static_cast<LevelGate*>(liveFreeObject(gB12GateIds[n]));
}

Taran* b12Taran(int n) {
  if (n < 0 || n >= B12_RAMS || gB12RamIds[n] == 0) return nullptr;
  return static_cast<Taran*>(liveFreeObject(gB12RamIds[n]));
}

void setupB12() {
  setShopMasks("++++++--", "++-+----");
  setPlayerFunds(0, 5000);
  setPlayerFunds(1, 1600);
  for (int n = 0; n < B12_RAMS; ++n) {
    // A map without rails gets no rams; their switches then only light.
    Taran* t = createTaran(kRamCells[n][0], kRamCells[n][1]);
    gB12RamIds[n] = t ? t->id : 0;
    if (t) {
      t->SetSpeed(0.0f);
      t->SetTrackPos(0.0f);
    }
    // One blow of a ram takes the opponent's base.
    if (n == 0) gMainBases[0].lives = 1;
  }
  for (const auto& c : kB12SwitchCells) addLevelSwitch(std::make_unique<LevelSwitch>(c[0], c[1], 0));
  for (int n = 0; n < B12_GATES; ++n) {
    auto* gate = new LevelGate(kB12GateCells[n][0], kB12GateCells[n][1]);
    addFreeObject(gate);
    gB12GateIds[n] = gate->id;
  }
  for (int i = 0; i < B12_BLOWERS; ++i)
    gB12BlowerSlots[i] = findNamedObstacle("19ani", kBlowerCells[i][0], kBlowerCells[i][1]);
  gB12BlowerGroupBOn = 1;
  for (int n = 0; n < B12_SWITCHES; ++n) gB12GlowNow[n] = gB12GlowWanted[n] = 0;
}

// A release only clears the glow wanted and stops there, so the rams, blowers and gate row react
// to presses only.
void triggerB12(int x, int y, int release) {
  for (int n = 0; n < B12_SWITCHES; ++n) {
    if (x != kB12SwitchCells[n][0] || y != kB12SwitchCells[n][1]) continue;
    gB12GlowWanted[n] = release ? 0 : GLOW_FULL;
    if (LevelSwitch* s = switchAt(n)) s->PlaySwitchSound(release ? 0 : 1);
    levelTrace("b12: frame %u switch %d %s\n", gLogicFrame, n, release ? "released" : "pressed");
    if (release) break;
    if (n == 0 || n == 13)
      if (Taran* t = b12Taran(n == 0 ? 0 : 1)) t->SetSpeed(0.1f);
    if (n == 15) gB12BlowerGroupBOn = 0;
    if (n == 16) openGateRow(7, 1, b12_initial_timeout, b12_timeout_increase, b12_initial_ret_timeout);
    if (n == 17) openGateRow(17, -1, b12_back_initial_timeout, b12_back_timeout_increase, b12_back_initial_ret_timeout);
    break;
  }
  // Cell (23, 18) is not in the switch table. A press or a release there moves every robot with AI
  // data in phase 4000 or 5000 on by one, whatever its owner.
  if (x == 23 && y == 18)
    for (Robot* r = gRobots; r; r = r->next) {
      if (!r->ai_data) continue;
      if (r->ai_data->phase == 4000) aiSetPhase(r, 4001);
      else if (r->ai_data->phase == 5000) aiSetPhase(r, 5001);
    }
}

void frameB12() {
  if (!isCurrentLevel()) return;
  if (gMainBases[0].state == 0) win_the_game = 1;
  // Only robots of player 0 inside the rectangle from (28, 29) to (38, 39) are counted, and gates
  // 5 and 6 open only while such a robot is there.
  int count3000 = 0, count6000 = 0;
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner != 0 || !isRobotInRect(r, 28, 29, 38, 39)) continue;
    count3000 += countsIn(r, 3000, 3999);
    count6000 += countsIn(r, 6000, 6999);
  }
  // The glow moves the speed's number of steps a frame, bounded by a full swing.
  for (int n = 0; n < B12_SWITCHES; ++n) {
    // The direction is taken before the step, so a glow that reaches its target stops there.
    const bool up = gB12GlowWanted[n] > gB12GlowNow[n];
    if (gB12GlowWanted[n] != gB12GlowNow[n]) gB12GlowNow[n] = glowStep(gB12GlowNow[n], up, switch_glow_raise_speed);
    if (LevelSwitch* s = switchAt(n)) s->phase = gB12GlowNow[n];
  }
  if (lit(1) || lit(2) || lit(3) || lit(4)) {
    openGate(0);
    openGate(1);
  } else {
    closeGate(0, 120);
    closeGate(1, 120);
  }
  if (lit(6)) openGate(3);
  else closeGate(3, 60);
  if (lit(5) || lit(7)) openGate(2);
  else closeGate(2, 520);
  if (lit(18)) openGate(18);
  else closeGate(18, 520);
  // With switch 11 lit the delay is zeroed after closeGate, so gate 4 shuts without waiting.
  if (lit(8) || lit(9)) {
    openGate(4);
  } else {
    closeGate(4, 60);
    if (lit(11)) zeroCloseDelay(4);
  }
  if (count3000 > 0 && lit(10)) {
    openGate(5);
  } else {
    // With no robot counted the delay is zeroed each frame. On the first frame of closing
    // closeGate still sets 3000, and the zero takes hold on the next frame.
    if (count3000 == 0) zeroCloseDelay(5);
    closeGate(5, 3000);
  }
  if (count6000 > 0 && lit(12)) {
    openGate(6);
  } else {
    if (count6000 == 0) zeroCloseDelay(6);
    closeGate(6, 3000);
  }
  // Blower group A blows north over rows 33 and 32 while switch 14 glows, harder the brighter it is.
  if (gB12GlowNow[14] == 0) {
    runBlowers(0, 3, false);
    for (int x = 7; x <= 14; ++x) calmCell(x, 33), calmCell(x, 32);
  } else {
    // The push is the glow times the speed divided by 64: a glow of 32 and a speed of 2 give 1.0
    // towards negative y.
    const float push = static_cast<float>(gB12GlowNow[14]) * b12_blow_speed1 * 0.015625f;
    runBlowers(0, 3, true);
    for (int x = 7; x <= 14; ++x) {
      blowCell(x, 33, 0.0f, -push);
      blowCell(x, 32, 0.0f, -push);
    }
  }
  // Blower group B blows east over columns 8 and 9 until switch 15 stops it for good.
  if (gB12BlowerGroupBOn == 1) {
    runBlowers(4, 6, true);
    for (int y = 14; y <= 19; ++y) {
      blowCell(8, y, b12_blow_speed2, 0.0f);
      blowCell(9, y, b12_blow_speed2, 0.0f);
    }
  } else {
    runBlowers(4, 6, false);
    for (int y = 14; y <= 19; ++y) calmCell(8, y), calmCell(9, y);
  }
}

void thinkB12(int player) {
  // The last human robot in the list becomes the target of every ordered attack; with none left
  // the level is lost.
  Robot* hr = nullptr;
  for (Robot* r = gRobots; r; r = r->next)
    if (r->owner == human_player_nr && !r->to_be_removed) hr = r;
  if (!hr) {
    win_the_game = 2;
    return;
  }
  // The first pass raises an alarm per group. The alarms for groups 3000, 6000 and 7000 also need
  // the cell of gate 5, 6 or 18 to be unblocked.
  bool alarm1000 = false, alarm2000 = false, alarm3000 = false, alarm6000 = false, alarm7000 = false;
  for (Robot* r = gRobots; r; r = r->next) {
    if (!isScriptRobot(r, player)) continue;
    const int phase = r->ai_data->phase;
    const bool enemies = r->enemy_count > 0;
    if (phase == 1000 && enemies) alarm1000 = true;
    if (phase == 2000 && r->FindNearestVisibleEnemy()) alarm2000 = true;
    if (phase == 3000 && enemies && !cellBlocked(38, 34)) alarm3000 = true;
    if (phase == 6000 && enemies && !cellBlocked(28, 34)) alarm6000 = true;
    if (phase == 7000 && enemies && !cellBlocked(33, 39)) alarm7000 = true;
  }
  for (Robot* r = gRobots; r; r = r->next) {
    if (!isScriptRobot(r, player)) continue;
    const int phase = r->ai_data->phase;
    const bool seeking = r->behavior == BEH_SEEK_AND_DESTROY;
    switch (phase) {
      case -1: firstPhase(r); break;
      case 1000:
      case 2000:
        if (phase == 1000 ? alarm1000 : alarm2000) {
          aiSetPhase(r, phase + 1);
          aiOrderAttack(r, hr);
        }
        break;
      case 1001:
      case 2001:
        if (!seeking) aiSetPhase(r, phase - 1);
        break;
      case 3000: if (alarm3000) aiSetPhase(r, 3001); break;
      case 3001: walkOnTo(r, 41, 30, 41, 30); break;
      case 3002: walkOnTo(r, 41, 28, 41, 28); break;
      case 3003: walkOnTo(r, 42, 15, 42, 15); break;
      case 3004: walkOnTo(r, 33, 8, 33, 8); break;
      case 3005: walkOnTo(r, 31, 2, 34, 3); break;
      // Phase 3006 never advances, so the robot is told to defend on every think.
      case 3006: aiDefend(r); break;
      case 4001: walkOnTo(r, 21, 20, 21, 20); break;
      case 5001:
      case 6001:
        aiOrderAttack(r, hr);
        aiSetPhase(r, phase + 1);
        break;
      case 5002:
      case 6002:
        if (!seeking) {
          aiDefend(r);
          aiSetPhase(r, phase + 1);
        }
        break;
      case 6000: if (alarm6000) aiSetPhase(r, 6001); break;
      case 7000: if (alarm7000) aiSetPhase(r, 7001); break;
      case 7001:
        // A robot in phase 7001 picks a new target only after its last attack has ended, and only
        // if the choice differs from its current target.
        if (!seeking) {
          Robot* t = r->ChooseTarget();
          if (t && t != r->Target()) aiOrderAttack(r, t);
        }
        break;
      default: break;
    }
  }
}
