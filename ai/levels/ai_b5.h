// Side B, level 5: three wind zones that carry robots across strips of ground.
#pragma once
#include <cstdint>

#include "robots/free_object.h"

// Cells a wind zone sweeps carry this flag (the legs take it into account).
constexpr uint32_t CELL_WIND = 0x4000000;

class WindZone : public FreeObject {
 public:
  // Marks the rectangle's cells (inside the map) as windy.
  WindZone(int x1, int y1, int x2, int y2, float dx, float dy);
  void Draw() override {}
  void DrawGround() override {}
  void UpdatePos() override;

  int32_t x1, y1, x2, y2;
  float dx, dy;
};

extern float b5_wind_speed;
