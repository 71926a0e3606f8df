// Each player's production queue: prices, production times, ordering, finishing and cancelling robots.
#pragma once
#include <cstdint>

class Robot;

constexpr int QUEUE_RING = 256;
constexpr int QUEUE_MAX = QUEUE_RING - 1;

struct ProductionQueue {
  int32_t remaining[QUEUE_RING];
  int32_t total[QUEUE_RING];
  Robot* robot[QUEUE_RING];
  int32_t head;
  int32_t tail;
  int32_t length;
};

extern ProductionQueue gProductionQueues[4];
extern int32_t global_prod_time, computer_prod_time, prod_cost_1, prod_time_1, prod_cost_2, prod_time_2;
extern int32_t immediate_production;

int getBoosterCost(int booster);
int getRobotCost(int head, int legs, int booster);
bool canAffordRobot(int player, int head, int legs, int booster);
int getProductionTime(int player, int head, int legs, int booster);
// Pays and queues a new robot; false (nothing changed) when unaffordable, the queue is full or an index
// is not in the catalogue.
bool enqueueRobot(int player, int head, int legs, int booster);
int getQueueLength(int player);
Robot* getQueueFront(int player, int* remaining, int* total);
Robot* peekFinishedRobot(int player);
Robot* dequeueRobot(int player);
void forEachQueuedRobot(int player, void (*function)(Robot*, void*), void* context);
void cancelProduction(int player);
void clearProductionQueues();
