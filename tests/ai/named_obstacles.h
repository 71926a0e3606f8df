// Animated obstacles of one definition name, made in memory at given cells in free slots of the obstacle
// table, for the level scripts that look their machines and gates up by name; taken out again (and the
// table's count put back) before the world is torn down.
#pragma once
#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "battlefield/animated_obstacles.h"
#include "battlefield/obstacles.h"

namespace aitest {
struct NamedObstacles {
  NamedObstacles(const char* name, AnimatedKind kind, const std::vector<std::pair<int, int>>& cells)
      : savedCount(gObstacleCount) {
    std::snprintf(def.name, sizeof def.name, "%s", name);
    def.kind = kind;
    int slot = 0;
    for (const auto& [x, y] : cells) {
      while (gObstacles[slot]) ++slot;
      auto o = std::make_unique<AnimatedObstacle>();
      o->def = &def;
      o->cellX = static_cast<int16_t>(x);
      o->cellY = static_cast<int16_t>(y);
      gObstacles[slot] = o.get();
      slots.push_back(slot);
      gObstacleCount = std::max(gObstacleCount, slot + 1);
      obstacles.push_back(std::move(o));
    }
  }
  ~NamedObstacles() {
    for (int slot : slots) gObstacles[slot] = nullptr;
    gObstacleCount = savedCount;
  }
  NamedObstacles(const NamedObstacles&) = delete;
  NamedObstacles& operator=(const NamedObstacles&) = delete;
  AnimatedObstacle& operator[](size_t i) { return *obstacles[i]; }

  AnimatedObstacleDef def;
  std::vector<std::unique_ptr<AnimatedObstacle>> obstacles;
  std::vector<int> slots;
  int32_t savedCount;
};
}  // namespace aitest
