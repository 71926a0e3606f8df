// Robot groups (robots of one player within three cells of each other, chained) and the strategies
// offered every robot that leaves a main base.
#pragma once
#include <cstdint>

class Robot;

constexpr int GROUP_QUEUE_SIZE = 1024;

class Strategy {
 public:
  explicit Strategy(const char* name) : name(name) {}
  virtual ~Strategy() = default;
  // Non-zero when the strategy takes the robot.
  virtual uint8_t Analyze(Robot* robot) = 0;
  virtual void Unused() {}
  const char* name;
  Strategy* previous = nullptr;
  Strategy* next = nullptr;
};

extern Strategy* gStrategies;
extern int32_t escape_ratio, retreat_ratio, safe_attack_ratio, all_attack_ratio;
// The group numbering's counters: the next group number, the queue's read and write positions.
extern int32_t gNextGroup, gGroupQueueRead, gGroupQueueWrite;

void resetGroupCounters();
void findRobotGroups();
void assignStrategy(Robot* robot);
void clearStrategy(Robot* robot);
