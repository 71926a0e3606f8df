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
  void Save() {
    std::memcpy(bound, gPlayerBoundColour, sizeof bound);
    std::memcpy(fill, gPlayerFillColour, sizeof fill);
    std::memcpy(map, gPlayerMapColour, sizeof map);
    for (int i = 0; i < 4; ++i) std::memcpy(base[i], gMainBases[i].colour, sizeof base[i]);
  }
  void Restore() const {
    std::memcpy(gPlayerBoundColour, bound, sizeof bound);
    std::memcpy(gPlayerFillColour, fill, sizeof fill);
    std::memcpy(gPlayerMapColour, map, sizeof map);
    for (int i = 0; i < 4; ++i) std::memcpy(gMainBases[i].colour, base[i], sizeof base[i]);
  }
};
