// Level data: the game record of the level being played (the part the main bases read).
#pragma once
#include <cstdint>

struct GameData {
  int32_t side = 0;   // campaign side
  int32_t level = 0;  // level index within the side
};
extern GameData gdata;
