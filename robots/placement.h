// The robot placement list of a level and its ".ir" file.
#pragma once
#include <cstdint>

struct RobotPlacement {
  int32_t x, y, head, legs, booster, player;
};

constexpr int MAX_ROBOT_PLACEMENTS = 256;
extern RobotPlacement gRobotPlacements[MAX_ROBOT_PLACEMENTS];
extern int32_t gRobotPlacementCount;

// Reads "<level path>.ir" and places its robots; a missing file means no robots.
void loadRobotPlacement(const char* levelPath);
bool saveRobotPlacement(const char* levelPath);
