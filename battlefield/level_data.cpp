// Level lists, the .lgd and .bst files of a level set, the multiplayer settings line and the level start.
#include "battlefield/level_data.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "battlefield/grid.h"
#include "battlefield/level.h"
#include "battlefield/level_io.h"
#include "battlefield/main_bases.h"
#include "battlefield/obstacles.h"
#include "battlefield/weather.h"
#include "core/adjust.h"
#include "core/console.h"
#include "core/lang.h"
#include "core/log.h"
#include "core/modes.h"
#include "core/startup.h"
#include "core/vfs.h"
#include "net/mp_window.h"
#include "platform/files.h"
#include "ui/view.h"

GameData gdata;

int campaignItemFlag(int item) {
  if (item < 0 || item >= static_cast<int>(sizeof(GameData))) return 0;
  uint8_t bytes[sizeof(GameData)];
  std::memcpy(bytes, &gdata, sizeof bytes);
  return bytes[item];
}
std::vector<LevelEntry> gCampaignLevels[2];
int32_t gCampaignLevelCount[2] = {0, 0};
std::vector<MpMapEntry> gMpMaps;
int32_t gMpMapCount = 0;

char gMpLevelName[64] = {};
int32_t gMpSpeed = 0;
int32_t gMpBoosters = 0;
int32_t gMpFunds = 0;
int32_t gMpUnits = 0;
int32_t gIsLobbyServer = 0;
// The game speed the lobby offers: its settings line always carries it, and the host starts with it.
int32_t gLobbySpeed = 8;
int32_t gNetworkGame = 0;
int32_t gMpPlayerCount = 4;

char gHeadsMask[16] = "++++++++";
char gLegsMask[16] = "++++++++";
char gBoostersMask[16] = "++++++-++";

int32_t disable_briefing = 0;
static IntAdjustable sDisableBriefing("disable_briefing", &disable_briefing);

namespace {

// A decimal number as a C conversion reads it: leading blanks and a sign, then digits up to the first
// other character; no digits read as 0. A value past 32 bits stops at the nearest end of the range.
int32_t leadingDecimal(const std::string& s) {
  const char* p = s.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  const long long v = std::strtoll(p, nullptr, 10);
  return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// A decimal integer with nothing but blanks around it; false for anything else or out of int32 range.
bool parseInt(const std::string& s, int32_t* out) {
  const char* p = s.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  if (!*p) return false;
  char* end = nullptr;
  const long long v = std::strtoll(p, &end, 10);
  if (end == p) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end) return false;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// A bounded line reader over text in memory or straight over an open file (so a list of any length is
// read to its end): lines end at a line feed; a carriage return is dropped; what goes past max
// characters is dropped so a long line never turns into stray lines.
class LineReader {
 public:
  LineReader(const char* text, size_t size) : text_(text), size_(size) {}
  explicit LineReader(VfsFile* file) : file_(file) {}
  // A level count as a "%d\n" conversion reads it: white space, blank lines included, is skipped before
  // the number and after it; the number must be alone on its line. False when there is none.
  bool NextCount(int32_t* count) {
    skipSpace();
    std::string digits;
    bool clean = true;
    for (int c = peek(); c >= 0 && c != '\n' && c != '\r'; c = peek()) {
      take();
      if (c == 0 || digits.size() >= 32) clean = false;
      else digits.push_back(static_cast<char>(c));
    }
    if (!clean || digits.empty() || !parseInt(digits, count)) return false;
    skipSpace();
    return true;
  }
  // raw: the line as it stands up to its line feed, carriage returns and NUL bytes kept.
  bool Next(std::string* line, size_t max, bool raw = false) {
    int c = take();
    if (c < 0) return false;
    line->clear();
    for (; c >= 0; c = take()) {
      if (c == '\n') break;
      if (!raw && (c == '\r' || c == 0)) continue;
      if (line->size() < max) line->push_back(static_cast<char>(c));
    }
    return true;
  }

 private:
  // The next byte (0..255), or -1 at the end of the text.
  int take() {
    if (file_) return file_->GetChar();
    return pos_ < size_ ? static_cast<unsigned char>(text_[pos_++]) : -1;
  }
  int peek() {
    if (!file_) return pos_ < size_ ? static_cast<unsigned char>(text_[pos_]) : -1;
    const int c = file_->GetChar();
    file_->UngetChar(c);
    return c;
  }
  void skipSpace() {
    for (int c = peek(); c >= 0 && std::isspace(c); c = peek()) take();
  }
  VfsFile* file_ = nullptr;
  const char* text_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;
};

// Splits at commas (and nothing else unless named: the reader already took the line feed), skipping
// every empty field, as a tokenizer over ",\n" does: ",lev_x" gives "lev_x", "a,,b" gives "a" and "b".
std::vector<std::string> splitFields(const std::string& line, const char* separators = ",") {
  std::vector<std::string> fields;
  std::string cur;
  for (char c : line) {
    if (c != 0 && std::strchr(separators, c)) {
      if (!cur.empty()) fields.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) fields.push_back(cur);
  return fields;
}


bool readSideList(LineReader& reader, int side) {
  std::string line;
  int32_t count = 0;
  if (!reader.NextCount(&count)) {
    debugLog("levels.txt: no level count for side %d\n", side);
    return false;
  }
  if (count < 0 || count > MAX_CAMPAIGN_LEVELS) {
    debugLog("levels.txt: level count %d of side %d outside 0..%d\n", count, side, MAX_CAMPAIGN_LEVELS);
    return false;
  }
  std::vector<LevelEntry> levels;
  for (int i = 0; i < count; ++i) {
    if (!reader.Next(&line, LEVEL_LINE_MAX)) {
      debugLog("levels.txt: side %d lists %d levels but ends after %d\n", side, count, i);
      return false;
    }
    const std::vector<std::string> f = splitFields(line);
    LevelEntry e;
    e.directory = f.empty() ? "***" : f[0];
    e.name = f.size() < 2 ? e.directory : f[1];
    levels.push_back(e);
  }
  gCampaignLevels[side] = std::move(levels);
  gCampaignLevelCount[side] = count;
  return true;
}

bool readLevelList(LineReader& reader) {
  for (int s = 0; s < 2; ++s) {
    gCampaignLevels[s].clear();
    gCampaignLevelCount[s] = 0;
  }
  if (!readSideList(reader, 0) || !readSideList(reader, 1)) {
    for (int s = 0; s < 2; ++s) {
      gCampaignLevels[s].clear();
      gCampaignLevelCount[s] = 0;
    }
    return false;
  }
  return true;
}

void readMpMaps(LineReader& reader) {
  gMpMaps.clear();
  gMpMapCount = 0;
  std::string line;
  while (gMpMapCount < MAX_MP_MAPS && reader.Next(&line, LEVEL_LINE_MAX)) {
    const std::vector<std::string> f = splitFields(line);
    if (f.size() < 5) break;
    MpMapEntry e;
    e.name = f[0];
    e.title = f[1];
    e.value3 = leadingDecimal(f[2]);
    e.value4 = leadingDecimal(f[3]);
    e.maxPlayers = leadingDecimal(f[4]);
    gMpMaps.push_back(e);
    ++gMpMapCount;
  }
}

}  // namespace

bool parseLevelList(const char* text, size_t size) {
  LineReader reader(text, size);
  return readLevelList(reader);
}

void parseMpMaps(const char* text, size_t size) {
  LineReader reader(text, size);
  readMpMaps(reader);
}

void LoadLevelInfo() {
  VfsFile list("maps\\levels.txt", "rb");
  if (!list.IsOpen()) quitOnError("Unable to load level information\n");
  LineReader listReader(&list);
  if (!readLevelList(listReader)) debugLog("maps\\levels.txt refused: no campaign levels\n");
  list.Close();
  gMpMaps.clear();
  gMpMapCount = 0;
  VfsFile maps("mpmaps.dat", "rb");
  if (!maps.IsOpen()) return;
  LineReader mapsReader(&maps);
  readMpMaps(mapsReader);
}

bool isPlainLevelName(const char* name) {
  const size_t n = std::strlen(name);
  if (n == 0 || n > LEVEL_NAME_MAX) return false;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (!std::isalnum(c) && c != '_' && c != '-') return false;
  }
  return true;
}

bool campaignLevelPath(int side, int index, std::string* path) {
  if (side < 0 || side > 1) {
    debugLog("Level start refused: side %d outside 0..1\n", side);
    return false;
  }
  if (index < 0 || index >= gCampaignLevelCount[side] ||
      index >= static_cast<int>(gCampaignLevels[side].size())) {
    debugLog("Level start refused: level %d outside the %d levels of side %d\n", index, gCampaignLevelCount[side],
             side);
    return false;
  }
  const LevelEntry& e = gCampaignLevels[side][static_cast<size_t>(index)];
  if (!isPlainLevelName(e.directory.c_str()) || !isPlainLevelName(e.name.c_str())) {
    debugLog("Level start refused: \"%.40s\", \"%.40s\" is not a plain level name\n", e.directory.c_str(),
             e.name.c_str());
    return false;
  }
  *path = "maps\\" + e.directory + "\\" + e.name;
  return true;
}

bool mpLevelPath(const char* name, std::string* path) {
  if (!isPlainLevelName(name)) {
    debugLog("Network level refused: \"%.40s\" is not a plain level name\n", name);
    return false;
  }
  for (const MpMapEntry& e : gMpMaps) {
    if (e.name == name) {
      *path = std::string("maps\\") + name + "\\" + name;
      return true;
    }
  }
  debugLog("Network level refused: %s is not in mpmaps.dat\n", name);
  return false;
}

// Main bases (.lgd)

bool readLevelDataBytes(const uint8_t* data, size_t size) {
  // Fewer bytes would leave the previous level's records in the rest of the block.
  if (size < sizeof(gMainBases)) return false;
  MainBase bases[MAIN_BASE_COUNT];
  std::memcpy(bases, data, sizeof(bases));
  for (int p = 0; p < MAIN_BASE_COUNT; ++p) {
    MainBase& b = bases[p];
    // A base whose cell the grid cannot hold is dropped rather than marked off the map.
    if (b.state != 0 && !isCellInMap(b.cellX, b.cellY)) {
      debugLog("Main base %d: cell (%d, %d) outside the map\n", p, b.cellX, b.cellY);
      b.state = 0;
    }
    b.energy = initial_base_energy;
    b.lives = 3;
  }
  std::memcpy(gMainBases, bases, sizeof(bases));
  return true;
}

void loadLevelData(const char* path) {
  debugLog("Loading level data...\n");
  const std::string name = std::string(path) + ".lgd";
  VfsFile f(name.c_str(), "rb");
  uint8_t block[sizeof(gMainBases)];
  if (f.IsOpen()) {
    if (f.Size() >= static_cast<long>(sizeof(block)) && f.ReadExact(block, sizeof(block)) &&
        readLevelDataBytes(block, sizeof(block)))
      return;
    debugLog("%s is shorter than %d bytes: default main bases\n", name.c_str(), static_cast<int>(sizeof(block)));
  }
  placeMainBase(0, 3, 3, initial_base_energy, 0);
  placeMainBase(1, 5, 5, initial_base_energy, 0);
}

bool saveLevelData(const char* path) {
  const std::string name = std::string(path) + ".lgd";
  return writeLevelFile(name.c_str(), gMainBases, sizeof(gMainBases));
}

// Booster spots (.bst)

int boosterKindOfCode(char code) {
  switch (code) {
    case 'D': case 'd': return 2;
    case 'W': case 'w': return 3;
    default: return 1;
  }
}

namespace {
int readBoosterSpotLines(LineReader& reader) {
  std::string line;
  int placed = 0;
  while (reader.Next(&line, 99, true)) {
    // The line's text ends at a NUL byte; its fields are split at commas and carriage returns alike.
    line.resize(std::strlen(line.c_str()));
    const std::vector<std::string> f = splitFields(line, ",\r");
    if (f.size() < 3) continue;
    int32_t x = 0, y = 0;
    if (!parseInt(f[0], &x) || !parseInt(f[1], &y)) continue;
    if (!isCellInMap(x, y)) {
      debugLog("Booster spot (%d, %d) outside the map skipped\n", x, y);
      continue;
    }
    addBoosterPickup(x, y, f[2][0]);
    ++placed;
  }
  return placed;
}
}  // namespace

int readBoosterSpots(const char* text, size_t size) {
  LineReader reader(text, size);
  return readBoosterSpotLines(reader);
}

void loadBoosterSpots(const char* path) {
  clearBoosterPickups();
  const std::string name = std::string(path) + ".bst";
  VfsFile spots(name.c_str(), "rb");
  if (!spots.IsOpen()) return;
  LineReader reader(&spots);
  readBoosterSpotLines(reader);
}

// The multiplayer settings line

void removeAbsentBases(int count) {
  // The count comes from a peer: it only ever narrows the loop to the four base records.
  const int first = count < 0 ? 0 : (count > MAIN_BASE_COUNT ? MAIN_BASE_COUNT : count);
  for (int p = first; p < MAIN_BASE_COUNT; ++p) gMainBases[p].state = 0;
}

void applyMpUnits(int units) {
  static const char* const kHeads[3] = {"++++++++", "+++++---", "+++-----"};
  static const char* const kLegs[3] = {"++++++++", "+--+-+++", "+--+-+--"};
  if (units < 0 || units > 2) return;
  std::snprintf(gHeadsMask, sizeof(gHeadsMask), "%s", kHeads[units]);
  std::snprintf(gLegsMask, sizeof(gLegsMask), "%s", kLegs[units]);
  std::snprintf(gBoostersMask, sizeof(gBoostersMask), "%s", "++++++-++");
}

void parseGameParameters(const char* text) {
  gMpSpeed = gLobbySpeed;
  if (!gIsLobbyServer) {
    const std::vector<std::string> fields = splitFields(std::string(text ? text : ""));
    for (const std::string& f : fields) {
      int32_t v = 0;
      if (f.rfind("level:", 0) == 0) {
        std::snprintf(gMpLevelName, sizeof(gMpLevelName), "%s", f.c_str() + 6);
      } else if (f.rfind("speed:", 0) == 0) {
        if (parseInt(f.substr(6), &v)) gMpSpeed = v;
      } else if (f.rfind("boost:", 0) == 0) {
        // Booster settings outside 0..3 are not a setting any lobby offers.
        if (parseInt(f.substr(6), &v) && v >= 0 && v <= 3) gMpBoosters = v;
      } else if (f.rfind("funds:", 0) == 0) {
        if (parseInt(f.substr(6), &v) && v >= 0) gMpFunds = v;
      } else if (f.rfind("units:", 0) == 0) {
        if (parseInt(f.substr(6), &v) && v >= 0 && v <= 2) gMpUnits = v;
      }
    }
    invalidateMultiplayerWindow();
  }
  consolePrintf("new multiplayer state:\n");
  consolePrintf("map %s speed %d boosters %d funds %d units %d\n", gMpLevelName, gMpSpeed, gMpBoosters, gMpFunds,
                gMpUnits);
}
