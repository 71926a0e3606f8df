// The ground tile catalogue (bkg\cat.txt) and the level's ground files: tile names (.dct), cells (.bf), flips (.flp).
#include "battlefield/ground_tiles.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/level_io.h"
#include "battlefield/triggers_hook.h"
#include "core/image_reader.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/startup.h"
#include "core/vfs.h"
#include "engine3d/texture_slots.h"
#include "render/render.h"

TILE_DATA gTileCatalogue[MAX_GROUND_TILES];
int32_t gTileCount = 0;
int32_t gFirstTileSlot = 0;

namespace {
constexpr int CATALOGUE_LINE = 2048;  // 2047 characters and the terminating zero
constexpr int DCT_WORD = 256;
constexpr int BF_CELL_BYTES = 9;
constexpr int MISSING_MAP_SIZE = 81;
// A .bf of the largest map is 8 + 126 * 126 * 9 bytes; anything far larger is not a level file.
constexpr size_t BF_READ_LIMIT = 1 << 20;

bool containsText(const char* line, const char* what) { return std::strstr(line, what) != nullptr; }

// Reads the catalogue line by line; tile lines name their textures separated by commas.
void readCatalogue(VfsFile& file, const std::string& directory, IniFile* bumps) {
  char line[CATALOGUE_LINE + 1];
  // GetLine drops the line feed itself, so a last line without one keeps its final character.
  while (file.GetLine(line, CATALOGUE_LINE)) {
    if (line[0] == 0) continue;
    size_t len = std::strlen(line);
    line[len] = ',';
    line[len + 1] = 0;
    if (gTileCount > 255) {
      quitOnError("Too many tiles\n");
      return;
    }
    TILE_DATA& tile = gTileCatalogue[gTileCount];
    std::memset(&tile, 0, sizeof(tile));
    char* names = line;
    if (line[0] == '*') {
      tile.liquid = 1;
      ++names;
    }
    tile.firstSlot = gTopTextureSlot;
    for (char* p = line; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    if (containsText(line, "ICE")) gIceTile = gTileCount;
    if (containsText(line, "WATER")) gWaterTile = gTileCount;
    if (containsText(line, "ACID")) gAcidTile = gTileCount;
    int pieces = 0;
    char* piece = names;
    for (char* comma = std::strchr(piece, ','); comma; comma = std::strchr(piece, ',')) {
      *comma = 0;
      while (*piece == ' ') ++piece;  // blanks only: a tab stays part of the name
      if (pieces == 0) {
        std::memcpy(tile.name, piece, strnlen(piece, sizeof(tile.name)));
        char* dot = static_cast<char*>(std::memchr(tile.name, '.', sizeof(tile.name)));
        if (dot) std::memset(dot, 0, sizeof(tile.name) - static_cast<size_t>(dot - tile.name));
      }
      // Slots below 0 do not exist: a catalogue that needs more textures than there are slots ends here.
      if (gTopTextureSlot < 0) {
        quitOnError("Too many tiles\n");
        return;
      }
      std::string path = directory + piece;
      loadTexture(gTopTextureSlot, path.c_str());
      tileTextureLoaded(gTopTextureSlot, piece, bumps);
      --gTopTextureSlot;
      ++pieces;
      piece = comma + 1;
    }
    tile.frameCount = pieces;
    ++gTileCount;
  }
}

void putFlip(int x, int y, bool on) { GroundMap[y][x].flipDiagonal = on ? 1 : 0; }
}  // namespace

void loadGroundTextureBank(const char* path) {
  VfsFile file(path, "rb");
  // Only a build with bump maps reads the mapping (tileTextureLoaded); every build opens it (a missing
  // file is fatal) and the others read nothing.
  IniFile bumpsFile("bkg\\bumps\\bumps.ini");
  bumpsFile.SelectSection("bumps");
  IniFile* bumps = &bumpsFile;
  gWaterTile = gAcidTile = gIceTile = -1;
  debugLog("Creating texutre bank\n");
  std::string directory(path);
  size_t slash = directory.find_last_of('\\');
  directory = slash == std::string::npos ? std::string() : directory.substr(0, slash + 1);
  debugLog("Texture path: %s\n", directory.c_str());
  gFirstTileSlot = gTopTextureSlot;
  gTileCount = 0;
  if (!file.IsOpen()) {
    // The first read of a file that never opened ends the program.
    vfsOpenFailed();
    return;
  }
  readCatalogue(file, directory, bumps);
  if (gIceTile == -1) quitOnError("ice.3df - not found\n");
  else if (gWaterTile == -1) quitOnError("water.3df - not found\n");
  else if (gAcidTile == -1) quitOnError("acid.3df - not found\n");
}

void readDctWords(const char* text, size_t size, int32_t* tileIds) {
  for (int i = 0; i < MAX_GROUND_TILES; ++i) tileIds[i] = -1;
  size_t pos = 0;
  for (int n = 0; n < MAX_GROUND_TILES; ++n) {
    while (pos < size && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    if (pos >= size) break;
    // A word is cut at DCT_WORD - 1 characters; only its first 8 are compared anyway.
    char word[DCT_WORD];
    size_t len = 0;
    while (pos < size && !std::isspace(static_cast<unsigned char>(text[pos]))) {
      if (len + 1 < sizeof(word)) word[len++] = text[pos];
      ++pos;
    }
    word[len] = 0;
    for (int t = 0; t < gTileCount; ++t) {
      if (std::strncmp(gTileCatalogue[t].name, word, 8) == 0) {
        tileIds[n] = t;
        break;
      }
    }
  }
}

namespace {
uint8_t tileFromFile(int16_t value, const int32_t* tileIds) {
  if (value < 0 || value > 255) return 255;
  int32_t id = tileIds[value];
  return id < 0 || id > 255 ? 255 : static_cast<uint8_t>(id);
}

// The edge cells look one cell past the map: what lies there must not depend on the levels loaded
// before (peers of a network game have different histories), so it is the ground of a fresh start.
void clearGroundPastMap(int sx, int sy) {
  const GroundCell fresh = freshGroundCell();
  for (int y = 0; y < MAX_MAP_SIZE; ++y) {
    for (int x = y < sy ? sx : 0; x < MAX_MAP_SIZE; ++x) GroundMap[y][x] = fresh;
  }
}

// The map of a level without a usable .bf file.
void emptyMap() {
  map_size_x = map_size_y = MISSING_MAP_SIZE;
  clearBattlefield();
  clearGroundPastMap(MISSING_MAP_SIZE, MISSING_MAP_SIZE);
}
}  // namespace

bool readBfBytes(const uint8_t* data, size_t size, const int32_t* tileIds) {
  ByteSpanReader r(data, size);
  auto le32 = [&r]() {
    uint16_t lo = r.le16();
    uint16_t hi = r.le16();
    return static_cast<int32_t>(static_cast<uint32_t>(lo) | (static_cast<uint32_t>(hi) << 16));
  };
  const int32_t sx = le32();
  const int32_t sy = le32();
  // The size decides how far the loops below write: check it, and that every cell is there, first.
  if (r.failed() || !isValidMapSize(sx, sy)) {
    debugLog("Battlefield file: map size %d x %d refused\n", sx, sy);
    return false;
  }
  if (r.left() < static_cast<size_t>(sx) * static_cast<size_t>(sy) * BF_CELL_BYTES) {
    debugLog("Battlefield file: %zu bytes of cells for a %d x %d map\n", r.left(), sx, sy);
    return false;
  }
  map_size_x = sx;
  map_size_y = sy;
  clearGroundPastMap(sx, sy);
  for (int y = 0; y < sy; ++y) {
    for (int x = 0; x < sx; ++x) {
      GroundCell& g = GroundMap[y][x];
      const int16_t ground = static_cast<int16_t>(r.le16());
      const int16_t liquid = static_cast<int16_t>(r.le16());
      g.groundTile = tileFromFile(ground, tileIds);
      g.liquidTile = static_cast<int8_t>(tileFromFile(liquid, tileIds));
      g.groundOrientation = r.u8();
      g.liquidOrientation = r.u8();
      const uint8_t level = r.u8();
      g.level = level > 4 ? 4 : level;
      g.wavePhaseX = r.u8();
      g.wavePhaseY = r.u8();
      if (g.level != 0) g.wavePhaseX = g.wavePhaseY = 7;
      g.flipDiagonal = 0;
    }
  }
  return true;
}

bool readFlpBytes(const uint8_t* data, size_t size) {
  // The first FLIP_FILE_SIZE bytes are the flags; bytes beyond them are not read, and cells whose byte
  // a short file lacks stay unflipped.
  const bool whole = size == static_cast<size_t>(FLIP_FILE_SIZE);
  if (!whole) debugLog("Flip file: %zu bytes where %d are expected\n", size, FLIP_FILE_SIZE);
  const size_t used = whole || size > static_cast<size_t>(FLIP_FILE_SIZE) ? FLIP_FILE_SIZE : size;
  for (int i = 0; i < MAX_MAP_SIZE * MAX_MAP_SIZE; ++i) {
    const size_t at = static_cast<size_t>(i >> 3);
    putFlip(i % MAX_MAP_SIZE, i / MAX_MAP_SIZE, at < used && ((data[at] >> (i & 7)) & 1));
  }
  return whole;
}

void loadBattlefield(const char* path) {
  const std::string base(path);
  int32_t tileIds[MAX_GROUND_TILES];
  std::vector<uint8_t> bytes;
  if (readWholeFile((base + ".dct").c_str(), bytes, BF_READ_LIMIT))
    readDctWords(reinterpret_cast<const char*>(bytes.data()), bytes.size(), tileIds);
  else
    for (int32_t& id : tileIds) id = -1;
  bytes.clear();
  if (!readWholeFile((base + ".bf").c_str(), bytes, BF_READ_LIMIT) ||
      !readBfBytes(bytes.data(), bytes.size(), tileIds)) {
    emptyMap();
    return;
  }
  std::memset(OilMap, 0, sizeof(OilMap));
  for (int y = 0; y < MAX_MAP_SIZE; ++y)
    for (int x = 0; x < MAX_MAP_SIZE; ++x) putFlip(x, y, false);
  bytes.clear();
  if (readWholeFile((base + ".flp").c_str(), bytes, BF_READ_LIMIT)) readFlpBytes(bytes.data(), bytes.size());
}

std::string battlefieldDctText() {
  std::string text;
  for (int t = 0; t < gTileCount; ++t) {
    text.append(gTileCatalogue[t].name, strnlen(gTileCatalogue[t].name, sizeof(gTileCatalogue[t].name)));
    text += '\n';
  }
  return text;
}

std::vector<uint8_t> battlefieldBfBytes() {
  std::vector<uint8_t> out;
  auto put16 = [&out](int v) {
    out.push_back(static_cast<uint8_t>(v & 0xff));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
  };
  auto put32 = [&](int32_t v) {
    put16(v & 0xffff);
    put16((v >> 16) & 0xffff);
  };
  // The size was checked when it was set; a size outside the arrays writes no cells.
  const bool fits = isValidMapSize(map_size_x, map_size_y);
  put32(map_size_x);
  put32(map_size_y);
  if (!fits) return out;
  for (int y = 0; y < map_size_y; ++y) {
    for (int x = 0; x < map_size_x; ++x) {
      const GroundCell& g = GroundMap[y][x];
      const int ground = g.groundTile >= TILE_CUT_AWAY ? TileGrid[y][x].tile : g.groundTile;
      put16(ground);
      put16(static_cast<int16_t>(g.liquidTile));
      out.push_back(g.groundOrientation);
      out.push_back(g.liquidOrientation);
      out.push_back(static_cast<uint8_t>(g.level % 5));
      out.push_back(g.wavePhaseX);
      out.push_back(g.wavePhaseY);
    }
  }
  return out;
}

namespace {
// Sets the flip bit of every cell of the full array in `out` (FLIP_FILE_SIZE bytes, already zeroed).
void putFlpBits(uint8_t* out) {
  for (int i = 0; i < MAX_MAP_SIZE * MAX_MAP_SIZE; ++i)
    if (GroundMap[i / MAX_MAP_SIZE][i % MAX_MAP_SIZE].flipDiagonal) out[i >> 3] |= static_cast<uint8_t>(1 << (i & 7));
}
}  // namespace

std::vector<uint8_t> battlefieldFlpBytes() {
  std::vector<uint8_t> out(FLIP_FILE_SIZE, 0);
  putFlpBits(out.data());
  return out;
}

bool saveBattlefield(const char* path) {
  const std::string base(path);
  const std::string dct = battlefieldDctText();
  const std::vector<uint8_t> bf = battlefieldBfBytes();
  // Each file goes through a temporary file and a rename, so a failed save leaves the old level whole;
  // a failure does not stop the other files.
  bool ok = writeLevelFile((base + ".dct").c_str(), dct.data(), dct.size());
  ok &= writeLevelFile((base + ".bf").c_str(), bf.data(), bf.size());
  // The flip bits are built in a block of the game allocator, so the memory counters see the save; the
  // block is zeroed here since the allocator's fill pattern may not be zero.
  uint8_t* flp = static_cast<uint8_t*>(allocMemory(FLIP_FILE_SIZE, __FILE__, __LINE__));
  std::memset(flp, 0, FLIP_FILE_SIZE);
  putFlpBits(flp);
  ok &= writeLevelFile((base + ".flp").c_str(), flp, FLIP_FILE_SIZE);
  freeMemory(flp);
  return ok;
}

void clearBattlefield() {
  std::memset(OilMap, 0, sizeof(OilMap));
  const int rows = map_size_y < 0 ? 0 : (map_size_y > MAX_MAP_SIZE ? MAX_MAP_SIZE : map_size_y);
  const int cols = map_size_x < 0 ? 0 : (map_size_x > MAX_MAP_SIZE ? MAX_MAP_SIZE : map_size_x);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      TileCell& t = TileGrid[y][x];
      t.tile = 0;
      t.rotation = 0;
      t.level = 0;
      t.dispX = t.dispY = 0;
      t.liquidPhase = 0;
      t.liquidTile = 255;
      GroundCell& g = GroundMap[y][x];
      g.wavePhaseX = g.wavePhaseY = 0;
      g.level = 0;
      g.groundOrientation = 0;
      g.groundTile = 0;
      g.liquidVariant = 0;
      g.liquidOrientation = 0;
      g.flipDiagonal = 0;
      g.liquidTile = -1;
    }
  }
  clearTriggers();
}
