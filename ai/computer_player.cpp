// The computer player's turn, the production requests, the level hook tables and the scripts' orders.
#include "ai/computer_player.h"

#include <cstdarg>
#include <cstdio>

#include "ai/levels/level_hooks.h"
#include "battlefield/level_data.h"
#include "battlefield/main_bases.h"
#include "core/adjust.h"
#include "core/console.h"
#include "core/log.h"
#include "core/startup.h"
#include "logic/world_hooks.h"
#include "ai/level_ops.h"
#include "ai/level_objects.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"

ProductionRequests gProductionRequest = {};
int32_t computer_ai_every = 0, b12_force_field_power = 0;
static IntAdjustable adj_computer_ai_every("computer_ai_every", &computer_ai_every);
static IntAdjustable adj_b12_force_field_power("b12_force_field_power", &b12_force_field_power);

// The behaviour names the robot overlay and the console print (declared with the robot).
const char* const kBehaviorNames[12] = {"BEH_IDLE",       "BEH_WALK",        "BEH_STOP",
                                        "BEH_REVENGE",    "BEH_SHOOT",       "BEH_ESCAPE",
                                        "BEH_SEEK_AND_DESTROY", "BEH_DEFEND", "BEH_DEFEND_SEEK",
                                        "BEH_FIND_AND_SHOOT_GROUND", "BEH_TARGET_GROUND", "BEH_SHOOT_GROUND"};

bool gLevelScriptsOn = true;
void (*gAiTrace)(const char* line) = nullptr;

// Index 15 of both sides is the alien level; 16 to 19 stay empty.
ThinkHook LevelThinkTable[AI_SIDES][AI_LEVEL_SLOTS] = {
    {thinkA1, thinkA2, thinkA3, thinkA4, thinkA5, thinkA6, thinkA7, thinkA8, thinkA9, thinkA10, thinkA11, thinkA12,
     thinkA13, thinkA14, thinkA15, thinkAlien},
    {thinkB1, thinkB2, thinkB3, thinkB4, thinkB5, thinkB6, thinkB7, thinkB8, thinkB9, thinkB10, thinkB11, thinkB12,
     thinkB13, thinkB14, thinkB15, thinkAlien}};
SetupHook LevelSetupTable[AI_SIDES][AI_LEVEL_SLOTS] = {
    {setupA1, setupA2, setupA3, setupA4, setupA5, setupA6, setupA7, setupA8, setupA9, setupA10, setupA11, setupA12,
     setupA13, setupA14, setupA15, setupAlien},
    {setupB1, setupB2, setupB3, setupB4, setupB5, setupB6, setupB7, setupB8, setupB9, setupB10, setupB11, setupB12,
     setupB13, setupB14, setupB15, setupAlien}};
TriggerHook LevelTriggerTable[AI_SIDES][AI_LEVEL_SLOTS] = {
    {nullptr, nullptr, nullptr, nullptr, triggerA5, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     triggerA13, nullptr, nullptr, triggerAlien},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, triggerB9, nullptr, nullptr, triggerB12, nullptr,
     nullptr, nullptr, triggerAlien}};

namespace {
template <typename Hook>
Hook lookUp(Hook (&table)[AI_SIDES][AI_LEVEL_SLOTS]) {
  // The credits scene plays on its own level: no campaign level's script runs there.
  if (!gLevelScriptsOn || gCreditsRunning) return nullptr;
  const int side = gdata.side, level = gdata.level;
  if (side < 0 || side >= AI_SIDES || level < 0 || level >= AI_LEVEL_SLOTS) return nullptr;
  return table[side][level];
}

// The trace lines of the scripts' orders go the way of every level script's lines.
constexpr auto trace = levelTrace;

bool validPlayer(int p) { return p >= 0 && p < PLAYER_COUNT; }

// Whether the base the player's robots come out of still stands.
bool hasDeployBase(int player) {
  const int base = deployBaseOfPlayer(player);
  return base >= 0 && base < MAIN_BASE_COUNT && gMainBases[base].state != 0;
}

// Places the player's pending order when it can; an order that cannot be paid stays pending and is
// tried again on the next acting turn. The production ring's own bound (enqueueRobot refuses a full
// ring) is the only cap: without it the ring would wrap round and lose the queue.
void placeRequest(int id) {
  ProductionRequests& q = gProductionRequest;
  if (!q.pending[id]) return;
  if (!hasDeployBase(id)) {
    // No base to leave from: the robot could never appear, and its price would be lost.
    q.pending[id] = 0;
    return;
  }
  if (!enqueueRobot(id, q.head[id], q.legs[id], q.booster[id])) return;
  trace("ai: player %d produces head %d legs %d booster %d\n", id, q.head[id], q.legs[id], q.booster[id]);
  q.pending[id] = 0;
}
}  // namespace

ThinkHook currentThinkHook() { return lookUp(LevelThinkTable); }
SetupHook currentSetupHook() { return lookUp(LevelSetupTable); }
TriggerHook currentTriggerHook() { return lookUp(LevelTriggerTable); }

void computerPlayerCreated(int id) {
  if (!validPlayer(id)) return;
  gProductionRequest.pending[id] = 0;
}

void computerPlayerTurn(ComputerPlayer* player) {
  if (!player) return;
  if (++player->turnCounter < computer_ai_every) return;
  player->turnCounter = 0;
  const int id = player->id;
  if (!validPlayer(id)) return;
  placeRequest(id);
  if (ThinkHook think = currentThinkHook()) think(id);
  else consolePrintf("no ai\n");
}

void requestRobot(int player, int head, int legs, int booster) {
  if (!validPlayer(player)) return;
  ProductionRequests& q = gProductionRequest;
  q.head[player] = head;
  q.legs[player] = legs;
  q.booster[player] = booster;
  q.pending[player] = 1;
}

void cancelRequest(int player) {
  if (!validPlayer(player)) return;
  gProductionRequest.pending[player] = 0;
}

void aiOrderMove(Robot* r, int x, int y) {
  trace("ai: robot %d/%d move %d,%d\n", r->owner, r->number, x, y);
  r->OrderMove(RoutePoint{static_cast<int16_t>(x), static_cast<int16_t>(y), 0});
}

void aiOrderAttack(Robot* r, Robot* target) {
  trace("ai: robot %d/%d attack %d/%d\n", r->owner, r->number, target->owner, target->number);
  r->OrderAttack(target);
}

void aiOrderShootGround(Robot* r, int x, int y) {
  trace("ai: robot %d/%d shoot %d,%d\n", r->owner, r->number, x, y);
  r->OrderShootGround(RoutePoint{static_cast<int16_t>(x), static_cast<int16_t>(y), 0});
}

void aiDefend(Robot* r) {
  trace("ai: robot %d/%d defend\n", r->owner, r->number);
  r->Defend();
}

void aiSetIdle(Robot* r) {
  trace("ai: robot %d/%d idle\n", r->owner, r->number);
  r->SetIdle();
}

void aiSetPhase(Robot* r, int phase) {
  if (!r->ai_data || r->ai_data->phase == phase) return;
  trace("phase: robot %d/%d %d -> %d\n", r->owner, r->number, r->ai_data->phase, phase);
  r->ai_data->phase = phase;
}

namespace {
struct LevelValue {
  int32_t* variable;
  int32_t fileValue;
};
constexpr int LEVEL_VALUES_MAX = 16;
LevelValue gLevelValues[LEVEL_VALUES_MAX];
int gLevelValueCount = 0;
// The values every level start clears (the weather): kept apart, since the next level must start from
// the cleared value, not from the file's.
constexpr int CLEARED_VALUES_MAX = 4;
LevelValue gClearedValues[CLEARED_VALUES_MAX];
int gClearedValueCount = 0;

void hookExit() {
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    addExitHook(restoreFileAdjustables);
  }
}

// Records the variable's value unless the table holds it already; false when the table is full.
bool remember(LevelValue* table, int* count, int max, int32_t* variable) {
  int i = 0;
  while (i < *count && table[i].variable != variable) ++i;
  if (i < *count) return true;
  if (*count == max) {
    debugLog("A level sets more than %d adjustables; the rest keep their values\n", max);
    return false;
  }
  table[(*count)++] = {variable, *variable};
  return true;
}
}  // namespace

void setLevelAdjustable(int32_t* variable, int32_t value) {
  hookExit();
  if (remember(gLevelValues, &gLevelValueCount, LEVEL_VALUES_MAX, variable)) *variable = value;
}

void clearLevelAdjustable(int32_t* variable) {
  hookExit();
  // One the table cannot hold is left as it is: its file value could not be put back.
  if (remember(gClearedValues, &gClearedValueCount, CLEARED_VALUES_MAX, variable)) *variable = 0;
}

void restoreLevelAdjustables() {
  for (int i = gLevelValueCount - 1; i >= 0; --i) *gLevelValues[i].variable = gLevelValues[i].fileValue;
  gLevelValueCount = 0;
}

void restoreFileAdjustables() {
  restoreLevelAdjustables();
  for (int i = gClearedValueCount - 1; i >= 0; --i) *gClearedValues[i].variable = gClearedValues[i].fileValue;
  gClearedValueCount = 0;
}
