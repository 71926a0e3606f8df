// A robot's own debug log: the last 32 lines written about it, which the console's rlog shows.
#pragma once
#include <cstdint>

constexpr int ROBOT_LOG_ENTRIES = 32;
constexpr int ROBOT_LOG_LENGTH = 64;

struct RobotDebugLog {
  char entries[ROBOT_LOG_ENTRIES][ROBOT_LOG_LENGTH] = {};
  int32_t newest = -1;  // index of the last line written
  int32_t used = 0;     // lines held, up to ROBOT_LOG_ENTRIES

  // Adds a line (cut to 63 characters), replacing the oldest when the ring is full.
  void Add(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The i-th line counted from the newest (0 = newest); null past the lines held.
  const char* Line(int i) const;
};
