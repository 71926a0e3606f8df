// What the generator knows of a level it designs: size, ground, obstacles, bases, pick-ups, lights and
// start robots. The campaign table of gen_levels.cpp lists one maker of these per level.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/formats/level_files.h"
#include "tools/formats/level_set.h"

struct LevelDesc {
  std::string name;
  int sx, sy;
  std::function<void(int x, int y, kv_formats::BfCell& c)> ground;
  std::vector<kv_formats::MapLine> obstacles;
  std::vector<kv_formats::TriggerLine> triggers;
  std::vector<std::pair<int, int>> bases;  // player order
  std::vector<kv_formats::BoosterSpot> boosters;
  std::vector<kv_formats::LampDesc> lamps;
  kv_formats::LevelIni ini;
  // Start robots (.ir): cell x, cell y, player, head, legs, booster.
  std::vector<kv_formats::PlacedRobot> robots;
};

// The side A levels 9 to 12, 14 and 15 (gen_levels_a9_a15.cpp).
LevelDesc levelA9();
LevelDesc levelA10();
LevelDesc levelA11();
LevelDesc levelA12();
LevelDesc levelA14();
LevelDesc levelA15();
// Side B's levels, each made in its own file (level_bN.cpp).
LevelDesc levelB2();
LevelDesc levelB3();
LevelDesc levelB4();
LevelDesc levelB7();
LevelDesc levelB8();
LevelDesc levelB10();
LevelDesc levelB11();
LevelDesc levelB13();
LevelDesc levelB14();
LevelDesc levelB15();

// The levels whose scripts drive machines (fans, rams, gates), each made in its own function
// (levels_machines.cpp).
LevelDesc levelA5();
LevelDesc levelB5();
LevelDesc levelB9();
LevelDesc levelA13();
LevelDesc levelB6();
// Side B, level 12: the fortress (level_b12.cpp).
LevelDesc levelB12();
// The alien level, the last place of each side (level_alien.cpp).
LevelDesc levelAlienA();
LevelDesc levelAlienB();
