// Save slots: writing, checking and loading the masked campaign record, and the slot lists.
#include "robots/save_slots.h"

#include "battlefield/level_data.h"
#include "core/cosmetic_rand.h"
#include "core/byte_order.h"
#include "core/log.h"
#include "core/modes.h"
#include "frontend/briefing.h"
#include "platform/files.h"
#include "robots/robots.h"
#include "ui/camera_control.h"

#include <cstdio>
#include <cstring>

char gLoadFileName[32] = "";
int32_t gCampaignMenu = 0;
int32_t gMenuClearOnEntry = 0;
int32_t gLoadRefused = 0;

namespace {
// Files saved by one build are read only by a build with the same two keys.
constexpr uint32_t SAVE_MASK_KEY = 0x4B6F7276u;
constexpr uint32_t SAVE_OFFSET_KEY = 0x5A3C96E1u;
constexpr uint32_t RECORD_OFFSET_MIN = 1000;
constexpr uint32_t RECORD_OFFSET_SPAN = 20000;

void maskRecord(uint8_t* record, uint32_t mask) {
  for (size_t i = 0; i < GAME_DATA_SIZE; i += 4) storeLe32(record + i, loadLe32(record + i) ^ mask);
}

bool flagsValid(const uint8_t* flags, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (flags[i] > 1) return false;
  return true;
}

uint8_t randomByte() { return static_cast<uint8_t>(cosmeticRand()); }

enum class Slot { MISSING, REFUSED, READ };

// A slot file that cannot be opened is an empty slot; one that opens but fails is refused.
Slot readSlotBytes(const char* path, std::string* bytes) {
  // Saves are writable files: read from the disk only, and never more than a slot file's size.
  FILE* f = platOpenRegularFile(path);
  if (!f) return Slot::MISSING;
  bytes->resize(SAVE_FILE_SIZE + 1);
  const size_t n = std::fread(bytes->data(), 1, bytes->size(), f);
  const bool error = std::ferror(f) != 0;
  std::fclose(f);
  bytes->resize(n);
  return error ? Slot::REFUSED : Slot::READ;
}

bool readSaveRecord(const uint8_t* bytes, size_t size, GameData* out, std::string* name, const char** why, bool logIt);

// logIt: write the load's "Loading" lines (a load does; reading a slot's name for a list or a count does not).
Slot readSlot(const char* path, GameData* data, std::string* name, const char** why, bool logIt) {
  std::string bytes;
  const Slot s = readSlotBytes(path, &bytes);
  if (s != Slot::READ) {
    *why = s == Slot::MISSING ? "cannot be opened" : "cannot be read";
    return s;
  }
  return readSaveRecord(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), data, name, why, logIt)
             ? Slot::READ
             : Slot::REFUSED;
}

// What a list shows for a slot: its name, the damaged mark for a file that is there but refused, or
// nothing (empty) for a missing file.
Slot slotName(const char* path, std::string* name) {
  GameData d;
  const char* why = nullptr;
  const Slot s = readSlot(path, &d, name, &why, false);
  if (s == Slot::REFUSED) *name = DAMAGED_SLOT_NAME;
  return s;
}

void copyBounded(char* out, size_t size, const std::string& text) {
  std::snprintf(out, size, "%.*s", static_cast<int>(size - 1), text.c_str());
}
}  // namespace

void packGameData(const GameData& d, uint8_t out[GAME_DATA_SIZE]) {
  storeLe32(out + 0, static_cast<uint32_t>(d.reserved0));
  storeLe32(out + 4, static_cast<uint32_t>(d.side));
  storeLe32(out + 8, static_cast<uint32_t>(d.level));
  storeLe32(out + 12, static_cast<uint32_t>(d.money));
  std::memcpy(out + 16, d.boosterAvailable, GAME_DATA_SIZE - 16);
}

GameData unpackGameData(const uint8_t in[GAME_DATA_SIZE]) {
  GameData d;
  d.reserved0 = static_cast<int32_t>(loadLe32(in + 0));
  d.side = static_cast<int32_t>(loadLe32(in + 4));
  d.level = static_cast<int32_t>(loadLe32(in + 8));
  d.money = static_cast<int32_t>(loadLe32(in + 12));
  std::memcpy(d.boosterAvailable, in + 16, GAME_DATA_SIZE - 16);
  return d;
}

void resetCampaignRecord(int level) {
  gdata = GameData{};
  gdata.side = 0;
  gdata.level = level;
  gdata.money = 2500000;
  for (int i = 0; i <= 5; ++i) gdata.boosterAvailable[i] = 1;
  for (int i : {0, 2, 4, 6}) gdata.upgradeAvailable[i] = 1;
  gdata.reserved33[0] = 1;
  for (uint8_t& s : gdata.secretAvailable) s = 1;
}

std::string saveSlotPath(int slot) { return "save." + std::to_string(slot); }

std::string buildSaveFile(const GameData& data, const char* name) {
  const size_t length = std::min(std::strlen(name), SAVE_NAME_MAX);
  std::string file(SAVE_FILE_SIZE, '\0');
  uint8_t* p = reinterpret_cast<uint8_t*>(file.data());
  uint32_t mask = 0;
  for (int i = 0; i < 4; ++i) mask = (mask << 8) | randomByte();
  const uint32_t offset = static_cast<uint32_t>(cosmeticRand()) % RECORD_OFFSET_SPAN + RECORD_OFFSET_MIN;
  p[0] = static_cast<uint8_t>(length);
  std::memcpy(p + 1, name, length);
  storeLe32(p + 1 + length, mask ^ SAVE_MASK_KEY);
  storeLe32(p + 5 + length, offset ^ SAVE_OFFSET_KEY);
  for (size_t i = 9 + length; i < offset; ++i) p[i] = randomByte();
  packGameData(data, p + offset);
  maskRecord(p + offset, mask);
  for (size_t i = offset + GAME_DATA_SIZE; i < SAVE_FILE_SIZE; ++i) p[i] = randomByte();
  debugLog("Saving\n");
  debugLog("Xormask = %08x\n", mask);
  debugLog("Offset = %d\n", static_cast<int>(offset));
  return file;
}

namespace {
bool readSaveRecord(const uint8_t* bytes, size_t size, GameData* out, std::string* name, const char** why, bool logIt) {
  const size_t length = size > 0 ? bytes[0] : 0;
  const size_t header = 9 + length;  // length byte, name, two header words
  if (size < header) {
    *why = "not the size of a saved game";
    return false;
  }
  const uint32_t mask = loadLe32(bytes + 1 + length) ^ SAVE_MASK_KEY;
  const uint32_t offset = loadLe32(bytes + 5 + length) ^ SAVE_OFFSET_KEY;
  // A load says what the header holds before it looks at the record, so a refused file's mask and offset
  // are in the log beside the reason.
  if (logIt) {
    debugLog("Loading\n");
    debugLog("Xormask = %08x\n", mask);
    debugLog("Offset = %d\n", static_cast<int>(offset));
  }
  if (size != SAVE_FILE_SIZE) {
    *why = "not the size of a saved game";
    return false;
  }
  if (offset < header || offset > SAVE_FILE_SIZE - GAME_DATA_SIZE) {
    *why = "record offset outside the file";
    return false;
  }
  uint8_t record[GAME_DATA_SIZE];
  std::memcpy(record, bytes + offset, GAME_DATA_SIZE);
  maskRecord(record, mask);
  const GameData d = unpackGameData(record);
  if (d.side < 0 || d.side > 1) *why = "side out of range";
  // 16 is the campaign's end: the record a finished side keeps, and one its player may save.
  else if (d.level < 0 || d.level > CAMPAIGN_END_LEVEL) *why = "level out of range";
  else if (d.money < 0) *why = "negative money";
  else if (!flagsValid(d.boosterAvailable, 9) || !flagsValid(d.upgradeAvailable, 8) ||
           !flagsValid(d.secretAvailable, 3) || !flagsValid(d.boosterOwned, 9) || !flagsValid(d.upgradeOwned, 8) ||
           !flagsValid(d.secretOwned, 3))
    *why = "a shop flag out of range";
  else if (d.advanced > 1)
    *why = "a difficulty out of range";
  else
    *why = nullptr;
  if (*why) return false;
  if (name) name->assign(reinterpret_cast<const char*>(bytes + 1), strnlen(reinterpret_cast<const char*>(bytes + 1), length));
  *out = d;
  return true;
}
}  // namespace

bool readSaveFile(const uint8_t* bytes, size_t size, GameData* out, std::string* name, const char** why) {
  return readSaveRecord(bytes, size, out, name, why, true);
}

bool saveGame(const char* path, const char* name) {
  const std::string file = buildSaveFile(gdata, name);
  if (!platWriteFileAtomic(path, file.data(), file.size())) {
    debugLog("Cannot write saved game %s\n", path);
    return false;
  }
  return true;
}

namespace {
Slot loadSlot(const char* path) {
  GameData d;
  const char* why = nullptr;
  const Slot s = readSlot(path, &d, nullptr, &why, true);
  // A slot file that cannot be opened is an empty slot: nothing to load and nothing to say.
  if (s == Slot::MISSING) return s;
  if (s != Slot::READ) {
    debugLog("Saved game %s refused: %s\n", path, why);
    return s;
  }
  gdata = d;
  return s;
}
}  // namespace

bool loadGame(const char* path) { return loadSlot(path) == Slot::READ; }

int countSaveGames() {
  int n = 0;
  for (int slot = 1; slot <= SAVE_SLOT_COUNT; ++slot) {
    std::string name;
    if (slotName(saveSlotPath(slot).c_str(), &name) != Slot::MISSING) ++n;
  }
  return n;
}

std::string getSaveName(const char* path) {
  std::string name;
  if (slotName(path, &name) == Slot::MISSING) return EMPTY_SLOT_NAME;
  return name.empty() ? "-" : name;
}

void listLoadGames(SlotChoiceList* list) {
  int n = 0;
  for (int slot = 1; slot <= SAVE_SLOT_COUNT; ++slot) {
    std::string name;
    if (slotName(saveSlotPath(slot).c_str(), &name) == Slot::MISSING) continue;
    SlotChoice& c = list->entries[n++];
    copyBounded(c.text, sizeof c.text, name.empty() ? "(Unnamed)" : name);
    std::snprintf(c.command, sizeof c.command, "load_game_%d", slot);
  }
  list->count = -n;
}

void listSaveGames(SlotChoiceList* list) {
  for (int slot = 1; slot <= SAVE_SLOT_COUNT; ++slot) {
    std::string name;
    slotName(saveSlotPath(slot).c_str(), &name);
    SlotChoice& c = list->entries[slot - 1];
    copyBounded(c.text, sizeof c.text, name.empty() ? "..." : name);
    std::snprintf(c.command, sizeof c.command, "save_game_%d", slot);
  }
  list->count = -SAVE_SLOT_COUNT;
}

bool isSaveSlotPath(const char* path) {
  for (int slot = 1; slot <= SAVE_SLOT_COUNT; ++slot)
    if (saveSlotPath(slot) == path) return true;
  return false;
}

int RunLoadGame() {
  // Whatever was running, the game is over: the menu that follows is the loaded campaign's, never the
  // in-game menu of the level left behind.
  gInGame = 0;
  gNextBriefingMode = 0;
  // A missing slot leaves the record as it was and still returns to the campaign menu; a file that is
  // there but refused leaves the record too, and the menu says why.
  // Only a slot's file is opened: the text also carries the save dialogs' typed names, and a save step
  // taken between a load choice and this mode (the console runs choices while the door closes) would
  // otherwise have the name the player typed opened as a file. Such a text loads nothing.
  Slot s = Slot::MISSING;
  if (isSaveSlotPath(gLoadFileName)) s = loadSlot(gLoadFileName);
  else if (gLoadFileName[0]) debugLog("Load '%s': not a save slot\n", gLoadFileName);
  if (s == Slot::REFUSED) {
    gLoadRefused = 1;
  } else {
    gCampaignMenu = 1;
    gMenuClearOnEntry = 1;
  }
  showLevelTitle(gdata.level);
  return GUI_MODE_MENU;
}
