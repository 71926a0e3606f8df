// The research shop inside the menu: boosters, base enhancements and secret inventions bought with the
// campaign's money into the campaign record.
#include <cstdio>

#include "battlefield/level_data.h"
#include "frontend/menu_screens.h"
#include "ui/text_format.h"

// When nonzero, each of the three price functions returns 1 for any index inside its table, so
// every item costs one dollar.
int32_t all_is_free = 0;

namespace {
const char* const BOOSTER_NAMES[9] = {"Speed Booster",         "Turn Speed Booster",     "Fire Power Booster",
                                      "Fire Range Booster",    "Fire Frequency Booster", "Shield",
                                      "Camouflage",            "Maximum Weapon Booster", "Maximum Defense Booster"};
const char* const ENHANCEMENT_NAMES[8] = {"Production Time Speed-up", "Build Cost Reduction",
                                          "Base's Endurance",         "Base's Regeneration",
                                          "More Powerful Explosions", "Broader Explosions",
                                          "Robo Energy Fill-Up",      "Anti-Explosion Protection"};
const char* const CATEGORIES[3] = {"Booster", "Base Enhancement", "Secret Invention"};
const char* const DESCRIPTIONS[8] = {
    "It will make your robos produce faster.\n",           "It will reduce your production costs.\n",
    "It will allow your base to take 10% more energy\n",    "Your base will regenerate when untouched.\n",
    "Your base's explosions will do more damage.\n",       "Your base's explosions will have increased range.\n",
    "Your base's explosions will fill up your robo's energy.\n", "Enemy base explosions takes 99% of energy, not all.\n"};
// Indexed like BOOSTER_NAMES. The six ordinary boosters cost 1000000 each, Camouflage (6) costs
// 15000000, and the two maximum boosters (7, 8) cost 10000000.
const int BOOSTER_PRICES[9] = {1000000, 1000000, 1000000, 1000000, 1000000, 1000000, 15000000, 10000000, 10000000};
const int ENHANCEMENT_PRICES[8] = {3500000, 5000000, 4000000, 7000000, 2000000, 4000000, 5500000, 3000000};
const int SECRET_PRICES[3] = {9000000, 9000000, 4000000};

const char* const YES_NO[2] = {"Yes", "No"};
const char* const OK[1] = {"OK"};
const char* const BUY_CANCEL[2] = {"Buy", "Cancel"};

// Each offer sets the index and price here, and the buy callback reads them once the question is
// answered, so a buy is only meaningful after its offer.
int gOfferIndex = 0;
int gOfferPrice = 0;
// Each offer overwrites this text and then passes it to showQuestion.
char gOfferMessage[256];

void toResearch(int) { showResearchScreen(); }
// Nothing is bought, and OK leads back to the research categories.
void notEnoughMoney() { showQuestion("You don't have enough money.\n", 1, OK, toResearch); }

// The price texts are filled by our own substitution: a stray placeholder cannot reach printf.
void priceMessage(const char* prefix, const char* pattern, int price) {
  char priced[128];
  formatText(priced, sizeof priced, pattern, {price});
  // The question is the prefix (an enhancement's description, or nothing) followed by the priced
  // sentence, cut to fit the 256-byte buffer.
  std::snprintf(gOfferMessage, sizeof gOfferMessage, "%s%s", prefix, priced);
}

// The names, available and owned pointers are offset by the same amount, so row r of this list
// stands for entry r of each slice.
void addList(int x, int x2, int y, int count, const char* const* names, const uint8_t* available,
             const uint8_t* owned, void (*onClick)(int)) {
  MenuWidget* w = addMenuWidget('l');
  w->x = x;
  w->x2 = x2;
  w->y = y;
  w->rowHeight = opt_dy;
  w->count = count;
  w->entries = names;
  w->available = available;
  w->owned = owned;
  w->onClick = onClick;
}

void boosterRowA(int row) { offerBooster(row); }
// The second booster column starts at entry 5, so its row 0 is Shield (5) and its row 3 is Maximum
// Defense Booster (8).
void boosterRowB(int row) { offerBooster(row + 5); }
void enhancementRowA(int row) { offerEnhancement(row); }
// The second enhancement column starts at entry 4, so its row 0 is More Powerful Explosions.
void enhancementRowB(int row) { offerEnhancement(row + 4); }
// Row 0 opens the boosters and row 1 the enhancements. Any other row goes straight to a
// secret-invention offer, since secrets have no list.
void researchRow(int row) {
  if (row == 0) showBoosterList();
  else if (row == 1) showEnhancementList();
  else offerSecretInvention();
}
}  // namespace

// -1 for an index past the table: no such item has a price. The talk purchase refuses anything below 1;
// the shop's own lists and its secret search offer only indices inside the tables.
int boosterPrice(int i) { return i < 0 || i >= 9 ? -1 : all_is_free ? 1 : BOOSTER_PRICES[i]; }
int baseUpgradePrice(int i) { return i < 0 || i >= 8 ? -1 : all_is_free ? 1 : ENHANCEMENT_PRICES[i]; }
int secretInventionPrice(int i) { return i < 0 || i >= 3 ? -1 : all_is_free ? 1 : SECRET_PRICES[i]; }

void showResearchScreen() {
  showOptionList(3, CATEGORIES, researchRow);
}

void showBoosterList() {
  clearMenuWidgets();
  // Nine boosters split into a column of 5 and a column of 4, with boosters_x2 as the right edge
  // of the first and the left edge of the second.
  addList(boosters_x1, boosters_x2, opt_boosters_y, 5, BOOSTER_NAMES, gdata.boosterAvailable, gdata.boosterOwned,
          boosterRowA);
  addList(boosters_x2, boosters_x3, opt_boosters_y, 4, BOOSTER_NAMES + 5, gdata.boosterAvailable + 5,
          gdata.boosterOwned + 5, boosterRowB);
}

void showEnhancementList() {
  clearMenuWidgets();
  addList(boosters_x1, boosters_x2, opt_base_y, 4, ENHANCEMENT_NAMES, gdata.upgradeAvailable, gdata.upgradeOwned,
          enhancementRowA);
  addList(boosters_x2, boosters_x3, opt_base_y, 4, ENHANCEMENT_NAMES + 4, gdata.upgradeAvailable + 4,
          gdata.upgradeOwned + 4, enhancementRowB);
}

void offerBooster(int index) {
  gOfferIndex = index;
  gOfferPrice = boosterPrice(index);
  priceMessage("", "The price is $%d. Do you accept it ?", gOfferPrice);
  showQuestion(gOfferMessage, 2, YES_NO, buyBooster);
}

void buyBooster(int button) {
  // Button 1 is "No" in YES_NO: the player returns to the list and nothing is charged.
  if (button == 1) {
    showBoosterList();
    return;
  }
  if (gdata.money < gOfferPrice) {
    notEnoughMoney();
    return;
  }
  uint8_t* owned = gdata.boosterOwned;
  uint8_t* available = gdata.boosterAvailable;
  // The unlock rules run after the purchase is recorded, so the item just bought counts. For
  // example, owning 2, 3 and 4 (but not 6 or 7) makes 7 available, and owning 0, 1 and 5 makes 8
  // available. Owning 7 or 8 opens 6, and owning 6 withdraws 7 and 8 again.
  owned[gOfferIndex] = 1;
  gdata.money -= gOfferPrice;
  showQuestion("Accepted.\n", 1, OK, toResearch);
  if (owned[2] && owned[3] && owned[4] && !owned[6] && !owned[7]) available[7] = 1;
  if (owned[0] && owned[1] && owned[5] && !owned[6] && !owned[8]) available[8] = 1;
  if (owned[7] || owned[8]) available[6] = 1;
  if (owned[6]) available[7] = available[8] = 0;
}

void offerEnhancement(int index) {
  gOfferIndex = index;
  gOfferPrice = baseUpgradePrice(index);
  priceMessage(index >= 0 && index < 8 ? DESCRIPTIONS[index] : "", "The price is $%d. Do you accept it ?", gOfferPrice);
  showQuestion(gOfferMessage, 2, YES_NO, buyEnhancement);
}

void buyEnhancement(int button) {
  if (button == 1) {
    showEnhancementList();
    return;
  }
  if (gdata.money < gOfferPrice) {
    notEnoughMoney();
    return;
  }
  gdata.money -= gOfferPrice;
  gdata.upgradeOwned[gOfferIndex] = 1;
  // Enhancements come in pairs: buying an even entry opens the next odd one (0 opens 1, 6 opens
  // 7). Buying an odd entry opens nothing.
  if (gOfferIndex % 2 == 0 && gOfferIndex + 1 < 8) gdata.upgradeAvailable[gOfferIndex + 1] = 1;
  showQuestion("Good. Your base is enhanced from now on.\n", 1, OK, toResearch);
}

void offerSecretInvention() {
  // Secrets are offered strictly in order 0, 1, 2: the first one not yet owned is the offer.
  int i = 0;
  while (i < 3 && gdata.secretOwned[i]) ++i;
  // All three are owned, so there is nothing left to sell.
  if (i == 3) {
    showQuestion("Sorry, no new ideas.\n", 1, OK, toResearch);
    return;
  }
  gOfferIndex = i;
  gOfferPrice = secretInventionPrice(i);
  priceMessage("", "It will cost you $%d.\n", gOfferPrice);
  showQuestion(gOfferMessage, 2, BUY_CANCEL, buySecretInvention);
}

void buySecretInvention(int button) {
  // Cancel is button 1 of BUY_CANCEL and returns to the categories, not to a list.
  if (button == 1) {
    showResearchScreen();
    return;
  }
  if (gdata.money < gOfferPrice) {
    notEnoughMoney();
    return;
  }
  gdata.secretOwned[gOfferIndex] = 1;
  gdata.money -= gOfferPrice;
  char name[32];
  // File numbers are 1-based, so secret 0 loads sec_1.txt. This loaded text takes the place of an
  // "Accepted" question.
  std::snprintf(name, sizeof name, "sec_%d.txt", gOfferIndex + 1);
  loadMenuText(name);
}
