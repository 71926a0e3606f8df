// Side A, level 13: four rams run on rails around the middle of the map, faster the more of the four
// floor switches between them are held down. The opponent keeps switch holders on the switches,
// patrols around them, and raiders that walk fixed routes and then shell the human player's base.
#include "ai/levels/ai_a13.h"

#include <cstdio>
#include <memory>

#include "ai/computer_player.h"
#include "ai/level_objects.h"
#include "ai/level_ops.h"
#include "ai/levels/level_hooks.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "battlefield/switches.h"
#include "battlefield/taran.h"
#include "core/adjust.h"
#include "logic/logic_loop.h"
#include "logic/logic_rand.h"
#include "logic/world_hooks.h"
#include "robots/legs.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"

// Adjusted from outside the level; a13RamSpeed blends these two values by how many switches are
// held.
float a13_taran_min_speed = 0.0f, a13_taran_max_speed = 0.0f;
static FloatAdjustable adj_a13_taran_min_speed("a13_taran_min_speed", &a13_taran_min_speed);
static FloatAdjustable adj_a13_taran_max_speed("a13_taran_max_speed", &a13_taran_max_speed);

// Written by triggerA13, read by a13RamSpeed and cleared in setupA13; entry n belongs to the
// switch at kSwitchCells[n].
int gA13SwitchOn[A13_SWITCHES] = {};

namespace {
// Index n ties a cell to gA13SwitchOn[n], to switchAt(n) and to the holder slot with phase 10 * (n
// + 1).
const int kSwitchCells[A13_SWITCHES][2] = {{26, 14}, {26, 24}, {21, 19}, {31, 19}};
const int kRamCells[A13_RAMS][2] = {{17, 19}, {35, 19}, {26, 10}, {26, 28}};
// Ids rather than pointers: a13Taran looks each ram up again on every call, so a deleted ram
// yields null instead of a stale pointer; 0 means no ram was created.
uint32_t gA13TaranIds[A13_RAMS] = {};
// Think calls left before the next holder request; it only counts down while holders are short and
// no request is pending.
int gA13HolderDelay = 0;
// Shared tally for countHeads, because the queue callbacks get no useful context pointer.
int gA13QueueCount = 0;

// Raider routes; route k is walked in phases 1010 + 10k onward, so a route may hold at most nine
// cells.
const int kRoute1[][2] = {{31, 20}, {33, 20}, {32, 24}, {34, 24}, {36, 24}, {31, 42}};
const int kRoute2[][2] = {{31, 20}, {33, 20}, {32, 24}, {34, 24}, {36, 24}, {31, 45}};
const int kRoute3[][2] = {{18, 15}, {16, 15}, {10, 42}, {27, 42}};
const int kRoute4[][2] = {{21, 27}, {21, 29}, {6, 46}, {27, 46}};
struct Route {
  const int (*cells)[2];
  int count;
};
// Each count must equal its array's length, or raiders would read past a route.
const Route kRoutes[4] = {{kRoute1, 6}, {kRoute2, 6}, {kRoute3, 4}, {kRoute4, 4}};
// Four-step patrol loops, one per slot; the first and third cells match, so each robot paces back
// and forth along one side and then steps off it.
const int kPatrols[4][4][2] = {{{30, 23}, {27, 23}, {30, 23}, {30, 20}},
                               {{22, 23}, {25, 23}, {22, 23}, {22, 20}},
                               {{22, 15}, {25, 15}, {22, 15}, {22, 18}},
                               {{30, 15}, {27, 15}, {30, 15}, {30, 18}}};

// -1 when the robot has no legs or no definition, so such robots never count as raiders.
int legsDesc(const Robot* r) { return r->legs && r->legs->definition ? r->legs->definition->Desc : -1; }

// Null when no registered switch lies on switch n's cell.
LevelSwitch* switchAt(int n) {
  for (LevelSwitch* s : levelSwitches())
    if (s->cellX == kSwitchCells[n][0] && s->cellY == kSwitchCells[n][1]) return s;
  return nullptr;
}

// Callback for forEachQueuedRobot; it must test the same head as the countHeads call that uses it.
void count113(Robot* r, void*) { gA13QueueCount += headDesc(r) == 113; }
void count110(Robot* r, void*) { gA13QueueCount += headDesc(r) == 110; }

// Live and queued robots of the player with the head.
int countHeads(int player, int desc, void (*callback)(Robot*, void*)) {
  // Cleared first, then queued robots are added through the callback and live, not-removed robots
  // in the loop below.
  gA13QueueCount = 0;
  forEachQueuedRobot(player, callback, nullptr);
  for (Robot* r = gRobots; r; r = r->next)
    if (r->owner == player && !r->to_be_removed && headDesc(r) == desc) ++gA13QueueCount;
  return gA13QueueCount;
}

// Same cell for both corners, so the target is that single cell; a true result is taken as
// arrival.
bool walkTo(Robot* r, const int c[2]) { return walkStep(r, c[0], c[1], c[0], c[1]); }

// Patrols come first: a patrol request made here sets the pending flag, so the holder branch
// returns at once. Only with four patrols and four holders does the player fill up with random
// robots.
void produce(int player) {
  const bool patrolsShort = countHeads(player, 113, count113) < 4;
  if (patrolsShort && !gProductionRequest.pending[player]) requestRobot(player, 13, 8, 0);
  if (countHeads(player, 110, count110) < 4) {
    if (gProductionRequest.pending[player]) return;
    if (gA13HolderDelay != 0) {
      --gA13HolderDelay;
    } else {
      requestRobot(player, 10, 11, 3);
      // After each holder request, 50 think calls pass before another can be made.
      gA13HolderDelay = 50;
    }
  } else if (!patrolsShort) {
    int live = 0;
    for (Robot* r = gRobots; r; r = r->next) live += r->owner == player && !r->to_be_removed;
    // Queued plus live robots must stay under 12; for example, 3 queued and 8 live makes 11, so
    // one more is requested.
    if (getQueueLength(player) + live < 12 && !gProductionRequest.pending[player]) {
      static const int kHeads[4] = {8, 9, 10, 11};
      const int head = kHeads[LogicRand() % 4];
      requestRobot(player, head, 9, LogicRand() % 4);
    }
  }
}

void raiders(int player) {
  // Each route may have at most one raider; a new raider takes the lowest free route, and one that
  // finds all four taken stays at phase -1 and tries again on a later call.
  bool taken[4] = {};
  for (Robot* r = gRobots; r; r = r->next)
    if (r->owner == player && legsDesc(r) == 209 && r->ai_data && r->ai_data->phase >= 1010 && r->ai_data->phase < 1050)
      taken[(r->ai_data->phase - 1010) / 10] = true;
  const int h = human_player_nr;
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || r->to_be_removed || legsDesc(r) != 209 || !r->ai_data) continue;
    const int phase = r->ai_data->phase;
    if (phase == -1) {
      for (int k = 0; k < 4; ++k)
        if (!taken[k]) {
          taken[k] = true;
          aiSetPhase(r, 1010 + 10 * k);
          break;
        }
    } else if (phase >= 1010 && phase < 1050) {
      // Tens pick the route and units the step: phase 1023 is route 1 (kRoute2), step 3, cell (34,
      // 24).
      const Route& route = kRoutes[(phase - 1010) / 10];
      const int step = (phase - 1010) % 10;
      if (step < route.count) {
        if (walkTo(r, route.cells[step])) aiSetPhase(r, phase + 1);
      } else if (step == route.count && r->legs->AllowsShooting()) {
        aiSetPhase(r, 1050);
      }
    } else if (phase == 1050) {
      if (r->FindNearestVisibleEnemy()) {
        // Only the behaviour: an idle robot looks for its enemies itself. Its timer, its route and the
        // logic's generator are left alone, so a raider chasing an enemy is not stopped on every call.
        if (r->behavior != BEH_IDLE) levelTrace("ai: robot %d/%d idle\n", r->owner, r->number);
        r->behavior = BEH_IDLE;
      } else if (!isShootingGround(r) && h >= 0 && h < MAIN_BASE_COUNT) {
        aiOrderShootGround(r, gMainBases[h].cellX, gMainBases[h].cellY);
      }
    }
  }
}

// Slots 1-4 by phase tens (10-49) of the robots with the head.
void slotsTaken(int player, int desc, bool taken[4]) {
  for (Robot* r = gRobots; r; r = r->next)
    if (r->owner == player && headDesc(r) == desc && r->ai_data && r->ai_data->phase >= 10 && r->ai_data->phase < 50)
      taken[r->ai_data->phase / 10 - 1] = true;
}

// Returns false when all four slots are taken; the robot then stays at phase 0 and retries on the
// next call.
bool takeSlot(Robot* r, bool taken[4]) {
  for (int k = 0; k < 4; ++k)
    if (!taken[k]) {
      taken[k] = true;
      aiSetPhase(r, 10 * (k + 1));
      return true;
    }
  return false;
}

void holders(int player) {
  bool taken[4] = {};
  slotsTaken(player, 110, taken);
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || r->to_be_removed || headDesc(r) != 110 || !r->ai_data) continue;
    const int phase = r->ai_data->phase;
    if (phase == -1) {
      aiSetPhase(r, 0);
      // Each new holder is set to boostered and shielded before it is sent to its switch.
      r->boostered = 1;
      r->shield = 1;
      for (int n = 0; n < A13_SWITCHES; ++n)
        if (r->legs->cell.x == kSwitchCells[n][0] && r->legs->cell.y == kSwitchCells[n][1]) aiSetPhase(r, 10 * (n + 1));
    } else if (phase == 0) {
      takeSlot(r, taken);
    } else if (phase == 10 || phase == 20 || phase == 30 || phase == 40) {
      if (walkTo(r, kSwitchCells[phase / 10 - 1])) aiSetPhase(r, phase + 1);
    } else if (phase == 11 || phase == 21 || phase == 31 || phase == 41) {
      // Phase x2 has no branch, so from here on the holder is left standing on its switch.
      aiSetPhase(r, phase + 1);
    }
  }
}

void patrols(int player) {
  bool taken[4] = {};
  slotsTaken(player, 113, taken);
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->owner != player || r->to_be_removed || headDesc(r) != 113 || !r->ai_data) continue;
    const int phase = r->ai_data->phase;
    if (phase == -1) {
      aiSetPhase(r, 0);
    } else if (phase == 0) {
      takeSlot(r, taken);
    } else if (phase >= 10 && phase < 50 && phase % 10 < 4) {
      // For example, phase 23 walks slot 2's fourth cell, (22, 20); at step 4 the robot returns to
      // the loop's start, so it patrols without end.
      if (walkTo(r, kPatrols[phase / 10 - 1][phase % 10])) aiSetPhase(r, phase + 1);
    } else if (phase >= 10 && phase < 50 && phase % 10 == 4) {
      aiSetPhase(r, phase - 4);
    }
  }
}
}  // namespace

Taran* a13Taran(int n) {
  if (n < 0 || n >= A13_RAMS || gA13TaranIds[n] == 0) return nullptr;
  FreeObject* o = findFreeObject(gA13TaranIds[n]);
  // A ram whose delete countdown has started counts as gone.
  return o && o->deleteCountdown <= 0 ? static_cast<Taran*>(o) : nullptr;
}

// Each held switch adds a fifth of the range, so all four reach only 80% of it; with min 1 and max
// 2, two held switches give 1.4.
float a13RamSpeed() {
  float speed = a13_taran_min_speed;
  for (int on : gA13SwitchOn)
    if (on) speed += (a13_taran_max_speed - a13_taran_min_speed) * 0.2f;
  return speed;
}

void setupA13() {
  // snprintf truncates to the buffer's size and always ends the string.
  std::snprintf(gHeadsMask, sizeof gHeadsMask, "%s", "++++++++");
  std::snprintf(gLegsMask, sizeof gLegsMask, "%s", "++++++-+");
  const int funds[4] = {3900, 5000, 3000, 3000};
  for (int p = 0; p < 4; ++p)
    if (Player* player = playerAt(p)) player->funds = funds[p];
  for (int& on : gA13SwitchOn) on = 0;
  for (int n = 0; n < A13_RAMS; ++n) {
    // A map without rails gets no rams (the script then only lights its switches).
    Taran* t = createTaran(kRamCells[n][0], kRamCells[n][1]);
    gA13TaranIds[n] = t ? t->id : 0;
  }
  // Switches start unlit (phase 0); triggerA13 finds them again by cell through switchAt.
  for (const auto& c : kSwitchCells) addLevelSwitch(std::make_unique<LevelSwitch>(c[0], c[1], 0));
  gA13HolderDelay = 0;
}

// A non-zero release turns the switch off, dims it and plays sound 0; a press lights it fully and
// plays sound 1. Cells that are no switch are ignored.
void triggerA13(int x, int y, int release) {
  for (int n = 0; n < A13_SWITCHES; ++n) {
    if (x != kSwitchCells[n][0] || y != kSwitchCells[n][1]) continue;
    gA13SwitchOn[n] = release ? 0 : 1;
    if (LevelSwitch* s = switchAt(n)) {
      s->phase = release ? 0 : GLOW_FULL;
      s->PlaySwitchSound(release ? 0 : 1);
    }
    levelTrace("a13: frame %u switch %d %s\n", gLogicFrame, n, release ? "released" : "held");
    return;
  }
}

void thinkA13(int player) {
  // Only players 0 and 1 are scripted; both calls set the same ram speed.
  if (player >= 2) return;
  const int h = human_player_nr;
  // Once the human base's state is 0, every robot only hunts, and nothing is built or steered by
  // route.
  if (h >= 0 && h < MAIN_BASE_COUNT && gMainBases[h].state == 0) {
    for (Robot* r = gRobots; r; r = r->next)
      if (r->owner == player && !r->to_be_removed) huntStep(r);
    return;
  }
  produce(player);
  const float speed = a13RamSpeed();
  for (int n = 0; n < A13_RAMS; ++n)
    if (Taran* t = a13Taran(n)) {
      // Traced only on a change, but the speed is set on every call.
      if (t->speed != speed) levelTrace("a13: frame %u ram %d speed %.4f\n", gLogicFrame, n, static_cast<double>(speed));
      t->SetSpeed(speed);
    }
  raiders(player);
  holders(player);
  patrols(player);
}

// The level's per-frame hook: it has no work to do each frame (side B level 12 and the alien level have).
void frameA13() {}
