// The talk choices' built-in targets: leaving the briefing, the shop of inventions, the spy, saving and
// loading, and the flags they leave for the modes that follow.
#pragma once
#include <cstdint>

// What "buy_..." asked for; "P_price_accepted" completes it. The price is the text variable PRICE.
struct PurchaseInProgress {
  int32_t kind;  // 0 booster, 1 secret invention, 2 base upgrade
  int32_t booster, secret, upgrade;
  int32_t price;
};
extern PurchaseInProgress gPurchase;
// The spy's price; -1 none drawn. Kept, unpaid, across briefings.
extern int32_t gSpyPrice;
// The save name offered for editing (and the loaded slot's name).
extern char gLoadFileName[32];
// The slot number the last "save_game_N" chose (1..9; 0 none).
extern int32_t gSaveSlot;
// The longest save name typed into the edit field.
constexpr int SAVE_NAME_INPUT_MAX = 25;

// 1 once "play_level" shows the first hint.
extern int32_t gFirstPlayHint;
extern int32_t gRestartPrompt;

// The door is not moving (open, or closed and waiting).
bool doorIdle();
// Puts the purchase, spy price and flags back to their start (tests run one after another).
void resetTalkChoices();

// Flags shared with the end of level (advisor's report, statistics) and the intro (door fade, the menu
// after a replayed intro, the alien video). Defined weak here so that those modes own them.
extern int32_t gAdvisorHasReport;
extern uint8_t gIntroToMenu;
extern int32_t gFadeDoorBeforeIntro;
extern int32_t gAliensVideoPending;
void resetLevelStatistics();
