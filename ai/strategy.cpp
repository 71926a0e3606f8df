// The strategies offered every robot that leaves a main base.
#include "ai/strategy.h"

#include <new>

#include "ai/ai.h"
#include "core/log.h"
#include "core/memory.h"
#include "robots/robot.h"

Strategy* gStrategies = nullptr;

namespace {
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

// Made with the game allocator and never freed.
template <class T>
T* makeStrategy() {
  return new (allocMemory(sizeof(T), "strategy", 0)) T();
}

void push(Strategy* s) {
  s->previous = nullptr;
  s->next = gStrategies;
  if (gStrategies) gStrategies->previous = s;
  gStrategies = s;
}
}  // namespace

// The list reads DefendBaseStrategy, NoStrategy: each is pushed at the head as it is made.
void InitStrategies() {
  push(makeStrategy<NoStrategy>());
  push(makeStrategy<DefendBaseStrategy>());
}

void assignStrategy(Robot* robot) {
  for (Strategy* s = gStrategies; s; s = s->next)
    if (s->Analyze(robot)) return;
}

void clearStrategy(Robot* robot) {
  if (robot) robot->strategy = nullptr;
}
