// A robot's debug-log ring.
#include "robots/robot_log.h"

#include <cstdarg>
#include <cstdio>

// The first call moves newest from -1 to slot 0; once 32 lines are held, the next slot is the
// oldest.
void RobotDebugLog::Add(const char* format, ...) {
  newest = (newest + 1) % ROBOT_LOG_ENTRIES;
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(entries[newest], ROBOT_LOG_LENGTH, format, args);
  va_end(args);
  if (used < ROBOT_LOG_ENTRIES) ++used;
}

const char* RobotDebugLog::Line(int i) const {
  if (i < 0 || i >= used) return nullptr;
  // Adding 32 keeps the index non-negative: newest 2 and i 3 give slot 31.
  return entries[(newest - i + ROBOT_LOG_ENTRIES) % ROBOT_LOG_ENTRIES];
}
