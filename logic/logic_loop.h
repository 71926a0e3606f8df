// The logic loop: time into 32 ms logic frames, frames into lockstep turns, the outcome and the
// synchronisation log.
#pragma once
#include <atomic>
#include <cstdint>

// Set by the network game's handshake thread too, at the handshake's end.
extern std::atomic<bool> gLogicRunning;
extern bool gPaused, gSingleStep, gActionPause;
extern uint32_t gLogicFrame;
extern int32_t gFramesInTurn;
extern uint32_t gTurnStart;
extern int32_t gSyncEvery;
extern uint32_t gTurnCounter, gSpotTurnCounter;
extern int32_t gGameResult;
extern const char* gGameResultText;
extern bool gLogPostUpdate;
extern bool gOutNoticed[4];
extern bool gFirstResultHint;
// The front end's lobby restart, run when a network game ends on the session's server (player 0).
extern void (*gRestartServer)();
// Called when a logic frame begins (false) and when it has ended (true), before any turn that follows
// it: a tool watching the world frame by frame (the battle runner) sets it; the game leaves it empty.
extern void (*gFrameObserver)(bool frameEnded);
// 1 while the shop runs (the shop sets it): the logic frame skips its rain update then.
extern int32_t gShopActive;
extern int32_t disable_computer_player, disable_computer_ai, logic_speed_booster, always_sleep, win_the_game,
    editor_only, always_win_the_game;
extern float ping_multiply_factor;

void runLogic();
int logicFrame();
int logicTurn();
void updateRobots();
// The post-update and deletion passes of a frame on their own.
void postUpdateWorld();
void InitLogicLoop();
void abortGame();
void leaveNetworkGame();
void ShutdownLogic();
// Writes the synchronisation log of the turn and returns the battlefield checksum's two numbers.
void writeSyncLog();
// Per-player count of robots not to be removed (rogues count for their saved owner) plus a standing base.
void countPlayerAssets(int counts[4]);
