// The talk choices' built-in targets: leaving the briefing, the shop of inventions, the spy, saving and
// loading, and the flags they leave for the modes that follow.
#pragma once
#include <cstdint>

#include "robots/save_slots.h"

// What "buy_..." asked for; "P_price_accepted" completes it. The price is the text variable PRICE.
struct PurchaseInProgress {
  int32_t kind;  // 0 booster, 1 secret invention, 2 base upgrade
  int32_t booster, secret, upgrade;
  int32_t price;
};
extern PurchaseInProgress gPurchase;
// The spy's price; -1 none drawn. Kept, unpaid, across briefings.
extern int32_t gSpyPrice;
// gLoadFileName (robots/save_slots.h) holds the save name offered for editing and the name typed.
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

// Set when a campaign reaches its last level: the gameplay mode plays the aliens video once before it.
extern int32_t gAliensVideoPending;
