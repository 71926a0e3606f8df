// The players' colours (map, panel and the robots' team tints) kept by a fixture that sets its own and
// put back when it ends: the robots and effects that later tests draw are tinted by them.
#pragma once
#include <cstdint>
#include <cstring>

#include "robots/robot_draw.h"
#include "ui/logicgfx.h"

struct SavedPlayerColours {
  uint16_t bound[4], fill[4];
  uint8_t map[4];
  float base[4][3];
  void Save() {
    std::memcpy(bound, gPlayerBoundColour, sizeof bound);
    std::memcpy(fill, gPlayerFillColour, sizeof fill);
    std::memcpy(map, gPlayerMapColour, sizeof map);
    std::memcpy(base, gPlayerBaseColour, sizeof base);
  }
  // The tints follow from the base colours, as setting the colours made them (all zero at the start of
  // a program: untinted).
  void Restore() const {
    std::memcpy(gPlayerBoundColour, bound, sizeof bound);
    std::memcpy(gPlayerFillColour, fill, sizeof fill);
    std::memcpy(gPlayerMapColour, map, sizeof map);
    std::memcpy(gPlayerBaseColour, base, sizeof base);
    for (int p = 0; p < 4; ++p) {
      const int rgb[3] = {static_cast<int>(base[p][0]), static_cast<int>(base[p][1]), static_cast<int>(base[p][2])};
      setRobotTeamColour(p, rgb);
    }
  }
};
