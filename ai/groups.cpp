// Robot groups: robots of one player within three cells of each other, chained, numbered each turn.
#include "ai/groups.h"

#include <algorithm>

#include "ai/ai.h"
#include "battlefield/grid.h"
#include "core/adjust.h"
#include "core/log.h"
#include "logic/world_hooks.h"
#include "robots/legs.h"
#include "robots/robot.h"

// Numbers the robot groups again each time findRobotGroups runs. Every group is first cleared to
// 0, the mark for ungrouped. Each robot still ungrouped in the list then seeds a breadth-first
// flood through gGroupQueue, which takes in every robot of the same owner found in either RobotMap
// layer within three cells of a robot already taken. joinGroup shares the queue and gNextGroup
// with that loop. Each robot analyses its group only once every group is numbered.
int32_t escape_ratio = 0, retreat_ratio = 0, safe_attack_ratio = 0, all_attack_ratio = 0;
static IntAdjustable adj_escape_ratio("escape_ratio", &escape_ratio);
static IntAdjustable adj_retreat_ratio("retreat_ratio", &retreat_ratio);
static IntAdjustable adj_safe_attack_ratio("safe_attack_ratio", &safe_attack_ratio);
static IntAdjustable adj_all_attack_ratio("all_attack_ratio", &all_attack_ratio);

int32_t gNextGroup = 0, gGroupQueueRead = 0, gGroupQueueWrite = 0;

namespace {
// Two counters the numbering zeroes and nothing reads.
int32_t gGroupSpare1 = 0, gGroupSpare2 = 0;
Robot* gGroupQueue[GROUP_QUEUE_SIZE];
bool gQueueFullNoted = false;

// Only an ungrouped robot of the seed's owner is taken, so a robot standing in two scanned cells,
// or met from two members, is queued once.
void joinGroup(Robot* r, int owner) {
  if (!r || r->owner != owner || r->group != 0) return;
  if (gGroupQueueWrite >= GROUP_QUEUE_SIZE) {
    // Left ungrouped here, the robot starts a group of its own later in the list.
    if (!gQueueFullNoted) {
      gQueueFullNoted = true;
      debugLog("Robot groups: more than %d robots in one group\n", GROUP_QUEUE_SIZE);
    }
    return;
  }
  r->group = gNextGroup;
  gGroupQueue[gGroupQueueWrite++] = r;
}
}  // namespace

void resetGroupCounters() {
  gGroupSpare1 = 0;
  gGroupSpare2 = 0;
}

void findRobotGroups() {
  // Numbering starts at 1 because 0 marks a robot not yet reached.
  gNextGroup = 1;
  for (Robot* r = gRobots; r; r = r->next) r->group = 0;
  // The scan is held to both the map's size and the array bound, so a larger map value cannot
  // index past RobotMap.
  const int w = std::min(map_size_x, MAX_MAP_SIZE), h = std::min(map_size_y, MAX_MAP_SIZE);
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->group != 0) continue;
    gGroupQueue[0] = r;
    r->group = gNextGroup;
    gGroupQueueRead = 0;
    gGroupQueueWrite = 1;
    // The chain is transitive: robots of one owner at columns 0, 3 and 6 of a row form one group,
    // though the first and last are six cells apart.
    while (gGroupQueueRead < gGroupQueueWrite) {
      const Robot* q = gGroupQueue[gGroupQueueRead++];
      const int x = q->legs->cell.x, y = q->legs->cell.y;
      for (int row = std::max(y - 3, 0); row <= std::min(y + 3, h - 1); ++row)
        for (int col = std::max(x - 3, 0); col <= std::min(x + 3, w - 1); ++col) {
          joinGroup(RobotMap[0][row][col], q->owner);
          joinGroup(RobotMap[1][row][col], q->owner);
        }
    }
    ++gNextGroup;
  }
  gGroupSpare2 = 0;
  for (Robot* r = gRobots; r; r = r->next) r->AnalyzeGroup();
}
