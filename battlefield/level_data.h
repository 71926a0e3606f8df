// Level lists (maps\levels.txt, mpmaps.dat), the .lgd and .bst files, the multiplayer settings and the level start.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct LevelEntry {
  std::string directory;
  std::string name;
};

struct MpMapEntry {
  std::string name;
  std::string title;
  int32_t value3 = 0;
  int32_t value4 = 0;
  int32_t maxPlayers = 0;
};

// The campaign record: side (0 A, 1 B), level (indexes the side's list), money and the campaign shop's
// flags. 64 bytes; a saved game is exactly this record (robots/save_slots.h packs it little-endian).
struct GameData {
  int32_t reserved0 = 0;
  int32_t side = 0;
  int32_t level = 0;
  int32_t money = 0;
  uint8_t boosterAvailable[9] = {};
  uint8_t upgradeAvailable[8] = {};
  uint8_t reserved33[2] = {};
  uint8_t secretAvailable[3] = {};  // secret inventions 1 to 3
  uint8_t boosterOwned[9] = {};
  uint8_t upgradeOwned[8] = {};
  uint8_t reserved55[2] = {};
  uint8_t secretOwned[3] = {};
  uint8_t advanced = 0;  // the menu's difficulty: 0 normal, 1 advanced
  uint8_t reserved61[3] = {};
};
static_assert(sizeof(GameData) == 64, "the campaign record is 64 bytes");
extern GameData gdata;

// The bought items that game rules ask for, by their byte in the campaign record.
constexpr int ITEM_PRODUCTION_SPEEDUP = 47;    // production time x 9/10 for the local player
constexpr int ITEM_COST_REDUCTION = 48;        // robot price x 9/10
constexpr int ITEM_BASE_REGENERATION = 50;     // the local player's main base recharges
constexpr int ITEM_STRONGER_EXPLOSIONS = 51;   // the disturbers' effects
constexpr int ITEM_BROADER_EXPLOSIONS = 52;
constexpr int ITEM_ENERGY_FILL_UP = 53;
constexpr int ITEM_ANTI_EXPLOSION = 54;
constexpr int ITEM_SECRET_INVULNERABLE = 58;   // secret invention 2: new robots invulnerable for a while
constexpr int ITEM_SECRET_SELF_REPAIR = 59;    // secret invention 3: robots out of the fight heal
static_assert(offsetof(GameData, upgradeOwned) == ITEM_PRODUCTION_SPEEDUP &&
                  offsetof(GameData, secretOwned) + 1 == ITEM_SECRET_INVULNERABLE,
              "the item bytes follow the record's layout");
// Non-zero when that byte of the campaign record is set (0 for a byte outside the record).
int campaignItemFlag(int item);

constexpr int MAX_CAMPAIGN_LEVELS = 64;
constexpr int MAX_MP_MAPS = 100;
constexpr int LEVEL_LINE_MAX = 299;
// A level directory or name that reaches a path: letters, digits, '_' and '-', at most this long.
constexpr size_t LEVEL_NAME_MAX = 32;

extern std::vector<LevelEntry> gCampaignLevels[2];
extern int32_t gCampaignLevelCount[2];
extern std::vector<MpMapEntry> gMpMaps;
extern int32_t gMpMapCount;

extern char gMpLevelName[64];
extern int32_t gMpSpeed;
extern int32_t gMpBoosters;
extern int32_t gMpFunds;
extern int32_t gMpUnits;
extern int32_t gIsLobbyServer;
extern int32_t gLobbySpeed;
extern int32_t gNetworkGame;
// Players taking part in the network game (set by the lobby; 4 until networking fills it).
extern int32_t gMpPlayerCount;

extern char gHeadsMask[16];
extern char gLegsMask[16];
extern char gBoostersMask[16];

extern int32_t disable_briefing;

// Reads both lists at start-up; a missing maps\levels.txt is fatal.
void LoadLevelInfo();
// The campaign list from text; false (logged) when the text is not a list (bad count, truncated).
bool parseLevelList(const char* text, size_t size);
// The multiplayer list from text (at most 100 entries; stops at the first line of fewer than five fields).
void parseMpMaps(const char* text, size_t size);

// True for a name that may stand in a level path: non-empty, bounded, only letters, digits, '_' and '-'.
bool isPlainLevelName(const char* name);
// "maps\dir\name" for the campaign level (side, index); false (logged) when the index is outside the
// list or a field is not a plain name.
bool campaignLevelPath(int side, int index, std::string* path);
// "maps\name\name" for a multiplayer level; false unless the name is plain and listed in mpmaps.dat.
bool mpLevelPath(const char* name, std::string* path);

// The .lgd main bases: raw 560 bytes (the first 560 of a longer file); false for fewer.
void loadLevelData(const char* path);
bool readLevelDataBytes(const uint8_t* data, size_t size);
bool saveLevelData(const char* path);

// The .bst booster spots: calls addBoosterPickup for each valid line; returns the number placed.
int readBoosterSpots(const char* text, size_t size);
void loadBoosterSpots(const char* path);
// Booster kind of a .bst code character.
int boosterKindOfCode(char code);

// A lobby settings line.
void parseGameParameters(const char* text);
// Removes the main bases of the player numbers from count up to 3 (a count outside 0..4 is clamped).
void removeAbsentBases(int count);
// Sets the part masks from the unit set (0..2; other values leave them).
void applyMpUnits(int units);

// Loads and places the level of the current game; false (logged) when its path is refused.
bool startLevel();
int StartGame();
int RunLoadLevel();
// Set when a level starts; the briefing that follows opens with the president.
extern int32_t gLevelStartedDirectly;
int RunReloadLevel();
int StartNetworkGame();
void InitGameCamera();
// The title text of a level index (language texts 505, 508, 509, 991); empty for other negatives.
std::string levelTitleText(int index);
void showLevelTitle(int index);

// What the level start calls in subsystems built later (stand-ins for now).
void addBoosterPickup(int x, int y, char code);
void clearBoosterPickups();
void loadRobotPlacement(const char* path);
void callLevelSetup();
// The weather is switched off at every level start; adjust.ini keeps the file's value.
void clearLevelAdjustable(int32_t* variable);
