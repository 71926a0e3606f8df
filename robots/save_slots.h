// Save slots: the campaign record in the nine "save.N" files, masked and buried among random bytes,
// and the slot lists the front end's choice screens show.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "battlefield/level_data.h"

constexpr int SAVE_SLOT_COUNT = 9;
constexpr size_t SAVE_FILE_SIZE = 32768;
constexpr size_t GAME_DATA_SIZE = 64;
// The longest name a slot keeps (its length is one byte in the file).
constexpr size_t SAVE_NAME_MAX = 255;
// A choice's text field holds 140 bytes.
constexpr size_t SLOT_CHOICE_TEXT = 140;
constexpr int CAMPAIGN_LEVELS_PER_SIDE = 16;
// The level index of a side whose last level is won.
constexpr int CAMPAIGN_END_LEVEL = CAMPAIGN_LEVELS_PER_SIDE;

// The record as its 64 little-endian bytes, and back.
void packGameData(const GameData& data, uint8_t out[GAME_DATA_SIZE]);
GameData unpackGameData(const uint8_t in[GAME_DATA_SIZE]);

// A new campaign's record, as the side selection sets it up: zeroed, side 0, the given level, money
// 2500000, boosters 0 to 5, upgrades 0, 2, 4 and 6 and the three secrets available, and the flag byte
// after the last upgrade set.
void resetCampaignRecord(int level);

// "save.N" for slot 1..9.
std::string saveSlotPath(int slot);

// The slot file's bytes for a record and a name (random mask, offset and filler from the cosmetic
// generator); the name is cut to SAVE_NAME_MAX.
std::string buildSaveFile(const GameData& data, const char* name);
// Reads a slot file's bytes. False, with the reason, when the file is not a whole slot file of this
// program: wrong size, name or header outside the file, record offset outside the file, a side, level,
// money or flag out of range. out is written only on success.
bool readSaveFile(const uint8_t* bytes, size_t size, GameData* out, std::string* name, const char** why);

// Writes gdata under a name through a temporary file and a rename; false (logged, old file kept) when
// it cannot be written.
bool saveGame(const char* path, const char* name);
// Loads the slot into gdata; false (logged) when the file is missing or refused, gdata then unchanged.
bool loadGame(const char* path);
// How many of the nine slot files are there (a damaged one counts: the lists show it as damaged).
int countSaveGames();
// What the lists show for a slot that holds no game, and for a file there that is refused.
constexpr const char* EMPTY_SLOT_NAME = " < EMPTY SLOT > ";
constexpr const char* DAMAGED_SLOT_NAME = " < DAMAGED SAVE > ";
// The stored name; "-" when the file has an empty name, EMPTY_SLOT_NAME when there is no file,
// DAMAGED_SLOT_NAME when the file is there but refused.
std::string getSaveName(const char* path);

// A choice list as the talk screens take it: the count is stored negated.
struct SlotChoice {
  char text[SLOT_CHOICE_TEXT];
  char command[32];
};
struct SlotChoiceList {
  SlotChoice entries[SAVE_SLOT_COUNT];
  int32_t count;
};
void listLoadGames(SlotChoiceList* list);
void listSaveGames(SlotChoiceList* list);

// Whether a text is the file name of one of the slots (save.1 .. save.9, exactly as saveSlotPath gives).
bool isSaveSlotPath(const char* path);
// The one text that names the file to load: the menu's load selector and the talk choice "load_game_N"
// write the slot's file name (save.N) into it, and RunLoadGame reads it. The briefing's save dialogs
// use it too, for the name being typed, so it holds a slot file name only from a load choice on.
extern char gLoadFileName[32];
// RunLoadGame (robots/robots.h) loads it, shows the level title and returns to the menu.
// The menu's flags that a load sets: open the campaign menu, and clear its widgets once on entry (no
// save question after a load; a missing file sets them too). A refused file sets gLoadRefused instead,
// for the menu to say so.
extern int32_t gCampaignMenu;
extern int32_t gMenuClearOnEntry;
extern int32_t gLoadRefused;
