// Robot groups: robots of one player within three cells of each other, chained. The group pass only
// asks each robot to analyse its group (Robot::AnalyzeGroup); the strategies (ai/strategy.h) are offered
// to a robot when it leaves its main base.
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
