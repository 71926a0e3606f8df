// The strategies offered every robot that leaves a main base: a list made once for the process.
#pragma once
#include <cstdint>

class Robot;

class Strategy {
 public:
  explicit Strategy(const char* name) : name(name) {}
  // Never deleted: the strategies live for the whole process.
  // Non-zero when the strategy takes the robot.
  virtual uint8_t Analyze(Robot* robot) = 0;
  virtual void Unused() {}
  const char* name;
  Strategy* previous = nullptr;
  Strategy* next = nullptr;
};

extern Strategy* gStrategies;

void assignStrategy(Robot* robot);
void clearStrategy(Robot* robot);
