// Side B, level 9: nine guard posts, an assembly area, and a ram that a floor switch reverses.
#pragma once

#include <cstdint>

class Taran;

constexpr int B9_SWITCH_X = 10, B9_SWITCH_Y = 9;

// The level's ram: null when the map lays no rails (then the switch only glows) or once it is gone.
Taran* b9Taran();
