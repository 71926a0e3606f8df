// Robot groups: robots of one player within three cells of each other, chained. The strategies the
// group pass offers robots are in ai/strategy.h.
#pragma once
#include <cstdint>

#include "ai/strategy.h"

class Robot;

constexpr int GROUP_QUEUE_SIZE = 1024;

extern int32_t escape_ratio, retreat_ratio, safe_attack_ratio, all_attack_ratio;
// The group numbering's counters: the next group number, the queue's read and write positions.
extern int32_t gNextGroup, gGroupQueueRead, gGroupQueueWrite;

void resetGroupCounters();
void findRobotGroups();
