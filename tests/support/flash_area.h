// A small visible ground area (rows 10 and 11, columns 20 and 21 of every row) over an empty light-spot
// map, for the hardware builds' storm flash; the area and the map are put back as they were.
#pragma once
#include <cstring>

#include "logic/ground_effects.h"
#include "render/ground_view.h"

class ScopedFlashArea {
 public:
  ScopedFlashArea() : saved_(VisibleGround) {
    std::memset(LightSpotMap, 0, sizeof LightSpotMap);
    VisibleGround.firstRow = 10;
    VisibleGround.lastRow = 12;
    for (int r = 0; r < 128; ++r) {
      VisibleGround.rowFirst[r] = 20;
      VisibleGround.rowLast[r] = 22;
    }
  }
  ~ScopedFlashArea() {
    std::memset(LightSpotMap, 0, sizeof LightSpotMap);
    VisibleGround = saved_;
  }
  ScopedFlashArea(const ScopedFlashArea&) = delete;
  ScopedFlashArea& operator=(const ScopedFlashArea&) = delete;

 private:
  VisibleGroundArea saved_;
};
