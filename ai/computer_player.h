// The computer player's turn, the per-player production requests and the level hook tables.
#pragma once
#include <cstdint>

class Robot;

constexpr int AI_SIDES = 2;
constexpr int AI_LEVEL_SLOTS = 20;

using ThinkHook = void (*)(int player);
using SetupHook = void (*)();
using TriggerHook = void (*)(int x, int y, int release);

// One pending robot order per player, set by the level scripts and placed by the computer player's turn.
struct ProductionRequests {
  int32_t booster[4];
  int32_t legs[4];
  int32_t head[4];
  uint8_t pending[4];
};
extern ProductionRequests gProductionRequest;

extern ThinkHook LevelThinkTable[AI_SIDES][AI_LEVEL_SLOTS];
extern SetupHook LevelSetupTable[AI_SIDES][AI_LEVEL_SLOTS];
extern TriggerHook LevelTriggerTable[AI_SIDES][AI_LEVEL_SLOTS];

extern int32_t computer_ai_every, b12_force_field_power;

// The hooks of the current side and level (gdata); null for an empty entry, for a side or level outside
// the tables (a stale or loaded value), while the level scripts are switched off and while the credits
// run.
ThinkHook currentThinkHook();
SetupHook currentSetupHook();
TriggerHook currentTriggerHook();

// The battle runner's scripted battles play without the level scripts: no set-up, think or trigger hook
// and no level verdict. On by default.
extern bool gLevelScriptsOn;

// Sets a request for the player (0..3; other numbers are ignored) and marks it pending.
void requestRobot(int player, int head, int legs, int booster);
void cancelRequest(int player);

// The orders and phase changes the scripts give go through these, so that a trace can follow them.
// The trace (null by default) gets one line per order or phase change.
extern void (*gAiTrace)(const char* line);
void aiOrderMove(Robot* r, int x, int y);
void aiOrderAttack(Robot* r, Robot* target);
void aiOrderShootGround(Robot* r, int x, int y);
void aiDefend(Robot* r);
void aiSetIdle(Robot* r);
void aiSetPhase(Robot* r, int phase);

// Level values of process-wide adjustables: the set-up hooks write them through this, and the values
// the file gave are back before adjust.ini is written (and before the next level's set-up).
void setLevelAdjustable(int32_t* variable, int32_t value);
void restoreLevelAdjustables();
// Values every level start clears (the weather): 0 from the level start on, the file's value back only
// before adjust.ini is written. The first clearing in the process keeps the file's value.
void clearLevelAdjustable(int32_t* variable);
// The exit's restore: the level values as above, then the cleared values; forgets both.
void restoreFileAdjustables();

// The shop screen calls this whenever it is left; side B's level 14 blows up the human base once the
// shop has been left and the human queue is empty. Set only in a single-player game on that level.
void noteShopLeft();
extern uint8_t gB14ShopLeft;
