// The menu mode and the campaign screens: main menu, side and difficulty, the mission and in-game
// menus, the text windows, options, the exit text; the research shop and the save and load selectors.
#pragma once
#include <cstdint>

#include <cstddef>

#include "frontend/menu.h"
#include "robots/save_slots.h"

extern int32_t gShowNetResults;
extern int32_t gRestartRequested;
constexpr int EXIT_TEXT_SIZE = 10000;
extern char gExitText[EXIT_TEXT_SIZE];

// NEW GAME, MULTIPLAYER, LOAD GAME, CREDITS and, last, EXIT.
constexpr int MAIN_MENU_COUNT = 4;
extern const MenuItemDef MAIN_MENU_ITEMS[MAIN_MENU_COUNT];
extern const MenuItemDef MISSION_MENU_ITEMS[6];
extern const MenuItemDef INGAME_MENU_ITEMS[6];

void showCampaignMenu();
void showDifficultyScreen();
void returnToMainMenu();
void showOptionsScreen();
void showSoundOptions();
void showDisplayOptions();
void showControlOptions();
void showExitText();
void showNetworkResults();
void loadMenuMap();
void showBriefingText();
void showAdviceText();
// A click on a side sign.
void chooseCampaignSide(int side);
// The mission frame's hooks.
void drawMissionPanel();
void drawMissionOverlay();
// The exit text of a side and level, joined into gExitText (cut to fit; empty when missing).
void loadExitText(char side, int level);
// The text variable a report line names (the word after the backslash).
const char* expandTextVariable(const char* word);

// Research shop.
void showResearchScreen();
void showBoosterList();
void showEnhancementList();
void offerBooster(int index);
void offerEnhancement(int index);
void offerSecretInvention();
void buyBooster(int button);
void buyEnhancement(int button);
void buySecretInvention(int button);
int boosterPrice(int index);
int baseUpgradePrice(int index);
int secretInventionPrice(int index);
extern int32_t all_is_free;

// Save and load selectors.
constexpr int FILESEL_MAX = 20;
constexpr int SAVE_SLOT_NAME_SIZE = 100;
extern char gSaveSlotNames[FILESEL_MAX][SAVE_SLOT_NAME_SIZE];
extern int32_t gEditedSaveSlot;
void showLoadScreen();
void onSaveQuestion(int button);
void showReportScreen();
void onSaveKey(int key);
void onSaveChar(int character);
// The slot file of selector row k.
void saveSlotFile(int row, char* out, size_t size);
// The load selector's click on row k (what holding the button over a row does).
void chooseLoadSlot(int row);
