// A level's start robots: the placement list and its ".ir" file next to the level.
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
  else return true;
  return false;
}

// A count: digits, perhaps after a minus sign.
bool isCount(const char* token) {
  const char* d = token[0] == '-' ? token + 1 : token;
  if (*d == 0) return false;
  for (; *d; ++d)
    if (*d < '0' || *d > '9') return false;
  return true;
}

// The robot count at the file's start: the records to read, 0 when the count is refused (logged).
int readRobotCount(VfsFile& f, const std::string& path) {
  // The count is read as the text the file holds, so a message shows that, not a number cut to 32 bits.
  // The token is taken whole: a longer one is no count, and its tail must not be read as record 0.
  char token[24] = {};
  if (f.Scanf("%23s", token) != 1) {
    debugLog("%s: no robot count\n", path.c_str());
    return 0;
  }
  if (std::strlen(token) == sizeof token - 1) {
    const int next = f.GetChar();
    if (next >= 0 && next != ' ' && next != '\t' && next != '\r' && next != '\n' && next != '\v' && next != '\f') {
      debugLog("%s: robot count %s... is too long to be a count; no robots placed\n", path.c_str(), token);
      return 0;
    }
    if (next >= 0) f.UngetChar(next);
  }
  if (!isCount(token)) {
    debugLog("%s: no robot count\n", path.c_str());
    return 0;
  }
  if (token[0] == '-') {
    debugLog("%s: robot count %s out of range\n", path.c_str(), token);
    return 0;
  }
  const char* significant = token;
  while (significant[0] == '0' && significant[1] != 0) ++significant;
  if (std::strlen(significant) > 3 || std::atoi(significant) > MAX_ROBOT_PLACEMENTS) {
    debugLog("%s: %s robots, only the first %d are placed\n", path.c_str(), token, MAX_ROBOT_PLACEMENTS);
    return MAX_ROBOT_PLACEMENTS;
  }
  return std::atoi(significant);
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
  // A refused count reads no record; the list is still reported placed, as after a count of 0.
  const int count = readRobotCount(f, path);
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
