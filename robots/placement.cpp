// A level's start robots: the placement list and its ".ir" file next to the level.
#include <cstdio>
#include <string>

#include "robots/parts.h"
#include "robots/placement.h"
#include "robots/robot.h"
#include "battlefield/grid.h"
#include "core/log.h"
#include "core/vfs.h"
#include "platform/files.h"

RobotPlacement gRobotPlacements[MAX_ROBOT_PLACEMENTS];
int32_t gRobotPlacementCount = 0;

namespace {
bool placementIsSound(const RobotPlacement& p, const char** reason) {
  if (!isCellInMap(p.x, p.y)) *reason = "cell outside the map";
  else if (p.player < 0 || p.player > 3) *reason = "no such player";
  else if (!isValidHeadIndex(p.head)) *reason = "head not in the catalogue";
  else if (!isValidLegsIndex(p.legs)) *reason = "legs not in the catalogue";
  else if (p.booster < -1 || p.booster > 8) *reason = "booster out of range";
  else if (RobotMap[0][p.y][p.x]) *reason = "cell already holds a robot";
  else return true;
  return false;
}
}  // namespace

void loadRobotPlacement(const char* levelPath) {
  const std::string path = std::string(levelPath) + ".ir";
  VfsFile f;
  gRobotPlacementCount = 0;
  if (!f.Open(path.c_str(), "rt")) {
    debugLog("Unable to load %s\n", path.c_str());
    return;
  }
  int count = 0;
  if (f.Scanf("%d", &count) != 1 || count < 0) {
    debugLog("%s: no robot count\n", path.c_str());
    return;
  }
  if (count > MAX_ROBOT_PLACEMENTS) {
    debugLog("%s: %d robots, only the first %d are placed\n", path.c_str(), count, MAX_ROBOT_PLACEMENTS);
    count = MAX_ROBOT_PLACEMENTS;
  }
  for (int i = 0; i < count; ++i) {
    RobotPlacement p{};
    if (f.Scanf("%d %d %d %d %d %d", &p.x, &p.y, &p.player, &p.head, &p.legs, &p.booster) != 6) {
      debugLog("%s: record %d is incomplete; the rest is skipped\n", path.c_str(), i);
      break;
    }
    gRobotPlacements[gRobotPlacementCount++] = p;
    const char* reason = nullptr;
    if (!placementIsSound(p, &reason)) {
      debugLog("%s: robot %d not placed (%s)\n", path.c_str(), i, reason);
      continue;
    }
    // The level's robots stand still until an order moves them; their legs are shown on the map.
    placeRobot(p.player, p.x, p.y, p.head, p.legs, p.booster);
  }
  debugLog("All robots placed\n");
}

bool saveRobotPlacement(const char* levelPath) {
  const std::string path = std::string(levelPath) + ".ir";
  std::string text = std::to_string(gRobotPlacementCount) + "\n";
  for (int i = 0; i < gRobotPlacementCount && i < MAX_ROBOT_PLACEMENTS; ++i) {
    const RobotPlacement& p = gRobotPlacements[i];
    char line[96];
    std::snprintf(line, sizeof line, "%d %d %d %d %d %d\n", p.x, p.y, p.player, p.head, p.legs, p.booster);
    text += line;
  }
  // Through a temporary file and a rename, in the level's directory (a game path: '\' or '/'), so a
  // crash never leaves half a robot list beside a saved level.
  return platWriteFileAtomic(path.c_str(), text.data(), text.size());
}
