// The one-armed bandit of the talk scripts: three reels over one strip, stopped from left to right.
#pragma once
#include <cstdint>

struct InputMessage;

enum BanditSymbol : int32_t {
  BUTTON_M_5 = 0,
  BUTTON_M_10 = 1,
  BUTTON_M_15 = 2,
  BUTTON_P_5 = 3,
  BUTTON_P_10 = 4,
  BUTTON_P_15 = 5,
  BUTTON_FREE = 6,
  BUTTON_FAIL = 7,
};

constexpr int BANDIT_STRIP_LENGTH = 30;
constexpr int BANDIT_REELS = 3;
// The strip every reel runs over (twice, so that a window of reel positions never wraps).
extern const int8_t BANDIT_STRIP[2 * BANDIT_STRIP_LENGTH];

struct BanditState {
  int32_t tick = 0;
  int32_t currentReel = 0;  // the leftmost reel still running; 3 when all have stopped
  int32_t stopRequest = 0;
  int32_t position[BANDIT_REELS] = {};
  int32_t symbol[BANDIT_REELS] = {-1, -1, -1};  // -1 while the reel runs
  int32_t gameOver = 0;
  int32_t percentage = 0;
  int32_t endedBy = -1;  // 0 BUTTON_FREE, 1 BUTTON_FAIL
  int32_t result = 0;    // 1 BUTTON_FREE, 2 BUTTON_FAIL
  int32_t endReel = -1;
  int32_t blinkCount = 0;
  int32_t blinkStart = 0;
  int32_t win = 0;  // 2 when a winning combination shows
};
extern BanditState gBandit;
// Set to 4 by the talk scripts' RUNBANDIT.
extern int32_t gBanditRequest;
extern uint8_t bandit_speeds[3];

// The change of the percentage when a reel stops on the symbol (0 for FREE and FAIL).
int banditSymbolEffect(int symbol);
// Three equal symbols, or each of the three minus or of the three plus symbols.
bool banditWinningRow(const int32_t symbols[BANDIT_REELS]);

// A new game: reels at positions taken from the cosmetic generator, nothing stopped.
void startBandit();
// One step of the reels; called once per bandit frame.
void updateBandit();
// Space, Return or a click stops the current reel; once the game is over they end the screen. True when
// the screen is finished.
bool banditMessage(const InputMessage& message);
void drawBandit();
// The whole screen: runs until the player leaves it; returns the percentage won (or the MSG_QUIT flag
// through *quit).
int32_t runBandit(bool* quit);
