// A network game's level as the lobby hands it to every machine: listed in the multiplayer list, chosen,
// with the lobby's player count; startLevel then takes the network form.
#pragma once
#include <cstdio>

#include "battlefield/level_data.h"

inline void chooseNetworkLevel(const char* name, int players) {
  MpMapEntry map;
  map.name = name;
  gMpMaps.push_back(map);
  gMpMapCount = static_cast<int32_t>(gMpMaps.size());
  std::snprintf(gMpLevelName, sizeof gMpLevelName, "%s", name);
  gMpPlayerCount = players;
  gNetworkGame = 1;
}
