// Pictures of a generated level for kv_scene: its obstacles seen from above and its grid flags cell by cell.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct LevelPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3
};

// Loads the tile catalogue, the obstacle catalogue and the level (path without extension, e.g.
// "maps\lev_01\lev_01") through the mounted packs and the disk, and marks its obstacles.
// False (with the reason) when the level has no battlefield or the catalogues did not load.
bool loadLevelForView(const std::string& levelPath, std::string* error);
// The obstacles from above: every part face flat-shaded by its normal over the ground tiles'
// colours, the higher face in front; 10 pixels per cell.
LevelPicture drawLevelObstacles();
// Both layers of the grid side by side, 12 pixels per cell, a colour per flag (see the legend in the .cpp).
LevelPicture drawLevelFlags();
