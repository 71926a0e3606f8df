// The thrown and area weapons' test world: the sample adjust tables' values, a lake, and object stepping.
#pragma once
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/main_bases.h"
#include "core/adjust.h"
#include "logic/flying_mine.h"
#include "robots/free_object.h"
#include "tests/logic/world_fixture.h"
#include "tests/support/test_paths.h"

namespace logictest {
// Sets every adjustable of the named tables to its sample value and puts the old bytes back afterwards.
class SampleAdjustables {
 public:
  explicit SampleAdjustables(std::initializer_list<const char*> tables) {
    for (const char* t : tables) load(std::string(KV_SOURCE_DIR) + "/tools/gen/adjust/" + t);
  }
  ~SampleAdjustables() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) std::memcpy(it->first, it->second.data(), it->second.size());
  }
  SampleAdjustables(const SampleAdjustables&) = delete;
  SampleAdjustables& operator=(const SampleAdjustables&) = delete;

 private:
  void load(const std::string& path) {
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream in(line);
      std::string name, value;
      std::getline(in, name, '\t');
      std::getline(in, value, '\t');
      Adjustable* a = findAdjustable(name.c_str());
      if (!a) continue;
      const size_t size = dynamic_cast<ColorAdjustable*>(a) ? 3 : (dynamic_cast<RocketParamsAdjustable*>(a) ? sizeof(RocketParams) : 4);
      const auto* bytes = static_cast<const uint8_t*>(a->variable);
      saved_.emplace_back(a->variable, std::vector<uint8_t>(bytes, bytes + size));
      if (auto* p = dynamic_cast<RocketParamsAdjustable*>(a)) {
        parseRocketParams(value.c_str(), p->Record());
        continue;
      }
      char message[128] = "";
      a->SetValue(value.c_str(), message, sizeof message);
    }
  }
  std::vector<std::pair<void*, std::vector<uint8_t>>> saved_;
};

// One pass of the free objects as the logic frame runs them, without the robots' own update.
inline void stepObjects(int frames = 1) {
  for (int i = 0; i < frames; ++i) {
    updateFreeObjects();
    postUpdateFreeObjects();
    postUpdateFreeObjects();
    deleteFreeObjects();
    lastPostUpdateFreeObjects();
  }
}

template <typename T>
int countObjects() {
  int n = 0;
  for (FreeObject* o = gFreeObjects; o; o = o->next)
    if (dynamic_cast<T*>(o)) ++n;
  return n;
}

template <typename T>
T* firstObject() {
  for (FreeObject* o = gFreeObjects; o; o = o->next)
    if (T* t = dynamic_cast<T*>(o)) return t;
  return nullptr;
}

constexpr int WATER_TILE = 1, ICE_TILE = 2;

// Water on the cells x0..x1, y0..y1 (lowered two levels); deep water is permanently blocked.
inline void makeLake(int x0, int y0, int x1, int y1, bool deep) {
  gWaterTile = WATER_TILE;
  gIceTile = ICE_TILE;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      GroundCell& g = GroundMap[y][x];
      g.liquidTile = WATER_TILE;
      g.level = 2;
      g.frost = 0;
      g.liquidFlag = 1;
      LiquidTriangleMap[y][x] = 3;
      TileGrid[y][x].liquidTile = WATER_TILE;
      TileGrid[y][x].level = 2;
      TileGrid[y][x].frost = 0;
      Battlefield[0][y][x].flags |= CELL_WATER_DEPTH2 | (deep ? CELL_PERMANENT | CELL_BLOCKED : 0u);
    }
}

inline void clearGround() {
  std::memset(GroundMap, 0, sizeof GroundMap);
  std::memset(TileGrid, 0, sizeof TileGrid);
  std::memset(LiquidTriangleMap, 0, sizeof LiquidTriangleMap);
  std::memset(OilMap, 0, sizeof OilMap);
  std::memset(OilSlickBits, 0, sizeof OilSlickBits);
}

// Rows y0..y1 of columns x0..x1: '#' frozen, '~' water, '.' ground.
inline std::string frostPicture(int x0, int y0, int x1, int y1) {
  std::string s;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x)
      s += GroundMap[y][x].frost == 1 ? '#' : (LiquidTriangleMap[y][x] ? '~' : '.');
    s += '\n';
  }
  return s;
}
}  // namespace logictest
