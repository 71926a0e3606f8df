// A campaign or arena level as the generator designs it: size, ground, obstacles, bases and start robots.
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

// The levels whose scripts drive machines (fans, rams, gates), each made in its own function.
LevelDesc levelA5();
LevelDesc levelB5();
LevelDesc levelB9();
LevelDesc levelA13();
LevelDesc levelB6();
LevelDesc levelB3();
LevelDesc levelB4();
LevelDesc levelB13();
