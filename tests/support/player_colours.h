// The players' colours (map, panel, main bases) kept by a fixture that sets its own and put back when
// it ends: the marks and bases that later tests draw take them.
#pragma once
#include <cstdint>
#include <cstring>

#include "battlefield/main_bases.h"
#include "ui/logicgfx.h"

struct SavedPlayerColours {
  uint16_t bound[4], fill[4];
  uint8_t map[4];
  float base[4][3];
  float record[4][3];
  void Save() {
    std::memcpy(bound, gPlayerBoundColour, sizeof bound);
    std::memcpy(fill, gPlayerFillColour, sizeof fill);
    std::memcpy(map, gPlayerMapColour, sizeof map);
    std::memcpy(base, gPlayerBaseColour, sizeof base);
    for (int p = 0; p < 4; ++p) std::memcpy(record[p], gMainBases[p].colour, sizeof record[p]);
  }
  void Restore() const {
    std::memcpy(gPlayerBoundColour, bound, sizeof bound);
    std::memcpy(gPlayerFillColour, fill, sizeof fill);
    std::memcpy(gPlayerMapColour, map, sizeof map);
    std::memcpy(gPlayerBaseColour, base, sizeof base);
    for (int p = 0; p < 4; ++p) std::memcpy(gMainBases[p].colour, record[p], sizeof record[p]);
  }
};
