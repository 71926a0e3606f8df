// The screen box that the small map's quad can cover, and a frame cropped to it: the renderers'
// pictures of the map are compared there.
#pragma once
#include <cstdint>
#include <vector>

#include "battlefield/grid.h"
#include "ui/small_map.h"

struct SmallMapBox {
  int x0, y0, x1, y1;  // inclusive, inside a 640x480 frame
};

// A map cell is 200 world units, the map 150 units a pixel: the quad turned any way stays within
// (width + height) * 2/3 pixels of its centre; two more for the outline's edge pixels.
inline SmallMapBox smallMapBox() {
  const int reach = (map_size_x + map_size_y) * 2 / 3 + 2;
  auto clamp = [](int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
  return {clamp(gMapCentreX - reach, 639), clamp(gMapCentreY - reach, 479), clamp(gMapCentreX + reach, 639),
          clamp(gMapCentreY + reach, 479)};
}

// The box's pixels of an 8-bit RGB 640x480 frame, row by row.
inline std::vector<uint8_t> cropToBox(const std::vector<uint8_t>& rgb, const SmallMapBox& b) {
  std::vector<uint8_t> out;
  for (int y = b.y0; y <= b.y1; ++y)
    for (int x = b.x0; x <= b.x1; ++x)
      for (int c = 0; c < 3; ++c) out.push_back(rgb[(static_cast<size_t>(y) * 640 + x) * 3 + c]);
  return out;
}
