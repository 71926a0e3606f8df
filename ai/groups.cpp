// Robot groups and strategies.
#include "ai/groups.h"

#include <algorithm>
#include <new>

#include "ai/ai.h"
#include "battlefield/grid.h"
#include "core/adjust.h"
#include "core/log.h"
#include "core/memory.h"
#include "logic/world_hooks.h"
#include "robots/legs.h"
#include "robots/robot.h"

int32_t escape_ratio = 0, retreat_ratio = 0, safe_attack_ratio = 0, all_attack_ratio = 0;
static IntAdjustable adj_escape_ratio("escape_ratio", &escape_ratio);
static IntAdjustable adj_retreat_ratio("retreat_ratio", &retreat_ratio);
static IntAdjustable adj_safe_attack_ratio("safe_attack_ratio", &safe_attack_ratio);
static IntAdjustable adj_all_attack_ratio("all_attack_ratio", &all_attack_ratio);

Strategy* gStrategies = nullptr;
int32_t gNextGroup = 0, gGroupQueueRead = 0, gGroupQueueWrite = 0;

namespace {
// Two counters the numbering zeroes and nothing reads.
int32_t gGroupSpare1 = 0, gGroupSpare2 = 0;
Robot* gGroupQueue[GROUP_QUEUE_SIZE];
bool gQueueFullNoted = false;

class NoStrategy : public Strategy {
 public:
  NoStrategy() : Strategy("NoStrategy") {}
  uint8_t Analyze(Robot* robot) override {
    robot->strategy = this;
    return 1;
  }
};

class DefendBaseStrategy : public Strategy {
 public:
  DefendBaseStrategy() : Strategy("DefendBaseStrategy") {}
  uint8_t Analyze(Robot*) override {
    debugLog("Duing some strange analysis which of course fails.\n");
    return 0;
  }
};

// Made once with the game allocator on first use and never freed.
template <class T>
T* makeStrategy() {
  return new (allocMemory(sizeof(T), "strategy", 0)) T();
}
NoStrategy* gNoStrategy = nullptr;
DefendBaseStrategy* gDefendBaseStrategy = nullptr;

void push(Strategy* s) {
  s->previous = nullptr;
  s->next = gStrategies;
  if (gStrategies) gStrategies->previous = s;
  gStrategies = s;
}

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

void InitStrategies() {
  gStrategies = nullptr;
  if (!gNoStrategy) gNoStrategy = makeStrategy<NoStrategy>();
  if (!gDefendBaseStrategy) gDefendBaseStrategy = makeStrategy<DefendBaseStrategy>();
  push(gNoStrategy);
  push(gDefendBaseStrategy);
}

void resetGroupCounters() {
  gGroupSpare1 = 0;
  gGroupSpare2 = 0;
}

void findRobotGroups() {
  gNextGroup = 1;
  for (Robot* r = gRobots; r; r = r->next) r->group = 0;
  const int w = std::min(map_size_x, MAX_MAP_SIZE), h = std::min(map_size_y, MAX_MAP_SIZE);
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->group != 0) continue;
    gGroupQueue[0] = r;
    r->group = gNextGroup;
    gGroupQueueRead = 0;
    gGroupQueueWrite = 1;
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

void assignStrategy(Robot* robot) {
  for (Strategy* s = gStrategies; s; s = s->next)
    if (s->Analyze(robot)) return;
}

void clearStrategy(Robot* robot) {
  if (robot) robot->strategy = nullptr;
}
